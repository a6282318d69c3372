| The DSP's host interrupt ends the 68030's STOP at once. The DSP program
| (bootstrapped through the host port) answers each word the host sends
| after a delay of 8000 clock cycles, 249 us at 32 MHz:
|	org p:0 / jmp start / org p:$40
|	start: move #>4000,x0
|	rx:    jclr #0,x:$ffe9,rx / move x:$ffeb,a / rep x0 / nop
|	tx:    jclr #1,x:$ffe9,tx / move a,x:$ffeb / jmp rx
| The 68030 enables the host's receive interrupt, sends a word, starts
| the MFP's timer A (delay mode, prescaler 4: 614.4 kHz) and stops; the
| interrupt handler reads how far the timer has counted.
RESULTS		= 0x600
READY		= RESULTS + 0x00	| long: 0x600DF00D once the CPU has woken
ELAPSED		= RESULTS + 0x04	| long: timer A's ticks from the word sent to the interrupt

HOST_ICR	= 0xFFA200
HOST_IVR	= 0xFFA203
HOST_VECTOR	= 0x40
MFP_TACR	= 0xFFFA19
MFP_TADR	= 0xFFFA1F

	.include "dsphostport.inc"

	.text
	lea	0x8000,%sp
	clr.l	READY
	clr.l	ELAPSED
	move.l	#woke,HOST_VECTOR * 4
	move.b	#HOST_VECTOR,HOST_IVR
	lea	dsp_program(%pc),%a0
	DSP_BOOTSTRAP 78

	clr.b	MFP_TACR		| timer A stopped, counting from 256
	clr.b	MFP_TADR
	move.b	#0x01,HOST_ICR		| RREQ: the answer interrupts
	move.w	#0x2700,%sr
1:	btst	#1,HOST_ISR		| TXDE
	beq.s	1b
	clr.l	HOST_DATA
	move.b	#0x01,MFP_TACR
	stop	#0x2500
	move.l	#0x600DF00D,READY
idle:	bra.s	idle

woke:	moveq	#0,%d0
	move.b	MFP_TADR,%d0
	clr.b	MFP_TACR
	neg.w	%d0
	add.w	#256,%d0
	move.l	%d0,ELAPSED
	clr.b	HOST_ICR
	move.l	HOST_DATA,%d0
	rte

dsp_program:
	.include "dspvectors.inc"
	.long	0x44f400		| p:0040
	.long	0x000fa0		| p:0041
	.long	0x0aa980		| p:0042
	.long	0x000042		| p:0043
	.long	0x56f000		| p:0044
	.long	0x00ffeb		| p:0045
	.long	0x06c420		| p:0046
	.long	0x000000		| p:0047
	.long	0x0aa981		| p:0048
	.long	0x000048		| p:0049
	.long	0x567000		| p:004a
	.long	0x00ffeb		| p:004b
	.long	0x0af080		| p:004c
	.long	0x000042		| p:004d
