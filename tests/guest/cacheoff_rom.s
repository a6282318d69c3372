| The 68020's and the 68030's instruction cache switched off without a
| clear, the way a loader makes self-modifying 68000 code run on a TT or a
| Falcon. A routine in RAM (MOVE.L #$11111111,D0; RTS) is called with the
| cache on, its immediate is patched to $22222222 and it is called again
| with the cache off (CACR 0): the chip does not look a disabled cache up,
| so the patched code runs. The lines stay as they were: switched on again
| without a clear, the cache gives the old code back until CACR clears it.
| The fast mode has no cache: the patched code runs from the patch on.
| The calls are made by a driver copied to DRIVER, so that nothing but the
| routine uses the cache's line (68030) and entries (68020) of CODE while
| the cache is on. It stores at RESULTS the D0 each call returned:
|   0x00 cache cleared and on ($11111111)
|   0x04 patched, cache off ($22222222)
|   0x08 cache on again, not cleared ($11111111, the line as it was)
|   0x0C cache cleared and on ($22222222)
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
CODE		= 0x200C0	| 68030 line 12, 68020 entries 48 and 49
DRIVER		= 0x20100	| lines 0-11, entries 0-47: below 0xC0 bytes
MOVE_L_D0	= 0x203C	| move.l #imm,%d0
RTS		= 0x4E75
CACR_ON		= 1
CACR_CLEAR	= 8

	.arch	68020
	.macro	call_and_store cacr
	moveq	#\cacr,%d0
	movec	%d0,%cacr
	jsr	CODE
	move.l	%d0,(%a0)+
	.endm
	.text
	lea	0x8000,%sp
	move.w	#MOVE_L_D0,CODE
	move.l	#0x11111111,CODE+2
	move.w	#RTS,CODE+6
	lea	driver(%pc),%a0
	lea	DRIVER,%a1
	move.w	#(driver_end-driver)/2-1,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b
	lea	RESULTS,%a0
	jsr	DRIVER
	moveq	#0,%d0
	movec	%d0,%cacr
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

driver:
	call_and_store	CACR_CLEAR+CACR_ON
	move.l	#0x22222222,CODE+2
	call_and_store	0
	call_and_store	CACR_ON
	call_and_store	CACR_CLEAR+CACR_ON
	rts
driver_end:
