| LPSTOP on a 68060: a wrong second word takes vector 4, a new SR without S
| vector 8 (each handler stores its vector and the stacked PC at RESULTS
| and returns past the instruction, after which the program stores the
| instruction's address); LPSTOP #$2300 stops until the VBL (level 4)
| interrupt, whose handler counts it: the count and SR right after follow.
RESULTS		= 0x1000
VBLS		= 0x0F00	| long: VBL interrupts taken
DONE		= 0x0F04	| long: 0x600DF00D at the end

	.arch	68060
	.text
	lea	0x8000,%sp
	move.l	#illegal,0x10
	move.l	#privilege,0x20
	move.l	#vbl,0x70
	clr.l	VBLS
	lea	RESULTS,%a0
wrong_word:
	.word	0xF800,0x01C1,0x2300	| 0x00, 0x04: LPSTOP with 0x01C1
	move.l	#wrong_word,(%a0)+	| 0x08
user_sr:
	lpstop	#0x0300			| 0x0C, 0x10
	move.l	#user_sr,(%a0)+		| 0x14
	lpstop	#0x2300
	move.l	VBLS,(%a0)+		| 0x18: the one VBL that ended the stop
	move	%sr,(%a0)+		| 0x1C
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

illegal:
	move.l	#4,(%a0)+
	bra.s	past
privilege:
	move.l	#8,(%a0)+
past:	move.l	2(%sp),(%a0)+
	addq.l	#6,2(%sp)
	rte

vbl:	addq.l	#1,VBLS
	rte
