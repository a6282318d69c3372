| Shows a red screen for a few frames, then asks for a screen dump through
| XBIOS Scrdmp (TRAP #14, function 20), which the emulator's extension
| serves when it is switched on. Results, read back by
| tests/video/screensnapshot_test.cpp:
DONE		= 0x400			| long: 0x600DF00D once the call returned
SCRDMP_D0	= 0x404			| long: D0 after the call
	.text
	lea	0x8000,%sp
	move.b	#0x01,0xffff8201	| screen at 0x10000
	move.b	#0x00,0xffff8203
	move.b	#0,0xffff8260
	move.b	#2,0xffff820a		| 50 Hz
	move.w	#0x700,0xffff8240	| colour 0 red
	lea	0x10000,%a0
	move.w	#7999,%d0
clear:	clr.l	(%a0)+
	dbra	%d0,clear
	move.l	#100000,%d1		| about ten frames
wait:	subq.l	#1,%d1
	bne.s	wait
	move.l	#0xDEADBEEF,%d0
	move.w	#20,-(%sp)
	trap	#14
	addq.l	#2,%sp
	move.l	%d0,SCRDMP_D0
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop
