| Drives ACSI target 0 through the disk DMA chip as a hard-disk driver does,
| without TOS: each command resets the DMA in its direction, sends its six
| bytes (A1 low for the first only) waiting for the target's interrupt after
| each, starts the DMA, waits for the command's end and reads the status in
| the read direction (after a write, that resets the DMA again). It writes
| block 3 from a pattern, writes a block past the end of any small image,
| reads block 3 back, then reads 255 blocks to 4 KB before the end of a
| 1 MB machine's RAM.
|
| Results in RAM for the test:
|   0x400.l  0x600DF00D once every step has run
|   0x404.w  status of the write of block 3 (-1: a byte got no interrupt)
|   0x406.w  status of the write past the end
|   0x408.w  status of the read of block 3
|   0x40A.w  status of the read past the end of RAM
|   0x10000  block 3 as read back        0x12000  the 512 bytes written (i * 3 + 1)

	.include "floppydma.inc"
	.equ	MFP_GPIP, 0xFFFFFA01	| bit 5 low: the disk controllers' interrupt

	.text
	lea	0x8000,%sp
	clr.l	0x400

	lea	0x12000,%a0
	moveq	#1,%d0
	move.w	#511,%d3
fill:	move.b	%d0,(%a0)+
	addq.b	#3,%d0
	dbra	%d3,fill

	lea	write_block3(%pc),%a1
	move.l	#0x12000,%d1
	move.w	#0x100,%d2
	bsr	command
	move.w	%d0,0x404
	lea	write_past_end(%pc),%a1
	move.l	#0x12000,%d1
	move.w	#0x100,%d2
	bsr	command
	move.w	%d0,0x406
	lea	read_block3(%pc),%a1
	move.l	#0x10000,%d1
	moveq	#0,%d2
	bsr	command
	move.w	%d0,0x408
	lea	read_255(%pc),%a1
	move.l	#0x0FF000,%d1
	moveq	#0,%d2
	move.w	#255,%d3
	bsr	command_of
	move.w	%d0,0x40A

	move.l	#0x600DF00D,0x400
done:	bra.s	done

| Sends the six command bytes at a1 with the DMA at address d1, in the
| direction d2 (0x100 for a write, 0 for a read), for one block (command)
| or d3 blocks (command_of); d0 = the status byte, or -1 when a byte got no
| interrupt.
command:
	moveq	#1,%d3
command_of:
	DMA_ADDRESS_D1
	move.w	%d2,%d0
	eor.w	#0x190,%d0
	move.w	%d0,DMA_MODE		| flip the direction: the DMA starts afresh
	move.w	%d2,%d0
	or.w	#0x090,%d0
	move.w	%d0,DMA_MODE
	move.w	%d3,DMA_DATA		| the block count
	move.w	%d2,%d0
	or.w	#0x088,%d0
	move.w	%d0,DMA_MODE		| A1 low: the first byte
	moveq	#5,%d4
	bra.s	send
next:	bsr	wait_irq
	bne.s	no_answer
	move.w	%d2,%d0
	or.w	#0x08A,%d0
	move.w	%d0,DMA_MODE		| A1 high: the bytes after it
send:	moveq	#0,%d0
	move.b	(%a1)+,%d0
	move.w	%d0,DMA_DATA
	dbra	%d4,next
	move.w	%d2,DMA_MODE		| start the DMA
	bsr	wait_irq
	bne.s	no_answer
	move.w	#0x08A,DMA_MODE		| the status, in the read direction
	move.w	DMA_DATA,%d0
	and.w	#0xFF,%d0
	rts
no_answer:
	moveq	#-1,%d0
	rts

| Waits for the interrupt line; Z set when it came, clear after a long wait.
wait_irq:
	move.l	#100000,%d0
poll:	btst	#5,MFP_GPIP
	beq.s	came
	subq.l	#1,%d0
	bne.s	poll
	moveq	#-1,%d0
	rts
came:	moveq	#0,%d0
	rts

| Target 0: WRITE(6) of block 3, WRITE(6) of block $1FFFFF, READ(6) of block
| 3, READ(6) of 255 blocks from block 0
write_block3:	.byte	0x0A, 0x00, 0x00, 0x03, 0x01, 0x00
write_past_end:	.byte	0x0A, 0x1F, 0xFF, 0xFF, 0x01, 0x00
read_block3:	.byte	0x08, 0x00, 0x00, 0x03, 0x01, 0x00
read_255:	.byte	0x08, 0x00, 0x00, 0x00, 0xFF, 0x00
	.even
