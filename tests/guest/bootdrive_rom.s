| Test ROM: TOS's cold boot as far as its boot drive goes. Unless the
| memory-valid marks say the RAM came through (a fast boot), TOS clears its
| system variables, the boot drive at $446 among them; then it sets up
| GEMDOS, whose first process takes its default drive from $446 (TOS 1.04
| to 2.06 do so there), and runs the init of the cartridge, when there is
| one, before the disk boot (the stand-in TOS's tos_init does both). When
| the boot drive is then a host drive, it starts X:\AUTO\DRIVE.PRG there
| (X the boot drive), as TOS's AUTO-folder runner does. Results in RAM:
| $700 the boot drive after the init, $704 the end mark, $70C the result of
| the Pexec (-1 when nothing was started); the program leaves its default
| drive by Dgetdrv at $708 and by its basepage at $70A.

MEMVALID	= 0x420
MEMVAL2		= 0x43A
DRVBITS		= 0x4C2
NAME		= 0x710				| the program's name, in RAM

	.text
	lea	0x8000,%sp
	cmp.l	#0x752019F3,MEMVALID
	bne.s	cold
	cmp.l	#0x237698AA,MEMVAL2
	beq.s	init
cold:	lea	0x400,%a0			| the system variables
	move.w	#0x200/4-1,%d0
1:	clr.l	(%a0)+
	dbra	%d0,1b
init:	move.l	#-1,0x708
	move.l	#-1,0x70C
	move.w	0x446,0x700
	cmp.l	#0xABCDEF42,0xFA0000		| a cartridge: TOS runs its init
	bne.s	3f
	bsr	tos_init
	move.w	0x446,0x700
	move.w	0x446,%d0			| a host drive: its AUTO program
	cmp.w	#2,%d0
	bcs.s	3f
	move.l	DRVBITS,%d1
	btst	%d0,%d1
	beq.s	3f
	lea	program(%pc),%a0
	lea	NAME,%a1
4:	move.b	(%a0)+,(%a1)+
	bne.s	4b
	add.b	%d0,NAME
	clr.l	-(%sp)
	pea	tail(%pc)
	pea	NAME
	clr.w	-(%sp)
	move.w	#0x4B,-(%sp)
	trap	#1
	lea	16(%sp),%sp
	move.l	%d0,0x70C
3:	move.l	#0x600DF00D,0x704
done:	bra.s	done

program:
	.asciz	"A:\\AUTO\\DRIVE.PRG"
tail:	.byte	0,0
	.even

	.include "standintos.inc"
