| Position-independent code for the boot sector of a test floppy: leaves
| its mark in RAM and returns to the loader that called it.
	.text
	move.l	#0xB007C0DE,0x408
	rts
