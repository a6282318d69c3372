| Makes one of the emulator's own calls again and again, a little work
| between them, and counts them: the Native Features' text output, XBIOS
| Dbmsg with a text, Dbmsg that halts in the debugger, XBIOS Scrdmp, or
| XBIOS 255 with a remote text. The test writes the kind and the text over
| their marks (tests/system/guest_calls_test.cpp). The vertical blanks are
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
	move.w	kind(%pc),%d6
	tst.w	%d6
	bne.s	loop
	pea	name_stderr(%pc)
	bsr	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d7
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
done:	addq.l	#1,COUNT
	bra.s	loop

vbl:	addq.l	#1,FRAMES
	rte

	.include "natfeats.inc"
name_stderr:
	.asciz	"NF_STDERR"
	.even
| The kind after its mark: 0 NF_STDERR, 1 Dbmsg text, 2 Dbmsg halt,
| 3 Scrdmp, 4 XBIOS 255. Then the text, after its mark, in room for 256
| bytes with its terminator.
kind_mark:
	.ascii	"GUEST CALL KIND "
kind:	.word	0
text_mark:
	.ascii	"GUEST CALL TEXT "
text:	.asciz	"x\n"
	.space	256 - 3
	.even
