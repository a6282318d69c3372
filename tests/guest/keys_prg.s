| A program from the AUTO folder that reads the keyboard through TOS: it
| leaves \KEYWAIT.TXT to tell the host it is waiting, reads characters with
| Cconin up to a Return and one more with Bconin from the console, then
| writes \KEYS.TXT: the Line-A base (where the VDI keeps the mouse
| position) and every long the calls returned (scan code in bits 16-23,
| character in bits 0-7), in hexadecimal.

Cconin		= 0x01
Bconin		= 2
CON		= 2

	.text
start:
	lea	out(%pc),%a5
	lea	wait_name(%pc),%a0	| an empty file
	bsr	write_out

	.word	0xA000			| Line-A init: a0 = the variables' base
	move.l	%a0,%d0
	lea	t_linea(%pc),%a0
	bsr	puts
	bsr	hex8
	bsr	newline

	lea	t_cconin(%pc),%a0	| CCONIN=the longs up to the Return
	bsr	puts
	moveq	#15,%d4			| at most 16 keys
0:	move.w	#Cconin,-(%sp)
	trap	#1
	addq.l	#2,%sp
	move.b	#' ',(%a5)+
	bsr	hex8
	cmp.b	#13,%d0
	dbeq	%d4,0b
	bsr	newline

	move.w	#CON,-(%sp)		| BCONIN=the next key
	move.w	#Bconin,-(%sp)
	trap	#13
	addq.l	#4,%sp
	lea	t_bconin(%pc),%a0
	bsr	puts
	bsr	hex8
	bsr	newline

	lea	keys_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

t_linea:	.asciz	"LINEA="
t_cconin:	.asciz	"CCONIN="
t_bconin:	.asciz	"BCONIN="
wait_name:	.asciz	"\\KEYWAIT.TXT"
keys_name:	.asciz	"\\KEYS.TXT"
	.even
out:	.space	512
