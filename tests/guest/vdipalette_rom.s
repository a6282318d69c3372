| Test ROM: the palette of TOS at boot and at the screen's open
| workstation, in the order of the ROM that the test names in $70A before
| the ROM runs: 0 TOS 1.62 and 2.06, 1 TOS 1.02 and 1.04.
| At boot the ROM loads its palette (TOS 1.62/2.06: colour 3 yellow, black
| as colour 15; TOS 1.0x: colours 3 and 15 black), sets its resolution in
| sshiftmd (TOS 1.0x medium, 1.62/2.06 low), then runs the cartridge's init
| as TOS does, with the screen at $10000: its first 16 pixels have colour 3
| with 2 planes and with 4. $700 = 1 once that is done.
| After the test writes $704, the VDI's open workstation of the screen
| (trap #2, v_opnwk, device 1) hands its table to Setpalette (XBIOS 6),
| which leaves it in colorptr for the next VBL; the VBL loads it and clears
| colorptr before the call returns. TOS 1.62/2.06 hand their 16-colour
| table (colour 3 yellow, colour 15 black), TOS 1.0x their 4-colour
| palette (colour 3 black) followed by the first 12 colours of their
| 16-colour table (colour 15 light yellow). Then $700 = 2.
| After the test writes $708, colour 3 becomes blue, as a program's
| vs_color makes it, and $700 = 3.

SCREEN		= 0x10000
SSHIFTMD	= 0x44C				| the ST resolution TOS runs in
COLORPTR	= 0x45A				| the palette the next VBL loads
SHAPE		= 0x70A				| which ROM: 0 TOS 1.62/2.06, 1 TOS 1.0x
PB		= 0x600				| the VDI parameter block
CONTROL		= 0x620
INTIN		= 0x640
INTOUT		= 0x660				| 45 words
PTS		= 0x6C0

	.text
	lea	0x8000,%sp
	move.w	SHAPE,%d0
	add.w	%d0,%d0
	add.w	%d0,%d0
	lea	boot_palettes(%pc),%a0
	movea.l	(%a0,%d0.w),%a1
	bsr	load_palette
	move.b	SHAPE+1,SSHIFTMD		| TOS 1.0x medium (1), 1.62/2.06 low (0)
	move.b	#SCREEN>>16,0xFF8201
	move.b	#SCREEN>>8&0xFF,0xFF8203
	move.l	#0xFFFFFFFF,SCREEN		| planes 0 and 1 of the first 16 pixels
	clr.l	COLORPTR
	lea	vbl(%pc),%a0
	move.l	%a0,0x70
	bsr	tos_init
	lea	vdi(%pc),%a0
	move.l	%a0,0x88
	lea	xbios6(%pc),%a0
	move.l	%a0,0xB8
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
	move.w	#0x007,0xFF8246
	move.w	#3,0x700
done:	bra.s	done

| The VDI: v_opnwk hands the ROM's table to Setpalette and goes on with its
| work, during which the next VBL loads the table.
vdi:	movem.l	%d0/%a0,-(%sp)
	move.w	SHAPE,%d0
	add.w	%d0,%d0
	add.w	%d0,%d0
	lea	workstation_palettes(%pc),%a0
	move.l	(%a0,%d0.w),-(%sp)
	move.w	#6,-(%sp)			| Setpalette
	trap	#14
	addq.l	#6,%sp
1:	tst.l	COLORPTR
	bne.s	1b
	movem.l	(%sp)+,%d0/%a0
	rte

| XBIOS 6, Setpalette, for supervisor callers on a 68000: the table for
| the next VBL. Other calls go to the stand-in's XBIOS.
xbios6:	cmp.w	#6,6(%sp)
	bne	xbios
	move.l	8(%sp),COLORPTR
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

boot_palettes:
	.long	palette16, boot10
workstation_palettes:
	.long	palette16, workstation10

| TOS 1.62 and 2.06: the boot palette and the open workstation's table
palette16:
	.word	0xFFF,0xF00,0x0F0,0xFF0,0x00F,0xF0F,0x0FF,0x555
	.word	0x333,0xF33,0x3F3,0xFF3,0x33F,0xF3F,0x3FF,0x000
| TOS 1.02 and 1.04: the boot palette
boot10:
	.word	0x777,0x700,0x070,0x000,0x007,0x707,0x077,0x555
	.word	0x333,0x733,0x373,0x773,0x337,0x737,0x377,0x000
| and the open workstation's table: the 4-colour palette, then the first
| 12 colours of the VDI's 16-colour table
workstation10:
	.word	0x777,0x700,0x070,0x000
	.word	0x777,0x700,0x070,0x770,0x007,0x707,0x077,0x555
	.word	0x333,0x733,0x373,0x773

	.include "standintos.inc"
