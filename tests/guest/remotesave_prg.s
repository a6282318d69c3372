| A program from the AUTO folder that saves the machine through a remote
| line (XBIOS 255) with D0 holding $FFFFFFFF before the call, then writes
| \REMOTSAV.TXT: "D0=" what the call left in D0 (0, its result). Restored
| from that snapshot in a new process, it goes on from the call and writes
| the same file.
	.include "remote.inc"
	.text
start:
	lea	out(%pc),%a5
	moveq	#-1,%d0
	remote_line save(%pc)
	lea	t_d0(%pc),%a0
	bsr	hexline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

save:		.asciz	"dovrin-debug statesave drive/STATE.SAV"
t_d0:		.asciz	"D0="
result_name:	.asciz	"\\REMOTSAV.TXT"
	.even
out:	.space	64
