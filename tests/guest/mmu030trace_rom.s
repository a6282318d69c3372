| The 68030's MMU and the trace: translation on with a three-level table
| (4 KB pages for the first 64 KB, 64 KB and 16 MB blocks above) in which
| every page maps onto itself except HOLE, which is invalid. With T1 set,
| a MOVE reads through HOLE and takes the bus error; the handler maps HOLE
| onto the page REPAIR and returns, and the MOVE runs again. Every traced
| instruction notes the PC its trace frame holds, as an offset from the
| MOVE. Translation off, it stores at RESULTS:
|   0x00 the traces taken
|   0x04 the first four traced PCs less the MOVE's address
|   0x14 the long the MOVE read (REPAIR's "REPA")
|   0x18 the bus errors taken
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end

TABLE_A		= 0x10000	| 256 descriptors of 16 MB
TABLE_B		= 0x10400	| 256 descriptors of 64 KB: the first 16 MB
TABLE_C		= 0x10800	| 16 page descriptors of 4 KB: the first 64 KB
HOLE		= 0xC000
REPAIR		= 0xD000

	.arch	68030
	.text
	lea	0x8000,%sp
	move.l	#bus_error,0x08
	move.l	#trace,0x24
	lea	RESULTS,%a0
	moveq	#7,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	move.l	#0x48484848,HOLE
	move.l	#0x52455041,REPAIR	| "REPA"

	lea	TABLE_A,%a0		| the first 16 MB through table B
	move.l	#TABLE_B+2,(%a0)+
	move.l	#0x01000001,%d0
	move.w	#254,%d1
1:	move.l	%d0,(%a0)+
	add.l	#0x01000000,%d0
	dbra	%d1,1b
	lea	TABLE_B,%a0		| the first 64 KB through table C
	move.l	#TABLE_C+2,(%a0)+
	move.l	#0x00010001,%d0
	move.w	#254,%d1
2:	move.l	%d0,(%a0)+
	add.l	#0x00010000,%d0
	dbra	%d1,2b
	lea	TABLE_C,%a0		| every page onto itself
	moveq	#1,%d0
	moveq	#15,%d1
3:	move.l	%d0,(%a0)+
	add.l	#0x1000,%d0
	dbra	%d1,3b
	clr.l	TABLE_C+(HOLE>>10)

	lea	zero(%pc),%a0
	pmove	(%a0),%tt0
	pmove	(%a0),%tt1
	lea	root(%pc),%a0
	pmove	(%a0),%crp
	pflusha
	lea	tc_on(%pc),%a0
	pmove	(%a0),%tc
	lea	zero(%pc),%a0

	lea	HOLE,%a1
	move.w	#0xA700,%sr		| T1 on
moved:	move.l	(%a1),%d5		| faults, runs again, is traced
	nop
	move.w	#0x2700,%sr		| T1 off: traced, as it began with T1
	pmove	(%a0),%tc
	move.l	%d5,RESULTS+0x14
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| The trace: notes the PC of the frame (the next instruction's address).
trace:
	movem.l	%d0/%a0,-(%sp)
	move.l	RESULTS,%d0
	addq.l	#1,RESULTS
	cmp.l	#4,%d0
	bhs.s	1f
	lea	RESULTS+4,%a0
	lsl.l	#2,%d0
	move.l	8+2(%sp),(%a0,%d0.l)
	sub.l	#moved,(%a0,%d0.l)
1:	movem.l	(%sp)+,%d0/%a0
	rte

| Maps HOLE onto REPAIR and returns; after three faults translation goes
| off, so that a read that never succeeds still ends.
bus_error:
	addq.l	#1,RESULTS+0x18
	move.l	#REPAIR+1,TABLE_C+(HOLE>>10)
	pflusha
	cmp.l	#3,RESULTS+0x18
	blo.s	1f
	pmove	(%a0),%tc		| a0: the zero long
1:	rte

	.even
zero:	.long	0
tc_on:	.long	0x80C08840		| enabled, 4 KB pages, 8 + 8 + 4 index bits
root:	.long	0x00000002,TABLE_A	| no limit, table A of short descriptors
