| Reads of the I/O page over several bytes against the same bytes read
| alone: each byte of a word or a long must read as a byte read of it
| alone does. The test stores the ranges to look at (first and last byte
| address, longs) at RANGES, ended by a first address of -1; they leave
| aside the registers whose reads change what they read next.
| The long at STRICT sets the Falcon's STE-compatible decoding and a
| non-zero long at CACHE goes to the CACR first, as in iocycles_rom.s.
| Then READY is set, and the program waits while the long at HOLD is not
| 0 (a snapshot can be taken there).
|   1. For each address of the ranges, a MOVE.W and a MOVE.L from there
|      whose bytes all lie in the ranges (at odd addresses too when the
|      long at ODD is not 0: the 68020 and later, the 68000 and 68010 in
|      the fast mode), before any byte is read alone, so a byte the
|      dispatch leaves unserved keeps what the I/O image held from the
|      machine's start.
|   2. Each byte alone, with MOVE.B.
|   3. Each word and long of step 1 that took no bus error, over bytes
|      that each answered alone, compared with those bytes.
|   4. Unless the long at YM_ROUNDS is 0: the rounds of a loop of byte
|      reads of the sound chip's $FF8800 in one frame (from the start of
|      one to the next) at YM_ROUNDS, then of $FF8801 at YM_ROUNDS + 4:
|      each byte alone pays the chip's wait states.
| Results:
|   RESULTS +0  accesses whose value differs from the bytes read alone
|           +4  accesses compared
|           +8  words and longs that took a bus error (not compared)
|           +0x10 the first 64 that differ, 16 bytes each: the address,
|               the size (2 or 4), the value read, the bytes read alone
|   BYTES + (address - $FF8000): each byte read alone
|   FLAGS + (address - $FF8000): 0 the byte answered alone, 2 it took a
|               bus error, $80 outside the ranges
|   WHOLE + 8 * (address - $FF8000): the word read at +0, the long at +4,
|               and at +2 and +3 the word's and the long's state: 0 read,
|               1 a bus error, 2 not made
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
STRICT		= 0x0F0C
CACHE		= 0x0F10
ODD		= 0x0F14
FAULTED		= 0x0F18	| byte: set by the bus error handler
READY		= 0x0F1C	| long: 0x600DF00D at the hold
HOLD		= 0x0F20
YM_ROUNDS	= 0x0F24	| two longs
FRAMES		= 0x0F2C	| long: frames counted by the vertical blank
RANGES		= 0x2000
STACK		= 0x8000
BYTES		= 0x10000
FLAGS		= 0x18000
WHOLE		= 0x21000
IOBASE		= 0xFF8000
MAX_RECORDS	= 64
	.include "casefault.inc"

| The loop over each address of the ranges: the address in %d4 and %a0,
| its byte's offset in the page in %d3. Uses %d5, %a4.
	.macro	each_address name
	lea	RANGES,%a4
\name\()_range:
	move.l	(%a4)+,%d4
	bmi	\name\()_done
	move.l	(%a4)+,%d5
\name\()_address:
	move.l	%d4,%a0
	move.l	%d4,%d3
	sub.l	#IOBASE,%d3
	.endm
	.macro	next_address name
\name\()_next:
	addq.l	#1,%d4
	cmp.l	%d5,%d4
	bls	\name\()_address
	bra	\name\()_range
\name\()_done:
	.endm

	.arch	68040
	.text
	case_start 0x104
	case_falcon_decoding
	case_cacr
	move.l	#0x600DF00D,READY
0:	tst.l	HOLD
	bne.s	0b
	move.l	ODD,%d7

| Every byte not in the ranges: $80; those in the ranges: 1.
	lea	FLAGS,%a2
	move.w	#0x2001-1,%d1
0:	move.l	#0x80808080,(%a2)+
	dbra	%d1,0b
	each_address mark
	lea	FLAGS,%a2
	move.b	#1,(%a2,%d3.l)
	next_address mark

| 1. Words and longs first.
	each_address whole
	lea	FLAGS,%a2
	add.l	%d3,%a2
	lsl.l	#3,%d3
	lea	WHOLE,%a3
	add.l	%d3,%a3
	move.w	#0x0202,2(%a3)
	btst	#0,%d4
	beq.s	0f
	tst.l	%d7
	beq	whole_next
