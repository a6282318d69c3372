| Steers the emulator through XBIOS 255 from its start on: sends the first
| remote text once (when not empty), then the second again and again, once
| in each frame, at its vertical blank (or makes another XBIOS call so).
| A reset it asks for brings it back to its start; a snapshot its first
| text saved, restored by the second, brings it back to just after the
| first. The test writes both texts, and the call, into the ROM image over
| their marks (tests/system/dovrin_run_test.cpp); with both empty the
| machine is idle.
	.include "remote.inc"

	.equ	FRAMES, 0x600		| vertical blanks counted

	.text
	lea	0x8000,%sp
	clr.l	FRAMES
	lea	vbl(%pc),%a0
	move.l	%a0,0x70
	move.w	#0x2300,%sr
	lea	once(%pc),%a0
	tst.b	(%a0)
	beq.s	0f
	remote_line once(%pc)
0:	lea	again(%pc),%a0
	tst.b	(%a0)
	beq.s	idle
loop:	move.l	FRAMES,%d0
1:	cmp.l	FRAMES,%d0
	beq.s	1b
	pea	again(%pc)
	move.w	call(%pc),-(%sp)
	trap	#14
	addq.l	#6,%sp
	bra.s	loop
idle:	bra.s	idle

vbl:	addq.l	#1,FRAMES
	rte

| The XBIOS call the loop makes with the second text, after its mark: 255,
| the remote control, or another the test writes (20, Scrdmp, takes none).
call_mark:
	.ascii	"REMOTE LOOP CALL"
call:	.word	255
| Each text: its mark, then room for 1024 bytes with its terminator.
once:	.ascii	"REMOTE TEXT ONCE"
	.space	1024 - 16
again:	.ascii	"REMOTE TEXT LOOP"
	.space	1024 - 16
	.even
