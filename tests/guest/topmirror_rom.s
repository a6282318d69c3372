| Bus errors in the I/O page on a 32-bit map (the TT, the Falcon), where
| the page answers at $00FF8000 and again at $FFFF8000: the frame names
| the address the CPU put on the bus. $FF8E10 is a word no register
| answers, on both machines, and so is the page's last word. D1 holds
| 0xA1B2C3D4. Cases:
|   0 MOVE.W $FFFF8E10,D0      1 MOVE.W D1,$FFFF8E10
|   2 MOVE.W $00FF8E10,D0 (the low page)
|   3 MOVE.L $FFFFFFFE,D0 (the page's last word, then address 0)
|   4 MOVE.L D1,$FFFFFFFE
|   5 MOVE.B D1,$FFFF8604 (a byte write that the DMA's word register
|     refuses)
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x2F the bus error frame's first 48 bytes
|   +0x3C the bus errors taken
| The handler leaves the frame and goes on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
STACK		= 0x8000
	.include "casefault.inc"

	.arch	68040
	.text
	case_start 0x70
	move.l	#0xA1B2C3D4,%d1

| One case: \n, its instruction.
	.macro	topcase n, insn
	moveq	#\n,%d7
	move.l	#9f,NEXT
	\insn
9:	lea	STACK,%sp
	.endm

	topcase 0, "move.w 0xFFFF8E10,%d0"
	topcase 1, "move.w %d1,0xFFFF8E10"
	topcase 2, "move.w 0x00FF8E10,%d0"
	topcase 3, "move.l 0xFFFFFFFE,%d0"
	topcase 4, "move.l %d1,0xFFFFFFFE"
	topcase 5, "move.b %d1,0xFFFF8604"
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

	case_bus_error_goes_on
