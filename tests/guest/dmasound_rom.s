| Plays a sine through the STE's DMA sound, as a program would: 50 Hz
| frames, the LMC1992 set through the Microwire (master and both sides at
| 0 dB, YM and DMA sound mixed), then a frame of 128 sample frames holding
| two periods of a sine, repeated, at the rate the test asks for: mono, or
| stereo with the sine on the left and silence on the right. Every frame
| end reaches the MFP on GPIP 7 (channel 15) and, as the timer A event
| input, counts timer A down from 4 (event-count mode, channel 13); the
| handlers (software end of interrupt) count both.
|
| The test writes 0x40 + a rate (0-3), plus 0x80 for stereo, into
| RATE_REQUEST; the program then restarts the sound that way and copies
| the request to RATE_PLAYING.
RESULTS		= 0x600
FRAME_ENDS	= RESULTS + 0x00	| long: frame-end interrupts so far
RATE_REQUEST	= RESULTS + 0x04	| byte: 0x40 + rate (+ 0x80 stereo) asked for by the test
RATE_PLAYING	= RESULTS + 0x05	| byte: the request now playing
LMC_DONE	= RESULTS + 0x06	| byte: 1 once the LMC1992 is set
READY		= RESULTS + 0x08	| long: 0x600DF00D once the program waits
GPIP_STOPPED	= RESULTS + 0x0C	| byte: MFP GPIP with the sound stopped
GPIP_PLAYING	= RESULTS + 0x0D	| byte: MFP GPIP while the sound plays
COUNTER		= RESULTS + 0x10	| long: the frame address counter, read while playing
TIMER_A_ENDS	= RESULTS + 0x14	| long: timer A interrupts so far

MONO		= 0x10000		| the mono frame in ST RAM: 128 bytes
MONO_END	= MONO + 128
STEREO		= 0x10100		| the stereo frame: 128 left/right pairs
STEREO_END	= STEREO + 256
FRAMES_PER_TIMER_A = 4

SND_CONTROL	= 0xFF8900
SND_START_HI	= 0xFF8903
SND_COUNT_HI	= 0xFF8909
SND_END_HI	= 0xFF890F
SND_MODE	= 0xFF8921

MFP_GPIP	= 0xFFFA01
MFP_ISRA	= 0xFFFA0F

	.include "microwire.inc"

	.include "soundframe.inc"

	.text
	lea	0x8000,%sp
	move.b	#2,0xFF820A		| 50 Hz frames
	lea	RESULTS,%a0
	moveq	#7,%d0
clear:	clr.l	(%a0)+
	dbra	%d0,clear

	| Two periods of the sine make each frame.
	lea	MONO,%a1
	lea	STEREO,%a2
	moveq	#1,%d1
period:	lea	sine(%pc),%a0
	moveq	#63,%d0
copy:	move.b	(%a0),(%a1)+
	move.b	(%a0)+,(%a2)+		| left
	clr.b	(%a2)+			| right
	dbra	%d0,copy
	dbra	%d1,period

	| The LMC1992 wakes up nearly silent: master volume 0 dB, left and
	| right 0 dB, mixing 1.
	LMC_SEND lmc, 4
	move.b	#1,LMC_DONE

	FRAME_END_IRQS FRAMES_PER_TIMER_A
	move.l	#0x600DF00D,READY

wait:	move.b	SND_COUNT_HI,COUNTER+1
	move.b	SND_COUNT_HI+2,COUNTER+2
	move.b	SND_COUNT_HI+4,COUNTER+3
	move.b	RATE_REQUEST,%d0
	cmp.b	RATE_PLAYING,%d0
	beq.s	wait
	clr.w	SND_CONTROL		| stop, then set the next frame
	move.b	MFP_GPIP,GPIP_STOPPED
	move.l	#MONO,%d1
	move.l	#MONO_END,%d2
	move.b	%d0,%d3
	and.b	#3,%d3			| the rate
	tst.b	%d0
	bmi.s	stereo
	or.b	#0x80,%d3		| mono
	bra.s	frame
stereo:	move.l	#STEREO,%d1
	move.l	#STEREO_END,%d2
frame:	lea	SND_START_HI,%a0
	bsr.s	address
	move.l	%d2,%d1
	lea	SND_END_HI,%a0
	bsr.s	address
	move.b	%d3,SND_MODE
	move.w	#3,SND_CONTROL		| play, repeat
	move.b	MFP_GPIP,GPIP_PLAYING	| bit 7 inverted while playing
	move.b	%d0,RATE_PLAYING
	bra	wait

	FRAME_ADDRESS_SUBROUTINE

frame_end:
	addq.l	#1,FRAME_ENDS
	bclr	#7,MFP_ISRA
	rte

timer_a:
	addq.l	#1,TIMER_A_ENDS
	bclr	#5,MFP_ISRA
	rte

	.even
| Device 10, then command and value: master 40, left 20, right 20, mixing 1.
lmc:	.word	0x04E8,0x0554,0x0514,0x0401
| One period of a sine of amplitude 100.
sine:	.byte	0x00,0x0A,0x14,0x1D,0x26,0x2F,0x38,0x3F,0x47,0x4D,0x53,0x58,0x5C,0x60,0x62,0x64
	.byte	0x64,0x64,0x62,0x60,0x5C,0x58,0x53,0x4D,0x47,0x3F,0x38,0x2F,0x26,0x1D,0x14,0x0A
	.byte	0x00,0xF6,0xEC,0xE3,0xDA,0xD1,0xC8,0xC1,0xB9,0xB3,0xAD,0xA8,0xA4,0xA0,0x9E,0x9C
	.byte	0x9C,0x9C,0x9E,0xA0,0xA4,0xA8,0xAD,0xB3,0xB9,0xC1,0xC8,0xD1,0xDA,0xE3,0xEC,0xF6
