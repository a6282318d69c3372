| An STE whose LMC1992 shapes what it plays: master and both sides at 0 dB,
| YM and DMA sound mixed, bass and treble raised by 12 dB, all set through
| the Microwire. Then it waits until the test sets PLAY and plays a loud
| square wave of 128 mono bytes, repeated at 50066 Hz. Every reset starts
| the program again, which clears PLAY: after a reset the machine is silent
| until the test asks again.
RESULTS		= 0x600
PLAY		= RESULTS + 0x00	| byte: set by the test to start the sound
READY		= RESULTS + 0x04	| long: 0x600DF00D once the LMC1992 is set

FRAME		= 0x10000		| the mono frame: 64 bytes high, 64 low

SND_CONTROL	= 0xFF8900
SND_START_HI	= 0xFF8903
SND_END_HI	= 0xFF890F
SND_MODE	= 0xFF8921

	.include "microwire.inc"

	.text
	lea	0x8000,%sp
	move.b	#2,0xFF820A		| 50 Hz frames
	clr.b	PLAY
	clr.l	READY

	lea	FRAME,%a1
	moveq	#63,%d0
high:	move.b	#100,(%a1)+
	dbra	%d0,high
	moveq	#63,%d0
low:	move.b	#-100,(%a1)+
	dbra	%d0,low

	LMC_SEND lmc, 6
	move.l	#0x600DF00D,READY

wait:	tst.b	PLAY
	beq.s	wait
	move.b	#FRAME>>16,SND_START_HI
	move.b	#(FRAME>>8)&0xFF,SND_START_HI+2
	move.b	#FRAME&0xFF,SND_START_HI+4
	move.b	#(FRAME+128)>>16,SND_END_HI
	move.b	#((FRAME+128)>>8)&0xFF,SND_END_HI+2
	move.b	#(FRAME+128)&0xFF,SND_END_HI+4
	move.b	#0x83,SND_MODE		| mono, 50066 Hz
	move.w	#3,SND_CONTROL		| play, repeat
loop:	bra.s	loop

	.even
| Device 10, then command and value: master 40, left 20, right 20, mixing
| 1, bass 12, treble 12.
lmc:	.word	0x04E8,0x0554,0x0514,0x0401,0x044C,0x048C
