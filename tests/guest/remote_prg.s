| A program from the AUTO folder that steers the emulator through XBIOS 255
| (remote control): an option switches the printer on, a simulated key press
| of the space bar reaches the keyboard, the emulation is paused and
| continued. Then it prints a line on the printer, reads the key with Bconin
| and writes \REMOTE.TXT: what XBIOS 255 and Bconin returned, in hexadecimal.

Cprnout		= 0x05
Fcreate		= 0x3C
Fclose		= 0x3E
Fwrite		= 0x40
Bconin		= 2
CON		= 2

	.text
start:
	lea	out(%pc),%a5
	pea	commands(%pc)
	move.w	#255,-(%sp)
	trap	#14
	addq.l	#6,%sp
	lea	t_xbios(%pc),%a0
	bsr	puts
	bsr	hex8
	bsr	newline

	lea	printed(%pc),%a4	| the line for the printer
0:	moveq	#0,%d0
	move.b	(%a4)+,%d0
	beq.s	1f
	move.w	%d0,-(%sp)
	move.w	#Cprnout,-(%sp)
	trap	#1
	addq.l	#4,%sp
	bra.s	0b

1:	move.w	#CON,-(%sp)		| the simulated key
	move.w	#Bconin,-(%sp)
	trap	#13
	addq.l	#4,%sp
	lea	t_bconin(%pc),%a0
	bsr	puts
	bsr	hex8
	bsr	newline

	clr.w	-(%sp)			| Fcreate \REMOTE.TXT
	pea	result_name(%pc)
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

	.include "textout.inc"

commands:	.ascii	"dovrin-option --printer printer.txt\n"
		.ascii	"dovrin-event keypress 0x39\n"
		.ascii	"dovrin-stop\n"
		.asciz	"dovrin-cont\n"
printed:	.asciz	"PRINTED BY REMOTE\r\n"
t_xbios:	.asciz	"XBIOS="
t_bconin:	.asciz	"BCONIN="
result_name:	.asciz	"\\REMOTE.TXT"
	.even
out:	.space	256
