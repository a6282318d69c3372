| The AUTO-folder program of tests/guest/bootdrive_rom.s: its default drive
| as Dgetdrv gives it at $708, as its basepage holds it (offset $37) at $70A.

Dgetdrv		= 0x19
P_DEFDRV	= 0x37

	.text
	move.w	#Dgetdrv,-(%sp)
	trap	#1
	addq.l	#2,%sp
	move.w	%d0,0x708
	movea.l	4(%sp),%a0			| the basepage
	moveq	#0,%d0
	move.b	P_DEFDRV(%a0),%d0
	move.w	%d0,0x70A
	clr.w	-(%sp)				| Pterm0
	trap	#1
