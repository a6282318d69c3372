| Instruction mix of the 68000 benchmark: an endless loop of moves, adds,
| shifts, compares, branches, a subroutine call and memory reads and
| writes over a 256-byte buffer. Loaded at $20000, in ST RAM above the
| system area as a program is; the buffer follows the code.
	.text
	.globl	start
start:
	lea	buffer(%pc),%a0
	moveq	#0,%d0
	move.l	#0x12345678,%d1
loop:
	movea.l	%a0,%a1
	moveq	#63,%d7
fill:
	move.l	%d1,(%a1)+
	add.l	%d1,%d0
	lsl.l	#1,%d1
	addq.l	#3,%d1
	move.w	-4(%a1),%d2
	asr.w	#2,%d2
	add.w	%d2,%d0
	dbra	%d7,fill
	movea.l	%a0,%a1
	moveq	#63,%d7
sum:
	add.l	(%a1)+,%d0
	ror.l	#3,%d0
	tst.l	%d0
	bpl.s	positive
	neg.l	%d0
positive:
	cmp.l	%d1,%d0
	bne.s	differ
	addq.l	#1,%d0
differ:
	dbra	%d7,sum
	bsr.s	mix
	bra.s	loop
mix:
	move.l	%d0,-(%sp)
	eor.l	%d1,%d0
	swap	%d0
	and.w	#0x7FFF,%d0
	move.l	(%sp)+,%d3
	or.l	%d3,%d0
	rts
	.even
buffer:
	.space	256
