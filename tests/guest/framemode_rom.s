| Sets the video mode that the test left in RAM, then spins: the sync
| byte at $F01 into $FF820A and the ST shift mode byte at $F00 into
| $FF8260; a non-zero word at $F02 then goes into the TT shift mode
| register $FF8262, one at $F04 into the Falcon's shift mode $FF8266.
	.text
	lea	0x8000,%sp
	move.b	0xf01,0xffff820a
	move.b	0xf00,0xffff8260
	move.w	0xf02,%d0
	beq.s	falcon
	move.w	%d0,0xffff8262
falcon:	move.w	0xf04,%d0
	beq.s	done
	move.w	%d0,0xffff8266
done:	move.l	#0x600DF00D,0x400
loop:	bra.s	loop
