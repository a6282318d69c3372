| Instruction fetches that fault at the end of RAM, on a 68040 or a 68060:
| the test stores at EDGE the first address of the hole after ST RAM (H).
| The program writes ORI.L #$1234xxxx,D0 at H-4, whose immediate's second
| word is the hole's first. Cases, results at RESULTS + 0x20 * n:
|   0 JMP 4(A4), A4 = H-4: the target's opcode fetch faults
|   1 JSR 4(A4), A4 = H-4: likewise, the return address pushed
|   2 JMP (A4), A4 = H
|   3 RTS to H
|   4 JMP (A4), A4 = H-4: the opcode read, its immediate's second word
|     faults (a later fetch of the instruction than its opcode's)
|   5 JMP 2(A3), A3 = H: the target's opcode fetch, in the hole's first long
|   6 JMP 4(A3), A3 = H: the target's opcode fetch, in the second long of
|     the line the fetch reads
| For the first fault of a case the handler stores:
|   +0x00 the frame's format and vector offset word
|   +0x04 its PC
|   +0x08, +0x0C, +0x10 its longs at 8, 12 and 20 (the fault address and
|     status of each frame format)
| and it counts the faults at +0x14. It goes on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
EDGE		= 0x0F10
PLANT		= 0x0F14	| non-zero: RAM before EDGE (cases 1 and 4)
CACHE		= 0x0F1C	| CACR (0: left alone)
STACK		= 0x8000

	.arch	68040
	.include "casefault.inc"
	.text
	lea	STACK,%sp
	move.l	#access_error,0x08
	lea	RESULTS,%a0
	moveq	#0x37,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	case_cacr
	move.l	EDGE,%a3
	lea	-4(%a3),%a4
	tst.l	PLANT
	beq.s	0f
	move.l	#0x00801234,(%a4)	| ORI.L #$1234...,D0
0:

| One case: \n, its instruction.
	.macro	fetchcase n, insn
	moveq	#\n,%d7
	move.l	#9f,NEXT
	\insn
9:	lea	STACK,%sp
	.endm

	fetchcase 0, "jmp 4(%a4)"
	fetchcase 1, "jsr 4(%a4)"
	fetchcase 2, "jmp (%a3)"
	fetchcase 3, "move.l %a3,-(%sp); rts"
	fetchcase 4, "jmp (%a4)"
	fetchcase 5, "jmp 2(%a3)"
	fetchcase 6, "jmp 4(%a3)"
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

access_error:
	case_fault 5, 0x14, go_on
	case_frame_fields
go_on:	move.l	NEXT,%a0
	jmp	(%a0)
