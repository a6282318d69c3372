| A program from the AUTO folder that saves the machine through XBIOS 255
| (remote control) again and again, each save a remote text of one line:
| the machine meets its next frame only after many saves.
	.include "remote.inc"
	.text
start:
	remote_line save(%pc)
	bra.s	start

save:	.asciz	"dovrin-debug statesave drive/LOOP.SAV"
