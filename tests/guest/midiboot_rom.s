| A MIDI byte that arrived before the MIDI ACIA was set up: the program
| first waits while the MIDI port takes the byte in, then sets up the
| keyboard ACIA and the MIDI port in TOS's order (each a master reset, then
| receive interrupts on) and only then enables the MFP's ACIA interrupt (GPIP 4, channel 6), shared with the
| keyboard ACIA. The keyboard processor's answer to its power-on reset must
| then still arrive through that interrupt.
	.text
	.include "aciairq.inc"
	.equ	ACIA_CTRL, 0xFFFC00	| keyboard ACIA control / status
	.equ	MIDI_CTRL, 0xFFFC04	| MIDI ACIA control / status
	.equ	COUNT, 0x400		| word: keyboard bytes taken in the interrupt
	.equ	FIRST, 0x402		| byte: the first of them
	.equ	MIDI_SR, 0x403		| byte: the MIDI status before the set-up

	lea	0x8000,%sp
	clr.w	COUNT
	clr.w	FIRST
	move.w	#2000,%d0		| about 24000 cycles: several MIDI polls
wait:	dbra	%d0,wait
	move.b	#0x03,ACIA_CTRL		| master reset
	move.b	#0x96,ACIA_CTRL		| divide by 64, 8 data bits, receive interrupt on
	move.b	MIDI_CTRL,MIDI_SR
	move.b	#0x03,MIDI_CTRL		| master reset
	move.b	#0x95,MIDI_CTRL		| divide by 16, 8 data bits, receive interrupt on
	ACIA_IRQ_ON_AND_WAIT acia_irq

| Both ACIAs' interrupt, as TOS serves it: the keyboard byte is kept, a
| MIDI byte read and dropped.
acia_irq:
	btst	#0,ACIA_CTRL
	beq.s	midi
	move.b	ACIA_CTRL+2,%d0
	tst.w	COUNT
	bne.s	counted
	move.b	%d0,FIRST
counted:
	addq.w	#1,COUNT
midi:	btst	#0,MIDI_CTRL
	beq.s	acia_done
	tst.b	MIDI_CTRL+2
acia_done:
	bclr	#6,0xFFFA11		| ISRB: end of interrupt
	rte
