| The start of a real floppy's boot sector that decrypts itself before it
| runs (position-independent, put at offset 0x1E of the sector behind the
| bra.s over the disk parameters): it inverts the 513 bytes from the
| sector's offset 0x4E (0x1052 once TOS loaded the sector at 0x1004) in
| place, byte by byte, and jumps to them. The test stores them inverted:
| once decrypted they leave a mark in RAM and return to TOS.
	.include "cryptboot.inc"

	.text
start:
	lea	crypt(%pc),%a0		| the sector's offset 0x4E
	DECRYPT_513
	bra.s	crypt

	.org	0x4E-0x1E
| Stored inverted from here to the sector's end.
	DECRYPTED_CODE
