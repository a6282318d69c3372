| A program from the AUTO folder that runs a table of steps against the
| links the user keeps in the folder shared as drive C: remote-control
| lines (XBIOS 255) whose files, or the files made beside them (a
| snapshot's breakpoint file, a floppy's rescued changes), meet a link;
| renames of such links on drive C:; a sector written to drive A and a
| change to its image file by another program. At the end \LINKS.TXT holds
| what each step appended.
|
| The table is the file \STEPS of the current drive when there is one (at
| most 4095 bytes), else the one built in below. A step is a kind byte and
| its NUL-terminated texts:
|   'R' text        XBIOS 255 with the text and, on a second line, a savebin
|                   of drive/OK; then Fdelete(C:\OK): "+" when the file was
|                   there (the text ran to its end), "-" when the first line
|                   failed and the second never ran
|   'Q' text        XBIOS 255 with the text alone; nothing appended
|   'N' old new     Frename(0, old, new): its D0, eight hex digits, a blank
|   'X' name        Fdelete(name): its D0 and a blank
|   'K' name        Dcreate(name): its D0 and a blank
|   'C' name        Fcreate(name, 0), Fwrite of "GEMD", Fclose: the Fcreate's
|                   D0 and a blank
|   'O' name        Fopen(name, 0), Fread of 4 bytes, Fclose: the Fopen's D0,
|                   a blank, the bytes read as eight hex digits and a blank
|   'P' text        the text on the printer (GEMDOS Cprnout); nothing appended
|   'V'             250 frames of XBIOS Vsync; nothing appended
|   'F'             \LINKS.TXT written with what the steps so far appended
|                   (a step after it may not return)
|   'W'             Flopwr of a sector of 'G's to sector 1, track 0, side 0
|                   of drive A: its D0 and a blank
|   'D'             Floprd of that sector: its D0, a blank, its first four
|                   bytes as eight hex digits and a blank
|   'M' name        Fopen(name, 2), Fwrite of "GEMD", Fclose: the Fwrite's
|                   D0 and a blank
| and a zero byte ends the table.

Dcreate		= 0x39
Fcreate		= 0x3C
Fopen		= 0x3D
Fclose		= 0x3E
Fread		= 0x3F
Fwrite		= 0x40
Fdelete		= 0x41
Frename		= 0x56
Floprd		= 8
Flopwr		= 9
Vsync		= 37

	.include "remote.inc"
	.text
start:
	lea	out(%pc),%a5
	lea	steps(%pc),%a4
	lea	steps_name(%pc),%a0	| Fopen(\STEPS, 0)
	moveq	#Fopen,%d0
	moveq	#0,%d1
	bsr	open_call
	bmi.s	next
	moveq	#Fread,%d1		| Fread(handle, 4095, table), Fclose
	move.l	#4095,%d2
	lea	table(%pc),%a1
	bsr	transfer_close
	lea	table(%pc),%a4
next:	move.b	(%a4)+,%d0
	beq	done
	lea	kinds(%pc),%a0
	lea	handlers(%pc),%a1
1:	move.b	(%a0)+,%d1
	beq	done			| an unknown kind: the table is wrong
	addq.l	#2,%a1
	cmp.b	%d1,%d0
	bne.s	1b
	move.w	-2(%a1),%d1
	jmp	handlers(%pc,%d1.w)

kinds:	.asciz	"RQNXKCOPVFWDM"
	.even
handlers:
	.word	remote-handlers, quiet-handlers, rename-handlers, delete-handlers
	.word	mkdir-handlers, create-handlers, open-handlers, print-handlers
	.word	wait-handlers, flush-handlers, floppy-handlers, floppyread-handlers
	.word	modify-handlers

| the step's text into `line`, a0 at its terminator
copy_line:
	lea	line(%pc),%a0
1:	move.b	(%a4)+,(%a0)+
	bne.s	1b
	subq.l	#1,%a0
	rts

quiet:	bsr.s	copy_line
	remote_line line(%pc)
	bra	next

remote:	bsr.s	copy_line		| the step's text, then the marker line
	lea	marker(%pc),%a1
2:	move.b	(%a1)+,(%a0)+
	bne.s	2b
	remote_line line(%pc)
	pea	ok_name(%pc)		| Fdelete(C:\OK)
	move.w	#Fdelete,-(%sp)
	trap	#1
	addq.l	#6,%sp
	moveq	#'+',%d1
	tst.l	%d0
	beq.s	3f
	moveq	#'-',%d1
3:	move.b	%d1,(%a5)+
	bra	next

rename:	move.l	%a4,%a3			| the old name
	bsr	skip
	move.l	%a4,-(%sp)		| Frename(0, old, new)
	move.l	%a3,-(%sp)
	clr.w	-(%sp)
	move.w	#Frename,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	bsr	skip
	bra	result

| a name call of GEMDOS: d1 the call, (a4) the name; a4 past it
name_call:
	move.l	%a4,-(%sp)
	move.w	%d1,-(%sp)
	trap	#1
	addq.l	#6,%sp
	bra	skip

delete:	moveq	#Fdelete,%d1
	bsr.s	name_call
	bra	result

mkdir:	moveq	#Dcreate,%d1
	bsr.s	name_call
	bra	result

