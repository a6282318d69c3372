| Plays a steady 441 Hz tone on channel A of the YM2149: tone period 284
| (clock 2005311 Hz / (16 x 284)), only channel A's tone in the mixer, level
| 15. The registers are written the ways programs do: select and data
| bytes, and one long write that selects in its high word and writes in
| its low word. Reports through RAM once the chip is set.
	.text
	lea	0x8000,%sp
	move.b	#0,0xFF8800		| tone A fine period
	move.b	#0x1C,0xFF8802
	move.b	#1,0xFF8800		| tone A coarse period
	move.b	#0x01,0xFF8802
	move.b	#8,0xFF8800		| channel A level 15
	move.b	#15,0xFF8802
	move.l	#0x0700FE00,0xFF8800	| mixer: tone A only (port A output)
	move.b	#1,0xFF8800		| read back the coarse period
	move.b	0xFF8800,0x404
	move.l	#0x600DF00D,0x400
loop:	bra.s	loop
