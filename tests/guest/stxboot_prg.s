| Position-independent code for the boot sector of a test STX disk, run by
| TOS at boot: reads sector 5 of track 1 (side 0) of drive A through the
| XBIOS, keeps its first 32 bytes, then writes the sector with a pattern.
|
| Results in RAM for the test:
|   0x3C0.l  0x57C0B007 once it ran
|   0x3C4.w  Floprd's result    0x3C6.w  Flopwr's result
|   0x3D0    the first 32 bytes the read found
	.text
	movem.l	%d0-%d7/%a0-%a6,-(%sp)
	lea	0x60000,%a5		| free RAM while TOS boots
	bsr.s	xfer_args
	move.w	#8,-(%sp)		| Floprd
	trap	#14
	lea	20(%sp),%sp
	move.w	%d0,0x3C4
	lea	0x3D0,%a1
	move.l	%a5,%a0
	moveq	#31,%d1
keep:	move.b	(%a0)+,(%a1)+
	dbra	%d1,keep

	move.l	%a5,%a0			| the pattern i * 5 + 7
	moveq	#7,%d1
	move.w	#511,%d2
fill:	move.b	%d1,(%a0)+
	addq.b	#5,%d1
	dbra	%d2,fill
	bsr.s	xfer_args
	move.w	#9,-(%sp)		| Flopwr
	trap	#14
	lea	20(%sp),%sp
	move.w	%d0,0x3C6
	move.l	#0x57C0B007,0x3C0
	movem.l	(%sp)+,%d0-%d7/%a0-%a6
	rts

| Pushes count 1, side 0, track 1, sector 5, drive A, filler, buffer a5
| below the return address, for the caller's trap.
xfer_args:
	move.l	(%sp)+,%a4
	move.w	#1,-(%sp)
	clr.w	-(%sp)
	move.w	#1,-(%sp)
	move.w	#5,-(%sp)
	clr.w	-(%sp)
	clr.l	-(%sp)
	move.l	%a5,-(%sp)
	jmp	(%a4)
