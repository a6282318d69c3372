| A program from the AUTO folder that saves the machine through XBIOS 255
| (remote control) and then restores that snapshot, again and again: each
| restore brings the machine back to just after the save, from where it
| asks for the restore once more, so the machine never reaches its next
| frame.
	.include "remote.inc"
	.text
start:
	remote_line save(%pc)
	remote_line load(%pc)
	clr.w	-(%sp)			| Pterm0: never reached
	trap	#1

save:	.asciz	"dovrin-debug statesave drive/LOOP.SAV"
load:	.asciz	"dovrin-debug stateload drive/LOOP.SAV"
