| The fault status of a bus error on a locked cycle of TAS, CAS and CAS2,
| the read-modify-write operands: each case's instruction faults on its
| locked read (the operand at BAD, $FFFF8E00, in the STE's bus-error
| space) or, its read answered, on its locked write (the operand in this
| ROM, which faults writes). The handler takes the bus error, the illegal
| instruction (CAS and CAS2 on a 68010) and the unimplemented integer
| instruction (CAS2 on a 68060) alike, records the first frame and goes
| on at the case's end (A4). Cases:
|   0 TAS (A0)                      read at BAD
|   1 CAS.B D0,D1,(A0)              read at BAD
|   2 CAS.W D0,D1,(A0)              read at BAD
|   3 CAS.L D0,D1,(A0)              read at BAD
|   4 CAS2.W D0:D2,D1:D3,(A0):(A1)  read at BAD (A1 in RAM)
|   5 CAS2.L D0:D2,D1:D3,(A0):(A1)  read at BAD (A1 in RAM)
|   6 TAS (A0)                      write at ROMDATA (a zero byte)
|   7 CAS.L D0,D1,(A0)              write at ROMDATA (D0 equal to it)
|   8 CAS2.W D0:D2,D1:D3,(A0):(A1)  write at ROMDATA, ROMDATA + 2 (equal)
| For case n, at RESULTS + 0x80 * n:
|   +0x00 .. +0x3F the frame's first 64 bytes
|   +0x40 the vector taken, +0x44 the exceptions taken
| and at RESULTS + 0x600 the address of ROMDATA.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
BAD		= 0xFFFF8E00
BUF		= 0x30000
STACK		= 0x8000

	.arch	68040
	.text
	lea	STACK,%sp
	move.l	#fault,0x08
	move.l	#fault,0x10
	move.l	#fault,0xF4
	lea	RESULTS,%a5
	move.w	#0x181,%d1
0:	clr.l	(%a5)+
	dbra	%d1,0b
	lea	RESULTS,%a5
	lea	romdata(%pc),%a0
	move.l	%a0,0x600(%a5)
	clr.l	BUF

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
1:	move.l	#0x600DF00D,DONE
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
