| Steers the emulator through XBIOS 255 from its start on: sends the first
| remote text once (when not empty), then the second again and again, as
| fast as it can. A reset it asks for brings it back to its start; a
| snapshot its first text saved, restored by the second, brings it back to
| just after the first. The test writes both texts into the ROM image over
| the marks (support/remoteloop.h); with both empty the machine is idle.
	.include "remote.inc"

	.text
	lea	0x8000,%sp
	lea	once(%pc),%a0
	tst.b	(%a0)
	beq.s	0f
	remote_line once(%pc)
0:	lea	again(%pc),%a0
	tst.b	(%a0)
	beq.s	idle
loop:	remote_line again(%pc)
	bra.s	loop
idle:	bra.s	idle

| Each text: its mark, then room for 1024 bytes with its terminator.
once:	.ascii	"REMOTE TEXT ONCE"
	.space	1024 - 16
again:	.ascii	"REMOTE TEXT LOOP"
	.space	1024 - 16
	.even