0:	move.w	(%a2),%d3
	and.w	#0x8080,%d3
	bne.s	whole_long
	sf	FAULTED
	lea	whole_word_read(%pc),%a6
	moveq	#0,%d0
	move.w	(%a0),%d0
whole_word_read:
	move.w	%d0,(%a3)
	move.b	FAULTED,%d3
	and.b	#1,%d3
	move.b	%d3,2(%a3)
whole_long:
	move.l	(%a2),%d3
	and.l	#0x80808080,%d3
	bne.s	whole_next
	sf	FAULTED
	lea	whole_long_read(%pc),%a6
	moveq	#0,%d0
	move.l	(%a0),%d0
whole_long_read:
	move.l	%d0,4(%a3)
	move.b	FAULTED,%d3
	and.b	#1,%d3
	move.b	%d3,3(%a3)
	next_address whole

| 2. Each byte alone.
	each_address alone
	lea	FLAGS,%a2
	add.l	%d3,%a2
	lea	BYTES,%a1
	add.l	%d3,%a1
	sf	FAULTED
	lea	alone_read(%pc),%a6
	moveq	#0,%d0
	move.b	(%a0),%d0
alone_read:
	tst.b	FAULTED
	bne.s	0f
	move.b	%d0,(%a1)
	clr.b	(%a2)
	bra.s	alone_next
0:	move.b	#2,(%a2)
	next_address alone

| 3. The comparison, in RAM.
	each_address compare
	lea	FLAGS,%a2
	add.l	%d3,%a2
	lea	BYTES,%a1
	add.l	%d3,%a1
	lsl.l	#3,%d3
	lea	WHOLE,%a3
	add.l	%d3,%a3
	move.b	2(%a3),%d3
	beq.s	0f
	subq.b	#1,%d3
	bne.s	compare_long
	addq.l	#1,RESULTS+8
	bra.s	compare_long
0:	tst.w	(%a2)
	bne.s	compare_long
	moveq	#0,%d0
	move.w	(%a3),%d0
	moveq	#0,%d2
	move.w	(%a1),%d2
	moveq	#2,%d1
	bsr	compare_one
compare_long:
	move.b	3(%a3),%d3
	beq.s	0f
	subq.b	#1,%d3
	bne.s	compare_next
	addq.l	#1,RESULTS+8
	bra.s	compare_next
0:	tst.l	(%a2)
	bne.s	compare_next
	move.l	4(%a3),%d0
	move.l	(%a1),%d2
	moveq	#4,%d1
	bsr	compare_one
	next_address compare

| 4. The sound chip's wait states.
	tst.l	YM_ROUNDS
	beq.s	0f
	move.l	#vbl,0x70
	lea	0xFF8800,%a0
	bsr	rounds
	move.l	%d1,YM_ROUNDS
	addq.l	#1,%a0
	bsr	rounds
	move.l	%d1,YM_ROUNDS+4
0:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| The rounds of byte reads at %a0 from one frame's start to the next, in
| %d1: the first change of the count may be a blank long pending, taken
| as the mask falls. Uses %d0, %d2.
rounds:	move.w	#0x2300,%sr
	moveq	#1,%d1
0:	move.l	FRAMES,%d0
1:	cmp.l	FRAMES,%d0
	beq.s	1b
	dbra	%d1,0b
	move.l	FRAMES,%d0
	moveq	#0,%d1
1:	move.b	(%a0),%d2
	addq.l	#1,%d1
	cmp.l	FRAMES,%d0
	beq.s	1b
	move.w	#0x2700,%sr
	rts

vbl:	addq.l	#1,FRAMES
	rte

| One access compared: the value read in %d0, the bytes alone in %d2, the
| size in %d1, the address in %d4. Uses %a5.
compare_one:
	addq.l	#1,RESULTS+4
	cmp.l	%d0,%d2
	beq.s	1f
	addq.l	#1,RESULTS
	move.l	RESULTS,%d6
	cmp.l	#MAX_RECORDS,%d6
	bhi.s	1f
	lsl.l	#4,%d6
	lea	RESULTS,%a5
	add.l	%d6,%a5
	move.l	%d4,(%a5)+
	move.l	%d1,(%a5)+
	move.l	%d0,(%a5)+
	move.l	%d2,(%a5)
1:	rts

| A bus error: noted, and on where %a6 says.
bus_error:
	st	FAULTED
	lea	STACK,%sp
	jmp	(%a6)
