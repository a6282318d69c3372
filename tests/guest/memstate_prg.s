| A program from the AUTO folder that saves the machine through a remote
| line (XBIOS 255), leaves the mark C:\MARK, then names the snapshot to
| `--memstate`. Restored, the machine goes on after the save, finds the
| mark and leaves C:\MEMSTATE.TXT with RESTORED; a --memstate that restores
| nothing lets it go on to write KEPT.

Fopen		= 0x3D
Fcreate		= 0x3C
Fclose		= 0x3E

	.include "remote.inc"
	.text
start:
	remote_line save(%pc)
	clr.w	-(%sp)			| Fopen(mark, 0)
	pea	mark(%pc)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	lea	t_restored(%pc),%a0
	tst.l	%d0
	bpl.s	1f
	clr.w	-(%sp)			| Fcreate(mark, 0), Fclose
	pea	mark(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	remote_line restore(%pc)
	lea	t_kept(%pc),%a0
1:	lea	out(%pc),%a5
	bsr	puts
	bsr	newline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

save:		.asciz	"dovrin-debug statesave drive/STATE.SAV"
restore:	.asciz	"dovrin-option --memstate drive/STATE.SAV"
mark:		.asciz	"C:\\MARK"
t_restored:	.asciz	"RESTORED"
t_kept:		.asciz	"KEPT"
result_name:	.asciz	"C:\\MEMSTATE.TXT"
	.even
out:	.space	512
