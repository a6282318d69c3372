| Measures the DSP's pace against the MFP's timer C at 200 Hz, whose clock
| is the MFP's own crystal. The DSP program (dspcount.inc, bootstrapped
| through the host port) answers each word the host sends with the turns
| of its 8-cycle loop since its last answer.
|
| The program first waits one second before it loads the DSP and asks
| for the count at once, then asks at a tick, after one second of busy
| waiting and after one more second spent in STOP between the timer's
| interrupts (as TOS's idle loop does).
RESULTS		= 0x600
READY		= RESULTS + 0x00	| long: 0x600DF00D once every count is in
LOADED		= RESULTS + 0x04	| long: the turns from the bootstrap to the first answer
BUSY		= RESULTS + 0x08	| long: the turns of the busy second
STOPPED		= RESULTS + 0x0C	| long: the turns of the stopped second
TICKS		= RESULTS + 0x10	| long: timer C interrupts so far

MFP_IERB	= 0xFFFA09
MFP_ISRB	= 0xFFFA11
MFP_IMRB	= 0xFFFA15
MFP_VR		= 0xFFFA17
MFP_TCDCR	= 0xFFFA1D
MFP_TCDR	= 0xFFFA23
VEC_TIMER_C	= (0x40 + 5) * 4

	.include "dsphostport.inc"

	.text
	lea	0x8000,%sp
	lea	RESULTS,%a0
	moveq	#7,%d0
clear:	clr.l	(%a0)+
	dbra	%d0,clear

	move.l	#tick,VEC_TIMER_C
	move.b	#0x48,MFP_VR		| vectors from $100, software end of interrupt
	move.b	#192,MFP_TCDR
	move.b	#0x50,MFP_TCDCR		| prescaler 64: 200 Hz
	bset	#5,MFP_IERB
	bset	#5,MFP_IMRB
	move.w	#0x2500,%sr		| the MFP's level 6 only

	| One second with the DSP waiting for its program
	move.l	#200,%d1
	bsr	busy

	lea	dsp_program(%pc),%a0
	DSP_BOOTSTRAP 78
	bsr	dsp_ask
	move.l	%d0,LOADED

	| From the next tick on: one second busy, one second stopped
	move.l	TICKS,%d1
	addq.l	#1,%d1
	bsr	busy
	bsr	dsp_ask
	add.l	#200,%d1
	bsr	busy
	bsr	dsp_ask
	move.l	%d0,BUSY
	add.l	#200,%d1
stopped: stop	#0x2500
	cmp.l	TICKS,%d1
	bhi.s	stopped
	bsr	dsp_ask
	move.l	%d0,STOPPED
	move.l	#0x600DF00D,READY
idle:	bra.s	idle

| Waits until TICKS reaches d1
busy:	cmp.l	TICKS,%d1
	bhi.s	busy
	rts

	DSP_ASK_SUBROUTINE

tick:	addq.l	#1,TICKS
	bclr	#5,MFP_ISRB
	rte

dsp_program:
	.include "dspcount.inc"
