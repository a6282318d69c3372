| CMP2 and CHK2 on a 68020 or 68030: each case sets the flags to 0, compares
| and stores CCR as a word at RESULTS in the order of the comments'
| offsets. A pair whose lower bound is only the logically smaller one is an
| unsigned range; a CHK2 out of it takes vector 6, whose handler stores
| 0x0006 and the stacked PC.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end

	.arch	68020
	.text
	lea	0x8000,%sp
	move.l	#chk,0x18
	lea	RESULTS,%a0
	move.b	#0x80,%d0
	bsr	byte_range		| 0x00: 0x80 within 0x10..0xF0
	move.b	#0x05,%d0
	bsr	byte_range		| 0x02: below
	move.b	#0xF8,%d0
	bsr	byte_range		| 0x04: above
	move.b	#0xF0,%d0
	bsr	byte_range		| 0x06: on the upper bound
	move.w	#0x8000,%d0
	move	#0,%ccr
	cmp2.w	word_bounds(%pc),%d0
	move	%ccr,(%a0)+		| 0x08: 0x8000 within 0x0010..0xFFF0
	move.l	#0x90000000,%a1
	move	#0,%ccr
	cmp2.l	long_bounds(%pc),%a1
	move	%ccr,(%a0)+		| 0x0A: within 0x10000000..0xF0000000
	move.b	#0x80,%d0
	move	#0,%ccr
	cmp2.b	signed_bounds(%pc),%d0
	move	%ccr,(%a0)+		| 0x0C: -128 on the lower bound of -128..127
	move.b	#0x80,%d0
	chk2.b	byte_bounds(%pc),%d0	| within: no trap
	move.b	#0xF8,%d0
trapping:
	chk2.b	byte_bounds(%pc),%d0	| 0x0E, 0x10: the trap and its PC
	move.l	#trapping,(%a0)+	| 0x14: the CHK2's address
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

byte_range:
	move	#0,%ccr
	cmp2.b	byte_bounds(%pc),%d0
	move	%ccr,(%a0)+
	rts

chk:	move.w	#6,(%a0)+
	move.l	2(%sp),(%a0)+
	rte

byte_bounds:	.byte	0x10,0xF0
word_bounds:	.word	0x0010,0xFFF0
long_bounds:	.long	0x10000000,0xF0000000
signed_bounds:	.byte	0x80,0x7F
