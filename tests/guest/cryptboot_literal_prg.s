| The same boot sector start in the layout the disassembly of the real
| disk shows: `lea $4e(pc),a0` at the sector's offset 0x1E (0x1022 once
| TOS loaded the sector at 0x1004) points 0x4E past its extension word, at
| 0x1072, so the 513 inverted bytes run from the sector's offset 0x6E past
| its end (0x1204) into the RAM after it, to 0x1272. The code after the
| loop is plain and passes 0x1052 on its way to the decrypted bytes.
	.include "cryptboot.inc"

	.text
start:
	lea	crypt(%pc),%a0		| 41FA 004E: the sector's offset 0x6E
	DECRYPT_513
	.fill	(0x4E-0x1E-(.-start))/2, 2, 0x4E71 | nops up to 0x1052
	bra.s	crypt			| at 0x1052

	.org	0x6E-0x1E
| Stored inverted from here to the sector's end.
	DECRYPTED_CODE
