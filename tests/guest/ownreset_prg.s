| A program from the AUTO folder that, each time it runs, takes 200 bus
| errors and resets the machine itself: the RESET instruction, then a jump
| through the reset vector of the ROM, as a program's own reboot does. It
| runs again at the next boot, until TURNS boots are counted.
TURNS		= 250

	.include "remote.inc"
	.text
start:
	bsr	boot_turn
	move.w	#0x2700,%sr
	reset
	move.l	0x4.w,%a0		| the reset PC, as the ROM's first longs give it
	jmp	(%a0)

	.include "repeatloop.inc"
	.even
