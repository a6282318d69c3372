| A GEMDOS program run from a host folder drive: it creates, writes, reads,
| renames, lists and deletes files and folders there and reads a file the
| host left, then writes one letter per step into C:\RESULT.TXT ('P' the
| step gave what GEMDOS gives, 'F' it did not) and ends with Pterm(number
| of failed steps).

Dsetdrv		= 0x0E
Fsetdta		= 0x1A
Dcreate		= 0x39
Ddelete		= 0x3A
Dsetpath	= 0x3B
Fcreate		= 0x3C
Fopen		= 0x3D
Fclose		= 0x3E
Fread		= 0x3F
Fwrite		= 0x40
Fdelete		= 0x41
Dgetpath	= 0x47
Pterm		= 0x4C
Fsfirst		= 0x4E
Fsnext		= 0x4F
Frename		= 0x56
ENMFIL		= -49
EPTHNF		= -34

	.include "writefile.inc"

	.text
start:
	lea	results(%pc),%a5	| a5: the next result letter
	moveq	#0,%d7			| d7: failed steps

	move.w	#2,-(%sp)		| C: becomes the current drive
	move.w	#Dsetdrv,-(%sp)
	trap	#1
	addq.l	#4,%sp

	pea	newdir(%pc)		| 1: Dcreate("C:\NEWDIR")
	move.w	#Dcreate,-(%sp)
	trap	#1
	addq.l	#6,%sp
	bsr	expect_ok

	clr.w	-(%sp)			| 2: Fcreate("C:\NEWDIR\DATA.TXT", 0)
	pea	data(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	bsr	expect_handle

	pea	hello(%pc)		| 3: Fwrite(h, 12, "Hello, host!")
	move.l	#12,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fwrite,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	moveq	#12,%d1
	bsr	expect

	bsr	close			| 4: Fclose(h)

	clr.w	-(%sp)			| 5: Fopen("C:\NEWDIR\DATA.TXT", 0)
	pea	data(%pc)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	bsr	expect_handle

	bsr	read			| 6: Fread(h, 100, buffer) gives 12
	moveq	#12,%d1
	bsr	expect

	lea	buffer(%pc),%a0		| 7: what was written
	lea	hello(%pc),%a1
	bsr	compare

	bsr	close			| 8

	pea	renamed(%pc)		| 9: Frename(0, data, renamed)
	pea	data(%pc)
	clr.w	-(%sp)
	move.w	#Frename,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	bsr	expect_ok

	pea	dta(%pc)		| 10: Fsfirst("C:\NEWDIR\*.*", 0)
	move.w	#Fsetdta,-(%sp)
	trap	#1
	addq.l	#6,%sp
	clr.w	-(%sp)
	pea	pattern(%pc)
	move.w	#Fsfirst,-(%sp)
	trap	#1
	addq.l	#8,%sp
	bsr	expect_ok

	lea	dta+30(%pc),%a0		| 11: the entry's name and length
	lea	renamed_name(%pc),%a1
	bsr	compare
	move.l	dta+26(%pc),%d0
	moveq	#12,%d1
	bsr	expect

	move.w	#Fsnext,-(%sp)		| 12: no more entries
	trap	#1
	addq.l	#2,%sp
	moveq	#ENMFIL,%d1
	bsr	expect

	pea	newdir+2(%pc)		| 13: Dsetpath("\NEWDIR")
	move.w	#Dsetpath,-(%sp)
	trap	#1
	addq.l	#6,%sp
	bsr	expect_ok

	clr.w	-(%sp)			| 14: Dgetpath(buffer, 0)
	pea	path(%pc)
	move.w	#Dgetpath,-(%sp)
	trap	#1
	addq.l	#8,%sp
	bsr	expect_ok
	lea	path(%pc),%a0
	lea	newdir+2(%pc),%a1
	bsr	compare

	clr.w	-(%sp)			| 15: a name in the current folder
	pea	renamed_name(%pc)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	bsr	expect_handle
	bsr	close

	clr.w	-(%sp)			| 16: the file the host left
	pea	input(%pc)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	bsr	expect_handle
	bsr	read
	moveq	#13,%d1
	bsr	expect
	lea	buffer(%pc),%a0
	lea	from_host(%pc),%a1
	bsr	compare
	bsr	close

	pea	renamed(%pc)		| 17: Fdelete, back to the root, Ddelete
	move.w	#Fdelete,-(%sp)
	trap	#1
	addq.l	#6,%sp
	bsr	expect_ok
	pea	root(%pc)
	move.w	#Dsetpath,-(%sp)
	trap	#1
	addq.l	#6,%sp
	bsr	expect_ok
	pea	newdir(%pc)
	move.w	#Ddelete,-(%sp)
	trap	#1
	addq.l	#6,%sp
	bsr	expect_ok

	clr.w	-(%sp)			| 18: the folder is gone
	pea	pattern(%pc)
	move.w	#Fsfirst,-(%sp)
	trap	#1
	addq.l	#8,%sp
	moveq	#EPTHNF,%d1
	bsr	expect

	lea	escape(%pc),%a0	| 19: '..' never leaves the drive
	bsr	create_close

	lea	control(%pc),%a0	| 20: a name with DEL and another control character
	bsr	create_close

	write_file result, results	| The results

	move.w	%d7,-(%sp)
	move.w	#Pterm,-(%sp)
	trap	#1

| Fcreate(a0, 0), which must give a handle (in d6), then close
create_close:
	clr.w	-(%sp)
	move.l	%a0,-(%sp)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	bsr	expect_handle

| Fclose(d6), which must succeed
close:	move.w	%d6,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	bra.s	expect_ok

| Fread(d6, 100, buffer)
read:	pea	buffer(%pc)
	move.l	#100,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fread,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	rts

| The NUL-terminated strings at a0 and a1 must be equal.
compare:
	move.b	(%a0)+,%d0
	cmp.b	(%a1)+,%d0
	bne.s	failed
	tst.b	%d0
	bne.s	compare
	bra.s	passed

| The step passes when d0 holds d1, 0, or a host-file handle (64-95).
expect_ok:
	moveq	#0,%d1
expect:	cmp.l	%d1,%d0
	beq.s	passed
failed:	move.b	#'F',(%a5)+
	addq.w	#1,%d7
	rts
passed:	move.b	#'P',(%a5)+
	rts
expect_handle:
	cmp.l	#64,%d0
	blt.s	failed
	cmp.l	#95,%d0
	bgt.s	failed
	bra.s	passed

newdir:	.asciz	"C:\\NEWDIR"
data:	.asciz	"C:\\NEWDIR\\DATA.TXT"
renamed:
	.asciz	"C:\\NEWDIR\\RENAMED.TXT"
renamed_name:
	.asciz	"RENAMED.TXT"
pattern:
	.asciz	"C:\\NEWDIR\\*.*"
input:	.asciz	"C:\\INPUT.TXT"
escape:	.asciz	"C:\\..\\..\\ESCAPE.TXT"
control:
	.asciz	"C:\\X\177Y\001.TXT"
result:	.asciz	"C:\\RESULT.TXT"
root:	.asciz	"\\"
hello:	.asciz	"Hello, host!"
from_host:
	.asciz	"from the host"
	.even
dta:	.space	44
path:	.space	128
buffer:	.space	128
results:
	.space	64
