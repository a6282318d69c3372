| On the Falcon, sets channel A of the YM2149 to level 15 at the start of
| every frame and back to 0 when the Videl's line counter (VFC, cleared at
| each frame and counting its scanlines) reaches line 156, half of the
| 313-line 50 Hz frame. The mixer passes no tone and no noise, so the
| output is the channel's level alone: it steps up and down once a frame.
| Reports through RAM once it runs.
READY		= 0x600			| long: 0x600DF00D once the program runs
FRAMES		= 0x604			| long: frames seen
VFC		= 0xFF82A0
YM_SELECT	= 0xFF8800
YM_DATA		= 0xFF8802
HALF_FRAME	= 156

	.text
	lea	0x8000,%sp
	move.b	#2,0xFF820A		| 50 Hz
	move.b	#7,YM_SELECT		| mixer: neither tone nor noise
	move.b	#0x3F,YM_DATA
	move.b	#8,YM_SELECT		| channel A's level from now on
	clr.l	FRAMES
	move.l	#0x600DF00D,READY
	moveq	#0,%d0			| the line count last read
frame:	move.w	%d0,%d1
	move.w	VFC,%d0
	cmp.w	%d1,%d0
	bcc.s	frame			| the count only falls at a new frame
	move.b	#15,YM_DATA
	addq.l	#1,FRAMES
half:	move.w	VFC,%d0
	cmp.w	#HALF_FRAME,%d0
	bcs.s	half
	clr.b	YM_DATA
	bra.s	frame
