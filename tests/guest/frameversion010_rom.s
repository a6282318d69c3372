| The version number of the 68010's format 8 frame: the first internal
| word (offset 26) holds it in bits 13-10, and RTE takes a frame of
| another version as a format error (vector 14), leaving the frame on the
| stack. BAD ($FFFF8E00) lies in the STE's bus-error space. In each case
| MOVE.W (A0),D0 with A0 at BAD faults; the bus error handler keeps the
| internal word at SAVED and spoils it:
|   0 flips the version bits (EOR.W #$3C00)
|   1 clears the word
| The format error handler puts the word back, moves A0 onto BUF and
| returns through the bus error frame, so the read runs again there.
| For case n, at RESULTS + 0x40 * n:
|   +0x00 the format error frame's SR, +0x02 its PC, +0x06 its format word
|   +0x08 SP in the format error handler, +0x0C SP in the bus error handler
|   +0x14 D0 and +0x18 A0 after the case
|   +0x1C the bus errors and +0x20 the format errors taken
|   +0x24 the bus error frame's format word
| and at RESULTS + 0x200 the address of the bus error handler's RTE.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
SAVED		= 0x0F20	| word: the internal word the handler spoilt
BAD		= 0xFFFF8E00
BUF		= 0x30000
STACK		= 0x8000

	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	move.l	#format_error,0x38
	lea	RESULTS,%a5
	move.w	#0x7F,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	move.l	#bus_rte,0x200(%a5)
	move.w	#0x1234,BUF

	moveq	#0,%d7
	lea	after0(%pc),%a4
	move.l	#BAD,%a0
	move.l	#0x55550000,%d0
	move.w	(%a0),%d0
after0:	bsr	record

	moveq	#1,%d7
	lea	after1(%pc),%a4
	move.l	#BAD,%a0
	move.l	#0x66660000,%d0
	move.w	(%a0),%d0
after1:	bsr	record

	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

record:	move.l	%d7,%d6
	lsl.l	#6,%d6
	move.l	%d0,0x14(%a5,%d6.l)
	move.l	%a0,0x18(%a5,%d6.l)
	rts

| a6 = the case's results
case_results:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	(%a5,%d6.l),%a6
	rts

bus_error:
	bsr.s	case_results
	addq.l	#1,0x1C(%a6)
	cmp.l	#1,0x1C(%a6)
	bne.s	give_up
	move.l	%sp,0x0C(%a6)
	move.w	6(%sp),0x24(%a6)
	move.w	26(%sp),SAVED
	tst.l	%d7
	bne.s	1f
	eor.w	#0x3C00,26(%sp)
	bra.s	bus_rte
1:	clr.w	26(%sp)
bus_rte:
	rte
give_up:
	move.l	%a4,2(%sp)
	rte

format_error:
	bsr.s	case_results
	addq.l	#1,0x20(%a6)
	cmp.l	#1,0x20(%a6)
	bne.s	stuck
	move.w	(%sp),(%a6)
	move.l	2(%sp),2(%a6)
	move.w	6(%sp),6(%a6)
	move.l	%sp,8(%a6)
	addq.l	#8,%sp
	move.w	SAVED,26(%sp)
	move.l	#BUF,%a0
	rte
stuck:	lea	STACK,%sp
	jmp	(%a4)
