| Instructions that the 68010 adds to the 68000, for the disassembler's
| length test.
	.text
	movec	%vbr,%d0
	movec	%a0,%vbr
	movec	%sfc,%d1
	movec	%d2,%dfc
	movec	%usp,%a1
	moves.b	(%a0),%d0
	moves.w	%d1,(%a1)+
	moves.l	0x1234,%a2
	moves.l	%a3,0x12345678
	rtd	#8
	bkpt	#3
	move.w	%ccr,%d0
	move.w	%ccr,(%a0)
	nop
