| The 68010's RR bit: a bus error handler that sets it in the format 8
| frame has done the faulted cycle itself, and the RTE goes on with the
| instruction: a read takes the frame's data input buffer (a byte its low
| byte), a write counts as done. BAD ($FFFF8E00) lies in the STE's
| bus-error space. The handler acts by the case (ACTIONS):
|   0 gives up: goes on at the case's end (A4), past the instruction
|   1 sets RR with the data input buffer DATA[n] x the faults so far
|   2 moves A0 from BAD .. BAD + 0x7F onto BUF, RR clear: the re-run reads there
|   3 the same with RR set: the re-run's address is not the faulted one
| Cases:
|   0 MOVE.W (A0)+,D0 with A0 at BAD, RR: D0 gets the data, A0 steps once
|   1 MOVE.W D0,(A0)+ with A0 at BAD, RR: done, A0 steps once
|   2 MOVE.B (A0),D0 with A0 at BAD + 1, RR: the low byte of the data
|   3 MOVE.W (A0)+,D0 with A0 at BAD, RR clear, A0 moved: run again at BUF
|   4 as 3 with RR set
|   5 MOVE.W (A0),D0 with A0 at BAD, given up: the read faults (no cycle of
|     case 4 was left to answer it)
|   6 TAS (A0) with A0 at BAD, given up: RM in the status word
|   7 MOVE.L (A0)+,D0 with A0 at BAD, RR at each fault: both words fault,
|     the second after the first was completed, and D0 takes both
| Each case's instruction is followed by MOVEQ #1,D4 (D4 0 before).
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x1F the first frame's first 32 bytes
|   +0x20 A0, +0x24 D0 and +0x28 D4 after the case
|   +0x30 the status word of the second fault
|   +0x3C the faults taken
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
BAD		= 0xFFFF8E00
BUF		= 0x30000
STACK		= 0x8000

	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	lea	RESULTS,%a5
	move.w	#0x7F,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	move.w	#0x1234,BUF

	moveq	#0,%d7
	lea	after0(%pc),%a4
	move.l	#BAD,%a0
	move.l	#0x11110000,%d0
	moveq	#0,%d4
	move.w	(%a0)+,%d0
	moveq	#1,%d4
after0:	bsr	record

	moveq	#1,%d7
	lea	after1(%pc),%a4
	move.l	#BAD,%a0
	move.l	#0xCAFE,%d0
	moveq	#0,%d4
	move.w	%d0,(%a0)+
	moveq	#1,%d4
after1:	bsr	record

	moveq	#2,%d7
	lea	after2(%pc),%a4
	move.l	#BAD+1,%a0
	move.l	#0x22222222,%d0
	moveq	#0,%d4
	move.b	(%a0),%d0
	moveq	#1,%d4
after2:	bsr	record

	moveq	#3,%d7
	lea	after3(%pc),%a4
	move.l	#BAD,%a0
	moveq	#0,%d0
	moveq	#0,%d4
	move.w	(%a0)+,%d0
	moveq	#1,%d4
after3:	bsr	record

	moveq	#4,%d7
	lea	after4(%pc),%a4
	move.l	#BAD,%a0
	moveq	#0,%d0
	moveq	#0,%d4
	move.w	(%a0)+,%d0
	moveq	#1,%d4
after4:	bsr	record

	moveq	#5,%d7
	lea	after5(%pc),%a4
	move.l	#BAD,%a0
	move.l	#0x55555555,%d0
	moveq	#0,%d4
	move.w	(%a0),%d0
	moveq	#1,%d4
after5:	bsr	record

	moveq	#6,%d7
	lea	after6(%pc),%a4
	move.l	#BAD,%a0
	moveq	#0,%d0
	moveq	#0,%d4
	tas	(%a0)
	moveq	#1,%d4
after6:	bsr	record

	moveq	#7,%d7
	lea	after7(%pc),%a4
	move.l	#BAD,%a0
	moveq	#0,%d0
	moveq	#0,%d4
	move.l	(%a0)+,%d0
	moveq	#1,%d4
after7:	bsr	record

	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| A0, D0 and D4 after case d7.
record:	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6
	move.l	%a0,0x20(%a6)
	move.l	%d0,0x24(%a6)
	move.l	%d4,0x28(%a6)
	rts

ACTIONS:	.byte	1, 1, 1, 2, 3, 0, 0, 1
	.even
DATA:	.word	0xBEEF, 0, 0x12AB, 0, 0, 0, 0, 0x1111

bus_error:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6		| the case's results
	addq.l	#1,0x3C(%a6)
	move.l	0x3C(%a6),%d5		| the faults so far
	cmp.l	#1,%d5
	bne.s	1f
	move.l	%sp,%a3
	moveq	#7,%d6
0:	move.l	(%a3)+,(%a6)+
	dbra	%d6,0b
	lea	-32(%a6),%a6
	bra.s	2f
1:	move.w	8(%sp),0x30(%a6)
2:	cmp.l	#3,%d5
	bhs.s	give_up
	move.b	ACTIONS(%pc,%d7.w),%d6
	beq.s	give_up
	cmp.b	#2,%d6
	bhs.s	onto_buf
	move.w	%d7,%d6			| RR, the data input buffer
	add.w	%d6,%d6
	move.w	DATA(%pc,%d6.w),%d6
	mulu.w	%d5,%d6
	move.w	%d6,20(%sp)
	or.w	#0x8000,8(%sp)
	rte
onto_buf:
	cmp.b	#3,%d6
	bne.s	3f
	or.w	#0x8000,8(%sp)
3:	move.l	%a0,%d6			| A0 in BAD .. BAD + 0x7F: onto BUF
	sub.l	#BAD,%d6
	cmp.l	#0x80,%d6
	bhs.s	4f
	add.l	#BUF,%d6
	move.l	%d6,%a0
4:	rte
give_up:
	lea	STACK,%sp
	jmp	(%a4)
