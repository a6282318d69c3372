| Asks for a warm reset by a remote line as soon as it starts, so that it
| starts again at once, until it has started TURNS times: the machine never
| reaches the end of a frame meanwhile. 0x400.l counts the starts (the test
| clears it; a warm reset keeps the RAM), and the last start waits.
TURNS		= 50

	.include "remote.inc"

	.text
	lea	0x8000,%sp
	addq.l	#1,0x400
	cmp.l	#TURNS,0x400
	bhs.s	wait
	remote_line reset(%pc)
wait:	bra.s	wait

reset:	.asciz	"dovrin-shortcut warmreset"
	.even
