| A bus error that memory signals on a data access of a 68010 to a 68060
| without its MMU: the instruction runs again from its start once the
| handler returns, with the registers it started with, so (An)+ and -(An)
| step once in all and a register the handler changed keeps its change.
| BAD lies in bus-error space; the test stores it at BADADDR before the
| program starts (the STE's I/O at $FFFF8E00, the TT's missing TT RAM at
| $01000000). The handler moves an address register that points into
| BAD .. BAD + 0x7F onto the same offset in BUF and returns; after three
| faults of a case it returns past the one-word instruction. Cases:
|   0 MOVE.L (A0)+,D0 with A0 at BAD: the read faults
|   1 MOVE.L (A0)+,(A1)+ with A0 in BUF + 0x20, A1 at BAD + 0x40: the
|     write faults after both (An)+ stepped
|   2 MOVE.L D1,(A0)+ with A0 at BAD, which the handler leaves alone: the
|     write faults three times
|   3 MOVE.L D1,-(A0) with A0 at BAD + 0x64: the write at BAD + 0x60 faults
| For case n, at RESULTS + 0x40 * n:
|   +0x00 the first frame's format and vector offset word
|   +0x04, +0x08, +0x0C, +0x10 its longs at 8, 12, 16 and 20 (the fault
|     address and status of each frame format)
|   +0x14 its PC
|   +0x18 the faults taken
|   +0x1C A0 and +0x20 A1 after the instruction
|   +0x24, +0x28, +0x2C A0 as the handler finds it at each fault, and
|   +0x30, +0x34, +0x38 A1
| and at RESULTS + 0x100 D0 after case 0, + 0x104 the long case 1 wrote
| at BUF + 0x40, + 0x108 the long case 3 wrote at BUF + 0x60, and from
| + 0x110 the address of each case's instruction.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
BADADDR		= 0x0F10	| long: BAD, stored by the test
BUF		= 0x30000

	.arch	68040
	.text
	lea	0x8000,%sp
	move.l	#bus_error,0x08
	lea	RESULTS,%a5
	move.w	#0x4B,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	move.l	#case0,0x110(%a5)
	move.l	#case1,0x114(%a5)
	move.l	#case2,0x118(%a5)
	move.l	#case3,0x11C(%a5)
	move.l	#0x11223344,BUF
	move.l	#0x55667788,BUF+0x20
	clr.l	BUF+0x40
	clr.l	BUF+0x60
	move.l	#0x99AABBCC,%d1
	sub.l	%a1,%a1

	moveq	#0,%d7
	move.l	BADADDR,%a0
	moveq	#0,%d0
case0:	move.l	(%a0)+,%d0
	move.l	%a0,0x1C(%a5)
	move.l	%a1,0x20(%a5)
	move.l	%d0,0x100(%a5)

	moveq	#1,%d7
	lea	BUF+0x20,%a0
	move.l	BADADDR,%a1
	add.w	#0x40,%a1
case1:	move.l	(%a0)+,(%a1)+
	move.l	%a0,0x5C(%a5)
	move.l	%a1,0x60(%a5)
	move.l	BUF+0x40,0x104(%a5)

	moveq	#2,%d7
	move.l	BADADDR,%a0
case2:	move.l	%d1,(%a0)+
	move.l	%a0,0x9C(%a5)
	move.l	%a1,0xA0(%a5)

	moveq	#3,%d7
	move.l	BADADDR,%a0
	add.w	#0x64,%a0
case3:	move.l	%d1,-(%a0)
	move.l	%a0,0xDC(%a5)
	move.l	%a1,0xE0(%a5)
	move.l	BUF+0x60,0x108(%a5)
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

bus_error:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6		| the case's results
	move.l	0x18(%a6),%d6		| the faults before this one
	addq.l	#1,0x18(%a6)
	lsl.l	#2,%d6
	move.l	%a0,0x24(%a6,%d6.l)
	move.l	%a1,0x30(%a6,%d6.l)
	tst.l	%d6
	bne.s	0f
	move.w	6(%sp),(%a6)
	move.l	8(%sp),0x04(%a6)
	move.l	12(%sp),0x08(%a6)
	move.l	16(%sp),0x0C(%a6)
	move.l	20(%sp),0x10(%a6)
	move.l	2(%sp),0x14(%a6)
0:	cmp.l	#3,0x18(%a6)
	bhs.s	give_up
	cmp.l	#2,%d7
	beq.s	2f
	move.l	%a0,%d6			| A0 in BAD .. BAD + 0x7F: onto BUF
	sub.l	BADADDR,%d6
	cmp.l	#0x80,%d6
	bhs.s	1f
	add.l	#BUF,%d6
	move.l	%d6,%a0
1:	move.l	%a1,%d6			| the same for A1
	sub.l	BADADDR,%d6
	cmp.l	#0x80,%d6
	bhs.s	2f
	add.l	#BUF,%d6
	move.l	%d6,%a1
2:	rte
give_up:
	move.l	%d7,%d6			| past the case's instruction, one word long
	lsl.l	#2,%d6
	lea	0x110(%a5),%a2
	move.l	(%a2,%d6.l),%d6
	addq.l	#2,%d6
	move.l	%d6,2(%sp)
	rte
