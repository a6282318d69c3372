| STE tricks on the beam, in every frame of a 50 Hz colour screen: after
| the beam lock of beamlock.inc, one 512-cycle loop per line writes
| the shifter resolution at cycle 504 of the line before and at cycle 4 of
| the line (high then low resolution: the STE's 16-pixel-shorter left
| border), colour 0 at cycle 100 from a table of one colour a line (a
| per-line palette), and the fine scroll registers $ff8265 then $ff8264
| (a non-zero then a zero value within 40 cycles: 16 more pixels of left
| border from the next line). It stores the counter's low byte of every
| line from 0x1000 on and counts its frames at 0x400.
	.include "beamlock.inc"
	.set	PAD, 70			| from the sync point to line 63, cycle 504
	.text
	SCREEN_SETUP
	lea	0xffff8240.w,%a0
	lea	0xffff8265.w,%a1
	lea	0xffff8260.w,%a3
	lea	0xffff8209.w,%a4
frame:
	stop	#0x2300			| until the vertical blank
	move.w	#0x2700,%sr
	lea	modes(%pc),%a2
	lea	colours(%pc),%a6
	lea	0x1000.w,%a5
	move.w	#199,%d1
	BEAM_LOCK PAD
line:	move.b	(%a2)+,(%a3)		| resolution at cycle 504 of the line before
	move.b	(%a2)+,(%a3)		| resolution at cycle 4
	.rept	21
	nop
	.endr
	move.w	(%a6)+,(%a0)		| colour 0 at cycle 100
	move.b	(%a4),(%a5)+		| counter low byte
	move.b	(%a2)+,(%a1)		| $ff8265
	move.b	(%a2)+,-1(%a1)		| $ff8264
	.rept	105 - 21
	nop
	.endr
	exg	%d4,%d5
	dbra	%d1,line
	bra	frame

	FRAME_COUNTER

| Four bytes a line from line 64: resolution, resolution, $ff8265, $ff8264
modes:
	lines	10, 0, 0, 0, 0		| 64-73 plain
	lines	10, 2, 0, 0, 0		| 74-83 16-pixel-shorter left border
	lines	10, 0, 0, 0, 0		| 84-93 plain
	lines	10, 0, 0, 1, 0		| 94-103 16 more pixels of left border from 95
	lines	160, 0, 0, 0, 0		| 104-263 plain

| Colour 0 of lines 64-263
colours:
	.set	c, 0
	.rept	200
	.word	(c * 0x111) & 0xfff
	.set	c, c + 1
	.endr
