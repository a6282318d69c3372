| A machine in motion for snapshot tests: a pseudo-random sequence fills a
| 16 KB ring at 0x10000, with the counters in registers and on the stack, so
| every register, the stack and RAM change from one frame to the next.
	.text
	lea	0x8000,%sp
	move.l	#0x12345678,%d0		| the sequence
	moveq	#0,%d1			| ring offset
	moveq	#0,%d2			| words written
	lea	0x10000,%a0
next:	move.l	%d0,%d3			| 32-bit xorshift: x ^= x << 13, x >> 17, x << 5
	lsl.l	#8,%d3
	lsl.l	#5,%d3
	eor.l	%d3,%d0
	move.l	%d0,%d3
	swap	%d3
	lsr.w	#1,%d3
	andi.l	#0x7FFF,%d3
	eor.l	%d3,%d0
	move.l	%d0,%d3
	lsl.l	#5,%d3
	eor.l	%d3,%d0
	move.w	%d0,(%a0,%d1.w)
	addq.w	#2,%d1
	andi.w	#0x3FFE,%d1
	addq.l	#1,%d2
	move.l	%d2,-(%sp)		| the stack moves too
	move.l	(%sp)+,%d4
	move.l	%d2,0x400		| progress the test can read
	bra.s	next
