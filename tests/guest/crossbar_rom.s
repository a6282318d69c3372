| Plays sound through the Falcon's crossbar and codec, as a program would.
|
| The DMA cases play a frame of 128 sample frames holding two periods of a
| sine, repeated, routed to the DAC, and record what is played into a
| second buffer at the same time (DMA record takes the DMA playback). Each
| case sets the internal divider and the sound mode: 16-bit stereo with the
| sine on the left and silence on the right, or 8-bit mono. Every play
| frame end reaches the MFP on GPIP 7 (channel 15); every record frame end
| counts timer A down from 1 (event-count mode, channel 13); the handlers
| (software end of interrupt) count both.
|
| The YM cases stop the DMA and play a 441 Hz tone on channel A of the
| YM2149, which reaches the output through the codec's ADC at the gain the
| case sets, with the divider the case sets.
|
| Request 0xC0 plays the stereo frame once at 49170 Hz, 0xC1 stops all
| sound.
|
| The test writes 0x80 + a DMA case or 0x40 + a YM case into REQUEST; the
| program then switches to it and copies the request to PLAYING.
RESULTS		= 0x600
PLAY_ENDS	= RESULTS + 0x00	| long: play frame-end interrupts so far
RECORD_ENDS	= RESULTS + 0x04	| long: record frame-end interrupts so far (timer A)
REQUEST		= RESULTS + 0x08	| byte: the case asked for by the test
PLAYING		= RESULTS + 0x09	| byte: the case now playing
MASK_INVERTED	= RESULTS + 0x0A	| word: the Microwire mask read straight after its write
READY		= RESULTS + 0x0C	| long: 0x600DF00D once the program waits
GPIP_STOPPED	= RESULTS + 0x10	| byte: MFP GPIP with the sound stopped
GPIP_PLAYING	= RESULTS + 0x11	| byte: MFP GPIP while the sound plays
MASK_RESTORED	= RESULTS + 0x12	| word: the mask once it reads as written again
COUNTER		= RESULTS + 0x14	| long: the play address counter, read while playing

STEREO		= 0x10000		| 16-bit stereo frame: 128 left/right word pairs
STEREO_END	= STEREO + 512
MONO		= 0x10400		| 8-bit mono frame: 128 bytes
MONO_END	= MONO + 128
RECORD		= 0x20000		| the record buffer

XB_DMA_CONTROL	= 0xFF8900
XB_CONTROL	= 0xFF8901
XB_START_HI	= 0xFF8903
XB_COUNT_HI	= 0xFF8909
XB_END_HI	= 0xFF890F
XB_TRACKS	= 0xFF8920
XB_MODE		= 0xFF8921
XB_MW_MASK	= 0xFF8924
XB_SOURCE	= 0xFF8930
XB_DEST		= 0xFF8932
XB_DIVIDER	= 0xFF8935
XB_GAIN		= 0xFF8939

MFP_GPIP	= 0xFFFA01
MFP_ISRA	= 0xFFFA0F

	.include "soundframe.inc"

	.text
	lea	0x8000,%sp
	lea	RESULTS,%a0
	moveq	#7,%d0
clear:	clr.l	(%a0)+
	dbra	%d0,clear

	| Two periods of the sine make each frame.
	lea	STEREO,%a1
	lea	MONO,%a2
	moveq	#1,%d1
period:	lea	sine(%pc),%a0
	moveq	#63,%d0
copy:	move.w	(%a0)+,%d2
	move.w	%d2,(%a1)+		| left
	clr.w	(%a1)+			| right
	asr.w	#8,%d2
	move.b	%d2,(%a2)+		| the high byte for the 8-bit frame
	dbra	%d0,copy
	dbra	%d1,period

	| The Microwire mask reads inverted until 8 cycles have passed: read
	| straight after the write, the second time round from the
	| instruction cache.
	lea	XB_MW_MASK,%a3
	moveq	#1,%d3
mask_write:
	move.w	#0x07FF,(%a3)
	move.w	(%a3),%d4
	dbra	%d3,mask_write
	move.w	%d4,MASK_INVERTED
mask:	cmp.w	#0x07FF,XB_MW_MASK
	bne.s	mask
	move.w	XB_MW_MASK,MASK_RESTORED

	| Routing: DMA playback on the 25.175 MHz clock, without handshake, to
	| the DAC and to DMA recording; the DSP's ports stay tristated.
	move.w	#0x0001,XB_SOURCE
	move.w	#0x1011,XB_DEST
	clr.b	XB_TRACKS		| one track, the DAC plays track 0
	move.b	#0x09,XB_DMA_CONTROL	| play end: GPIP 7, record end: timer A

	FRAME_END_IRQS 1
	move.l	#0x600DF00D,READY

