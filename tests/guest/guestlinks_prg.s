| A program from the AUTO folder that runs a table of steps against the
| links the user keeps in the folder shared as drive C: remote-control
| lines (XBIOS 255) whose files, or the files made beside them (a
| snapshot's breakpoint file, a floppy's rescued changes), meet a link;
| renames of such links on drive C:; a sector written to drive A and a
| change to its image file by another program. At the end \LINKS.TXT holds
| what each step appended.
|
| A step is a kind byte and its NUL-terminated texts:
|   'R' text        XBIOS 255 with the text and, on a second line, a savebin
|                   of drive/OK; then Fdelete(C:\OK): "+" when the file was
|                   there (the text ran to its end), "-" when the first line
|                   failed and the second never ran
|   'N' old new     Frename(0, old, new): its D0, eight hex digits, a blank
|   'W'             Flopwr of a sector of 'G's to sector 1, track 0, side 0
|                   of drive A: its D0 and a blank
|   'M' name        Fopen(name, 2), Fwrite of "GEMD", Fclose: the Fwrite's
|                   D0 and a blank
| and a zero byte ends the table.

Fwrite		= 0x40
Fopen		= 0x3D
Fclose		= 0x3E
Fdelete		= 0x41
Frename		= 0x56
Flopwr		= 9

	.include "remote.inc"
	.text
start:
	lea	out(%pc),%a5
	lea	steps(%pc),%a4
next:	move.b	(%a4)+,%d0
	beq	done
	cmp.b	#'R',%d0
	beq.s	remote
	cmp.b	#'N',%d0
	beq.s	rename
	cmp.b	#'W',%d0
	beq.s	floppy
	cmp.b	#'M',%d0
	beq	modify
	bra	done			| an unknown kind: the table is wrong

remote:	lea	line(%pc),%a0		| the step's text, then the marker line
1:	move.b	(%a4)+,(%a0)+
	bne.s	1b
	subq.l	#1,%a0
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
	bra.s	next

rename:	move.l	%a4,%a3			| the old name
	bsr	skip
	move.l	%a4,-(%sp)		| Frename(0, old, new)
	move.l	%a3,-(%sp)
	clr.w	-(%sp)
	move.w	#Frename,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	bsr	skip
	bra.s	result

floppy:	move.w	#1,-(%sp)		| Flopwr(sector, 0, A:, sector 1, track 0, side 0, 1)
	clr.w	-(%sp)
	clr.w	-(%sp)
	move.w	#1,-(%sp)
	clr.w	-(%sp)
	clr.l	-(%sp)
	pea	sector(%pc)
	move.w	#Flopwr,-(%sp)
	trap	#14
	lea	20(%sp),%sp
	bra.s	result

modify:	move.w	#2,-(%sp)		| Fopen(name, 2)
	move.l	%a4,-(%sp)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	bsr.s	skip
	tst.l	%d0
	bmi.s	result
	move.w	%d0,%d6
	pea	changed(%pc)		| Fwrite(handle, 4, changed)
	move.l	#4,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fwrite,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.l	%d0,%d5
	move.w	%d6,-(%sp)		| Fclose(handle)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	move.l	%d5,%d0

| d0 as eight hex digits and a blank, then the next step
result:	bsr	hex8
	move.b	#' ',(%a5)+
	bra	next

| a4 past the text it points at
skip:	tst.b	(%a4)+
	bne.s	skip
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
	.byte 0

marker:		.asciz	"\ndovrin-debug savebin drive/OK 0 2"
ok_name:	.asciz	"C:\\OK"
changed:	.ascii	"GEMD"
result_name:	.asciz	"\\LINKS.TXT"
	.even
sector:	.fill	512,1,0x47
line:	.space	256
out:	.space	256
