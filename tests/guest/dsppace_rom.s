| Measures the DSP's pace against the MFP's timer C at 200 Hz, whose clock
| is the MFP's own crystal. The DSP program (bootstrapped through the host
| port) counts the turns of a two-instruction loop, 8 clock cycles a turn:
|	org p:0 / jmp start / org p:$40
|	start: move #>1,x0
|	count: add x0,a / jclr #0,x:$ffe9,count
|	       move x:$ffeb,b
|	send:  jclr #1,x:$ffe9,send / move a,x:$ffeb / clr a / jmp count
| and answers each word the host sends with the turns since its last
| answer.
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

HOST_ISR	= 0xFFA202
HOST_DATA	= 0xFFA204		| long: RX/TX byte 0, high, middle, low
MFP_IERB	= 0xFFFA09
MFP_ISRB	= 0xFFFA11
MFP_IMRB	= 0xFFFA15
MFP_VR		= 0xFFFA17
MFP_TCDCR	= 0xFFFA1D
MFP_TCDR	= 0xFFFA23
VEC_TIMER_C	= (0x40 + 5) * 4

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
	move.w	#77,%d0
send:	move.l	(%a0)+,HOST_DATA
	dbra	%d0,send
	move.w	#433,%d0
pad:	clr.l	HOST_DATA
	dbra	%d0,pad
	bsr	ask
	move.l	%d0,LOADED

	| From the next tick on: one second busy, one second stopped
	move.l	TICKS,%d1
	addq.l	#1,%d1
	bsr	busy
	bsr	ask
	add.l	#200,%d1
	bsr	busy
	bsr	ask
	move.l	%d0,BUSY
	add.l	#200,%d1
stopped: stop	#0x2500
	cmp.l	TICKS,%d1
	bhi.s	stopped
	bsr	ask
	move.l	%d0,STOPPED
	move.l	#0x600DF00D,READY
idle:	bra.s	idle

| Waits until TICKS reaches d1
busy:	cmp.l	TICKS,%d1
	bhi.s	busy
	rts

| The DSP's count into d0: one word out, the answer back
ask:	btst	#1,HOST_ISR		| TXDE
	beq.s	ask
	clr.l	HOST_DATA
answer:	btst	#0,HOST_ISR		| RXDF
	beq.s	answer
	move.l	HOST_DATA,%d0
	rts

tick:	addq.l	#1,TICKS
	bclr	#5,MFP_ISRB
	rte

dsp_program:
	.include "dspvectors.inc"
	.long	0x44f400		| p:0040
	.long	0x000001		| p:0041
	.long	0x200040		| p:0042
	.long	0x0aa980		| p:0043
	.long	0x000042		| p:0044
	.long	0x57f000		| p:0045
	.long	0x00ffeb		| p:0046
	.long	0x0aa981		| p:0047
	.long	0x000047		| p:0048
	.long	0x567000		| p:0049
	.long	0x00ffeb		| p:004a
	.long	0x200013		| p:004b
	.long	0x0af080		| p:004c
	.long	0x000042		| p:004d
