| A 50 Hz low-resolution screen in sixteen colours whose program writes one
| colour register once a frame: when the video counter reaches 0x13f00 (in
| display line 100) it gives colour 1 its own value again. Every line shows the sixteen colours
| as 16-pixel blocks, block b in colour b & 15; colour 0 is dark blue, so
| no colour is black. Counts its frames at 0x400.
	.include "beamlock.inc"
	.text
	SCREEN_SETUP
	lea	palette(%pc),%a0
	lea	0xffff8240.w,%a1
	moveq	#15,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b
	lea	0x10000,%a1
	move.w	#199,%d1
2:	lea	line(%pc),%a0
	moveq	#39,%d0
3:	move.l	(%a0)+,(%a1)+
	dbra	%d0,3b
	dbra	%d1,2b
	lea	0xffff8207.w,%a4	| the video counter's middle byte
frame:
	stop	#0x2300			| until the vertical blank
4:	cmp.b	#0x3f,(%a4)		| the counter reloaded for this frame
	bhs.s	4b
5:	cmp.b	#0x3f,(%a4)		| the beam in display line 100
	blo.s	5b
	move.w	#0x700,0xffff8242.w
	bra.s	frame

	FRAME_COUNTER

palette:
	.word	0x002, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777
	.word	0x300, 0x030, 0x003, 0x330, 0x303, 0x033, 0x333, 0x740

| One display line: block b's four plane words are the bits of b & 15.
line:
	.set	b, 0
	.rept	20
	.word	(b & 1) * 0xffff, ((b >> 1) & 1) * 0xffff, ((b >> 2) & 1) * 0xffff, ((b >> 3) & 1) * 0xffff
	.set	b, (b + 1) & 15
	.endr
