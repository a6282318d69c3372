| Starts a TT as its TOS does and then shows the TT's video modes.
|
| Start: the 68030's caches and transparent translation through MOVEC and
| PMOVE (each read back), TT RAM at 0x01000000 (its first and last long,
| no alias in ST RAM, a bus error beyond its end), the frame interrupt
| (autovector 4) and MFP timer C at 200 Hz (vector base 0x40).
| Then the TT shift mode register ($ff8262, mode in the high byte, bank in
| the low one) and the palette: each mode written and read back beside
| $ff8260; the 256 TT colours filled with f(i) = (0x123 + 0xA7 i) & 0xFFF
| and three banks read through the ST palette window; writes through the
| window and into the TT palette.
| Last, one stage per picture, each shown for STAGE_VBLS frames: the screen
| at 0x80000 drawn in bands of 16 pixels, band g in colour 13 g (modulo the
| mode's colours), and the stage number put into STAGE once it is shown.
|
| Results, read back by tests/video/ttvideo_guest_test.cpp:
STAGE		= 0x400		| long: the stage being shown (0 while starting)
VBL_COUNT	= 0x404		| long: frame interrupts
TIMER_C_COUNT	= 0x408		| long: timer C interrupts
CACR_READ	= 0x410		| long: CACR after writing 0x3919 (with the two clear bits)
TT0_READ	= 0x414		| long: TT0 after writing 0x017E8107
TT1_READ	= 0x418		| long: TT1 after writing 0x807E8507
TC_READ		= 0x41C		| long: TC after writing 0x00F04445 (translation off)
NO_PMOVE	= 0x420		| long: 0, or the vector PMOVE took when the CPU table lacks it
TTRAM_FIRST	= 0x430		| long: read back from 0x01000000
TTRAM_LAST	= 0x434		| long: read back from the last long of TT RAM
ST_UNDER_TT	= 0x438		| long: ST RAM at 0x1000 after TT RAM at 0x01001000 was written
TTRAM_END_BERR	= 0x43C		| long: 1 when the long after TT RAM raised a bus error
MODES_READ	= 0x500		| byte pairs: $ff8262 and $ff8260 after each write of MODES
ST_MODE_TT	= 0x512		| byte: $ff8262 after $ff8260 was written with 1
BANKS_READ	= 0x520		| words: the ST window with banks 0, 5 and 15
WINDOW_TO_TT	= 0x580		| word: TT entry 48 after 0xFF8A went into $ff8240 (bank 3)
WINDOW_MASKED	= 0x582		| word: $ff8240 after that write
BYTE_TO_WINDOW	= 0x584		| word: TT entry 49 after a byte write into $ff8242
TT_TO_WINDOW	= 0x586		| word: $ff8244 after TT entry 50 was written with 0xABC
OTHER_BANK	= 0x588		| word: $ff8246 after TT entry 67 (bank 4) was written
LONG_TO_TT	= 0x58A		| long: TT entries 52 and 53 after a long write of 0x01230456 at $ff8248

STAGE_VBLS	= 4
TTRAM		= 0x01000000
TTRAM_SIZE	= 4 * 1024 * 1024
SCREEN		= 0x80000
SHIFT_TT	= 0xFFFF8262
BANK		= 0xFFFF8263
SHIFT_ST	= 0xFFFF8260
ST_PALETTE	= 0xFFFF8240
TT_PALETTE	= 0xFFFF8400

	.arch	68030
	.text
	lea	0x8000,%sp
	moveq	#0,%d0
	movec	%d0,%vbr
	| Caches on, cleared first; translation off, the two transparent
	| windows as the TT's TOS sets them.
	move.l	#0x3919,%d0
	movec	%d0,%cacr
	movec	%cacr,%d0
	move.l	%d0,CACR_READ
	| A CPU table without the MMU rows takes the illegal-instruction or
	| line-F exception: NO_PMOVE gets its vector and the ROM goes on.
	clr.l	NO_PMOVE
	lea	no_pmove(%pc),%a0
	move.l	%a0,0x10
	move.l	%a0,0x2C
	lea	mmu_values(%pc),%a0
	lea	1f(%pc),%a5
	pmove	(%a0),%tt0
	pmove	%tt0,TT0_READ
	pmove	4(%a0),%tt1
	pmove	%tt1,TT1_READ
	pmove	8(%a0),%tc
	pmove	%tc,TC_READ
1:

	| TT RAM
	move.l	#0xCAFEBABE,0x1000
	move.l	#0x600DF00D,TTRAM
	move.l	#0x0BADC0DE,TTRAM+TTRAM_SIZE-4
	move.l	#0x12345678,TTRAM+0x1000
	move.l	TTRAM,TTRAM_FIRST
	move.l	TTRAM+TTRAM_SIZE-4,TTRAM_LAST
	move.l	0x1000,ST_UNDER_TT
	clr.l	TTRAM_END_BERR
	lea	after_probe(%pc),%a0
	move.l	%a0,0x8
	move.l	%sp,%a6
	tst.l	TTRAM+TTRAM_SIZE
	bra.s	probed
after_probe:
	move.l	%a6,%sp
	move.l	#1,TTRAM_END_BERR
probed:

	| Interrupts
	clr.l	STAGE
	clr.l	VBL_COUNT
	clr.l	TIMER_C_COUNT
	lea	vbl(%pc),%a0
	move.l	%a0,0x70
	lea	timer_c(%pc),%a0
	move.l	%a0,(0x40 + 5) * 4
	move.b	#0x40,0xFFFFFA17	| VR: vector base 0x40, automatic end of interrupt
	move.b	#192,0xFFFFFA23		| TCDR
	move.b	#0x50,0xFFFFFA1D	| TCDCR: timer C, prescaler 64
	bset	#5,0xFFFFFA09		| IERB
	bset	#5,0xFFFFFA15		| IMRB
	move.b	#SCREEN >> 16,0xFFFF8201
	move.b	#(SCREEN >> 8) & 0xFF,0xFFFF8203
	move.b	#2,0xFFFF820A		| 50 Hz
	move.w	#0x2300,%sr

	| The modes read back
	lea	MODES_READ,%a1
	lea	modes(%pc),%a2
	moveq	#MODE_COUNT - 1,%d2
1:	move.b	(%a2)+,SHIFT_TT
	move.b	SHIFT_TT,(%a1)+
	move.b	SHIFT_ST,(%a1)+
	dbra	%d2,1b
	move.b	#1,SHIFT_ST
	move.b	SHIFT_TT,ST_MODE_TT

	| The banks through the ST window
	bsr	fill_palette
	lea	BANKS_READ,%a1
	lea	banks(%pc),%a2
	moveq	#2,%d2
1:	move.b	(%a2)+,BANK
	lea	ST_PALETTE,%a0
	moveq	#15,%d1
2:	move.w	(%a0)+,(%a1)+
	dbra	%d1,2b
	dbra	%d2,1b

	| Writes through the window and into the TT palette, bank 3
	move.b	#3,BANK
	move.w	#0xFF8A,ST_PALETTE
	move.w	TT_PALETTE+3*32,WINDOW_TO_TT
	move.w	ST_PALETTE,WINDOW_MASKED
	move.b	#0x77,ST_PALETTE+2
	move.w	TT_PALETTE+3*32+2,BYTE_TO_WINDOW
	move.w	#0xABC,TT_PALETTE+3*32+4
	move.w	ST_PALETTE+4,TT_TO_WINDOW
	move.w	#0xDEF,TT_PALETTE+4*32+6
	move.w	ST_PALETTE+6,OTHER_BANK
	move.l	#0x01230456,ST_PALETTE+8
	move.l	TT_PALETTE+3*32+8,LONG_TO_TT
	bsr	fill_palette

	| The pictures: mode and bank word, planes, groups a line, lines
	lea	stages(%pc),%a5
	moveq	#1,%d7
next_stage:
	move.w	(%a5)+,%d0
	cmp.w	#-1,%d0
	beq.s	done
	move.w	%d0,SHIFT_TT
	movem.w	(%a5)+,%d4-%d6
	bsr	draw_bands
	move.l	%d7,STAGE
	move.l	VBL_COUNT,%d0
	addq.l	#STAGE_VBLS,%d0
1:	cmp.l	VBL_COUNT,%d0
	bhi.s	1b
	addq.l	#1,%d7
	bra.s	next_stage
done:
	move.l	#-1,STAGE
2:	bra.s	2b

| The 256 TT colours f(i)
fill_palette:
	lea	TT_PALETTE,%a0
	move.w	#0x123,%d0
	move.w	#255,%d1
1:	move.w	%d0,%d2
	and.w	#0xFFF,%d2
	move.w	%d2,(%a0)+
	add.w	#0xA7,%d0
	dbra	%d1,1b
	rts

| Bands at SCREEN: d4 planes, d5 groups of 16 pixels a line, d6 lines
draw_bands:
	lea	SCREEN,%a0
	subq.w	#1,%d6
1:	moveq	#0,%d3			| group
2:	move.w	%d3,%d0
	mulu.w	#13,%d0			| its colour
	move.w	%d4,%d2
	subq.w	#1,%d2
3:	lsr.w	#1,%d0			| one word a plane: all ones or all zeros
	scs	%d1
	ext.w	%d1
	move.w	%d1,(%a0)+
	dbra	%d2,3b
	addq.w	#1,%d3
	cmp.w	%d5,%d3
	blt.s	2b
	dbra	%d6,1b
	rts

no_pmove:
	move.w	6(%sp),%d0		| format and vector offset
	and.l	#0xFFF,%d0
	lsr.l	#2,%d0
	move.l	%d0,NO_PMOVE
	move.l	%a5,2(%sp)
	rte

vbl:	addq.l	#1,VBL_COUNT
	rte

timer_c:
	addq.l	#1,TIMER_C_COUNT
	rte

	.even
mmu_values:
	.long	0x017E8107, 0x807E8507, 0x00F04445
modes:
	.byte	0, 1, 2, 4, 6, 7, 3, 0x94, 0x92
MODE_COUNT	= . - modes
banks:
	.byte	0, 5, 15
	.even
| Stage 1 TT low, 2 and 3 TT medium in banks 5 and 9, 4 the same grey,
| 5 with sample-and-hold, 6 TT high, 7 ST low in bank 2, 8 duochrome,
| 9 the invalid mode 3.
stages:
	.word	0x0700, 8,  20, 480
	.word	0x0405, 4,  40, 480
	.word	0x0409, 4,  40, 480
	.word	0x1409, 4,  40, 480
	.word	0x8409, 4,  40, 480
	.word	0x0600, 1,  80, 960
	.word	0x0002, 4,  20, 200
	.word	0x0200, 1,  40, 400
	.word	0x0302, 4,  20, 200
	.word	-1
