| An instruction that changed flags or address registers before an access
| that takes a bus error runs again from its start state once the handler
| returns, on a 68020 to a 68060 without its MMU. The STE has 4 MB of ST
| RAM, so $400000 takes a bus error; a write to the ROM takes one too.
| The handler moves an address register that points into the ROM or at the
| top of RAM onto BUF and returns. Cases:
|   0 ADDX.B -(A0),-(A1), X set: the source in RAM, the destination a ROM
|     byte that reads and faults on its write; the run again adds X too
|   1 MOVEM.L (A0),A2/A3 with A0 at $3FFFFC: A2 loads, A3's read at
|     $400000 faults; the handler finds A2 as it was
|   2 MOVE.L D1,(A0)+ with all flags set and A0 in the ROM: the write
|     faults after the move set the flags; the frame holds them as they were
| For case n, at RESULTS + 0x20 * n: +0x00 the faults taken, +0x04 the
| first frame's SR (word), +0x08 A0, +0x0C A1, +0x10 A2 as the handler
| finds them at the first fault, +0x14 A0, +0x18 A1 (case 1: A2, A3) after
| the instruction. RESULTS + 0x60 holds the byte case 0 wrote.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
BUF		= 0x30000
RAMTOP		= 0x400000

	.arch	68040
	.text
	lea	0x8000,%sp
	move.l	#bus_error,0x08
	lea	RESULTS,%a5
	move.w	#0x1F,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	move.l	#romdata,%d0		| the ROM byte's copy in BUF
	and.w	#0x7F,%d0
	lea	BUF+0x80,%a2
	move.b	#0x10,(%a2,%d0.w)
	move.b	#0x05,BUF+0x10
	move.l	#0x11111111,RAMTOP-4
	move.l	#0x22222222,BUF+0x1FC
	move.l	#0x33333333,BUF+0x200

	moveq	#0,%d7
	lea	BUF+0x11,%a0
	lea	romdata+1,%a1
	move.w	#0x2710,%sr		| X alone
case0:	addx.b	-(%a0),-(%a1)
	move.l	%a0,0x14(%a5)
	move.l	%a1,0x18(%a5)
	move.b	(%a1),0x60(%a5)

	moveq	#1,%d7
	lea	RAMTOP-4,%a0
	move.l	#0xA2A2A2A2,%a2
	move.l	#0xA3A3A3A3,%a3
case1:	movem.l	(%a0),%a2-%a3
	move.l	%a2,0x34(%a5)
	move.l	%a3,0x38(%a5)

	moveq	#2,%d7
	lea	romdata2,%a0
	move.l	#0x12345678,%d1
	move.w	#0x271F,%sr		| X N Z V C
case2:	move.l	%d1,(%a0)+
	move.l	%a0,0x54(%a5)
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

bus_error:
	move.l	%d7,%d6
	lsl.l	#5,%d6
	lea	(%a5,%d6.l),%a6		| the case's results
	addq.l	#1,(%a6)
	cmp.l	#1,(%a6)
	bne.s	0f
	move.w	(%sp),0x04(%a6)
	move.l	%a0,0x08(%a6)
	move.l	%a1,0x0C(%a6)
	move.l	%a2,0x10(%a6)
0:	cmp.l	#3,(%a6)
	bhs.s	loop			| the program does not reach its end
	move.l	%a0,%d6
	bsr.s	onto_buf
	move.l	%d6,%a0
	move.l	%a1,%d6
	bsr.s	onto_buf
	move.l	%d6,%a1
	rte

| D6 in the ROM: onto BUF + 0x80 + its low 7 bits; at the top of RAM:
| onto BUF + 0x100 + its low 8 bits.
onto_buf:
	move.l	%d6,%d5
	and.l	#0xFFF00000,%d5
	cmp.l	#0x00E00000,%d5
	bne.s	1f
	and.l	#0x7F,%d6
	add.l	#BUF+0x80,%d6
	rts
1:	move.l	%d6,%d5
	sub.l	#RAMTOP-0x80,%d5
	cmp.l	#0x100,%d5
	bhs.s	2f
	and.l	#0xFF,%d6
	add.l	#BUF+0x100,%d6
2:	rts

	.even
romdata:	.byte	0x10, 0
romdata2:	.long	0
