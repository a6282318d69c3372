| A low-resolution screen that changes all the time: words of a counter
| written over the screen at 0x10000 one after the other, round and round,
| so that each recorded frame differs from the last (and its PNG image has
| a length of its own, odd as often as even).
	.text
	lea	0x8000,%sp
	move.b	#0x01,0xffff8201
	move.b	#0x00,0xffff8203
	move.b	#0,0xffff8260
	move.b	#2,0xffff820a		| 50 Hz, as TOS sets a colour monitor
	move.w	#0x000,0xffff8240
	move.w	#0x700,0xffff8242
	move.w	#0x070,0xffff8244
	move.w	#0x007,0xffff8248
	moveq	#0,%d0
again:	lea	0x10000,%a0
	move.w	#15999,%d1
fill:	move.w	%d0,(%a0)+
	addi.w	#0x3b1,%d0
	dbra	%d1,fill
	addq.w	#1,%d0
	bra.s	again
