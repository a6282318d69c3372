| Makes one of the emulator's own calls again and again, a little work
| between them, and counts them: the Native Features' text output, XBIOS
| Dbmsg with a text, Dbmsg that halts in the debugger, XBIOS Scrdmp, XBIOS
| 255 with a remote text, or the Native Features' call for the debugger.
| Or it sends its remote text once and then loops on what the text made a
| debugger entry of: a division by zero (its handler returns at once), or
| D2 set to 1 and back. The test writes the kind and the text over their
| marks (tests/system/guest_calls_test.cpp). The vertical blanks are
| counted too.
	.equ	COUNT, 0x400		| calls made
	.equ	FRAMES, 0x404		| vertical blanks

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
	pea	text(%pc)
	move.w	#255,-(%sp)
	trap	#14
	addq.l	#6,%sp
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

vbl:	addq.l	#1,FRAMES
	rte
zerodiv:
	rte

	.include "natfeats.inc"
name_stderr:
	.asciz	"NF_STDERR"
name_debugger:
	.asciz	"NF_DEBUGGER"
	.even
| The kind after its mark: 0 NF_STDERR, 1 Dbmsg text, 2 Dbmsg halt,
| 3 Scrdmp, 4 XBIOS 255, 5 NF_DEBUGGER, 6 the text once then divisions by
| zero, 7 the text once then D2 set to 1 and back. Then the text, after its
| mark, in room for 256 bytes with its terminator.
kind_mark:
	.ascii	"GUEST CALL KIND "
kind:	.word	0
text_mark:
	.ascii	"GUEST CALL TEXT "
text:	.asciz	"x\n"
	.space	256 - 3
	.even
