| Runs the blits the test lays out at 0x2000 (the records of blitter_rom)
| while the CPU is in user mode: each blit starts in supervisor mode, then
| the CPU drops to user mode and waits there, and comes back with TRAP #0.
|   0x1FFC: bus errors the CPU took (the program then stops)
|   0x1FFE: set to 1 when all blits are done
	.text
	.include "blitrecord.inc"
	lea	0x8000,%sp
	lea	0x7000,%a0
	move.l	%a0,%usp
	clr.w	0x1FFC
	clr.w	0x1FFE
	lea	buserr(%pc),%a0
	move.l	%a0,0x8
	lea	back(%pc),%a0
	move.l	%a0,0x80		| TRAP #0
	lea	0x2000,%a0
next:	tst.l	4(%a0)
	beq.s	done
	BLIT_RECORD_LOAD
	bsr.s	user_blit
	bra.s	next
done:	move.w	#1,0x1FFE
loop:	bra.s	loop

| Starts the blit with control %d1 and waits in user mode until it is over.
user_blit:
	move.b	%d1,0xFF8A3C
	andi.w	#0xDFFF,%sr
	move.w	#5000,%d0		| about 60000 cycles
wait:	dbra	%d0,wait
	trap	#0

| Back in supervisor mode: on to user_blit's caller.
back:	addq.l	#6,%sp
	rts

buserr:	addq.w	#1,0x1FFC
hang:	bra.s	hang
