| A program from the AUTO folder that plays a steady 441 Hz tone on channel
| A of the YM2149 through the XBIOS: Giaccess writes tone period 284 (clock
| 2005311 Hz / (16 x 284)) and level 15, and turns on channel A's tone in
| the mixer, keeping the port direction bits there. It leaves \TONE.TXT
| while the tone sounds, holds it for 120 frames (Vsync), then silences the
| channel and ends.

Fcreate		= 0x3C
Fclose		= 0x3E
Giaccess	= 28
Vsync		= 37
WRITE		= 0x80

	.text
start:
	move.w	#0x00+WRITE,%d1		| tone A fine period
	move.w	#0x1C,%d0
	bsr	giaccess
	move.w	#0x01+WRITE,%d1		| tone A coarse period
	moveq	#0x01,%d0
	bsr	giaccess
	move.w	#0x08+WRITE,%d1		| channel A level 15
	moveq	#15,%d0
	bsr	giaccess
	moveq	#7,%d1			| mixer: read, then tone A on, the
	bsr	giaccess		| other tones and the noises off
	and.w	#0xC0,%d0
	or.w	#0x3E,%d0
	move.w	#0x07+WRITE,%d1
	bsr	giaccess

	clr.w	-(%sp)			| \TONE.TXT: the tone sounds
	pea	tone_name(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp

	move.w	#119,%d4
0:	move.w	#Vsync,-(%sp)
	trap	#14
	addq.l	#2,%sp
	dbra	%d4,0b

	move.w	#0x08+WRITE,%d1		| channel A silent
	moveq	#0,%d0
	bsr	giaccess
	clr.w	-(%sp)			| Pterm0
	trap	#1

| Giaccess(d0, d1): register d1 (bit 7 set: write d0 there); d0 = the value
giaccess:
	move.w	%d1,-(%sp)
	move.w	%d0,-(%sp)
	move.w	#Giaccess,-(%sp)
	trap	#14
	addq.l	#6,%sp
	rts

tone_name:	.asciz	"\\TONE.TXT"
