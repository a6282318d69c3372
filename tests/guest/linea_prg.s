| A program that reads the screen the VDI works on from its Line-A
| variables and writes them into \LINEA.TXT, one "NAME=value" line each in
| hexadecimal: the base, then the words at their offsets from it.

	.include "writefile.inc"

	.text
start:
	lea	out(%pc),%a5
	.word	0xA000			| Line-A init: a0 = the variables' base
	move.l	%a0,%a4
	move.l	%a0,%d0
	lea	t_base(%pc),%a0
	bsr	puts
	bsr	hex8
	bsr	newline
	lea	fields(%pc),%a3
0:	move.w	(%a3)+,%d3		| offset, 0x7FFF ends the table
	cmp.w	#0x7FFF,%d3
	beq.s	1f
	move.l	%a3,%a0			| the name follows, padded to a word
	bsr	puts
	move.l	%a0,%d0
	addq.l	#1,%d0
	and.w	#0xFFFE,%d0
	move.l	%d0,%a3
	moveq	#0,%d0
	move.w	0(%a4,%d3.w),%d0
	bsr	hex8
	bsr	newline
	bra.s	0b

1:	write_file name, out
	clr.w	-(%sp)			| Pterm0
	trap	#1

	.include "textout.inc"

t_base:	.asciz	"BASE="
	.even
fields:	.word	-12
	.asciz	"WIDTH="
	.even
	.word	-4
	.asciz	"HEIGHT="
	.even
	.word	-2
	.asciz	"LINEBYTES="
	.even
	.word	0
	.asciz	"PLANES="
	.even
	.word	-44
	.asciz	"COLUMNS="
	.even
	.word	-42
	.asciz	"ROWS="
	.even
	.word	-692
	.asciz	"MAXX="
	.even
	.word	-690
	.asciz	"MAXY="
	.even
	.word	0x7FFF
name:	.asciz	"\\LINEA.TXT"
	.even
out:	.space	512
