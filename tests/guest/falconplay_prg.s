| A program for the AUTO folder of TOS on the Falcon: plays a frame of DMA
| sound to the DAC through the XBIOS, as programs do: Setbuffer, Setmode
| (16-bit stereo), Devconnect (DMA playback to the DAC on the 25.175 MHz
| clock at 49170 Hz, without handshake), Setinterrupt (frame ends counted
| by timer A, which Xbtimer sets to interrupt on each), Buffoper (play,
| repeated). It waits 50 frames (Vsync), stops the sound and writes into
| \PLAY.TXT:
|   ENDS=    the frame ends counted while it waited
|   TICKS=   the 200 Hz ticks (_hz_200) the wait took

Fcreate		= 0x3C
Fclose		= 0x3E
Fwrite		= 0x40
Xbtimer		= 31
Supexec		= 38
Vsync		= 37
Locksnd		= 128
Unlocksnd	= 129
Setbuffer	= 131
Setmode		= 132
Setinterrupt	= 135
Buffoper	= 136
Devconnect	= 139
FRAME_BYTES	= 1024			| 256 sample frames of 16-bit stereo

	.text
start:
	move.w	#Locksnd,-(%sp)
	trap	#14
	addq.l	#2,%sp

	pea	frame_end(%pc)		| Setbuffer(SR_PLAY, frame, frame end)
	pea	frame(%pc)
	clr.w	-(%sp)
	move.w	#Setbuffer,-(%sp)
	trap	#14
	lea	12(%sp),%sp

	move.w	#1,-(%sp)		| Setmode(STEREO16)
	move.w	#Setmode,-(%sp)
	trap	#14
	addq.l	#4,%sp

	move.w	#1,-(%sp)		| Devconnect(DMAPLAY, DAC, CLK25M, CLK50K, NO_SHAKE)
	move.w	#1,-(%sp)
	clr.w	-(%sp)
	move.w	#8,-(%sp)
	clr.w	-(%sp)
	move.w	#Devconnect,-(%sp)
	trap	#14
	lea	12(%sp),%sp

	pea	timer_a(%pc)		| Xbtimer(timer A, event count, 1, timer_a)
	move.w	#1,-(%sp)
	move.w	#8,-(%sp)
	clr.w	-(%sp)
	move.w	#Xbtimer,-(%sp)
	trap	#14
	lea	12(%sp),%sp

	move.w	#1,-(%sp)		| Setinterrupt(SI_TIMERA, SI_PLAY)
	clr.w	-(%sp)
	move.w	#Setinterrupt,-(%sp)
	trap	#14
	addq.l	#6,%sp

	bsr	hz200
	move.l	%d0,%d7
	move.w	#3,-(%sp)		| Buffoper(PLAY_ENABLE | PLAY_REPEAT)
	move.w	#Buffoper,-(%sp)
	trap	#14
	addq.l	#4,%sp

	move.w	#49,%d4
wait:	move.w	#Vsync,-(%sp)
	trap	#14
	addq.l	#2,%sp
	dbra	%d4,wait

	lea	ends(%pc),%a0
	move.l	(%a0),%d5
	bsr	hz200
	sub.l	%d7,%d0
	move.l	%d0,%d7
	clr.w	-(%sp)			| Buffoper(0): stopped
	move.w	#Buffoper,-(%sp)
	trap	#14
	addq.l	#4,%sp
	move.w	#Unlocksnd,-(%sp)
	trap	#14
	addq.l	#2,%sp

	lea	out(%pc),%a5
	lea	t_ends(%pc),%a0
	move.l	%d5,%d0
	bsr	hexline
	lea	t_ticks(%pc),%a0
	move.l	%d7,%d0
	bsr	hexline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

| _hz_200 into d0
hz200:	pea	read_hz200(%pc)
	move.w	#Supexec,-(%sp)
	trap	#14
	addq.l	#6,%sp
	rts
read_hz200:
	move.l	0x4BA,%d0
	rts

| Timer A counts the frame ends (TOS runs the MFP with software end of
| interrupt)
timer_a:
	move.l	%a0,-(%sp)
	lea	ends(%pc),%a0
	addq.l	#1,(%a0)
	move.l	(%sp)+,%a0
	bclr	#5,0xFFFA0F		| ISRA
	rte

	.include "resultfile.inc"
	.include "textout.inc"

t_ends:		.asciz	"ENDS="
t_ticks:	.asciz	"TICKS="
result_name:	.asciz	"\\PLAY.TXT"
	.even
ends:		.long	0
frame:		.space	FRAME_BYTES
frame_end:
out:		.space	128
