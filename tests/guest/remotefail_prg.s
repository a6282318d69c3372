| A program from the AUTO folder that sends each remote line of its list
| 20000 times, each line one that fails without being refused: a snapshot,
| a symbol file, a binary and a command file missing from the shared folder,
| a floppy image missing and one that is no image. Then the line
| dovrin-embed-info, whose output says it got there, and the emulator quits.

REPEATS		= 20000

	.include "remote.inc"
	.text
start:
	remote_lines_repeated lines(%pc), REPEATS
	remote_line last(%pc)
	remote_line quit(%pc)
	clr.w	-(%sp)			| Pterm0
	trap	#1

lines:	.asciz	"dovrin-debug stateload drive/NOPE.SAV"
	.asciz	"dovrin-debug symbols drive/NOPE.SYM"
	.asciz	"dovrin-debug loadbin drive/NOPE.BIN 0"
	.asciz	"dovrin-debug parse drive/NOPE.TXT"
	.asciz	"dovrin-option --disk-a drive/NOPE.ST"
	.asciz	"dovrin-option --disk-a drive/NOTIMAGE.TXT"
	.byte	0
last:	.asciz	"dovrin-embed-info"
quit:	.asciz	"dovrin-shortcut quit"
	.even
