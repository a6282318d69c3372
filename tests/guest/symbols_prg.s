| A program from the AUTO folder that stops in the debugger (XBIOS Dbmsg
| with a halting message) and then ends; the test gives it a symbol table.

	.text
start:	pea	msg(%pc)
	move.w	#0xF100,-(%sp)		| print the text and halt
	move.w	#5,-(%sp)
	move.w	#11,-(%sp)		| Dbmsg
	trap	#14
	lea	10(%sp),%sp
loop:	nop
	clr.w	-(%sp)			| Pterm0
	trap	#1
msg:	.asciz	"symbols"
	.even
