| Data accesses in the I/O page that the CPU makes in more than one bus
| cycle, over a register and a word or byte where nothing answers. The test
| stores up to 16 cases at CASES, 16 bytes each, ended by a kind of -1:
|   +0 kind: 0 MOVE.L (A0),D0   1 MOVE.L D1,(A0)
|            2 MOVE.W (A0),D0   3 MOVE.W D1,(A0)
|   +4 the address (A0)
|   +8 a register the access must leave alone (0: none), +12 the long
|      written there before the case
| D1 holds 0x07770555. The long at STRICT, when not 0, first sets (above
| 0) or clears (below 0) bit 5 of the Falcon's bus control at $FF8007: the
| STE-compatible decoding off or on. The bit survives a reset. A non-zero
| long at CACHE goes to the CACR first (0: left alone).
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x2F the bus error frame's first 48 bytes
|   +0x30 D0 after the case
|   +0x34 the register's long before the case, +0x38 after it
|   +0x3C the bus errors taken
| The handler leaves the frame and goes on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
STRICT		= 0x0F0C
CACHE		= 0x0F10
CASES		= 0x0E00
STACK		= 0x8000
	.include "casefault.inc"

	.arch	68040
	.text
	case_start 0x100
	case_falcon_decoding
	case_cacr
	lea	CASES,%a4
	moveq	#0,%d7

next_case:
	move.l	(%a4),%d2
	bmi	done
	move.l	#9f,NEXT
	bsr	case_results
	move.l	8(%a4),%a1
	move.l	%a1,%d3
	beq.s	0f
	move.l	12(%a4),(%a1)
	move.l	(%a1),0x34(%a5)
0:	move.l	4(%a4),%a0
	move.l	#0x07770555,%d1
	moveq	#0,%d0
	tst.l	%d2
	bne.s	1f
	move.l	(%a0),%d0
	bra.s	9f
1:	subq.l	#1,%d2
	bne.s	2f
	move.l	%d1,(%a0)
	bra.s	9f
2:	subq.l	#1,%d2
	bne.s	3f
	move.w	(%a0),%d0
	bra.s	9f
3:	move.w	%d1,(%a0)
9:	lea	STACK,%sp
	bsr	case_results
	move.l	%d0,0x30(%a5)
	move.l	8(%a4),%a1
	move.l	%a1,%d3
	beq.s	0f
	move.l	(%a1),0x38(%a5)
0:	lea	16(%a4),%a4
	addq.l	#1,%d7
	bra	next_case

| a5 = RESULTS + 0x40 * d7
case_results:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	RESULTS,%a5
	add.l	%d6,%a5
	rts

done:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

	case_bus_error_goes_on
