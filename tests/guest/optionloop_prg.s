| A program from the AUTO folder that sends the same option line again and
| again, which the machine takes (the first one resets it, and the program
| runs again at the next boot), until TURNS lines are counted.
TURNS		= 1000

	.include "remote.inc"
	.text
start:
	bsr	to_super
1:	bsr	count_turn
	cmp.l	#TURNS,%d0
	bhi	quit
	remote_line option(%pc)
	bra.s	1b

	.include "repeatloop.inc"

option:	.asciz	"dovrin-option --cpulevel 1"
	.even
