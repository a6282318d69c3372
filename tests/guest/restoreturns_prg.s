| A program from the AUTO folder that saves the machine through a remote
| line, then in each turn restores that snapshot by a remote line at once,
| which brings it back to just after the save, until TURNS turns are
| counted: a turn is far shorter than a frame, and the machine never
| reaches its next one.
TURNS		= 50

	.include "remote.inc"
	.include "restoreturn.inc"
	.text
start:
	RESTORE_TURNS

	.include "repeatloop.inc"
