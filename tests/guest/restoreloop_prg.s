| A program from the AUTO folder that saves the machine through a remote
| line, then in each turn takes 200 bus errors and restores that snapshot
| by a remote line, which brings it back to just after the save, until
| TURNS turns are counted.
TURNS		= 300

	.include "remote.inc"
	.text
start:
	bsr	to_super
	remote_line save(%pc)
	bsr	count_turn		| each restore goes on here
	cmp.l	#TURNS,%d0
	bhi	quit
	bsr	bus_errors
	remote_line load(%pc)
	bra	quit			| only when the restore failed

	.include "repeatloop.inc"

save:	.asciz	"dovrin-debug statesave drive/LOOP.SAV"
load:	.asciz	"dovrin-debug stateload drive/LOOP.SAV"
	.even
