| Test ROM laid out as TOS 2.06 where the loader and the memory test meet
| it: at $E00898 the call (bsr.w, $610000E0) that the loader's fast-boot
| patch of TOS 2.06 turns into two NOPs, and at its target the cold boot's
| RAM test as TOS 2.06 runs it. The test steps a block address from 0 by
| 128 KB, writes and reads back each block between membot and memtop
| (rounded to 128 KB), and ends only when the block address equals phystop,
| which TOS keeps in its own variable at $1636: a phystop off a 128 KB
| boundary sends the address past $FFFE0000, round and round for ever.
| $700 = 1 once the test has run, $702 = 1 when a block read back wrong,
| $704 = 1 at the end of the boot.

PHYSTOP		= 0x42E
MEMBOT		= 0x432
MEMTOP		= 0x436
TOS_PHYSTOP	= 0x1636
TESTED		= 0x700
BAD		= 0x702
DONE		= 0x704
BLOCK		= 0x20000
RAM_BOTTOM	= 0x10000			| membot, above TOS's variables

	.text
	lea	0x8000,%sp
	move.l	#RAM_BOTTOM,MEMBOT
	move.l	PHYSTOP,TOS_PHYSTOP
	bra.w	boot

	.org	0xE00898 - 0xE00030
boot:	bsr.w	ramtest				| the fast-boot patch's call
	move.w	#1,DONE
1:	bra.s	1b

	.org	0xE0097A - 0xE00030
ramtest:
	move.l	MEMBOT,%d1
	add.l	#BLOCK-1,%d1
	and.l	#-BLOCK,%d1			| the first block above membot
	move.l	MEMTOP,%d2
	and.l	#-BLOCK,%d2			| the end of the last block below memtop
	moveq	#0,%d0
1:	cmp.l	%d1,%d0
	bcs.s	2f
	cmp.l	%d2,%d0
	bcc.s	2f
	movea.l	%d0,%a0				| the block's first and last longs
	movea.l	%d0,%a1
	adda.l	#BLOCK-4,%a1
	move.l	%d0,(%a0)
	move.l	%d0,(%a1)
	cmp.l	(%a0),%d0
	bne.s	3f
	cmp.l	(%a1),%d0
	beq.s	2f
3:	move.w	#1,BAD
2:	add.l	#BLOCK,%d0
	cmp.l	TOS_PHYSTOP,%d0
	bne.s	1b
	move.w	#1,TESTED
	rts
