| Starts a blit in hog mode that runs for hours of emulated time: 65535
| lines of 65535 words with every increment 0, the word at 0x1000 copied
| onto the word at 0x1002 (HOP 2, LOP 3), about 4.3 G words. The CPU stays
| stopped until it ends; the frames go on.
|   0x1FFC: set to 1 just before the blit starts
|   0x1FFE: counts the loops the CPU makes after the start
	.text
	.include "blitrecord.inc"
	lea	0x8000,%sp
	clr.w	0x1FFC
	clr.w	0x1FFE
	move.w	#0x1234,0x1000
	lea	blit(%pc),%a0
	BLIT_RECORD_LOAD
	move.w	#1,0x1FFC
	move.b	%d1,0xFF8A3C		| busy and hog: the CPU stops here
count:	addq.w	#1,0x1FFE
	bra.s	count

	.even
blit:	.word	0, 0			| source X and Y increments
	.long	0x1000			| source address
	.word	0xFFFF, 0xFFFF, 0xFFFF	| end masks
	.word	0, 0			| destination X and Y increments
	.long	0x1002			| destination address
	.word	0xFFFF, 0xFFFF		| X count, Y count
	.byte	2, 3			| HOP, LOP
	.byte	0x40, 0			| control (hog), skew
