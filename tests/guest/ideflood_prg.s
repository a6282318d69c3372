| A program from the AUTO folder of an IDE disk whose image file ends
| before its partition does: it reads a sector near the partition's end
| 100000 times (BIOS Rwabs), each read failing in the drive with the IDE's
| report of the failing sector. It ends with the
| remote line dovrin-embed-info, whose output says it got there, and
| quits the emulator.

REPEATS		= 100000
SECTOR		= 30000

	.include "remote.inc"
	.text
start:
	move.w	#0x19,-(%sp)		| Dgetdrv
	trap	#1
	addq.l	#2,%sp
	move.w	%d0,%d6
	move.l	#REPEATS,%d7
read_loop:
	move.w	%d6,-(%sp)		| Rwabs(0, buffer, 1, SECTOR, d6)
	move.w	#SECTOR,-(%sp)
	move.w	#1,-(%sp)
	pea	buffer(%pc)
	clr.w	-(%sp)
	move.w	#4,-(%sp)
	trap	#13
	lea	14(%sp),%sp
	subq.l	#1,%d7
	bne.s	read_loop
	remote_line last(%pc)
	remote_line quit(%pc)
	clr.w	-(%sp)			| Pterm0
	trap	#1

last:		.asciz	"dovrin-embed-info"
quit:		.asciz	"dovrin-shortcut quit"
	.even
buffer:	.space	512
