| A program from the AUTO folder that steers the emulator through XBIOS 255
| (remote control): an option switches the printer on, a simulated key press
| of the space bar reaches the keyboard, the emulation is paused and
| continued. Then it prints a line on the printer, reads the key with Bconin
| and writes \REMOTE.TXT: what XBIOS 255 and Bconin returned, in hexadecimal.

Bconin		= 2
CON		= 2

	.include "remote.inc"
	.text
start:
	lea	out(%pc),%a5
	remote_line commands(%pc)
	lea	t_xbios(%pc),%a0
	bsr	hexline

	lea	printed(%pc),%a4	| the line for the printer
	print_text

	move.w	#CON,-(%sp)		| the simulated key
	move.w	#Bconin,-(%sp)
	trap	#13
	addq.l	#4,%sp
	lea	t_bconin(%pc),%a0
	bsr	hexline

	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

commands:	.ascii	"dovrin-option --printer drive/PRINTER.TXT\n"
		.ascii	"dovrin-event keypress 0x39\n"
		.ascii	"dovrin-stop\n"
		.asciz	"dovrin-cont\n"
printed:	.asciz	"PRINTED BY REMOTE\r\n"
t_xbios:	.asciz	"XBIOS="
t_bconin:	.asciz	"BCONIN="
result_name:	.asciz	"\\REMOTE.TXT"
	.even
out:	.space	256
