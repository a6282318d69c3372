| Bootstraps a DSP program through the Falcon's host port, as a program
| would: 512 long writes to $FFA204 fill the DSP's program RAM and start
| it. The DSP program (below, assembled from
|	org p:0 / jmp start / org p:$40
|	start:   move #>1,x0
|	wait_rx: jclr #0,x:$ffe9,wait_rx / move x:$ffeb,a / add x0,a
|	wait_tx: jclr #1,x:$ffe9,wait_tx / move a,x:$ffeb / jmp wait_rx)
| sends back each word it receives plus one, limited to 24 bits. The
| program sends three words, each when the host's TXDE says the port takes
| one, and reads each answer when RXDF says it has come.
RESULTS		= 0x600
READY		= RESULTS + 0x00	| long: 0x600DF00D once the answers are in
ANSWERS		= RESULTS + 0x10	| three longs: the words read back

	.include "dsphostport.inc"

	.text
	lea	0x8000,%sp
	clr.l	READY
	lea	dsp_program(%pc),%a0
	DSP_BOOTSTRAP 77

	lea	words(%pc),%a0
	lea	ANSWERS,%a1
	moveq	#2,%d0
next:	btst	#1,HOST_ISR		| TXDE
	beq.s	next
	move.l	(%a0)+,HOST_DATA
answer:	btst	#0,HOST_ISR		| RXDF
	beq.s	answer
	move.l	HOST_DATA,(%a1)+
	dbra	%d0,next
	move.l	#0x600DF00D,READY
idle:	bra.s	idle

words:	.long	0x000010, 0x123456, 0x7FFFFF

dsp_program:
	.include "dspvectors.inc"
	.long	0x44f400		| p:0040
	.long	0x000001		| p:0041
	.long	0x0aa980		| p:0042
	.long	0x000042		| p:0043
	.long	0x56f000		| p:0044
	.long	0x00ffeb		| p:0045
	.long	0x200040		| p:0046
	.long	0x0aa981		| p:0047
	.long	0x000047		| p:0048
	.long	0x567000		| p:0049
	.long	0x00ffeb		| p:004a
	.long	0x0af080		| p:004b
	.long	0x000042		| p:004c
