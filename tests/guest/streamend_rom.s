| Instruction streams that run into the end of a block of memory, and jumps
| where no memory answers. The test writes the cases into RAM before the
| program starts: from CASES, pairs of longs (kind, address) up to kind 0:
|   1 the end of RAM at the address: the end pattern is copied to the 0x40
|     bytes below it (where no memory is, the writes vanish and the words
|     read 0: ORI.B #0,D0), then run in the four ways below
|   2 the end of ROM or of the cartridge at the address, which holds the end
|     pattern already: run in the four ways
|   3 a jump to the address
|   4 a return (RTS) to the address
|   5 a page boundary inside RAM at the address: the end pattern below it
|     and the continuation above it, run in the four ways: the immediate
|     0x1234 of the MOVE.W, 2 ADDQ and ILLEGAL
| The end pattern, the last 0x40 bytes of this ROM (a 1 MB image, which
| ends at 0xF00000) and of the test's cartridge: at END - 0x40 a BRA.S to
| END - 0x0A, from END - 0x3E 30 ADDQ.L #1,D6, and at END - 2 the opcode of
| MOVE.W #imm,D5, whose immediate word is the first word past the end. The
| four ways into it, each with D6 and D5 0:
|   straight-line code from END - 0x3E: 30 ADDQ
|   a branch: BRA.S from END - 0x40 to END - 0x0A: 4 ADDQ
|   a jump to END - 4: 1 ADDQ
|   a return to END - 6: 2 ADDQ
| Every way ends in an exception. Case n records at RESULTS + 0x40 * n:
|   +0x00 the vector taken (2 bus error, 3 address error, 4 illegal, 10 and
|         11 line A and F)
|   +0x04 D6: the ADDQs that ran
|   +0x08 the first 48 bytes of the exception's frame
|   +0x38 D5
| Then DONE gets 0x600DF00D and the program waits in a loop with D6 and D5
| 0 and D7 = SNAPSHOT_CASE: a snapshot of it restored with another PC
| records what it ran in that case's slot and waits in the loop again.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D once the cases have run
RESUME		= 0x0F08	| long: where the exception handler goes on
CASES		= 0x2000
SNAPSHOT_CASE	= 31
STACK		= 0x8000

| A way into a case: the exception handler goes on at `next`; D6 and D5 0.
	.macro	start_way next
	move.l	#\next,RESUME
	moveq	#0,%d6
	moveq	#0,%d5
	.endm

	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	move.l	#address_error,0x0C
	move.l	#illegal,0x10
	move.l	#line_a,0x28
	move.l	#line_f,0x2C
	lea	RESULTS,%a0
	move.w	#(SNAPSHOT_CASE + 1) * 0x10 - 1,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	lea	CASES,%a4
	moveq	#0,%d7

next_case:
	move.l	(%a4)+,%d0
	move.l	(%a4)+,%a3
	subq.l	#1,%d0
	beq.s	copy_pattern
	subq.l	#1,%d0
	beq.s	four_ways
	subq.l	#1,%d0
	beq.s	jump
	subq.l	#1,%d0
	beq.s	return
	subq.l	#1,%d0
	beq.s	across_page
	bra	wait

across_page:
	move.l	#0x12345286,(%a3)	| the immediate, ADDQ
	move.l	#0x52864AFC,4(%a3)	| ADDQ, ILLEGAL
copy_pattern:
	lea	end_pattern,%a0
	lea	-0x40(%a3),%a1
	moveq	#0x40 / 4 - 1,%d1
1:	move.l	(%a0)+,(%a1)+
	dbra	%d1,1b
four_ways:
	start_way branch
	jmp	-0x3E(%a3)
branch:	start_way jump_near
	jmp	-0x40(%a3)
jump_near:
	start_way return_near
	jmp	-4(%a3)
return_near:
	start_way next_case
	pea	-6(%a3)
	rts
jump:	start_way next_case
	jmp	(%a3)
return:	start_way next_case
	move.l	%a3,-(%sp)
	rts

wait:	start_way stay
	moveq	#SNAPSHOT_CASE,%d7
	move.l	#0x600DF00D,DONE
stay:	bra.s	stay

bus_error:
	moveq	#2,%d0
	bra.s	record
address_error:
	moveq	#3,%d0
	bra.s	record
illegal:
	moveq	#4,%d0
	bra.s	record
line_a:	moveq	#10,%d0
	bra.s	record
line_f:	moveq	#11,%d0
record:	move.l	%d7,%d1
	lsl.l	#6,%d1
	lea	RESULTS,%a5
	add.l	%d1,%a5
	move.l	%d0,(%a5)+
	move.l	%d6,(%a5)+
	move.l	%sp,%a6
	moveq	#48 / 4 - 1,%d1
2:	move.l	(%a6)+,(%a5)+
	dbra	%d1,2b
	move.l	%d5,(%a5)
	addq.l	#1,%d7
	lea	STACK,%sp
	move.w	#0x2700,%sr
	move.l	RESUME,%a0
	jmp	(%a0)

	.org	0xF00000 - 0x40 - 0xE00030
end_pattern:
	bra.s	end_pattern + 0x36
	.rept	30
	addq.l	#1,%d6
	.endr
	.word	0x3A3C		| MOVE.W #imm,D5: its immediate lies past the end
