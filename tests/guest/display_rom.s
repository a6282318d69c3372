| Draws a known low-resolution picture: screen at 0x10000, colours 1, 2
| and 4 red, green and blue; pixel 0 of the first line colour 1, pixel 1
| colour 2, the last pixel of the last line colour 4. Then spins.
	.include "lowscreen.inc"
	.text
	LOW_SCREEN_RGB
	lea	0x10000,%a0
	move.w	#7999,%d0
clear:	clr.l	(%a0)+
	dbra	%d0,clear
	move.w	#0x8000,0x10000
	move.w	#0x4000,0x10002
	move.w	#0x0001,0x10000+199*160+152+4
	move.l	#0x600DF00D,0x400
loop:	bra.s	loop
