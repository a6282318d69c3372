| Runs the blits the test lays out in RAM, one after the other, through the
| blitter's registers, waiting for each to end by polling the busy bit.
|   0x1F00: 16 halftone words
|   0x2000: records of 32 bytes, the image of $FF8A20-$FF8A3D (control
|           without busy at +28, skew at +29); a record with source
|           address 0 ends the list
|   0x1FFE: set to 1 when all blits are done
	.text
	.include "blitrecord.inc"
	lea	0x8000,%sp
	lea	0x1F00,%a0
	lea	0xFF8A00,%a1
	moveq	#15,%d0
halftone:
	move.w	(%a0)+,(%a1)+
	dbf	%d0,halftone

	lea	0x2000,%a0
next:	tst.l	4(%a0)
	beq.s	done
	BLIT_RECORD_LOAD
	move.b	%d1,0xFF8A3C		| busy: start
wait:	btst	#7,0xFF8A3C
	bne.s	wait
	bra.s	next
done:	move.w	#1,0x1FFE
loop:	bra.s	loop
