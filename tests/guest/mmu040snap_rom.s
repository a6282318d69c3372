| A snapshot of the 68040's or the 68060's MMU at work: translation on with
| 8 KB pages and a table that maps the first 256 KB of RAM onto itself but
| for the page MAPPED, which maps onto the page TARGET; instruction fetches
| transparent (ITT0 matches every address); the user root table all
| invalid, so that a supervisor access looked up as a user's faults. Once
| translation is on the program says so at READY and counts a while (the
| snapshot is taken then), then reads through MAPPED and reports:
|   RESULT.l  42 when the read gave TARGET's long, 1 when it gave MAPPED's
|             own (translation off), 3 after an access error
| and, with the Native Features on, prints "remapped" or what it found and
| ends the emulator with that code as its exit value.
READY		= 0x0F00	| long: 0x600DF00D once translation is on
RESULT		= 0x0F04

ROOT		= 0x10000	| 128 root descriptors of 32 MB
POINTERS	= 0x10200	| 128 pointer descriptors of 256 KB
PAGES		= 0x10400	| 32 page descriptors of 8 KB: the first 256 KB
USER_ROOT	= 0x10600	| 128 invalid root descriptors
MAPPED		= 0x20000
TARGET		= 0x24000
SPIN		= 200000	| the loop's passes after READY

	.arch	68040
	.text
	lea	0x8000,%sp
	move.l	#access_error,0x08
	move.l	#no_natfeats,0x10	| illegal instruction: the feature's opcodes
	clr.l	READY
	clr.l	RESULT
	move.l	#0x11111111,MAPPED
	move.l	#0x54415247,TARGET	| "TARG"

	lea	ROOT,%a0		| the first 32 MB through POINTERS
	move.l	#POINTERS+2,(%a0)+
	moveq	#126,%d1
1:	clr.l	(%a0)+
	dbra	%d1,1b
	lea	POINTERS,%a0		| the first 256 KB through PAGES
	move.l	#PAGES+2,(%a0)+
	moveq	#126,%d1
2:	clr.l	(%a0)+
	dbra	%d1,2b
	lea	PAGES,%a0		| every page onto itself
	moveq	#1,%d0
	moveq	#31,%d1
3:	move.l	%d0,(%a0)+
	add.l	#0x2000,%d0
	dbra	%d1,3b
	move.l	#TARGET+1,PAGES+(MAPPED>>11)
	lea	USER_ROOT,%a0
	moveq	#127,%d1
4:	clr.l	(%a0)+
	dbra	%d1,4b

	moveq	#0,%d0
	movec	%d0,%dtt0
	movec	%d0,%dtt1
	movec	%d0,%itt1
	move.l	#0x00FFC000,%d0		| every address, both modes
	movec	%d0,%itt0
	move.l	#ROOT,%d0
	movec	%d0,%srp
	move.l	#USER_ROOT,%d0
	movec	%d0,%urp
	pflusha
	move.l	#0xC000,%d0		| enabled, 8 KB pages
	movec	%d0,%tc
	move.l	#0x600DF00D,READY

	move.l	#SPIN,%d7		| the snapshot is taken in here
5:	subq.l	#1,%d7
	bne.s	5b

	moveq	#1,%d5
	lea	own(%pc),%a5
	move.l	MAPPED,%d0
	cmp.l	#0x54415247,%d0
	bne.s	report
	moveq	#42,%d5
	lea	remapped(%pc),%a5
	bra.s	report

access_error:
	lea	0x8000,%sp
	moveq	#3,%d5
	lea	faulted(%pc),%a5
report:
	move.l	%d5,RESULT
	pea	name_stderr(%pc)
	bsr.s	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d7
	pea	name_exit(%pc)
	bsr.s	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d6
	move.l	%a5,-(%sp)
	move.l	%d7,-(%sp)
	bsr.s	nf_call
	addq.l	#8,%sp
	move.l	%d5,-(%sp)
	move.l	%d6,-(%sp)
	bsr.s	nf_call
no_natfeats:
	bra.s	no_natfeats

nf_id:	.short	0x7300
	rts
nf_call:
	.short	0x7301
	rts

name_stderr:	.asciz	"NF_STDERR"
name_exit:	.asciz	"NF_EXIT"
remapped:	.asciz	"remapped\n"
own:		.asciz	"MAPPED read its own long\n"
faulted:	.asciz	"access error\n"
	.even
