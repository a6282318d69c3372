| Bus errors of the 68000 and the 68010 as their handler finds them, and
| the 68010's RTE of a frame it does not build. BAD ($FFFF8E00) lies in
| the STE's bus-error space; the test stores at RERUN a non-zero byte on
| the 68010, whose handler returns (RTE) once it moved A0 from BAD into BUF,
| while the 68000's handler goes on at the next case (A4). Cases:
|   0 NOP, then JMP BAD: the fetch at the jump's new PC faults
|   1 MOVE.L $0004.W,D1, then JMP BAD
|   2 MOVE.L $00000004.L,D1, then JMP BAD
|   3 MOVE.W (A0)+,D0 with A0 at BAD: the word read faults
|   4 MOVE.B D1,-(A0) with A0 at BAD + 1: the byte write at BAD faults
|     after -(A0) stepped (on the 68010 the re-run writes at BUF)
|   5 (68010) RTE of a format $B frame: a format error
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x1F the frame's first 32 bytes
|   +0x20 A0 as the handler finds it
|   +0x24 A0 and +0x28 D0 after the instruction
|   +0x2C SP after the case (the stack the case started on: 0x8000)
|   +0x30 the format error's frame: SR, PC, format word (case 5)
|   +0x3C the faults taken
| and at RESULTS + 0x200 the word case 4 wrote at BUF, from + 0x210 the
| address of cases 3 to 5's instruction.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
RERUN		= 0x0F14	| byte: the handler returns (68010)
BAD		= 0xFFFF8E00
BUF		= 0x30000
STACK		= 0x8000

	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	move.l	#format_error,0x38
	lea	RESULTS,%a5
	move.w	#0x8F,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	move.l	#case3,0x210(%a5)
	move.l	#case4,0x214(%a5)
	move.l	#case5,0x218(%a5)
	move.w	#0x1234,BUF
	move.l	#0x55667788,%d1

	moveq	#0,%d7
	lea	after0(%pc),%a4
	nop
	jmp	BAD
after0:
	moveq	#1,%d7
	lea	after1(%pc),%a4
	move.l	0x0004.w,%d1
	jmp	BAD
after1:
	moveq	#2,%d7
	lea	after2(%pc),%a4
	move.l	0x00000004,%d1
	jmp	BAD
after2:
	move.l	#0x55667788,%d1
	moveq	#3,%d7
	lea	after3(%pc),%a4
	move.l	#BAD,%a0
	moveq	#0,%d0
case3:	move.w	(%a0)+,%d0
after3:	bsr	record

	moveq	#4,%d7
	lea	after4(%pc),%a4
	move.l	#BAD+1,%a0
case4:	move.b	%d1,-(%a0)
after4:	bsr	record
	move.w	BUF,0x200(%a5)

	tst.b	RERUN
	beq.s	done
	moveq	#5,%d7
	lea	after5(%pc),%a4
	move.w	#0xB008,-(%sp)		| format $B, vector 2
	pea	done(%pc)
	move.w	%sr,-(%sp)
case5:	rte
after5:	bsr	record
done:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| A0, D0 and SP after case d7 (SP as the case had it: past the return).
record:	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6
	move.l	%a0,0x24(%a6)
	move.l	%d0,0x28(%a6)
	lea	4(%sp),%a3
	move.l	%a3,0x2C(%a6)
	rts

bus_error:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6		| the case's results
	addq.l	#1,0x3C(%a6)
	cmp.l	#1,0x3C(%a6)
	bne.s	1f
	move.l	%a0,0x20(%a6)
	move.l	%sp,%a3
	moveq	#7,%d6
0:	move.l	(%a3)+,(%a6)+
	dbra	%d6,0b
	lea	-32(%a6),%a6
1:	tst.b	RERUN
	beq.s	next
	cmp.l	#2,0x3C(%a6)
	bhs.s	next
	cmp.w	#3,%d7			| the jumps go on at the next case
	blo.s	next
	move.l	%a0,%d6			| A0 in BAD .. BAD + 0x7F: onto BUF
	sub.l	#BAD,%d6
	cmp.l	#0x80,%d6
	bhs.s	2f
	add.l	#BUF,%d6
	move.l	%d6,%a0
2:	rte
next:	lea	STACK,%sp
	jmp	(%a4)

format_error:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6
	addq.l	#1,0x3C(%a6)
	move.w	(%sp),0x30(%a6)
	move.l	2(%sp),0x32(%a6)
	move.w	6(%sp),0x36(%a6)
	lea	STACK,%sp
	jmp	(%a4)
