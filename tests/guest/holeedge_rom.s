| Code in the last long of TT RAM (4 MB, nothing answers at TTEND) on a
| 68020 to 68060. The CPU reads its stream ahead past TTEND
| there and holds that bus error; no instruction needs the word, so none
| is taken (and none is reported):
|   1. a call of MOVEQ #7,D0; RTS in the last long returns with D0 = 7;
|   2. NOP; BRA.S * in the last long, entered by a jump from A0 = TTEND,
|      loops until the VBL handler moves it on at its LOOPFRAMES-th frame,
|      with the instruction cache on (CACR $8001 switches on that of each
|      model), whose 68040/68060 read the next line ahead at each opcode.
| Results: RESULTS + 0x00 the bus errors taken (each ends the program),
| + 0x04 D0 after the call, + 0x08 the frames counted in the loop, + 0x0C
| the PC the VBL handler found in the loop.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
FRAMES		= 0x0F08
STACK		= 0x8000
TTEND		= 0x01400000
LOOPFRAMES	= 2

	.arch	68030
	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	move.l	#vbl,0x70		| level 4
	lea	RESULTS,%a0
	moveq	#3,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	clr.l	FRAMES

	move.l	#0x70074E75,TTEND-4	| moveq #7,d0; rts
	moveq	#0,%d0
	jsr	TTEND-4
	move.l	%d0,RESULTS+0x04

	move.l	#0x4E7160FE,TTEND-4	| nop; bra.s *
	move.l	#0x8001,%d0		| the cache on only now: it holds no old copy
	movec	%d0,%cacr
	lea	TTEND,%a0
	move.w	#0x2300,%sr
	jmp	-4(%a0)
moved_on:
	move.w	#0x2700,%sr
	move.l	FRAMES,RESULTS+0x08
finish:	move.l	#0x600DF00D,DONE
9:	bra.s	9b

vbl:	addq.l	#1,FRAMES
	cmp.l	#LOOPFRAMES,FRAMES
	blo.s	1f
	move.l	2(%sp),RESULTS+0x0C
	move.l	#moved_on,2(%sp)
1:	rte

bus_error:
	addq.l	#1,RESULTS
	move.w	#0x2700,%sr
	lea	STACK,%sp
	bra.s	finish
