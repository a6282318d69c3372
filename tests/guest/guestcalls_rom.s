| Makes one of the emulator's own calls again and again, a little work
| between them, and counts them: the Native Features' text output, XBIOS
| Dbmsg with a text, Dbmsg that halts in the debugger, XBIOS Scrdmp, XBIOS
| 255 with a remote text, or the Native Features' call for the debugger.
| Or it sends its remote text once and then loops on what the text made a
| debugger entry of: a division by zero (its handler returns at once), or
| D2 set to 1 and back. The test writes the kind and the text over their
| marks (tests/system/guest_calls_test.cpp). The vertical blanks are
| counted too. Kind 8 makes the remote calls of kind 4 and takes what the
| keyboard sends (key codes, mouse packets) in the keyboard ACIA's
| interrupt, as TOS does, into a buffer. Kinds 9 and 10 send the text once
| and loop on an exception of their own: a NOP traced (its handler clears
| the trace), or on a 68030 a read through a page its MMU table marks
| invalid (the bus-error handler marks it valid and returns, the read runs
| again, and the loop marks it invalid again; the MMU instructions are
| skipped on a CPU without them).
	.include "mmu030map.inc"
	.equ	COUNT, 0x400		| calls made
	.equ	FRAMES, 0x404		| vertical blanks
	.equ	KEYS, 0x408		| long: bytes the keyboard sent
	.equ	KEY_BYTES, 0x900	| the bytes, 1 KB at most
	.equ	ACIA_CTRL, 0xFFFC00
	.equ	PAGE, 0x20000		| kind 10's page

	.text
	lea	0x8000,%sp
	clr.l	COUNT
	clr.l	FRAMES
	lea	vbl(%pc),%a0
	move.l	%a0,0x70
	move.w	#0x2300,%sr
	lea	zerodiv(%pc),%a0
	move.l	%a0,0x14
	move.w	kind(%pc),%d6
	lea	name_stderr(%pc),%a0
	tst.w	%d6
	beq.s	1f
	lea	name_debugger(%pc),%a0
	cmp.w	#5,%d6
	bne.s	2f
1:	pea	(%a0)
	bsr	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d7
2:	cmp.w	#6,%d6
	blo.s	loop
	cmp.w	#8,%d6
	beq	keyboard
	pea	text(%pc)
	move.w	#255,-(%sp)
	trap	#14
	addq.l	#6,%sp
	cmp.w	#9,%d6
	bhs	own_exception
loop:	move.w	#50,%d1
1:	dbra	%d1,1b
	cmp.w	#1,%d6
	beq.s	dbtext
	cmp.w	#2,%d6
	beq.s	dbhalt
	cmp.w	#3,%d6
	beq.s	scrdmp
	cmp.w	#4,%d6
	beq.s	remote
	cmp.w	#5,%d6
	beq.s	nfdebug
	cmp.w	#6,%d6
	beq.s	divide
	cmp.w	#7,%d6
	beq.s	toggle
	pea	text(%pc)
	move.l	%d7,-(%sp)
	bsr	nf_call
	addq.l	#8,%sp
	bra.s	done
dbtext:	pea	text(%pc)
	move.w	#0xF000,-(%sp)
	move.w	#5,-(%sp)
	move.w	#11,-(%sp)
	trap	#14
	lea	10(%sp),%sp
	bra.s	done
dbhalt:	clr.l	-(%sp)
	clr.w	-(%sp)
	move.w	#5,-(%sp)
	move.w	#11,-(%sp)
	trap	#14
	lea	10(%sp),%sp
	bra.s	done
scrdmp:	move.w	#20,-(%sp)
	trap	#14
	addq.l	#2,%sp
	bra.s	done
remote:	pea	text(%pc)
	move.w	#255,-(%sp)
	trap	#14
	addq.l	#6,%sp
	bra.s	done
nfdebug:
	move.l	%d7,-(%sp)
	bsr	nf_call
	addq.l	#4,%sp
	bra.s	done
divide:	moveq	#0,%d3
	divu	%d3,%d3
	bra.s	done
toggle:	moveq	#1,%d2
	moveq	#0,%d2
done:	addq.l	#1,COUNT
	bra	loop

