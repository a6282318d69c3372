| The same boot sector start with the loop right before the bytes it
| inverts: the DBRA's displacement and the first word of the decrypted code
| share the long at 0x1050. The 68030's pipeline reads that long before the
| loop's first write (it runs one long ahead of the word it takes), and the
| instruction cache keeps it: the first word runs as the disk stores it.
	.include "cryptboot.inc"

	.text
start:
	moveq	#0,%d7
	bra.s	decrypt

	.org	0x3A-0x1E
decrypt:
	lea	crypt(%pc),%a0		| the sector's offset 0x4E
	DECRYPT_513			| its DBRA ends at 0x1052
| Stored inverted from here to the sector's end.
	DECRYPTED_CODE	probe=1