create:	move.l	%a4,%a0			| Fcreate(name, 0)
	bsr	skip
	moveq	#Fcreate,%d0
	moveq	#0,%d1
	bsr	open_call
	bmi	result
	moveq	#Fwrite,%d1		| Fwrite(handle, 4, changed), Fclose
	lea	changed(%pc),%a1
	bsr	transfer4_close
	move.l	%d5,%d0
	bra	result

open:	lea	readbuf(%pc),%a1
	clr.l	(%a1)
	move.l	%a4,%a0			| Fopen(name, 0)
	bsr	skip
	moveq	#Fopen,%d0
	moveq	#0,%d1
	bsr	open_call
	bmi.s	2f
	moveq	#Fread,%d1		| Fread(handle, 4, readbuf), Fclose
	bsr	transfer4_close
	move.l	%d5,%d0
2:	bra	result_and_bytes

print:	print_text
	bra	next

wait:	move.w	#249,%d5
1:	move.w	#Vsync,-(%sp)
	trap	#14
	addq.l	#2,%sp
	dbra	%d5,1b
	bra	next

flush:	lea	result_name(%pc),%a0
	bsr	write_out
	bra	next

floppy:	moveq	#Flopwr,%d1
	lea	sector(%pc),%a0
	bsr.s	sector_call
	bra	result

floppyread:
	lea	readbuf(%pc),%a0
	clr.l	(%a0)
	moveq	#Floprd,%d1
	bsr.s	sector_call
	bra	result_and_bytes

| XBIOS d1 (Floprd, Flopwr) of sector 1, track 0, side 0 of drive A: with
| the buffer at a0
sector_call:
	move.w	#1,-(%sp)		| (buffer, 0, A:, sector 1, track 0, side 0, 1)
	clr.w	-(%sp)
	clr.w	-(%sp)
	move.w	#1,-(%sp)
	clr.w	-(%sp)
	clr.l	-(%sp)
	move.l	%a0,-(%sp)
	move.w	%d1,-(%sp)
	trap	#14
	lea	20(%sp),%sp
	rts

modify:	move.l	%a4,%a0			| Fopen(name, 2)
	bsr.s	skip
	moveq	#Fopen,%d0
	moveq	#2,%d1
	bsr.s	open_call
	bmi.s	result
	moveq	#Fwrite,%d1		| Fwrite(handle, 4, changed), Fclose
	lea	changed(%pc),%a1
	bsr.s	transfer4_close

| d0 as eight hex digits and a blank, then the next step
result:	bsr	hex8
	move.b	#' ',(%a5)+
	bra	next

| d0 and the four bytes at readbuf, each as eight hex digits and a blank
result_and_bytes:
	bsr	hex8
	move.b	#' ',(%a5)+
	move.l	readbuf(%pc),%d0
	bra.s	result

| a4 past the text it points at
skip:	tst.b	(%a4)+
	bne.s	skip
	rts

| GEMDOS d0 (Fopen or Fcreate) of the name at a0 with the word d1: its
| result in d0 and d5, the flags set by it
open_call:
	move.w	%d1,-(%sp)
	move.l	%a0,-(%sp)
	move.w	%d0,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.l	%d0,%d5
	rts

| GEMDOS d1 (Fread or Fwrite) of d2 bytes at a1 (4 for transfer4_close)
| on the handle in d5, then Fclose of it: the transfer's result in d0
transfer4_close:
	moveq	#4,%d2
transfer_close:
	move.l	%a1,-(%sp)
	move.l	%d2,-(%sp)
	move.w	%d5,-(%sp)
	move.w	%d1,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.l	%d0,-(%sp)
	move.w	%d5,-(%sp)		| Fclose(handle)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	move.l	(%sp)+,%d0
	rts

done:	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

| In the order of the rows of tests/system/guest_links_test.cpp
steps:
	.byte 'R'
	.asciz	"dovrin-debug b pc = 0"
	.byte 'R'
	.asciz	"dovrin-debug statesave drive/C.SAV"
	.byte 'R'
	.asciz	"dovrin-debug statesave drive/S.SAV"
	.byte 'R'
	.asciz	"dovrin-debug statesave drive/D.SAV"
	.byte 'N'
	.asciz	"C:\\ULINK"
	.asciz	"C:\\s.debug"
	.byte 'R'
	.asciz	"dovrin-debug statesave drive/s"
	.byte 'N'
	.asciz	"C:\\ILINK"
	.asciz	"C:\\i.debug"
	.byte 'R'
	.asciz	"dovrin-debug statesave drive/i"
	.byte 'R'
	.asciz	"dovrin-debug b all"
	.byte 'R'
	.asciz	"dovrin-debug statesave drive/S.SAV"
	.byte 'R'
	.asciz	"dovrin-option --disk-a drive/F.ST"
	.byte 'W'
	.byte 'M'
	.asciz	"C:\\F.ST"
	.byte 'R'
	.asciz	"dovrin-option --disk-a none"
	.byte 'R'
	.asciz	"dovrin-debug history save drive/HIST.TXT"
	.byte 0

marker:		.asciz	"\ndovrin-debug savebin drive/OK 0 2"
ok_name:	.asciz	"C:\\OK"
changed:	.ascii	"GEMD"
result_name:	.asciz	"\\LINKS.TXT"
steps_name:	.asciz	"\\STEPS"
	.even
sector:	.fill	512,1,0x47
readbuf:	.space	512
line:	.space	256
out:	.space	256
table:	.space	4096
