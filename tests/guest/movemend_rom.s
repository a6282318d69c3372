| MOVEM loads whose list ends at the last word of ST RAM, 4 MB, where the
| bus-error region begins. Each register takes its own access and nothing
| is read after the list, so no bus error may come; only the 68000/68010's
| own bus reads one word more after a list it loads, which faults here.
| The bus-error handler counts and resumes at the address in A6.
RESULTS		= 0x1000	| long: bus errors taken; then D0-D3, D4-D7, A0
DONE		= 0x0F04	| long: 0x600DF00D at the end
END		= 0x400000	| the end of RAM

	.text
	lea	0x8000,%sp
	move.l	#buserr,0x08
	clr.l	RESULTS
	lea	END-16,%a0
	move.l	#0x11112222,(%a0)+
	move.l	#0x33334444,(%a0)+
	move.l	#0x55556666,(%a0)+
	move.l	#0x77778888,(%a0)+
	lea	after_long(%pc),%a6
	lea	END-16,%a0
	movem.l	(%a0),%d0-%d3		| longs up to the last byte of RAM
after_long:
	movem.l	%d0-%d3,RESULTS+0x04
	lea	after_word(%pc),%a6
	lea	END-8,%a0
	movem.w	(%a0)+,%d4-%d7		| words up to the last byte of RAM
after_word:
	movem.l	%d4-%d7,RESULTS+0x14
	move.l	%a0,RESULTS+0x24
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

buserr:	addq.l	#1,RESULTS
	lea	0x8000,%sp
	jmp	(%a6)
