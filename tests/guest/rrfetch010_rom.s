| A 68010 program in user state in page 0's neighbour: its write to $400
| takes the bus error, and the handler completes the cycle (RR) and
| returns, so the instruction runs again while the cycle's completion is
| held for page 0. The program then branches back to $7FC, in the
| supervisor's first 2 KB: the fetch must take the bus error there too.
|   RESULTS +0 the bus errors taken, +4 1 when the area's TRAP #1 ran, +8
|   1 when the TRAP #2 after the branch ran
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
STACK		= 0x8000
USTACK		= 0x7000
	.arch	68010
	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	move.l	#area_ran,0x84
	move.l	#trap2,0x88
	clr.l	RESULTS
	clr.l	RESULTS+4
	clr.l	RESULTS+8
	move.w	#0x4E41,0x7FC		| TRAP #1
	move.w	#0x4E41,0x7FE		| TRAP #1
	move.l	#0x31C00400,0x8400	| MOVE.W D0,$400.W
	move.l	#0x600083F6,0x8404	| BRA.W $7FC
	move.w	#0x4E42,0x8408		| TRAP #2
	move.l	#USTACK,%a0
	move.l	%a0,%usp
	move.w	#0x0700,%sr
	jmp	0x8400
bus_error:
	addq.l	#1,RESULTS
	cmp.l	#1,RESULTS
	bne.s	finish
	ori.w	#0x8000,8(%sp)		| RR: the handler completed the cycle
	rte
area_ran:
	addq.l	#1,RESULTS+4
	bra.s	finish
trap2:
	addq.l	#1,RESULTS+8
finish:
	move.w	#0x2700,%sr
	lea	STACK,%sp
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop
