| A GEMDOS program that opens the desktop file as a desktop does: first
| on drive A: (twice, as TOS would for a disk there), then on the host
| drive C:, where the autostart file waits. Pterm's code is the handle
| (or error) of the last open.

Fopen		= 0x3D
Fclose		= 0x3E
Pterm		= 0x4C

	.text
start:
	lea	on_a(%pc),%a0
	bsr	open
	lea	on_a(%pc),%a0
	bsr	open
	lea	on_c(%pc),%a0
	bsr	open
	move.w	%d0,%d6
	move.w	%d6,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	move.w	%d6,-(%sp)
	move.w	#Pterm,-(%sp)
	trap	#1

| Fopen(a0, 0)
open:	clr.w	-(%sp)
	move.l	%a0,-(%sp)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	rts

on_a:	.asciz	"A:\\EMUDESK.INF"
on_c:	.asciz	"C:\\EMUDESK.INF"
	.even
