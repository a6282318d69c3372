| A GEMDOS program for the host folder's odd entries: it opens a FIFO and
| a folder (both must be refused at once), opens a file by the composed
| form of its decomposed UTF-8 host name, and lists the root twice. It
| writes what it got into C:\RESULT.BIN: the results of the five refused
| opens, the handle and read count of the sixth, then per listing the
| Fsfirst result, each entry's 14 name bytes and the result that ended it.

Fsetdta		= 0x1A
Fcreate		= 0x3C
Fopen		= 0x3D
Fclose		= 0x3E
Fread		= 0x3F
Fwrite		= 0x40
Pterm0		= 0x00
Fsfirst		= 0x4E
Fsnext		= 0x4F

	.include "writefile.inc"

	.text
start:
	lea	out(%pc),%a5		| a5: the next result
	pea	dta(%pc)
	move.w	#Fsetdta,-(%sp)
	trap	#1
	addq.l	#6,%sp

	lea	fifo(%pc),%a0		| Fopen(FIFO, 0), Fopen(FIFO, 2)
	moveq	#0,%d0
	bsr	open
	lea	fifo(%pc),%a0
	moveq	#2,%d0
	bsr	open
	clr.w	-(%sp)			| Fcreate(FIFO, 0)
	pea	fifo(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.l	%d0,(%a5)+
	lea	folder(%pc),%a0		| Fopen(FOLDER, 0), Fopen(FOLDER, 2)
	moveq	#0,%d0
	bsr	open
	lea	folder(%pc),%a0
	moveq	#2,%d0
	bsr	open

	lea	cafe(%pc),%a0		| Fopen("CAFé.TXT", 0) and Fread of it
	moveq	#0,%d0
	bsr	open
	move.l	-4(%a5),%d6
	pea	buffer(%pc)
	move.l	#100,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fread,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.l	%d0,(%a5)+
	move.w	%d6,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp

	bsr	list			| the root, twice
	bsr	list

	write_file result, out	| the results
	move.w	#Pterm0,-(%sp)
	trap	#1

| Fopen(a0, d0); the result goes to the results.
open:	move.w	%d0,-(%sp)
	move.l	%a0,-(%sp)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.l	%d0,(%a5)+
	rts

| Fsfirst("C:\*.*", 0x10), then Fsnext to the end: the first result, the
| name of each entry, the result that ended the listing.
list:	move.w	#0x10,-(%sp)
	pea	all(%pc)
	move.w	#Fsfirst,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.l	%d0,(%a5)+
1:	tst.l	%d0
	bne.s	3f
	lea	dta+30(%pc),%a0
	moveq	#13,%d1
2:	move.b	(%a0)+,(%a5)+
	dbra	%d1,2b
	move.w	#Fsnext,-(%sp)
	trap	#1
	addq.l	#2,%sp
	bra.s	1b
3:	move.l	%d0,(%a5)+
	rts

fifo:	.asciz	"C:\\FIFO"
folder:	.asciz	"C:\\FOLDER"
cafe:	.asciz	"C:\\CAF\303\251.TXT"
all:	.asciz	"C:\\*.*"
result:	.asciz	"C:\\RESULT.BIN"
	.even
dta:	.space	44
buffer:	.space	100
out:	.space	1024
