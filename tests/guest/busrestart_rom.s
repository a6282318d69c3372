| A bus error on a 68040 or a 68060 without its MMU: the instruction runs
| again from its start once the handler has removed the cause. BAD lies in
| the STE's bus-error space; the handler moves an address register that
| points there onto the same offset in BUF and returns. Two cases:
|   0 MOVE.L (A0)+,D0 with A0 at BAD: the read faults
|   1 MOVE.L (A0)+,(A1)+ with A0 in BUF, A1 at BAD + 0x40: the write
|     faults after the handler stepped both address registers
| For case n, at RESULTS + 0x20 * n:
|   +0x00 the first frame's format and vector offset word
|   +0x04 its long at 8 (the 68060's fault address)
|   +0x08 its long at 12 (the 68060's fault status)
|   +0x0C its PC
|   +0x10 A0 after the instruction
|   +0x14 the faults taken (after three the handler steps past it)
|   +0x18 A0 and +0x1C A1 as the handler first finds them
| and at RESULTS + 0x40 D0 after case 0, + 0x44 and 0x48 the two
| instructions' addresses, + 0x4C A1 after case 1 and + 0x50 the long it
| wrote at BUF + 0x40.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
BUF		= 0x30000
BAD		= 0x500000

	.arch	68040
	.text
	lea	0x8000,%sp
	move.l	#bus_error,0x08
	lea	RESULTS,%a5
	moveq	#31,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	move.l	#case0,0x44(%a5)
	move.l	#case1,0x48(%a5)
	move.l	#0x11223344,BUF
	move.l	#0x55667788,BUF+0x20
	clr.l	BUF+0x40

	moveq	#0,%d7
	lea	BAD,%a0
	moveq	#0,%d0
case0:	move.l	(%a0)+,%d0
	move.l	%a0,0x10(%a5)
	move.l	%d0,0x40(%a5)

	moveq	#1,%d7
	lea	BUF+0x20,%a0
	lea	BAD+0x40,%a1
case1:	move.l	(%a0)+,(%a1)+
	move.l	%a0,0x30(%a5)
	move.l	%a1,0x4C(%a5)
	move.l	BUF+0x40,0x50(%a5)
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

bus_error:
	move.l	%d7,%d6
	lsl.l	#5,%d6
	lea	(%a5,%d6.l),%a6
	addq.l	#1,0x14(%a6)
	cmp.l	#1,0x14(%a6)
	bne.s	0f
	move.w	6(%sp),(%a6)
	move.l	8(%sp),0x04(%a6)
	move.l	12(%sp),0x08(%a6)
	move.l	2(%sp),0x0C(%a6)
	move.l	%a0,0x18(%a6)
	move.l	%a1,0x1C(%a6)
0:	cmp.l	#3,0x14(%a6)
	bhs.s	give_up
	move.l	%a0,%d6
	and.l	#0xFFF00000,%d6
	cmp.l	#BAD,%d6
	bne.s	1f
	sub.l	#BAD-BUF,%a0
1:	move.l	%a1,%d6
	and.l	#0xFFF00000,%d6
	cmp.l	#BAD,%d6
	bne.s	2f
	sub.l	#BAD-BUF,%a1
2:	rte
give_up:
	addq.l	#2,2(%sp)		| both instructions are one word long
	rte
