| Test ROM: the palette that TOS 1.62 and 2.06 set at boot (colour 3
| yellow, black as colour 15), then the cartridge's init as TOS runs it,
| with the screen at $10000: its first 16 pixels have colour 3 with 2
| planes and with 4. $700 = 1 once that is done. After the test writes
| $704, the VDI's open workstation of the screen (trap #2, v_opnwk) sets
| that palette again as theirs does, through Setpalette, which leaves it
| for the next VBL to load; then $700 = 2. After the test writes $708,
| colour 3 becomes blue, as a program's vs_color makes it, and $700 = 3.

SCREEN		= 0x10000
COLORPTR	= 0x45A				| the palette the next VBL loads
PB		= 0x600				| the VDI parameter block
CONTROL		= 0x620
INTIN		= 0x640
INTOUT		= 0x660				| 45 words
PTS		= 0x6C0

	.text
	lea	0x8000,%sp
	lea	palette(%pc),%a1
	bsr	load_palette
	move.b	#SCREEN>>16,0xFF8201
	move.b	#SCREEN>>8&0xFF,0xFF8203
	move.l	#0xFFFFFFFF,SCREEN		| planes 0 and 1 of the first 16 pixels
	clr.l	COLORPTR
	lea	vbl(%pc),%a0
	move.l	%a0,0x70
	bsr	tos_init
	lea	vdi(%pc),%a0
	move.l	%a0,0x88
	move.w	#0x2300,%sr			| the VBL
	move.w	#1,0x700
1:	tst.w	0x704
	beq.s	1b

	move.l	#CONTROL,PB			| v_opnwk(1, ...)
	move.l	#INTIN,PB+4
	move.l	#PTS,PB+8
	move.l	#INTOUT,PB+12
	move.l	#PTS,PB+16
	move.w	#1,CONTROL			| opcode
	move.w	#11,CONTROL+6			| intin words
	move.w	#1,INTIN			| the screen
	move.l	#PB,%d1
	moveq	#0x73,%d0
	trap	#2
	move.w	#2,0x700
2:	tst.w	0x708
	beq.s	2b
	move.w	#0x00F,0xFF8246
	move.w	#3,0x700
done:	bra.s	done

| The VDI: v_opnwk reloads the ROM palette through Setpalette.
vdi:	lea	palette(%pc),%a0
	move.l	%a0,COLORPTR
	rte

| TOS's VBL: a palette left by Setpalette is loaded.
vbl:	move.l	%a1,-(%sp)
	movea.l	COLORPTR,%a1
	cmpa.w	#0,%a1
	beq.s	1f
	bsr.s	load_palette
	clr.l	COLORPTR
1:	movea.l	(%sp)+,%a1
	rte

| The 16 colours at a1 into the palette registers.
load_palette:
	movem.l	%d0/%a0-%a1,-(%sp)
	lea	0xFF8240,%a0
	moveq	#15,%d0
1:	move.w	(%a1)+,(%a0)+
	dbra	%d0,1b
	movem.l	(%sp)+,%d0/%a0-%a1
	rts

palette:
	.word	0xFFF,0xF00,0x0F0,0xFF0,0x00F,0xF0F,0x0FF,0x555
	.word	0x333,0xF33,0x3F3,0xFF3,0x33F,0xF3F,0x3FF,0x000

	.include "standintos.inc"
