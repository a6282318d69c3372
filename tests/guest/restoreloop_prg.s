| A program from the AUTO folder that saves the machine through a remote
| line, then in each turn takes 200 bus errors and restores that snapshot
| by a remote line, which brings it back to just after the save, until
| TURNS turns are counted.
TURNS		= 300

	.include "remote.inc"
	.include "restoreturn.inc"
	.text
start:
	bsr	to_super
	RESTORE_TURNS bus_errors

	.include "repeatloop.inc"
