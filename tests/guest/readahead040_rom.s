| Code in the last 16-byte line before a block of memory ends, on a 68040
| or a 68060: at the ends of ST RAM (4 MB), TT RAM (4 MB), the ROM (this
| 1 MB image, which ends at 0xF00000) and the cartridge (the test's, whose
| last 16 bytes are those of this image). The line holds
|   END - 0x10  MOVEQ #7,D0 and RTS
|   END - 0x0C  MOVEQ #9,D0 and RTE
|   END - 0x08  four ADDQ.L #1,D0, after which the fetch runs on past END
| (copied to the ends of RAM). Three ways into each end, all with D0 = 0:
| a call of END - 0x10, which returns with D0 = 7; a TRAP #0 whose handler
| is END - 0x0C, which returns with D0 = 9; and a jump to END - 8, whose
| ADDQs run before the fetch at END takes a bus error. Each end is run
| with the instruction cache on (CACR $8000), then all again with it off.
| Case n (cache on: 0-11, off: 12-23; per end the call, the trap, the
| jump) records at RESULTS + 0x20 * n; for the first exception of the case
| (the TRAP's own is not counted):
|   +0x00 the frame's format and vector offset word
|   +0x04 its PC
|   +0x08, +0x0C, +0x10 its longs at 8, 12 and 20 (the fault address and
|     status of each frame format)
| and at +0x14 the exceptions counted, at +0x18 D0 after the call or the
| trap returned, or at the first exception.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
ST_END		= 0x400000
TT_END		= 0x01400000

	.arch	68040
	.include "casefault.inc"
	.text
	lea	0x8000,%sp
	move.l	#fault,0x08
	move.l	#fault,0x0C
	move.l	#fault,0x10
	move.l	#fault,0x2C
	lea	RESULTS,%a0
	move.w	#0x300 / 4 - 1,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	lea	ST_END - 0x10,%a1
	bsr.s	copy_line
	lea	TT_END - 0x10,%a1
	bsr.s	copy_line
	cinva	%bc
	moveq	#-1,%d7
	move.l	#0x8000,%d5
	bsr.s	all_ends
	moveq	#0,%d5
	bsr.s	all_ends
	move.l	#0x600DF00D,DONE
stay:	bra.s	stay

copy_line:
	lea	line,%a0
	moveq	#3,%d1
1:	move.l	(%a0)+,(%a1)+
	dbra	%d1,1b
	rts

| The three ways into each end with CACR = D5.
all_ends:
	movec	%d5,%cacr
	lea	ends(%pc),%a4
	moveq	#3,%d4
next_end:
	move.l	(%a4)+,%a3
	addq.l	#1,%d7			| the call
	move.l	#trap,NEXT
	move.l	%sp,%a6
	moveq	#0,%d0
	jsr	-0x10(%a3)
	bsr.s	store_d0
trap:	addq.l	#1,%d7			| the trap
	move.l	#jump,NEXT
	move.l	%sp,%a6
	pea	-0x0C(%a3)
	move.l	(%sp)+,0x80
	moveq	#0,%d0
	trap	#0
	bsr.s	store_d0
jump:	addq.l	#1,%d7			| the jump
	move.l	#end_done,NEXT
	move.l	%sp,%a6
	moveq	#0,%d0
	jmp	-8(%a3)
end_done:
	dbra	%d4,next_end
	rts

store_d0:
	move.l	%d7,%d6
	lsl.l	#5,%d6
	lea	RESULTS+0x18,%a5
	move.l	%d0,(%a5,%d6.l)
	rts

ends:	.long	ST_END, TT_END, 0xF00000, 0xFC0000

fault:	case_fault 5, 0x14, go_on
	case_frame_fields
	move.l	%d0,0x18(%a5)
go_on:	move.l	%a6,%sp
	move.l	NEXT,%a5
	jmp	(%a5)

	.org	0xF00000 - 0x10 - 0xE00030
line:	moveq	#7,%d0
	rts
	moveq	#9,%d0
	rte
	.rept	4
	addq.l	#1,%d0
	.endr
