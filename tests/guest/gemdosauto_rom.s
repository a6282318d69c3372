| Test ROM: the cartridge's program loader called as TOS's AUTO-folder
| runner calls it. The runner is a process whose stack is the top of its
| own 256-byte basepage, just above its DTA (+0x80, 44 bytes); it calls
| Pexec(0) in supervisor mode from there. It starts C:\AUTO\FIRST.PRG,
| then C:\AUTO\BIG.PRG (which does not fit), then FIRST.PRG again; the
| stand-in TOS (standintos.inc) hands out memory from one pool.
| Then, as under GEMDOS 0.13 (TOS 1.00 and 1.02), where the loader starts a
| program with Pexec 4, it starts FIRST.PRG once more (it ends without
| Mshrink, its whole TPA kept) and C:\AUTO\TSR.PRG, which stays resident.
| Results in RAM: $400 and $408 the exit codes of the two runs of
| FIRST.PRG, $404 the result of BIG.PRG, $40C the pool's blocks still
| handed out after them, $410 how many bytes of the runner's DTA changed,
| $414 the end mark, $420 the basepage of the first run (the program
| leaves its basepage at $418); under GEMDOS 0.13: $424 the exit code of
| FIRST.PRG, $428 the blocks still handed out after it, $42C its basepage,
| $430 the exit code of TSR.PRG, $434 the blocks still handed out after it.

RUNNER_BP	= 0x10000
RUNNER_DTA	= RUNNER_BP+0x80
DTA_FILL	= 0xA5

| Pexec(0, name, tail, 0) from the runner's stack; d0 the result
	.macro	pexec0 name
	clr.l	-(%sp)
	pea	tail(%pc)
	pea	\name(%pc)
	clr.w	-(%sp)
	move.w	#0x4B,-(%sp)
	trap	#1
	lea	16(%sp),%sp
	.endm

	.text
	lea	0x8000,%sp
	bsr	tos_init

	lea	RUNNER_BP,%a0			| the runner's basepage
	moveq	#63,%d1
1:	clr.l	(%a0)+
	dbra	%d1,1b
	lea	RUNNER_DTA,%a0
	moveq	#43,%d1
2:	move.b	#DTA_FILL,(%a0)+
	dbra	%d1,2b
	move.l	#RUNNER_BP,RUNNER_BP
	move.l	#RUNNER_BP+0x100,RUNNER_BP+4
	move.l	#RUNNER_DTA,RUNNER_BP+0x20
	move.l	#ROM_BP,RUNNER_BP+0x24
	move.l	#RUNNER_BP,PROCESS

	lea	RUNNER_BP+0x100,%sp		| its stack
	pexec0	first
	move.l	%d0,0x400
	move.l	0x418,0x420
	pexec0	big
	move.l	%d0,0x404
	pexec0	first
	move.l	%d0,0x408
	move.l	POOL_BLOCKS,0x40C

	move.w	#0x0D00,SVERSION		| GEMDOS 0.13
	pexec0	first
	move.l	%d0,0x424
	move.l	POOL_BLOCKS,0x428
	move.l	0x418,0x42C
	pexec0	tsr
	move.l	%d0,0x430
	move.l	POOL_BLOCKS,0x434
	lea	0x8000,%sp

	lea	RUNNER_DTA,%a0
	moveq	#0,%d0
	moveq	#43,%d1
3:	cmp.b	#DTA_FILL,(%a0)+
	beq.s	4f
	addq.l	#1,%d0
4:	dbra	%d1,3b
	move.l	%d0,0x410
	move.l	#0x600DF00D,0x414
done:	bra.s	done

	.include "standintos.inc"

first:	.asciz	"C:\\AUTO\\FIRST.PRG"
big:	.asciz	"C:\\AUTO\\BIG.PRG"
tsr:	.asciz	"C:\\AUTO\\TSR.PRG"
tail:	.byte	0,0
	.even
