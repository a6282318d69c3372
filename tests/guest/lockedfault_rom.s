| The fault status of a bus error on a locked cycle of TAS, CAS and CAS2,
| the read-modify-write operands: each case's instruction faults on its
| locked read (the operand at BAD, $FFFF8E00, in the STE's bus-error
| space) or, its read answered, on its locked write (the operand in this
| ROM, or at VECTORS, the reset vectors, which read and fault writes). The
| handler takes the bus error, the illegal instruction (CAS and CAS2 on a
| 68010) and the unimplemented integer instruction (CAS2 on a 68060)
| alike, records the first frame and goes on at the case's end (A4).
| Cases:
|   0 TAS (A0)                      read at BAD
|   1 CAS.B D0,D1,(A0)              read at BAD
|   2 CAS.W D0,D1,(A0)              read at BAD
|   3 CAS.L D0,D1,(A0)              read at BAD
|   4 CAS2.W D0:D2,D1:D3,(A0):(A1)  read at BAD (A1 in RAM)
|   5 CAS2.L D0:D2,D1:D3,(A0):(A1)  read at BAD (A1 in RAM)
|   6 TAS (A0)                      write at ROMDATA (a zero byte)
|   7 CAS.L D0,D1,(A0)              write at ROMDATA (D0 equal to it)
|   8 CAS2.W D0:D2,D1:D3,(A0):(A1)  write at ROMDATA, ROMDATA + 2 (equal)
|   9-64 every memory form of TAS, CAS.B, CAS.W and CAS.L, each read at BAD
|        and then written at VECTORS (Dc equal to the operand): for each
|        instruction in that order, the read's seven forms, then the
|        write's: (An), (An)+, -(An), (d16,An), (d8,An,Xn), (xxx).W, (xxx).L
|   65-74 CAS2, both compared equal where it writes:
|        65 .W read at its second address (BAD; the first in RAM)
|        66 .L read at its second address
|        67 .W write at its first address (VECTORS; the second in RAM)
|        68 .L write at its first address
|        69 .W write at its second address (VECTORS; the first in RAM)
|        70 .L write at its second address
|        71 .L (D4):(D5) read at its first address (BAD)
|        72 .L (D4):(D5) write at its second address (VECTORS)
|        73 .W (A0):(D5) write at its second address (VECTORS)
|        74 .L (D4):(A1) read at its second address (BAD)
|   75-76 CAS2.W and CAS2.L, both pointers on one RAM long holding Dc1 and
|        Dc2 alike: Du1 written, then Du2 over it. The case records its
|        SR (+0x48) and the long (+0x4C).
|   77-80 68020 and later (left out where case 1 took the illegal
|        instruction: a 68010), through a memory-indirect operand:
|        77 TAS ([PTR]), its operand at BAD: the locked read faults
|        78 CAS.L D0,D1,([PTR]), the same
|        79 TAS ([BAD]): the read of the pointer faults, not locked
|        80 CAS.L D0,D1,([BAD]), the same
| For case n, at RESULTS + 0x80 * n:
|   +0x00 .. +0x3F the frame's first 64 bytes
|   +0x40 the vector taken, +0x44 the exceptions taken
| and at ROMDATA_AT the address of ROMDATA.
RESULTS		= 0x1000
CASES		= 81
DONE		= 0x0F04	| long: 0x600DF00D at the end
ROMDATA_AT	= 0x0F08
BAD		= 0xFFFF8E00
BADW		= -0x7200	| BAD as an absolute word
VECTORS		= 4		| the reset PC: reads answer, writes fault
BUF		= 0x30000
PTR		= BUF + 0x40	| a long holding BAD
ONE		= BUF + 0x80	| the long both CAS2 pointers name
STACK		= 0x8000

	.arch	68040
	.text
	lea	STACK,%sp
	move.l	#fault,0x08
	move.l	#fault,0x10
	move.l	#fault,0xF4
	lea	RESULTS,%a5
	move.w	#CASES*0x20-1,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	lea	romdata(%pc),%a0
	move.l	%a0,ROMDATA_AT
	clr.l	BUF
	move.l	#BAD,PTR

	.macro	next_case n, end
	moveq	#\n,%d7
	lea	\end(%pc),%a4
	moveq	#0,%d0
	moveq	#-1,%d1
	moveq	#0,%d2
	moveq	#-1,%d3
	.endm

	next_case 0, 1f
	move.l	#BAD,%a0
	tas	(%a0)
1:	next_case 1, 1f
	move.l	#BAD,%a0
	cas.b	%d0,%d1,(%a0)
1:	next_case 2, 1f
	move.l	#BAD,%a0
	cas.w	%d0,%d1,(%a0)
1:	next_case 3, 1f
	move.l	#BAD,%a0
	cas.l	%d0,%d1,(%a0)
1:	next_case 4, 1f
	move.l	#BAD,%a0
	lea	BUF,%a1
	cas2.w	%d0:%d2,%d1:%d3,(%a0):(%a1)
1:	next_case 5, 1f
	move.l	#BAD,%a0
	lea	BUF,%a1
	cas2.l	%d0:%d2,%d1:%d3,(%a0):(%a1)
1:	next_case 6, 1f
	lea	romdata(%pc),%a0
	tas	(%a0)
