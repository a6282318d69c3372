| A program from the AUTO folder that saves the machine through a remote
| line, then in each turn restores that snapshot by a remote line at once,
| which brings it back to just after the save, until TURNS turns are
| counted: a turn is far shorter than a frame, and the machine never
| reaches its next one.
TURNS		= 50

	.include "remote.inc"
	.text
start:
	remote_line save(%pc)
	bsr	count_turn		| each restore goes on here
	cmp.l	#TURNS,%d0
	bhi	quit
	remote_line load(%pc)
	bra	quit			| only when the restore failed

	.include "repeatloop.inc"

save:	.asciz	"dovrin-debug statesave drive/LOOP.SAV"
load:	.asciz	"dovrin-debug stateload drive/LOOP.SAV"
	.even
