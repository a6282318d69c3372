| Halts the CPU with a double fault: TRAP #0 with an odd supervisor stack
| raises an address error while stacking, and the address error's own
| frame faults again. Nothing after the TRAP may run.
	.text
	move.l	#0x600DF00D,0x400
	lea	0x7001,%sp
	trap	#0
	move.l	#0x0BADBAD0,0x400
loop:	bra.s	loop
