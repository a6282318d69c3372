| MOVES on the 68010: SFC and DFC set with MOVEC, a long written and a
| word and a byte read back through them; MOVES in user mode, which takes
| the privilege violation; and MOVES to BAD ($FFFF8E00, in the STE's
| bus-error space), whose format 8 frame names the access: its direction,
| its size and, as its function code, SFC for a read or DFC for a write;
| a long written over the end of ST RAM faults at its second word.
| The bus error handler gives up: it goes on at the case's end (A4), past
| the NOP after the MOVES (a PC the handler leaves as stacked would run the
| MOVES again).
| Cases:
|   0 SFC = DFC = 1: MOVES.L D1,(A0) at BUF, MOVES.W (A0)+,D2,
|     MOVES.B (A0),A3
|   1 MOVES.W (A0),D0 in user mode
|   2 MOVES.W (A0),D0 at BAD with SFC 1
|   3 MOVES.B D0,(A0) at BAD + 1 with DFC 3
|   4 MOVES.L (A0),D0 at BAD with SFC 2
|   5 MOVES.L D0,(A0) at EDGE - 2 with DFC 1, the long before the hole
|     holding 0x11223344: the high word is written, the low word's cycle
|     at EDGE takes the bus error
|   6 MOVES.W D0,(A0) at BUF + 1 with DFC 1: the address error (the fast
|     mode writes there as it is)
|   7 the video counter's low byte read by MOVE.B (A1),D0 and at once by
|     MOVES.B -(A0),D1 with SFC 5, 32 times in a row: each read is made
|     where the instruction's time places it, so the counter moves between
|     them by 2 for each 4 cycles of the MOVES's time (in the display)
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x1F the exception's frame, its first 32 bytes
|   +0x20 D0, +0x24 D2, +0x28 A0, +0x2C A3 after the case
|   +0x30 the MOVES's address, +0x34 SR after the case
|   +0x38 the illegal instructions taken, +0x3C the other exceptions taken
| (case 5 has the long at EDGE - 4 at +0x2C in place of A3; case 7 only
| the largest step of the counter between its two reads, a byte at +0x00),
| and at RESULTS + 0x200 the long at BUF, SFC and DFC as MOVEC reads them.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
BAD		= 0xFFFF8E00
BUF		= 0x30000
EDGE		= 0x400000	| the end of the machine's 4 MB of ST RAM
COUNTER		= 0xFFFF8209	| the video counter's low byte
STACK		= 0x8000
USTACK		= 0x7000

	.arch	68010

| Case `num`: `code` into SFC or DFC (`space`), A0 = `address`, D0 =
| `value`, then MOVES (`size`, `operands`), a NOP and the case's record.
	.macro	fault num, space, code, address, value, size, operands:vararg
	moveq	#\num,%d7
	lea	after\num(%pc),%a4
	moveq	#\code,%d0
	movec	%d0,%\space
	move.l	#\address,%a0
	move.l	#\value,%d0
	bsr	case_results
	lea	moves\num(%pc),%a1
	move.l	%a1,0x30(%a6)
moves\num:	moves.\size	\operands
	nop
after\num:	bsr	record
	.endm

	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	move.l	#exception,0x0C		| address error
	move.l	#illegal,0x10
	move.l	#exception,0x20		| privilege violation
	lea	RESULTS,%a5
	move.w	#0xFF,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	clr.l	BUF

	moveq	#0,%d7
	lea	after0(%pc),%a4
	moveq	#1,%d0
	movec	%d0,%sfc
	movec	%d0,%dfc
	lea	BUF,%a0
	move.l	#0x12345678,%d1
	move.l	#0xAAAAAAAA,%d2
	sub.l	%a3,%a3
	lea	moves0(%pc),%a1
	move.l	%a1,0x30(%a5)
moves0:	moves.l	%d1,(%a0)
	moves.w	(%a0)+,%d2
	moves.b	(%a0),%a3
after0:	bsr	record
	move.l	BUF,0x200(%a5)
	movec	%sfc,%d0
	move.l	%d0,0x204(%a5)
	movec	%dfc,%d0
	move.l	%d0,0x208(%a5)

	moveq	#1,%d7
	lea	after1(%pc),%a4
	lea	USTACK,%a1
	move.l	%a1,%usp
	lea	BUF,%a0
	move.l	#0x5555AAAA,%d0
	lea	moves1(%pc),%a1
	move.l	%a1,0x70(%a5)
	move.w	#0x0700,%sr		| user mode, interrupts still masked
moves1:	moves.w	(%a0),%d0
	nop
after1:	bsr	record

	fault	2, sfc, 1, BAD, 0x66660000, w, (%a0),%d0
	fault	3, dfc, 3, BAD+1, 0x77, b, %d0,(%a0)
	fault	4, sfc, 2, BAD, 0x88888888, l, (%a0),%d0
	move.l	#0x11223344,EDGE-4
	fault	5, dfc, 1, EDGE-2, 0xA1B2C3D4, l, %d0,(%a0)
	move.l	EDGE-4,0x2C(%a6)
	fault	6, dfc, 1, BUF+1, 0x9999, w, %d0,(%a0)

	moveq	#7,%d7
	bsr	case_results
	moveq	#5,%d0
	movec	%d0,%sfc
	lea	COUNTER,%a1
	move.b	(%a1),%d2
0:	cmp.b	(%a1),%d2		| until the counter moves: in the display
	beq.s	0b
	moveq	#0,%d3
	moveq	#31,%d4
1:	lea	COUNTER+1,%a0
	move.b	(%a1),%d0		| 8 cycles, a multiple of 4
	moves.b	-(%a0),%d1
	sub.b	%d0,%d1
	cmp.b	%d3,%d1
	ble.s	2f
	move.b	%d1,%d3
2:	dbra	%d4,1b
	move.b	%d3,(%a6)

	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| a6 = the case's results
case_results:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6
	rts

record:	bsr.s	case_results
	move.l	%d0,0x20(%a6)
	move.l	%d2,0x24(%a6)
	move.l	%a0,0x28(%a6)
	move.l	%a3,0x2C(%a6)
	move.w	%sr,0x34(%a6)
	rts

| The frame's first 32 bytes into the case's results
keep_frame:
	lea	4(%sp),%a2
	moveq	#7,%d5
0:	move.l	(%a2)+,(%a6)+
	dbra	%d5,0b
	lea	-32(%a6),%a6
	rts

| Supervisor again at the case's end; d5 the count's offset
bus_error:
exception:
	moveq	#0x3C,%d5
	bra.s	0f
illegal:
	moveq	#0x38,%d5
0:	bsr.s	case_results
	addq.l	#1,(%a6,%d5.w)
	bsr.s	keep_frame
	move.w	#0x2700,(%sp)
	move.l	%a4,2(%sp)
	rte
