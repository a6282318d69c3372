| Instruction fetches past the end of memory on a 68020 or 68030, and
| changes of flow to where nothing answers. The CPU reads its instruction
| stream ahead of the instructions: a long it reads ahead that takes a bus
| error is taken only when an instruction needs a word of it, so code in
| the last bytes before a hole runs, and a fault at the new PC of a jump,
| branch or return belongs to the instruction there. The STE with 4 MB of
| RAM: nothing answers at RAMEND or at BAD, and the cartridge's last long
| reads $FFFFFFFF with nothing after it. Case n, results at RESULTS + 0x40 * n:
|   0 JSR to MOVEQ #7,D0; RTS in the last long of RAM: no fault, D0 = 7
|   1 JMP to four ADDQ.L #1,D0 in the last 8 bytes: they run, the fetch at
|     RAMEND faults (D0 = 4)
|   2 RTS to the cartridge's last long: the line-F exception of its $FFFF
|   3 BRA.L to BAD, 4 BSR.L to BAD (the return address pushed), 5 BEQ.L
|     taken to BAD: the frame names BAD
|   6 MOVE.W #$2315,SR; NOP; NOP in the last 8 bytes of RAM, from SR $2304:
|     the fetch at RAMEND faults with SR $2315
| For the first bus error of a case the handler stores the frame as
| frameb.inc records it (+0x00 to +0x17), and
|   +0x18 D0
|   +0x1C SP above the frame, +0x20 the long there
| and it counts the bus errors at +0x0C; the line-F handler counts its
| exceptions at +0x24 and stores its frame's word, PC, D0 and SP the same way.
| A case without a fault stores D0 at +0x18 itself. Every case starts
| with SP at STACK, and each handler goes on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handlers go on
STACK		= 0x8000
RAMEND		= 0x400000
BAD		= 0x500000
CARTEND		= 0xFC0000
RAMCODE		= 0x30000	| the long branches, built here
	.include "casefault.inc"
	.include "frameb.inc"

	.arch	68030
	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	move.l	#line_f,0x2C
	move.l	#no_work,0x70		| the VBL (level 4) while the IPL is 3
	lea	RESULTS,%a0
	moveq	#111,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b

	moveq	#0,%d7
	move.l	#case1,NEXT
	move.l	#0x70074E75,RAMEND-4	| moveq #7,d0; rts
	moveq	#0,%d0
	jsr	RAMEND-4
	move.l	%d0,RESULTS+0x18
case1:	lea	STACK,%sp
	moveq	#1,%d7
	move.l	#case2,NEXT
	move.l	#0x52805280,RAMEND-8	| addq.l #1,d0 (four times)
	move.l	#0x52805280,RAMEND-4
	moveq	#0,%d0
	jmp	RAMEND-8
case2:	lea	STACK,%sp
	moveq	#2,%d7
	moveq	#0,%d0
	move.l	#case3,NEXT
	pea	CARTEND-4
	rts
case3:	lea	STACK,%sp
	moveq	#3,%d7
	moveq	#0,%d0
	move.l	#case4,NEXT
	lea	RAMCODE,%a0
	move.w	#0x60FF,(%a0)		| bra.l BAD
	move.l	#BAD-(RAMCODE+2),2(%a0)
	jmp	(%a0)
case4:	lea	STACK,%sp
	moveq	#4,%d7
	moveq	#0,%d0
	move.l	#case5,NEXT
	lea	RAMCODE+0x10,%a0
	move.w	#0x61FF,(%a0)		| bsr.l BAD
	move.l	#BAD-(RAMCODE+0x12),2(%a0)
	jmp	(%a0)
case5:	lea	STACK,%sp
	moveq	#5,%d7
	move.l	#case6,NEXT
	lea	RAMCODE+0x20,%a0
	move.w	#0x67FF,(%a0)		| beq.l BAD
	move.l	#BAD-(RAMCODE+0x22),2(%a0)
	moveq	#0,%d0			| Z set: taken
	jmp	(%a0)
case6:	lea	STACK,%sp
	moveq	#6,%d7
	moveq	#0,%d0
	move.l	#done,NEXT
	move.l	#0x46FC2315,RAMEND-8	| move.w #$2315,sr
	move.l	#0x4E714E71,RAMEND-4	| nop; nop
	move.w	#0x2304,%sr
	jmp	RAMEND-8
done:	lea	STACK,%sp
	move.w	#0x2700,%sr
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

bus_error:
	case_fault 6, 0x0C, go_on
	record_format_b
	move.l	%d0,0x18(%a5)
	lea	92(%sp),%a0
	move.l	%a0,0x1C(%a5)
	move.l	(%a0),0x20(%a5)
go_on:	move.w	#0x2700,%sr
	move.l	NEXT,%a5
	jmp	(%a5)

line_f:
	case_fault 6, 0x24, go_on
	move.w	6(%sp),(%a5)
	move.l	2(%sp),0x14(%a5)
	move.l	%d0,0x18(%a5)
	lea	8(%sp),%a0
	move.l	%a0,0x1C(%a5)
	bra.s	go_on

no_work:
	rte
