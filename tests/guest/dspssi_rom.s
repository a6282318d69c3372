| Routes a sine through the DSP on the Falcon: DMA playback feeds the
| DSP's SSI receiver, the DSP halves each word and transmits it, and the
| crossbar sends the DSP's transmitter to the DAC. The DSP program is
| bootstrapped through the host port (512 long writes to $FFA204); it is
| (org p:0 / jmp start / org p:$40)
|	start: CRA = $4000 (16-bit words), CRB = $3800 (TE, RE, network mode)
|	loop:  jclr #7,x:$ffee,loop / move x:$ffef,a / asr a / move a,x:$ffef
|	       jmp loop
RESULTS		= 0x600
READY		= RESULTS + 0x00	| long: 0x600DF00D once the sound plays
STEREO		= 0x10000		| 16-bit stereo frame: 128 left/right word pairs
STEREO_END	= STEREO + 512

XB_DMA_CONTROL	= 0xFF8900
XB_CONTROL	= 0xFF8901
XB_START_HI	= 0xFF8903
XB_END_HI	= 0xFF890F
XB_TRACKS	= 0xFF8920
XB_MODE		= 0xFF8921
XB_SOURCE	= 0xFF8930
XB_DEST		= 0xFF8932
XB_DIVIDER	= 0xFF8935

	.include "soundframe.inc"
	.include "dsphostport.inc"

	.text
	lea	0x8000,%sp
	clr.l	READY

	| Two periods of the sine on the left, silence on the right
	lea	STEREO,%a1
	moveq	#1,%d1
period:	lea	sine(%pc),%a0
	moveq	#63,%d0
copy:	move.w	(%a0)+,(%a1)+
	clr.w	(%a1)+
	dbra	%d0,copy
	dbra	%d1,period

	lea	dsp_program(%pc),%a0
	DSP_BOOTSTRAP 81

	| DMA playback to the DSP's receiver, the DSP's transmitter to the DAC,
	| both on the 25.175 MHz clock without handshake
	move.w	#0x0081,XB_SOURCE
	move.w	#0x3091,XB_DEST
	clr.b	XB_TRACKS
	move.b	#1,XB_DIVIDER		| 49170 Hz
	move.b	#0x40,XB_MODE		| 16-bit stereo
	clr.b	XB_CONTROL		| the play set
	move.l	#STEREO,%d1
	lea	XB_START_HI,%a0
	bsr.s	address
	move.l	#STEREO_END,%d1
	lea	XB_END_HI,%a0
	bsr.s	address
	move.b	#0x03,XB_CONTROL	| play, repeated
	move.l	#0x600DF00D,READY
idle:	bra.s	idle

	FRAME_ADDRESS_SUBROUTINE

| One period of a sine of amplitude 16000, 64 words.
sine:	.word	0,1568,3121,4644,6123,7542,8889,10150,11314,12367,13303,14109,14782,15314,15700,15938
	.word	16000,15938,15700,15314,14782,14109,13303,12367,11314,10150,8889,7542,6123,4644,3121,1568
	.word	0,-1568,-3121,-4644,-6123,-7542,-8889,-10150,-11314,-12367,-13303,-14109,-14782,-15314,-15700,-15938
	.word	-16000,-15938,-15700,-15314,-14782,-14109,-13303,-12367,-11314,-10150,-8889,-7542,-6123,-4644,-3121,-1568

dsp_program:
	.include "dspvectors.inc"
	.long	0x44f400		| p:0040
	.long	0x004000		| p:0041
	.long	0x447000		| p:0042
	.long	0x00ffec		| p:0043
	.long	0x44f400		| p:0044
	.long	0x003800		| p:0045
	.long	0x447000		| p:0046
	.long	0x00ffed		| p:0047
	.long	0x0aae87		| p:0048
	.long	0x000048		| p:0049
	.long	0x56f000		| p:004a
	.long	0x00ffef		| p:004b
	.long	0x200022		| p:004c
	.long	0x567000		| p:004d
	.long	0x00ffef		| p:004e
	.long	0x0af080		| p:004f
	.long	0x000048		| p:0050
