| The same boot sector start in the layout the disassembly of the real
| disk shows: `lea $4e(pc),a0` at the sector's offset 0x1E (0x1022 once
| TOS loaded the sector at 0x1004) points 0x4E past its extension word, at
| 0x1072, so the 513 inverted bytes run from the sector's offset 0x6E past
| its end (0x1204) into the RAM after it, to 0x1272. The code after the
| loop is plain and passes 0x1052 on its way to the decrypted bytes.
	.text
start:
	lea	crypt(%pc),%a0		| 41FA 004E: the sector's offset 0x6E
	move.w	#512,%d0
1:	move.b	(%a0),%d1
	eori.b	#0xff,%d1
	move.b	%d1,(%a0)+
	dbra	%d0,1b
	.fill	(0x4E-0x1E-(.-start))/2, 2, 0x4E71 | nops up to 0x1052
	bra.s	crypt			| at 0x1052

	.org	0x6E-0x1E
| Stored inverted from here to the sector's end.
crypt:
	move.l	#0xB007C0DE,0x3F0
	lea	crypt(%pc),%a0		| where the decrypted code ran
	move.l	%a0,0x3F4
	rts
