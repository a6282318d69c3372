| A GEMDOS program for the AUTO folder: asks TOS what it found of the
| blitter and what time its clock gives, and writes the answers into
| C:\DEVICES.DAT, big-endian:
|   0: word  Blitmode(-1) (bit 1: a blitter is fitted, bit 0: TOS uses it)
|   2: long  Gettime() (XBIOS: the clock as TOS reads it)
|   6: word  Tgetdate() (GEMDOS date)
|   8: word  Tgettime() (GEMDOS time)
|  10: word  Blitmode(-1) after Blitmode(1), which turns the blitter on
|      when one is fitted, for the desktop to draw with; with a file
|      C:\NOBLIT present the program leaves the blitter as TOS set it
Tgetdate	= 0x2A
Tgettime	= 0x2C
Fcreate		= 0x3C
Fopen		= 0x3D
Fclose		= 0x3E
Fwrite		= 0x40
Pterm0		= 0x00
Gettime		= 23
Blitmode	= 64

	.text
start:
	lea	answers(%pc),%a5

	move.w	#-1,-(%sp)
	move.w	#Blitmode,-(%sp)
	trap	#14
	addq.l	#4,%sp
	move.w	%d0,(%a5)

	move.w	#Gettime,-(%sp)
	trap	#14
	addq.l	#2,%sp
	move.w	%d0,4(%a5)
	swap	%d0
	move.w	%d0,2(%a5)

	move.w	#Tgetdate,-(%sp)
	trap	#1
	addq.l	#2,%sp
	move.w	%d0,6(%a5)

	move.w	#Tgettime,-(%sp)
	trap	#1
	addq.l	#2,%sp
	move.w	%d0,8(%a5)

	clr.w	-(%sp)			| Fopen("C:\NOBLIT", 0)
	pea	noblit(%pc)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	tst.l	%d0
	bmi.s	blit_on
	move.w	%d0,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	bra.s	asked
blit_on: move.w	#1,-(%sp)
	move.w	#Blitmode,-(%sp)
	trap	#14
	addq.l	#4,%sp
asked:
	move.w	#-1,-(%sp)
	move.w	#Blitmode,-(%sp)
	trap	#14
	addq.l	#4,%sp
	move.w	%d0,10(%a5)

	clr.w	-(%sp)			| Fcreate("C:\DEVICES.DAT", 0)
	pea	name(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	tst.l	%d0
	bmi.s	done
	move.w	%d0,%d6
	move.l	%a5,-(%sp)		| Fwrite(h, 12, answers)
	move.l	#12,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fwrite,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.w	%d6,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
done:	move.w	#Pterm0,-(%sp)
	trap	#1

name:	.asciz	"C:\\DEVICES.DAT"
noblit:	.asciz	"C:\\NOBLIT"
	.even
answers:
	.space	12