1:	next_case 7, 1f
	lea	romdata(%pc),%a0
	cas.l	%d0,%d1,(%a0)
1:	next_case 8, 1f
	lea	romdata(%pc),%a0
	lea	2(%a0),%a1
	cas2.w	%d0:%d2,%d1:%d3,(%a0):(%a1)
1:

| The seven memory forms of one instruction, cases n to n + 6, the
| operand at `at` (`atw` as an absolute word): `mn` with `ops` before its
| operand; `load`, a size letter, first loads D0 from the operand (the
| write cases: CAS then compares equal).
	.macro	forms n, mn, ops, sz, at, atw, load
	.irp	form, 0, 1, 2, 3, 4, 5, 6
	next_case \n+\form, 1f
	.ifnb	\load
	move.\load	(\at).l,%d0
	.endif
	.if	\form == 0
	move.l	#\at,%a0
	\mn	\ops(%a0)
	.elseif	\form == 1
	move.l	#\at,%a0
	\mn	\ops(%a0)+
	.elseif	\form == 2
	move.l	#\at+\sz,%a0
	\mn	\ops-(%a0)
	.elseif	\form == 3
	move.l	#\at-0x100,%a0
	\mn	\ops\()0x100(%a0)
	.elseif	\form == 4
	move.l	#\at-0x10,%a0
	moveq	#8,%d4
	\mn	\ops\()8(%a0,%d4.l)
	.elseif	\form == 5
	\mn	\ops(\atw).w
	.else
	\mn	\ops(\at).l
	.endif
1:
	.endr
	.endm

	forms	9, tas, , 1, BAD, BADW
	forms	16, tas, , 1, VECTORS, VECTORS, b
	forms	23, cas.b, "%d0,%d1,", 1, BAD, BADW
	forms	30, cas.b, "%d0,%d1,", 1, VECTORS, VECTORS, b
	forms	37, cas.w, "%d0,%d1,", 2, BAD, BADW
	forms	44, cas.w, "%d0,%d1,", 2, VECTORS, VECTORS, w
	forms	51, cas.l, "%d0,%d1,", 4, BAD, BADW
	forms	58, cas.l, "%d0,%d1,", 4, VECTORS, VECTORS, l

| CAS2 with its first operand at `first` and its second at `second`, D0
| and D2 loaded from them where they answer.
	.macro	cas2_at n, sz, first, second, p1=%a0, p2=%a1
	next_case \n, 1f
	move.l	#\first,\p1
	move.l	#\second,\p2
	.if	\first != BAD
	move.\sz	(\first).l,%d0
	.endif
	.if	\second != BAD
	move.\sz	(\second).l,%d2
	.endif
	cas2.\sz	%d0:%d2,%d1:%d3,(\p1):(\p2)
1:
	.endm

	cas2_at	65, w, BUF, BAD
	cas2_at	66, l, BUF, BAD
	cas2_at	67, w, VECTORS, BUF
	cas2_at	68, l, VECTORS, BUF
	cas2_at	69, w, BUF, VECTORS
	cas2_at	70, l, BUF, VECTORS
	cas2_at	71, l, BAD, BUF, %d4, %d5
	cas2_at	72, l, BUF, VECTORS, %d4, %d5
	cas2_at	73, w, BUF, VECTORS, %a0, %d5
	cas2_at	74, l, BUF, BAD, %d4, %a1

| CAS2 with both pointers on ONE: both compare equal, Du1 (D1) is written
| and then Du2 (D3) over it.
	.macro	cas2_one n, sz
	next_case \n, 1f
	move.l	#0x5A5A5A5A,ONE
	lea	ONE,%a0
	move.l	%a0,%a1
	move.l	(%a0),%d0
	move.l	(%a0),%d2
	move.l	#0x11111111,%d1
	move.l	#0x22222222,%d3
	cas2.\sz	%d0:%d2,%d1:%d3,(%a0):(%a1)
	move.w	%sr,%d6
	move.l	%d6,RESULTS+0x80*\n+0x48
	move.l	ONE,RESULTS+0x80*\n+0x4C
1:
	.endm

	cas2_one 75, w
	cas2_one 76, l

	cmp.l	#4,RESULTS+0x80*1+0x40
	beq.s	9f
	next_case 77, 1f
	tas	([PTR])
1:	next_case 78, 1f
	cas.l	%d0,%d1,([PTR])
1:	next_case 79, 1f
	tas	([BAD])
1:	next_case 80, 1f
	cas.l	%d0,%d1,([BAD])
1:
9:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

fault:	move.l	%d7,%d6
	lsl.l	#7,%d6
	lea	(%a5,%d6.l),%a6
	addq.l	#1,0x44(%a6)
	cmp.l	#1,0x44(%a6)
	bne.s	2f
	move.w	6(%sp),%d6
	and.l	#0xFFF,%d6
	lsr.l	#2,%d6
	move.l	%d6,0x40(%a6)
	move.l	%sp,%a3
	moveq	#15,%d6
1:	move.l	(%a3)+,(%a6)+
	dbra	%d6,1b
2:	move.w	#0x2700,%sr
	lea	STACK,%sp
	jmp	(%a4)

	.balign	4
romdata:
	.long	0
