| Boots from drive A as the ROM of an ST does: loads sector 1 of track 0
| through the DMA and the WD1772 to 0x20000 and, when its 256 words sum to
| 0x1234 (an executable boot sector), calls it.
|
| Results in RAM for the test:
|   0x400.l  0x600DF00D after the boot sector ran, 0x00000BAD when it was
|            not executable
|   0x404.w  the word sum of the boot sector
|   0x406.w  status of the read

	.include "floppydma.inc"

	.text
	lea	0x8000,%sp
	clr.l	0x400
	SELECT_DRIVE_A

	RESTORE_DRIVE

	move.b	#0x02,0xFFFF8609	| DMA address 0x20000
	move.b	#0x00,0xFFFF860B
	move.b	#0x00,0xFFFF860D
	move.w	#0x190,DMA_MODE		| flip the direction: the DMA starts afresh
	move.w	#0x090,DMA_MODE
	move.w	#1,DMA_DATA
	move.w	#0x084,DMA_MODE
	move.w	#1,DMA_DATA
	move.w	#0x080,DMA_MODE
	move.w	#0x80,DMA_DATA		| read sector 1
	bsr	wait
	move.w	%d0,0x406

	lea	0x20000,%a0
	moveq	#0,%d1
	move.w	#255,%d2
sum:	add.w	(%a0)+,%d1
	dbra	%d2,sum
	move.w	%d1,0x404
	cmp.w	#0x1234,%d1
	bne.s	refuse
	jsr	0x20000
	move.l	#0x600DF00D,0x400
	bra.s	done
refuse:	move.l	#0xBAD,0x400
done:	bra.s	done

wait:	move.w	DMA_DATA,%d0
	btst	#0,%d0
	bne.s	wait
	and.w	#0xFF,%d0
	rts
