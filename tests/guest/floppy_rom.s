| Drives the floppy DMA and the WD1772 by itself, without TOS, on drive A:
| restore, read sectors 1 and 2 of track 0, seek to track 1, read its
| sector 1, then write sector 5 of track 1 from a pattern in RAM.
|
| Results in RAM for the test:
|   0x400.l  0x600DF00D once every step has run
|   0x404.w  status after the restore        0x406.w  after reading sector 1
|   0x408.w  after reading sector 2           0x40A.w  after the seek
|   0x40C.w  after reading track 1 sector 1   0x40E.w  after the write
|   0x410.w  the track register after the seek
|   0x412.w  DMA status after the reads       0x414.w  DMA status after the write
|   0x10000  sectors 1 and 2 of track 0       0x10400  sector 1 of track 1
|   0x12000  the 512 bytes written (i * 3 + 1)

	.include "floppydma.inc"

	.text
	lea	0x8000,%sp
	clr.l	0x400

	SELECT_DRIVE_A

	| Restore with spin-up, 3 ms steps
	RESTORE_DRIVE
	move.w	%d0,0x404

	| Sector 1 of track 0 to 0x10000, then sector 2 to 0x10200
	move.l	#0x10000,%d1
	moveq	#1,%d2
	bsr	read_sector
	move.w	%d0,0x406
	move.l	#0x10200,%d1
	moveq	#2,%d2
	bsr	read_sector
	move.w	%d0,0x408

	| Seek to track 1 with verify
	move.w	#0x86,DMA_MODE		| data register: the target track
	move.w	#1,DMA_DATA
	move.w	#0x80,DMA_MODE
	move.w	#0x17,DMA_DATA		| seek, verify, 3 ms
	bsr	wait
	move.w	%d0,0x40A
	move.w	#0x82,DMA_MODE
	move.w	DMA_DATA,%d0
	and.w	#0xFF,%d0
	move.w	%d0,0x410

	move.l	#0x10400,%d1
	moveq	#1,%d2
	bsr	read_sector
	move.w	%d0,0x40C
	move.w	DMA_MODE,0x412

	| The pattern, then write sector 5 of track 1 from it
	lea	0x12000,%a0
	moveq	#1,%d0
	move.w	#511,%d3
fill:	move.b	%d0,(%a0)+
	addq.b	#3,%d0
	dbra	%d3,fill

	move.l	#0x12000,%d1
	bsr	set_address
	move.w	#0x090,DMA_MODE		| flip the direction: the DMA starts afresh
	move.w	#0x190,DMA_MODE
	move.w	#1,DMA_DATA		| one sector
	move.w	#0x184,DMA_MODE
	move.w	#5,DMA_DATA
	move.w	#0x180,DMA_MODE
	move.w	#0xA0,DMA_DATA		| write sector
	bsr	wait_write
	move.w	%d0,0x40E
	move.w	#0x190,DMA_MODE
	move.w	DMA_MODE,0x414

	move.l	#0x600DF00D,0x400
done:	bra.s	done

| Reads sector d2 of the current track to address d1; d0 = the status.
read_sector:
	bsr	set_address
	move.w	#0x190,DMA_MODE		| flip the direction: the DMA starts afresh
	move.w	#0x090,DMA_MODE
	move.w	#1,DMA_DATA		| one sector
	move.w	#0x084,DMA_MODE
	move.w	%d2,DMA_DATA
	move.w	#0x080,DMA_MODE
	move.w	#0x80,DMA_DATA		| read sector
	bra	wait

| DMA address := d1, low byte last
set_address:
	DMA_ADDRESS_D1
	rts

| Waits for the command to end (busy bit clear); d0 = the status register.
| The status is read in the mode of the command (wait_write keeps the write
| direction: a change of direction would reset the DMA under the command).
wait:	move.w	#0x80,DMA_MODE
	bra.s	poll
wait_write:
	move.w	#0x180,DMA_MODE
poll:	move.w	DMA_DATA,%d0
	btst	#0,%d0
	bne.s	poll
	and.w	#0xFF,%d0
	rts
