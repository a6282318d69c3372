| Prints "Hi\r\n" through the parallel port as TOS does: the byte on PSG
| port B, then a low pulse of the strobe on port A bit 5.
	.text
	lea	0x8000,%sp
	move.b	#7,0xFF8800		| mixer: port B output, port A output
	move.b	#0xC0,0xFF8802
	move.b	#14,0xFF8800		| port A at rest: no drive, strobe high
	move.b	#0x27,0xFF8802
	lea	text(%pc),%a0
next:	move.b	(%a0)+,%d0
	beq.s	done
	move.b	#15,0xFF8800		| port B: the byte
	move.b	%d0,0xFF8802
	move.b	#14,0xFF8800		| port A: strobe low, then high
	move.b	0xFF8800,%d1
	bclr	#5,%d1
	move.b	%d1,0xFF8802
	bset	#5,%d1
	move.b	%d1,0xFF8802
	bra.s	next
done:	move.l	#0x600DF00D,0x400
loop:	bra.s	loop
text:	.asciz	"Hi\r\n"
