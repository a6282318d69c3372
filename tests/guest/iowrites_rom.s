| Writes of the I/O page over several bytes, made whole or as the bus
| cycles the CPU makes them in: each register a word or a long reaches must
| take its bytes as those cycles made alone give them. The test runs the
| program twice on one machine, once with each way of writing (the long at
| CYCLES), and compares what the two left. It stores the ranges to write at
| RANGES, 24 bytes each, ended by a first address of -1:
|   +0 the first byte address, +4 the last
|   +8 the long written, +12 the long of the bytes written before it
|   +16 flags: bit 0, the sound chip's registers are read back too
| the ranges leave aside the registers that count or shift with time, or
| whose writes start what runs on its own. First each byte of the ranges
| is written alone, with the byte of the baseline of its place in a long.
| For each address of a range and each kind of write whose bytes all lie
| in the range (the odd kinds, and longs at odd addresses, only when the
| long at ODD is not 0):
|   kind 0  MOVE.L of the long
|   kind 1  MOVE.W of its high word, at odd addresses only
|   kind 2  MOVEM.W of its two words, at odd addresses only
| the program writes the baseline's bytes one by one over the bytes the
| write reaches, then the write: whole, or (CYCLES not 0) as its cycles,
| a long at an even address as two words, at an odd one as a byte, a word
| and a byte, a word at an odd address as two bytes; a cycle that faults
| ends the write. Then it reads back each byte from 4 before the address
| to 7 after it that lies in the range, alone, and with flag 0 the sound
| chip's 16 registers (each selected, then read).
| The long at STRICT sets the Falcon's STE-compatible decoding and a
| non-zero long at CACHE goes to the CACR first, as in iobytes_rom.s.
| Results, one record per write in the order above, from RECORDS on:
|   +0  long: 1 the write took a bus error, 2 an address error, else 0
|   +4  the 12 bytes read back from the address - 4 on (0: outside the
|       range, or a bus error)
|   +16 with flag 0: the sound chip's registers 0-15
| END holds the address after the last record.
DONE		= 0x0F04	| long: 0x600DF00D at the end
STRICT		= 0x0F0C
CACHE		= 0x0F10
ODD		= 0x0F14
CYCLES		= 0x0F18
FAULTED		= 0x0F1C	| byte: set by the fault handlers
STEP_SP		= 0x0F20	| the stack pointer inside a step
END		= 0x0F24
RANGES		= 0x2000
STACK		= 0x8000
RECORDS		= 0x10000
YM_SELECT	= 0xFF8800
RESULTS		= 0x1000	| (case_start clears it; unused)
	.include "casefault.inc"

	.arch	68040
	.text
	case_start 1
	move.l	#address_error,0x0C
	case_falcon_decoding
	case_cacr

| First every byte of the ranges, alone, gets its baseline byte (that of
| its address's place in a long): what a register keeps from before the
| machine started (the blitter's halftone RAM) is the same in both runs.
	move.l	%sp,STEP_SP
	lea	RANGES,%a4
fill:	move.l	(%a4),%a0
	move.l	%a0,%d0
	bmi.s	2f
0:	move.l	%a0,%d0
	and.w	#3,%d0
	move.b	12(%a4,%d0.w),%d0
	lea	1f(%pc),%a6
	move.b	%d0,(%a0)
1:	addq.l	#1,%a0
	cmp.l	4(%a4),%a0
	bls.s	0b
	lea	24(%a4),%a4
	bra.s	fill
2:
	lea	RANGES,%a4
	lea	RECORDS,%a3
range:	move.l	(%a4),%d4
	bmi	done
address:
	moveq	#0,%d3
kind:	moveq	#4,%d6			| the bytes the kind writes
	cmp.w	#1,%d3
	bne.s	0f
	moveq	#2,%d6
0:	btst	#0,%d4
	bne.s	1f
	tst.w	%d3			| even: longs only
	bne.s	next_kind
	bra.s	2f
1:	tst.l	ODD
	beq.s	next_kind
2:	move.l	%d4,%d0
	add.l	%d6,%d0
	subq.l	#1,%d0
	cmp.l	4(%a4),%d0
	bhi.s	next_kind
	bsr	step
next_kind:
	addq.w	#1,%d3
	cmp.w	#3,%d3
	bne.s	kind
	addq.l	#1,%d4
	cmp.l	4(%a4),%d4
	bls.s	address
	lea	24(%a4),%a4
	bra.s	range

done:	move.l	%a3,END
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| One write of kind %d3, %d6 bytes at %d4, and its record at %a3 on.
| Uses %d0-%d2, %d7, %a0, %a1, %a6.
step:	move.l	%sp,STEP_SP
	move.l	%d4,%a0
| The baseline, byte by byte.
	move.l	12(%a4),%d2
	moveq	#0,%d0
0:	rol.l	#8,%d2
	lea	1f(%pc),%a6
	move.b	%d2,(%a0,%d0.w)
1:	addq.w	#1,%d0
	cmp.w	%d6,%d0
	bne.s	0b
| The write.
	sf	FAULTED
	lea	written(%pc),%a6
	move.l	8(%a4),%d1
	tst.l	CYCLES
	bne.s	by_cycles
	tst.w	%d3
	bne.s	0f
	move.l	%d1,(%a0)
	bra.s	written
0:	move.l	%d1,%d2
	swap	%d1
	cmp.w	#1,%d3
	bne.s	1f
	move.w	%d1,(%a0)
	bra.s	written
1:	movem.w	%d1-%d2,(%a0)
	bra.s	written
by_cycles:
	tst.w	%d3
	bne.s	bytes
	btst	#0,%d4
	bne.s	0f
	swap	%d1
	move.w	%d1,(%a0)
	swap	%d1
	move.w	%d1,2(%a0)
	bra.s	written
0:	rol.l	#8,%d1
	move.b	%d1,(%a0)
	swap	%d1
	move.w	%d1,1(%a0)
	move.l	8(%a4),%d1
	move.b	%d1,3(%a0)
	bra.s	written
| An odd word or the two words of an odd MOVEM.W: a byte at a time.
bytes:	moveq	#0,%d0
0:	rol.l	#8,%d1
	move.b	%d1,(%a0,%d0.w)
	addq.w	#1,%d0
	cmp.w	%d6,%d0
	bne.s	0b
written:
	moveq	#0,%d0
	move.b	FAULTED,%d0
	move.l	%d0,(%a3)+
| The bytes around it, those of the range alone.
	lea	-4(%a0),%a1
	moveq	#11,%d0
0:	moveq	#0,%d7
	cmp.l	(%a4),%a1
	bcs.s	1f
	cmp.l	4(%a4),%a1
	bhi.s	1f
	lea	1f(%pc),%a6
	move.b	(%a1),%d7
1:	move.b	%d7,(%a3)+
	addq.l	#1,%a1
	dbra	%d0,0b
| The sound chip's registers.
	btst	#0,19(%a4)
	beq.s	1f
	moveq	#0,%d0
0:	move.b	%d0,YM_SELECT
	move.b	YM_SELECT,(%a3)+
	addq.b	#1,%d0
	cmp.b	#16,%d0
	bne.s	0b
1:	rts

| A fault: noted, and on where %a6 says, inside the step.
bus_error:
	move.b	#1,FAULTED
	move.l	STEP_SP,%sp
	jmp	(%a6)
address_error:
	move.b	#2,FAULTED
	move.l	STEP_SP,%sp
	jmp	(%a6)
