| The start of a real floppy's boot sector that decrypts itself before it
| runs (position-independent, put at offset 0x1E of the sector behind the
| bra.s over the disk parameters): it inverts the 513 bytes from the
| sector's offset 0x4E (0x1052 once TOS loaded the sector at 0x1004) in
| place, byte by byte, and jumps to them. The test stores them inverted:
| once decrypted they leave a mark in RAM and return to TOS.
	.text
start:
	lea	crypt(%pc),%a0		| the sector's offset 0x4E
	move.w	#512,%d0
1:	move.b	(%a0),%d1
	eori.b	#0xff,%d1
	move.b	%d1,(%a0)+
	dbra	%d0,1b
	bra.s	crypt

	.org	0x4E-0x1E
| Stored inverted from here to the sector's end.
crypt:
	move.l	#0xB007C0DE,0x3F0
	lea	crypt(%pc),%a0		| where the decrypted code ran
	move.l	%a0,0x3F4
	rts
