| A program from the AUTO folder that, each time it runs, takes 200 bus
| errors and asks for a warm reset by a remote line, so that it runs again
| at the next boot, until TURNS boots are counted.
TURNS		= 250

	.include "remote.inc"
	.text
start:
	bsr	boot_turn
	remote_line reset(%pc)
	bra	quit			| only when the reset was refused

	.include "repeatloop.inc"

reset:	.asciz	"dovrin-shortcut warmreset"
	.even