| Kind 8: the keyboard's bytes taken, then the remote calls of kind 4.
keyboard:
	clr.l	KEYS
	move.b	#0x03,ACIA_CTRL		| master reset
	move.b	#0x96,ACIA_CTRL		| divide by 64, 8 data bits, 1 stop bit, receive interrupt
	lea	acia_irq(%pc),%a0
	move.l	%a0,0x118		| vector 0x46: MFP channel 6 with vector base 0x40
	move.b	#0x48,0xFFFA17		| VR: vectors from 0x40, end of interrupt by software
	bset	#6,0xFFFA09		| IERB: channel 6
	bset	#6,0xFFFA15		| IMRB: channel 6
	moveq	#4,%d6
	bra	loop

vbl:	addq.l	#1,FRAMES
	rte

| Kinds 9 and 10: the loops on an exception of their own.
own_exception:
	cmp.w	#9,%d6
	bne.s	page_fault
	lea	trace(%pc),%a0
	move.l	%a0,0x24
traced:	move.w	#50,%d1
1:	dbra	%d1,1b
	ori.w	#0x8000,%sr		| T1: the NOP is traced
	nop
	addq.l	#1,COUNT
	bra.s	traced
trace:	andi.w	#0x7FFF,(%sp)
	rte

| The keyboard ACIA's receive interrupt: one byte into the buffer.
acia_irq:
	btst	#0,ACIA_CTRL
	beq.s	1f
	movem.l	%d0/%a0,-(%sp)
	move.b	ACIA_CTRL+2,%d0
	move.l	KEYS,%a0
	cmp.w	#1024,%a0
	bhs.s	2f
	move.b	%d0,KEY_BYTES(%a0)
	addq.l	#1,KEYS
2:	movem.l	(%sp)+,%d0/%a0
1:	bclr	#6,0xFFFA11		| ISRB: end of interrupt
	rte
zerodiv:
	rte

| (The MMU instructions as words: the program is assembled for the 68000.)
	.macro	pflusha
	.word	0xF000,0x2400
	.endm
page_fault:
	lea	bus_error(%pc),%a0
	move.l	%a0,0x08
	lea	skip_mmu(%pc),%a0
	move.l	%a0,0x2C
	mmu030_identity_tables
	clr.l	TABLE_C+(PAGE>>10)	| PAGE invalid
	lea	mmu_root(%pc),%a0
	.word	0xF010,0x4C00		| PMOVE (A0),CRP
	pflusha
	lea	mmu_on(%pc),%a0
	.word	0xF010,0x4000		| PMOVE (A0),TC
read:	move.w	#50,%d1
1:	dbra	%d1,1b
	move.l	PAGE,%d4		| faults, and runs again
	clr.l	TABLE_C+(PAGE>>10)
	pflusha
	addq.l	#1,COUNT
	bra.s	read
bus_error:
	move.l	#PAGE+1,TABLE_C+(PAGE>>10)
	pflusha
	rte
| Line F (a CPU without the MMU instructions): each of them here is 4
| bytes.
skip_mmu:
	addq.l	#4,2(%sp)
	rte
	.balign	4
mmu_root:
	.long	0x7FFF0002,TABLE_A	| CRP: no limit, TABLE_A of short descriptors
mmu_on:
	.long	TC_ON

	.include "natfeats.inc"
name_stderr:
	.asciz	"NF_STDERR"
name_debugger:
	.asciz	"NF_DEBUGGER"
	.even
| The kind after its mark: 0 NF_STDERR, 1 Dbmsg text, 2 Dbmsg halt,
| 3 Scrdmp, 4 XBIOS 255, 5 NF_DEBUGGER, 6 the text once then divisions by
| zero, 7 the text once then D2 set to 1 and back, 8 XBIOS 255 and the
| keyboard's bytes, 9 the text once then a traced NOP, 10 the text once
| then a read through an invalid page. Then the text, after its
| mark, in room for 256 bytes with its terminator.
kind_mark:
	.ascii	"GUEST CALL KIND "
kind:	.word	0
text_mark:
	.ascii	"GUEST CALL TEXT "
text:	.asciz	"x\n"
	.space	256 - 3
	.even
