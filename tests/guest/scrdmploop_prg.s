| A program from the AUTO folder that asks for a screen dump (XBIOS
| Scrdmp, which the emulator's extension serves) 20 times in a row, then
| writes \SCRDMP.TXT: "D0=" what the last call answered.

Scrdmp		= 20
CALLS		= 20

	.text
start:
	lea	out(%pc),%a5
	moveq	#CALLS-1,%d7
0:	move.w	#Scrdmp,-(%sp)
	trap	#14
	addq.l	#2,%sp
	dbra	%d7,0b
	lea	t_d0(%pc),%a0
	bsr	hexline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

t_d0:		.asciz	"D0="
result_name:	.asciz	"\\SCRDMP.TXT"
	.even
out:	.space	64
