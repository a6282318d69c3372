| Data accesses whose bytes lie in memory and the hole after it, on every
| CPU. The test stores at EDGE the first address of the hole (the end of
| ST or TT RAM), at MISALIGNED a non-zero long on a 68020 or later (whose
| words and longs may start at any byte), and at DEVICE the first address
| of a hole after the ROM (0: none), and at CACHE a value for the 68030's
| CACR (0: left alone). Before each write case the long at
| EDGE - 4 holds 0x11223344; D1 holds 0xA1B2C3D4. Cases:
|   0 MOVE.L EDGE-2,D0         1 MOVE.L D1,EDGE-2
|   2 MOVE.L DEVICE-2,D0 (ROM, then the hole)
|   3 MOVE.L EDGE-1,D0         4 MOVE.L D1,EDGE-1
|   5 MOVE.L EDGE-3,D0         6 MOVE.L D1,EDGE-3
|   7 MOVE.W EDGE-1,D0         8 MOVE.W D1,EDGE-1
| (cases 3 to 8 only on a 68020 or later, case 2 only with a DEVICE).
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x2F the bus error frame's first 48 bytes
|   +0x30 D0 after the case, +0x34 the long at EDGE - 4 after it
|   +0x3C the bus errors taken
| The handler leaves the frame and goes on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
EDGE		= 0x0F10
MISALIGNED	= 0x0F14
DEVICE		= 0x0F18
CACHE		= 0x0F1C
STACK		= 0x8000
	.include "casefault.inc"

	.arch	68040
	.text
	case_start 0x90
	move.l	EDGE,%a3
	move.l	DEVICE,%a4
	move.l	#0xA1B2C3D4,%d1
	case_cacr

| One case: \n, its instruction; the results after it, faulted or not.
	.macro	straddle n, insn
	moveq	#\n,%d7
	move.l	#9f,NEXT
	move.l	#0x11223344,-4(%a3)
	moveq	#0,%d0
	\insn
9:	lea	STACK,%sp
	lea	RESULTS+0x40*\n,%a5
	move.l	%d0,0x30(%a5)
	move.l	-4(%a3),0x34(%a5)
	.endm

	straddle 0, "move.l -2(%a3),%d0"
	straddle 1, "move.l %d1,-2(%a3)"
	move.l	%a4,%d2
	beq.s	1f
	straddle 2, "move.l -2(%a4),%d0"
1:	tst.l	MISALIGNED
	beq	done
	straddle 3, "move.l -1(%a3),%d0"
	straddle 4, "move.l %d1,-1(%a3)"
	straddle 5, "move.l -3(%a3),%d0"
	straddle 6, "move.l %d1,-3(%a3)"
	straddle 7, "move.w -1(%a3),%d0"
	straddle 8, "move.w %d1,-1(%a3)"
done:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

	case_bus_error_goes_on
