| Proves the guest harness: the reset code runs and its result is read
| back from RAM.
	.text
	lea	0x8000,%sp
	move.l	#0x600DF00D,0x400
	move.w	#0x1234,0x404
loop:	bra.s	loop
