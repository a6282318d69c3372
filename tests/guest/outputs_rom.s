| Sends the guest's output to every host file the machine writes: it asks
| for a sound recording through XBIOS 255 (the record-sound shortcut, which
| --bios-intercept serves), sounds a tone, and then, one byte at a time
| without end, prints through the parallel port (PSG port B and a strobe on
| port A bit 5), sends through the MFP's USART and through the MIDI ACIA.
| 0x400.l counts the bytes sent on each port.
	.include "remote.inc"

	.text
	lea	0x8000,%sp
	clr.l	0x400
	move.b	#2,0xFF820A		| 50 Hz frames
	remote_line record(%pc)
	move.b	#0,0xFF8800		| channel A: a 441 Hz tone (2 MHz / (16 * 284))
	move.b	#284 & 0xFF,0xFF8802
	move.b	#1,0xFF8800
	move.b	#284 >> 8,0xFF8802
	move.b	#8,0xFF8800		| channel A at full volume
	move.b	#15,0xFF8802
	move.b	#7,0xFF8800		| mixer: tone A only, port B output, port A output
	move.b	#0xFE,0xFF8802
	move.b	#14,0xFF8800		| port A at rest: no drive, strobe high
	move.b	#0x27,0xFF8802
	move.b	#0x88,0xFFFA29		| USART: clock / 16, 8 bits, 1 stop bit, no parity
	move.b	#0x01,0xFFFA2D		| transmitter on
	move.b	#0x03,0xFFFC04		| MIDI ACIA: master reset
	move.b	#0x15,0xFFFC04		| divide by 16, 8 data bits, no interrupts
	moveq	#'A',%d0
next:	move.b	#15,0xFF8800		| printer: the byte on port B
	move.b	%d0,0xFF8802
	move.b	#14,0xFF8800		| port A: strobe low, then high
	move.b	0xFF8800,%d1
	bclr	#5,%d1
	move.b	%d1,0xFF8802
	bset	#5,%d1
	move.b	%d1,0xFF8802
	move.b	%d0,0xFFFA2F		| serial
	move.b	%d0,0xFFFC06		| MIDI
	addq.l	#1,0x400
	move.w	#2000,%d1		| about 24000 cycles: a few bytes a frame
wait:	dbra	%d1,wait
	addq.b	#1,%d0
	cmp.b	#'Z'+1,%d0
	bne.s	next
	moveq	#'A',%d0
	bra.s	next

record:	.asciz	"dovrin-shortcut recsound"
