| Straight-line code for a snapshot taken in its middle: 32 increments of a
| counter in memory, with no jump, branch or call among them. D7 holds the
| marker $5A5A0001 for one instruction half-way and $5A5A0002 for one
| instruction after the last increment, where the debugger's breakpoints
| stop. Then it writes \SNAPPC.TXT: "COUNT=" the counter. A machine that
| resumes anywhere before the snapshot's instruction counts more than 32.
	.text
start:
	lea	out(%pc),%a5
	lea	counter(%pc),%a4	| 0 in the program file
	.rept	16
	addq.l	#1,(%a4)
	.endr
	move.l	#0x5A5A0001,%d7
	moveq	#0,%d7
	.rept	16
	addq.l	#1,(%a4)
	.endr
	move.l	#0x5A5A0002,%d7
	moveq	#0,%d7
	move.l	(%a4),%d0
	lea	t_count(%pc),%a0
	bsr	hexline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

t_count:	.asciz	"COUNT="
result_name:	.asciz	"\\SNAPPC.TXT"
	.even
counter:	.long	0
out:	.space	64
