| A 68010 long read over a register and an unmapped word of the I/O page,
| MOVE.L $FF800E,D0: its second word cycle takes the bus error; the handler
| completes that cycle (RR, the data input buffer $BEEF) and returns, and
| the long is made with the completed word.
|   RESULTS +0 the bus errors taken, +4 D0, +8 the fault address
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
STACK		= 0x8000
	.arch	68010
	.text
	lea	STACK,%sp
	move.l	#bus_error,0x08
	clr.l	RESULTS
	clr.l	RESULTS+4
	moveq	#0,%d0
	move.l	0xFF800E,%d0
	nop
	move.l	%d0,RESULTS+4
	bra.s	finish
bus_error:
	addq.l	#1,RESULTS
	cmp.l	#4,RESULTS		| (a completion that never comes ends it)
	bge.s	finish
	move.l	10(%sp),RESULTS+8
	ori.w	#0x8000,8(%sp)		| RR: the handler completed the cycle
	move.w	#0xBEEF,20(%sp)		| data input buffer
	rte
finish:
	move.w	#0x2700,%sr
	lea	STACK,%sp
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop
