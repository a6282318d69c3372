| Opens the borders of a 50 Hz colour screen the way demos do: every frame
| it waits for the vertical blank, locks itself to the beam on the video
| counter's first move, then runs one 512-cycle loop per line from line 64
| on. Each pass takes four bytes of a table: two values written to the
| shifter resolution at the line's start (high then low resolution removes
| the left border), two written to the sync mode at cycles 376 and 388 (60
| then 50 Hz removes the right border; 60 Hz on line 262, back to 50 Hz on
| the next line, removes the bottom border). It also stores the counter's
| low byte at the start of every line, from 0x1000 on, and counts its
| frames at 0x400.
	.include "beamlock.inc"
	.set	PAD, 73			| from the sync point to line 64, cycle 0
	.text
	SCREEN_SETUP
	lea	0xffff820a.w,%a1
	lea	0xffff8260.w,%a3
	lea	0xffff8209.w,%a4
frame:
	stop	#0x2300			| until the vertical blank
	move.w	#0x2700,%sr
	lea	table(%pc),%a2
	lea	0x1000.w,%a5
	move.w	#199,%d1
	BEAM_LOCK PAD
line:	move.b	(%a2)+,(%a3)		| resolution at cycle 4
	move.b	(%a2)+,(%a3)		| resolution at cycle 16
	move.b	(%a4),(%a5)+		| counter low byte
	.rept	84
	nop
	.endr
	move.b	(%a2)+,(%a1)		| sync at cycle 376
	move.b	(%a2)+,(%a1)		| sync at cycle 388
	.rept	25
	nop
	.endr
	exg	%d4,%d5
	dbra	%d1,line
	bra	frame

	FRAME_COUNTER

| Four bytes a line from line 64: resolution, resolution, sync, sync
table:
	lines	10, 0, 0, 2, 2		| 64-73 plain
	lines	10, 0, 0, 0, 2		| 74-83 right border
	lines	10, 2, 0, 2, 2		| 84-93 left border
	lines	10, 2, 0, 0, 2		| 94-103 both
	lines	158, 0, 0, 2, 2		| 104-261 plain
	lines	1, 0, 0, 0, 0		| 262 60 Hz before the display's end
	lines	1, 0, 0, 2, 2		| 263 back to 50 Hz
