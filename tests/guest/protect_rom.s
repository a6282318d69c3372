| Instruction fetches in user state from the supervisor's first 2 KB
| ($0-$7FF), on every CPU: each one takes the bus error of the fetch, in
| program space, with the address fetched in the frame. The test stores at
| LEVEL the CPU level (0 for the 68000 ... 5 for the 68060). The program
| puts code into the area and just after it ($7F0-$805): TRAP #1 at $7FC,
| MOVE.W #$0700,SR at $7F0 and NOP at $7F4, MOVE.W #$1234,D0 at $7FE
| (its immediate word at $800), BRA.S $7FC at $802. Cases, each entered
| in user state (the user stack at USTACK) but 5:
|   0 JMP $7FC.W
|   1 JSR (A0) with A0 = 0: a call through a null pointer
|   2 JMP $802, user memory, whose BRA.S goes back to $7FC
|   3 RTS to $7FC
|   4 RTE from supervisor state to user state at $7FC
|   5 JMP $7F0 in supervisor state: its MOVE to SR enters user state, and
|     the NOP after it lies in the area
|   6 JMP $7FE: an instruction whose last word lies past the area
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x2F the bus error frame's first 48 bytes
|   +0x38 the times TRAP #1 in the area ran (a fetch that did not fault)
|   +0x3C the bus errors taken
| The handlers leave the frame and go on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handlers go on
LEVEL		= 0x0F0C
STACK		= 0x8000
USTACK		= 0x7000
	.include "casefault.inc"

	.arch	68040
	.text
	case_start 0x80
	move.l	#area_ran,0x84		| TRAP #1
	move.l	#0x46FC0700,0x7F0	| MOVE.W #$0700,SR
	move.w	#0x4E71,0x7F4		| NOP
	move.w	#0x4E41,0x7F6		| TRAP #1
	move.w	#0x4E41,0x7FC		| TRAP #1
	move.l	#0x303C1234,0x7FE	| MOVE.W #$1234,D0
	move.w	#0x60F8,0x802		| BRA.S $7FC
	move.w	#0x4E41,0x804		| TRAP #1

| One case: \n, its instruction, entered in user state unless \user is 0.
	.macro	protect n, user, insn, insn2
	moveq	#\n,%d7
	move.l	#9f,NEXT
	move.l	#USTACK,%a0
	move.l	%a0,%usp
	.if	\user
	move.w	#0x0700,%sr
	.endif
	\insn
	.ifnb	\insn2
	\insn2
	.endif
9:	lea	STACK,%sp
	.endm

	protect	0, 1, "jmp 0x7FC.w"
	protect	1, 1, "suba.l %a0,%a0", "jsr (%a0)"
	protect	2, 1, "jmp 0x802.w"
	protect	3, 1, "pea 0x7FC.w", "rts"
	protect	4, 0, "bsr.s push_rte"
	protect	5, 0, "jmp 0x7F0.w"
	protect	6, 1, "jmp 0x7FE.w"
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| Case 4's frame for the RTE: format 0 from the 68010 on.
push_rte:
	tst.b	LEVEL+3
	beq.s	0f
	clr.w	-(%sp)
0:	move.l	#0x7FC,-(%sp)
	move.w	#0x0700,-(%sp)
	rte

bus_error:
	case_fault 6, 0x3C, go_on
	case_frame48
go_on:	move.w	#0x2700,%sr
	move.l	NEXT,%a0
	jmp	(%a0)

area_ran:
	move.l	%d7,%d6
	lsl.l	#6,%d6
	lea	RESULTS,%a5
	add.l	%d6,%a5
	addq.l	#1,0x38(%a5)
	bra.s	go_on
