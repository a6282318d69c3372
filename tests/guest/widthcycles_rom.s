| Data accesses in the I/O page over registers that take one width only
| (the DMA chip's word registers, the Falcon's byte-only and word-only
| ones): an access the CPU makes in several bus cycles, and each of those
| cycles made alone by a byte or word access at its address. The test
| stores the cases at CASES, 8 bytes each, ended by a kind of -1:
|   +0 kind: 0 MOVE.L (A0),D0    1 MOVE.L D1,(A0)
|            2 MOVE.W (A0),D0    3 MOVE.W D1,(A0)
|            4 MOVE.B (A0),D0    5 MOVE.B D1,(A0)
|            6 MOVES.L (A0),D0   7 MOVES.L D1,(A0)  (SFC and DFC 5)
|            8 CMPM.L (A0)+,(A2)+ (A2 at a long of RAM)
|            9 BFEXTU (A0){0:32},D0
|   +4 the address (A0)
| The program first writes the DMA mode to select the sector count, and D1
| holds 0x00140014: a word written to the DMA mode keeps it selected, one
| written to $FF8604 sets it (no controller command). The long at STRICT,
| when not 0, first sets (above 0) or clears (below 0) bit 5 of the
| Falcon's bus control at $FF8007, as in iocycles_rom.s. A non-zero long
| at CACHE goes to the CACR first (0: left alone).
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x2F the bus error frame's first 48 bytes
|   +0x30 D0 after the case
|   +0x3C the bus errors taken
| The handler leaves the frame and goes on with the next case.
RESULTS		= 0x3000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
STRICT		= 0x0F0C
CACHE		= 0x0F10
RAMLONG		= 0x0F20
CASES		= 0x2000
STACK		= 0x8000
	.include "casefault.inc"

	.arch	68040
	.text
	case_start 0x1000
	move.w	#0x14,0xFF8606
	case_falcon_decoding
	case_cacr
	lea	CASES,%a4
	moveq	#0,%d7

next_case:
	move.l	(%a4),%d2
	bmi	done
	move.l	#after,NEXT
	move.l	4(%a4),%a0
	lea	RAMLONG,%a2
	move.l	#0x00140014,%d1
	moveq	#0,%d0
	moveq	#5,%d3
	add.w	%d2,%d2
	lea	kinds(%pc),%a3
	move.w	(%a3,%d2.w),%d2
	jmp	(%a3,%d2.w)
kinds:	.word	k0-kinds, k1-kinds, k2-kinds, k3-kinds, k4-kinds
	.word	k5-kinds, k6-kinds, k7-kinds, k8-kinds, k9-kinds
k0:	move.l	(%a0),%d0
	bra.s	after
k1:	move.l	%d1,(%a0)
	bra.s	after
k2:	move.w	(%a0),%d0
	bra.s	after
k3:	move.w	%d1,(%a0)
	bra.s	after
k4:	move.b	(%a0),%d0
	bra.s	after
k5:	move.b	%d1,(%a0)
	bra.s	after
k6:	movec	%d3,%sfc
	moves.l	(%a0),%d0
	bra.s	after
k7:	movec	%d3,%dfc
	moves.l	%d1,(%a0)
	bra.s	after
k8:	cmpm.l	(%a0)+,(%a2)+
	bra.s	after
k9:	bfextu	(%a0){#0:#32},%d0
after:	lea	STACK,%sp
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	RESULTS,%a5
	add.l	%d6,%a5
	move.l	%d0,0x30(%a5)
	addq.l	#8,%a4
	addq.l	#1,%d7
	bra	next_case

done:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

	case_bus_error_goes_on
