| Talks to the keyboard processor through the keyboard ACIA: polling its
| status register, waits for the reset answer, sets and reads the clock and
| asks whether a mouse is there; then, as TOS does, takes every byte the
| keyboard sends (key codes, mouse and joystick packets) in the MFP's
| level-6 interrupt of the ACIA line (GPIP 4, channel 6) and keeps it in a
| buffer for the test to read.
	.text
	.include "aciairq.inc"
	.equ	ACIA_CTRL, 0xFFFC00	| control / status
	.equ	COUNT, 0x400		| word: bytes received so far
	.equ	STAGE, 0x402		| word: 1 once the commands are answered
	.equ	BUFFER, 0x1000		| the received bytes

	lea	0x8000,%sp
	clr.w	COUNT
	clr.w	STAGE
	lea	BUFFER,%a0
	lea	ACIA_CTRL,%a1
	move.b	#0x03,(%a1)		| master reset
	move.b	#0x96,(%a1)		| divide by 64, 8 data bits, 1 stop bit
	moveq	#1,%d1
	bsr.s	receive			| the reset answer
	lea	commands(%pc),%a2
	moveq	#commands_end-commands-1,%d2
send:	move.b	(%a2)+,%d0
	bsr.s	transmit
	dbra	%d2,send
	moveq	#7+8,%d1		| the clock reply and the status reply
	bsr.s	receive
	move.w	#1,STAGE
	ACIA_IRQ_ON_AND_WAIT acia_irq

| The ACIA's receive interrupt: one byte into the buffer.
acia_irq:
	btst	#0,ACIA_CTRL
	beq.s	acia_done
	move.b	ACIA_CTRL+2,(%a0)+
	addq.w	#1,COUNT
acia_done:
	bclr	#6,0xFFFA11		| ISRB: end of interrupt
	rte

| Appends %d1 received bytes to the buffer at %a0.
receive:
	btst	#0,(%a1)		| receive data register full?
	beq.s	receive
	move.b	2(%a1),(%a0)+
	addq.w	#1,COUNT
	subq.w	#1,%d1
	bne.s	receive
	rts

| Sends %d0 once the transmit data register is empty.
transmit:
	btst	#1,(%a1)
	beq.s	transmit
	move.b	%d0,2(%a1)
	rts

commands:
	.byte	0x1B,0x26,0x12,0x31,0x23,0x59,0x30	| set the clock: 26-12-31 23:59:30
	.byte	0x1C					| read the clock
	.byte	0x92					| mouse availability
commands_end:
	.even
