| A program for the AUTO folder of TOS on the TT: it turns on the 68030's
| address translation with its own two-level table (4 KB pages, the first
| 16 MB through a page table, the rest by 16 MB blocks), in which every
| page maps onto itself except two pages of a buffer: MAPPED maps onto the
| page TARGET, HOLE is invalid. With interrupts masked it tests both pages
| (PTEST), reads through both and writes through MAPPED. The read through
| HOLE takes the bus error; the handler notes the frame, maps HOLE onto the
| page REPAIR and returns, and the read is made again. Translation off, it
| writes into \MMU030.TXT:
|   MAPPED=  the long read through MAPPED (TARGET's "TARG")
|   HOLE=    the long read through HOLE once mapped (REPAIR's "REPA")
|   WRITTEN= the long the write through MAPPED left in TARGET
|   OWN=     MAPPED's own long there (untouched: 0)
|   FAULTS=  the bus errors taken
|   ADDRESS= the fault address of the first, less the buffer's start
|   SSW=     its special status word
|   FRAME=   its format and vector offset word
|   PSRHOLE= the MMU status PTEST gave for HOLE
|   PSRMAP=  the MMU status PTEST gave for MAPPED

	.arch	68030

Super		= 0x20
BUS_ERROR	= 0x08

MAPPED		= 0x0000		| pages of the 4 KB-aligned buffer
HOLE		= 0x1000
TARGET		= 0x2000
REPAIR		= 0x3000
TABLE_A		= 0x4000		| 256 descriptors of 16 MB each
TABLE_B		= 0x5000		| 4096 page descriptors of the first 16 MB
BUFFER_SIZE	= 0xA000		| the tables, the pages and the alignment

TC_ON		= 0x80C08C00		| enabled, 4 KB pages, 8 + 12 index bits

	.text
start:
	lea	buffer(%pc),%a0		| in the program: ST RAM, within the page table
	move.l	%a0,%d0
	add.l	#0xFFF,%d0
	and.l	#0xFFFFF000,%d0
	move.l	%d0,%a4

	clr.l	-(%sp)			| Super(0)
	move.w	#Super,-(%sp)
	trap	#1
	addq.l	#6,%sp
	lea	saved_ssp(%pc),%a0
	move.l	%d0,(%a0)

	move.l	#0x11111111,MAPPED(%a4)
	clr.l	MAPPED+4(%a4)
	move.l	#0x22222222,HOLE(%a4)
	move.l	#0x54415247,TARGET(%a4)	| "TARG"
	clr.l	TARGET+4(%a4)
	move.l	#0x52455041,REPAIR(%a4)	| "REPA"

	| Table A: the first 16 MB through table B, then 16 MB blocks
	lea	TABLE_A(%a4),%a0
	lea	TABLE_B(%a4),%a1
	move.l	%a1,%d0
	or.w	#2,%d0			| a table of short descriptors
	move.l	%d0,(%a0)+
	move.l	#0x01000001,%d0		| early-termination page descriptors
	move.w	#254,%d1
1:	move.l	%d0,(%a0)+
	add.l	#0x01000000,%d0
	dbra	%d1,1b
	| Table B: every page onto itself
	moveq	#1,%d0
	move.w	#4095,%d1
2:	move.l	%d0,(%a1)+
	add.l	#0x1000,%d0
	dbra	%d1,2b
	| MAPPED onto TARGET, HOLE invalid
	move.l	%a4,%d0
	moveq	#12,%d1
	lsr.l	%d1,%d0
	lsl.l	#2,%d0
	lea	TABLE_B(%a4,%d0.l),%a2
	lea	TARGET+1(%a4),%a1
	move.l	%a1,(%a2)+
	clr.l	(%a2)
	lea	hole_descriptor(%pc),%a0
	move.l	%a2,(%a0)
	lea	REPAIR+1(%a4),%a1
	move.l	%a1,4(%a0)		| repair_descriptor

	move.w	%sr,-(%sp)
	ori.w	#0x0700,%sr
	lea	saved_mmu(%pc),%a0
	pmove	%tc,(%a0)
	pmove	%tt0,4(%a0)
	pmove	%tt1,8(%a0)
	pmove	%crp,12(%a0)
	move.l	BUS_ERROR,20(%a0)
	lea	bus_error(%pc),%a1
	move.l	%a1,BUS_ERROR

	lea	zero(%pc),%a0
	pmove	(%a0),%tt0
	pmove	(%a0),%tt1
	lea	root(%pc),%a0
	move.l	#2,(%a0)		| no limit, table A of short descriptors
	lea	TABLE_A(%a4),%a1
	move.l	%a1,4(%a0)
	pmove	(%a0),%crp
	pflusha
	lea	tc_on(%pc),%a0
	pmove	(%a0),%tc

	lea	results(%pc),%a3
	lea	HOLE(%a4),%a0
	ptestr	#5,(%a0),#7
	pmove	%psr,28(%a3)
	lea	MAPPED(%a4),%a0
	ptestr	#5,(%a0),#7
	pmove	%psr,30(%a3)
	move.l	MAPPED(%a4),(%a3)
	move.l	HOLE(%a4),4(%a3)
	move.l	#0x44444444,MAPPED+4(%a4)

	lea	zero(%pc),%a0
	pmove	(%a0),%tc
	lea	saved_mmu(%pc),%a0
	pmove	4(%a0),%tt0
	pmove	8(%a0),%tt1
	pmove	12(%a0),%crp
	pflusha
	pmove	(%a0),%tc
	move.l	20(%a0),BUS_ERROR
	move.w	(%sp)+,%sr

	move.l	TARGET+4(%a4),8(%a3)
	move.l	MAPPED+4(%a4),12(%a3)
	move.l	20(%a3),%d0		| the fault address from the buffer's start
	sub.l	%a4,%d0
	move.l	%d0,20(%a3)

	move.l	saved_ssp(%pc),-(%sp)	| Super(saved): back to user mode
	move.w	#Super,-(%sp)
	trap	#1
	addq.l	#6,%sp

	lea	out(%pc),%a5
	lea	labels(%pc),%a4
	lea	results(%pc),%a3
	moveq	#5,%d7			| six longs
3:	move.l	%a4,%a0
	move.l	(%a3)+,%d0
	bsr	hexline
	move.l	%a0,%a4
	dbra	%d7,3b
	moveq	#3,%d7			| four words
4:	move.l	%a4,%a0
	moveq	#0,%d0
	move.w	(%a3)+,%d0
	bsr	hexline
	move.l	%a0,%a4
	dbra	%d7,4b
	lea	result_name(%pc),%a0
	bra	write_out_and_end

| The bus error: notes the first frame, maps HOLE onto REPAIR and returns,
| so the faulted read is made again. After three faults translation goes
| off, so that a read that never succeeds still ends.
bus_error:
	movem.l	%d0/%a0,-(%sp)
	lea	results(%pc),%a0
	addq.l	#1,16(%a0)
	cmp.l	#1,16(%a0)
	bne.s	1f
	move.l	8+0x10(%sp),20(%a0)	| fault address
	move.w	8+0x0A(%sp),24(%a0)	| special status word
	move.w	8+0x06(%sp),26(%a0)	| format and vector offset
1:	move.l	hole_descriptor(%pc),%a0
	move.l	repair_descriptor(%pc),(%a0)
	pflusha
	lea	results(%pc),%a0
	cmp.l	#3,16(%a0)
	blo.s	2f
	lea	zero(%pc),%a0
	pmove	(%a0),%tc
2:	movem.l	(%sp)+,%d0/%a0
	rte

	.include "resultfile.inc"
	.include "textout.inc"

labels:		.asciz	"MAPPED="
		.asciz	"HOLE="
		.asciz	"WRITTEN="
		.asciz	"OWN="
		.asciz	"FAULTS="
		.asciz	"ADDRESS="
		.asciz	"SSW="
		.asciz	"FRAME="
		.asciz	"PSRHOLE="
		.asciz	"PSRMAP="
result_name:	.asciz	"\\MMU030.TXT"
	.even
| results: the longs MAPPED, HOLE, WRITTEN, OWN, FAULTS, ADDRESS (0-20),
| then the words SSW, FRAME, PSRHOLE, PSRMAP (24-30)
results:	.space	32
saved_ssp:	.long	0
saved_mmu:	.space	24		| TC, TT0, TT1, CRP (8), the bus error vector
hole_descriptor: .long	0
repair_descriptor: .long 0
root:		.space	8
zero:		.long	0
tc_on:		.long	TC_ON
out:		.space	512
buffer:		.space	BUFFER_SIZE
