| Test ROM: the palette that TOS 1.62 and 2.06 set at boot (colour 3
| yellow, black as colour 15), then the cartridge's init as TOS runs it,
| with the screen at $10000: its first 16 pixels have colour 3 with 2
| planes and with 4. $700 = 1 once that is done; after the test writes
| $704, colour 3 becomes blue, as a program's vs_color makes it, and
| $700 = 2.

SCREEN		= 0x10000

	.text
	lea	0x8000,%sp
	lea	0xFF8240,%a0
	lea	palette(%pc),%a1
	moveq	#15,%d0
1:	move.w	(%a1)+,(%a0)+
	dbra	%d0,1b
	move.b	#SCREEN>>16,0xFF8201
	move.b	#SCREEN>>8&0xFF,0xFF8203
	move.l	#0xFFFFFFFF,SCREEN		| planes 0 and 1 of the first 16 pixels
	bsr	tos_init
	move.w	#1,0x700
2:	tst.w	0x704
	beq.s	2b
	move.w	#0x00F,0xFF8246
	move.w	#2,0x700
done:	bra.s	done

palette:
	.word	0xFFF,0xF00,0x0F0,0xFF0,0x00F,0xF0F,0x0FF,0x555
	.word	0x333,0xF33,0x3F3,0xFF3,0x33F,0xF3F,0x3FF,0x000

	.include "standintos.inc"
