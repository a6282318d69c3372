| Runs the checks a copy protection makes on a disk in drive A, through the
| DMA and the WD1772 registers, without TOS: eight read address commands in
| a row, timed sector reads, a fuzzy sector read twice, a sector whose ID is
| damaged, and a read track.
|
| Results in RAM for the test:
|   0x400.l  0x600DF00D once every step has run
|   0x404.w  status after the restore
|   0x410    8 words: status of each read address
|   0x420    8 bytes: the sector register after each read address
|   0x430.l  loop count while sector 1 streams     0x440.w  its status
|   0x434.l  the same for sector 2                 0x442.w
|   0x438.l  the same for sector 5                 0x444.w
|   0x446.w  status of the first read of sector 3  0x448.w  of the second
|   0x44A.w  status of the read of sector 4        0x44C.w  of the read track
|   0x10000  the 48 ID bytes of the read address commands
|   0x11000  sector 1, 0x11200 sector 2, 0x11400 sector 5
|   0x12000  sector 3 (first read), 0x12200 sector 3 (second read)
|   0x13000  the track (13 sectors' worth of DMA)

	.include "floppydma.inc"

	.text
	lea	0x8000,%sp
	clr.l	0x400
	SELECT_DRIVE_A

	RESTORE_DRIVE
	move.w	%d0,0x404

	| Eight read address commands into one buffer: 48 bytes, three full
	| FIFO blocks.
	move.l	#0x10000,%d1
	moveq	#1,%d2
	bsr	start_read
	lea	0x410,%a1
	lea	0x420,%a2
	moveq	#7,%d5
ra:	move.w	#0x080,DMA_MODE
	move.w	#0xC0,DMA_DATA		| read address
	bsr	wait
	move.w	%d0,(%a1)+
	move.w	#0x084,DMA_MODE
	move.w	DMA_DATA,%d0
	move.b	%d0,(%a2)+
	dbra	%d5,ra

	| Timed reads of sectors 1, 2 and 5
	move.l	#0x11000,%d1
	moveq	#1,%d2
	bsr	timed_read
	move.l	%d3,0x430
	move.w	%d0,0x440
	move.l	#0x11200,%d1
	moveq	#2,%d2
	bsr	timed_read
	move.l	%d3,0x434
	move.w	%d0,0x442
	move.l	#0x11400,%d1
	moveq	#5,%d2
	bsr	timed_read
	move.l	%d3,0x438
	move.w	%d0,0x444

	| The fuzzy sector, twice
	move.l	#0x12000,%d1
	moveq	#3,%d2
	bsr	read_sector
	move.w	%d0,0x446
	move.l	#0x12200,%d1
	moveq	#3,%d2
	bsr	read_sector
	move.w	%d0,0x448

	| The sector whose ID field is damaged
	move.l	#0x12400,%d1
	moveq	#4,%d2
	bsr	read_sector
	move.w	%d0,0x44A

	| The whole track
	move.l	#0x13000,%d1
	moveq	#13,%d2
	bsr	start_read
	move.w	#0x080,DMA_MODE
	move.w	#0xE0,DMA_DATA		| read track
	bsr	wait
	move.w	%d0,0x44C

	move.l	#0x600DF00D,0x400
done:	bra.s	done

| DMA address := d1, a fresh read direction, sector count d2.
start_read:
	DMA_ADDRESS_D1
	move.w	#0x190,DMA_MODE
	move.w	#0x090,DMA_MODE
	move.w	%d2,DMA_DATA
	rts

| Reads sector d2 to address d1; d0 = the status.
read_sector:
	bsr	start_sector
	bra	wait

| Starts the read of sector d2 into address d1.
start_sector:
	move.l	%d2,%d4
	moveq	#1,%d2
	bsr	start_read
	move.w	#0x084,DMA_MODE
	move.w	%d4,DMA_DATA
	move.w	#0x080,DMA_MODE
	move.w	#0x80,DMA_DATA		| read sector
	rts

| The same, counting the polls from the first 16 bytes in RAM to the end
| of the command in d3: how long the sector takes to stream.
timed_read:
	bsr	start_sector
	move.b	DMA_LOW,%d4
first:	cmp.b	DMA_LOW,%d4
	beq.s	first
	moveq	#0,%d3
stream:	addq.l	#1,%d3
	move.w	DMA_DATA,%d0
	btst	#0,%d0
	bne.s	stream
	and.w	#0xFF,%d0
	rts

| Waits for the command to end; d0 = the status register.
wait:	move.w	DMA_DATA,%d0
	btst	#0,%d0
	bne.s	wait
	and.w	#0xFF,%d0
	rts
