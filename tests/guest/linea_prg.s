| A program that reads the screen the VDI works on from its Line-A
| variables and writes them into \LINEA.TXT, one "NAME=value" line each in
| hexadecimal: the base, then the words at their offsets from it.

Fcreate		= 0x3C
Fclose		= 0x3E
Fwrite		= 0x40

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

1:	clr.w	-(%sp)
	pea	name(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	bmi.s	2f
	pea	out(%pc)
	move.l	%a5,%d0
	lea	out(%pc),%a0
	sub.l	%a0,%d0
	move.l	%d0,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fwrite,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.w	%d6,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
2:	clr.w	-(%sp)			| Pterm0
	trap	#1

newline:
	move.b	#13,(%a5)+
	move.b	#10,(%a5)+
	rts

| copies the string at a0 (a0 ends after its terminator)
puts:	move.b	(%a0)+,(%a5)+
	bne.s	puts
	subq.l	#1,%a5
	rts

| d0 as eight hexadecimal digits; keeps d0
hex8:	move.l	%d0,-(%sp)
	moveq	#7,%d2
0:	rol.l	#4,%d0
	move.b	%d0,%d1
	and.w	#15,%d1
	move.b	digits(%pc,%d1.w),(%a5)+
	dbra	%d2,0b
	move.l	(%sp)+,%d0
	rts
digits:	.ascii	"0123456789ABCDEF"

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
