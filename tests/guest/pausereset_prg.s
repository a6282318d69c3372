| A program from the AUTO folder that pauses and continues the emulation
| through XBIOS 255 (remote control), waits 20 frames and resets the
| machine by its warm-reset shortcut, so that it starts again at the next
| boot: the emulation is paused once and reset once per boot, endlessly.

Vsync		= 37

	.include "remote.inc"
	.text
start:
	remote_line pause(%pc)
	moveq	#19,%d7
0:	move.w	#Vsync,-(%sp)
	trap	#14
	addq.l	#2,%sp
	dbra	%d7,0b
	remote_line reset(%pc)
	clr.w	-(%sp)			| Pterm0: only after a refused reset
	trap	#1

pause:		.ascii	"dovrin-stop\n"
		.asciz	"dovrin-cont"
reset:		.asciz	"dovrin-shortcut warmreset"
