| A low-resolution screen that changes all the time: words of a counter
| written over the screen at 0x10000 one after the other, round and round,
| so that each recorded frame differs from the last (and its PNG image has
| a length of its own, odd as often as even).
	.include "lowscreen.inc"
	.text
	LOW_SCREEN_RGB
	moveq	#0,%d0
again:	lea	0x10000,%a0
	move.w	#15999,%d1
fill:	move.w	%d0,(%a0)+
	addi.w	#0x3b1,%d0
	dbra	%d1,fill
	addq.w	#1,%d0
	bra.s	again