wait:	move.b	XB_COUNT_HI,COUNTER+1
	move.b	XB_COUNT_HI+2,COUNTER+2
	move.b	XB_COUNT_HI+4,COUNTER+3
	move.b	REQUEST,%d0
	cmp.b	PLAYING,%d0
	beq.s	wait
	clr.b	XB_CONTROL		| stop playing and recording
	move.b	MFP_GPIP,GPIP_STOPPED
	moveq	#0,%d1
	move.b	%d0,%d1
	cmp.b	#0xC0,%d0
	bhs	once
	tst.b	%d0
	bmi.s	dma

	| A YM case: divider and gain from its row, the tone on channel A.
	and.b	#0x0F,%d1
	add.w	%d1,%d1
	lea	ym_cases(%pc),%a0
	move.b	0(%a0,%d1.w),XB_DIVIDER
	move.b	1(%a0,%d1.w),XB_GAIN
	lea	ym_tone(%pc),%a0
	moveq	#3,%d2
ym:	move.b	(%a0)+,0xFF8800
	move.b	(%a0)+,0xFF8802
	dbra	%d2,ym
	bra.s	done

	| A DMA case: the YM silent, then the divider, mode and frames of its row.
dma:	move.b	#8,0xFF8800
	clr.b	0xFF8802
	and.b	#0x0F,%d1
	mulu	#14,%d1
	lea	dma_cases(%pc),%a2
	add.l	%d1,%a2
	move.b	(%a2)+,XB_DIVIDER
	move.b	(%a2)+,XB_MODE
	move.b	#0x80,XB_CONTROL	| the record set
	move.l	#RECORD,%d1
	lea	XB_START_HI,%a0
	bsr	address
	move.l	8(%a2),%d1		| record end
	lea	XB_END_HI,%a0
	bsr	address
	clr.b	XB_CONTROL		| the play set
	move.l	(%a2),%d1
	lea	XB_START_HI,%a0
	bsr.s	address
	move.l	4(%a2),%d1
	lea	XB_END_HI,%a0
	bsr.s	address
	move.b	#0x33,XB_CONTROL	| play and record, both repeated
	move.b	MFP_GPIP,GPIP_PLAYING	| bit 7 inverted while playing
done:	move.b	%d0,PLAYING
	bra	wait

	| One pass of the stereo frame at 49170 Hz, or (0xC1) nothing
once:	move.b	#8,0xFF8800
	clr.b	0xFF8802
	cmp.b	#0xC1,%d0
	beq.s	done
	move.b	#1,XB_DIVIDER
	move.b	#0x40,XB_MODE
	move.l	#STEREO,%d1
	lea	XB_START_HI,%a0
	bsr	address
	move.l	#STEREO_END,%d1
	lea	XB_END_HI,%a0
	bsr	address
	move.b	#0x01,XB_CONTROL	| play, not repeated
	bra.s	done

	FRAME_ADDRESS_SUBROUTINE

frame_end:
	addq.l	#1,PLAY_ENDS
	bclr	#7,MFP_ISRA
	rte

timer_a:
	addq.l	#1,RECORD_ENDS
	bclr	#5,MFP_ISRA
	rte

	.even
| DMA cases: divider, mode, play start, play end, record end. Recording
| stores a word per channel word in stereo and a byte per channel slot in
| 8-bit mono, so each record frame ends with its play frame.
dma_cases:
	.byte	1,0x40			| 49170 Hz, 16-bit stereo
	.long	STEREO,STEREO_END,RECORD+512
	.byte	3,0x40			| 24585 Hz, 16-bit stereo
	.long	STEREO,STEREO_END,RECORD+512
	.byte	0,0x82			| 25033 Hz (STE-compatible rate 2), 8-bit mono
	.long	MONO,MONO_END,RECORD+256
| YM cases: divider and gain ($FF8939, left and right nibbles).
ym_cases:
	.byte	1,0x00			| 49170 Hz, the reset gain
	.byte	1,0x88			| eight steps of 1.5 dB more
	.byte	6,0x00			| a divider whose rate the codec cannot convert
| Tone A period 284 (441 Hz), level 15, only tone A in the mixer.
ym_tone:
	.byte	0,0x1C, 1,0x01, 8,15, 7,0xFE
| One period of a sine of amplitude 16000, 64 words.
sine:	.word	0,1568,3121,4644,6123,7542,8889,10150,11314,12367,13303,14109,14782,15314,15700,15938
	.word	16000,15938,15700,15314,14782,14109,13303,12367,11314,10150,8889,7542,6123,4644,3121,1568
	.word	0,-1568,-3121,-4644,-6123,-7542,-8889,-10150,-11314,-12367,-13303,-14109,-14782,-15314,-15700,-15938
	.word	-16000,-15938,-15700,-15314,-14782,-14109,-13303,-12367,-11314,-10150,-8889,-7542,-6123,-4644,-3121,-1568
