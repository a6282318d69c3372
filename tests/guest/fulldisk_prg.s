| A GEMDOS program run from a host folder drive on a nearly full disk: it
| creates C:\OUT.DAT and writes 1000 bytes 'A', then 32768 bytes 'B' (more
| than the disk takes), deletes C:\FILLER, which the host left to fill the
| disk, and writes 1000 bytes 'C'; then it reads the file back from its
| start. C:\FULLDISK.TXT gets each call's result: "W1=", "W2=", "P1=" (the
| position after the second write), "DEL=", "W3=", "P2=", "R=" (bytes read
| back) and "CL=" (Fclose).
Fcreate		= 0x3C
Fclose		= 0x3E
Fread		= 0x3F
Fwrite		= 0x40
Fdelete		= 0x41
Fseek		= 0x42

| write_step byte, count, label: writes count bytes of the byte and
| appends the label and the call's result
	.macro	write_step byte, count, label
	moveq	#\byte,%d3
	move.l	#\count,%d4
	bsr	fill_and_write
	lea	\label(%pc),%a0
	bsr	hexline
	.endm

	.text
start:
	lea	out(%pc),%a5
	clr.w	-(%sp)			| Fcreate("C:\OUT.DAT", 0)
	pea	out_name(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6

	write_step 'A', 1000, t_w1
	write_step 'B', 32768, t_w2	| more than the disk takes
	bsr	position
	lea	t_p1(%pc),%a0
	bsr	hexline

	pea	filler_name(%pc)	| Fdelete("C:\FILLER")
	move.w	#Fdelete,-(%sp)
	trap	#1
	addq.l	#6,%sp
	lea	t_del(%pc),%a0
	bsr	hexline

	write_step 'C', 1000, t_w3
	bsr	position
	lea	t_p2(%pc),%a0
	bsr	hexline

	clr.w	-(%sp)			| Fseek(0, h, 0), Fread(h, 40000, data)
	move.w	%d6,-(%sp)
	clr.l	-(%sp)
	move.w	#Fseek,-(%sp)
	trap	#1
	lea	10(%sp),%sp
	pea	data(%pc)
	move.l	#40000,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fread,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	lea	t_r(%pc),%a0
	bsr	hexline

	move.w	%d6,-(%sp)		| Fclose(h)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	lea	t_cl(%pc),%a0
	bsr	hexline

	lea	result_name(%pc),%a0
	bra	write_out_and_end

| Fills d4 bytes of data with the byte d3 and writes them: Fwrite(d6, d4,
| data), its result in d0.
fill_and_write:
	lea	data(%pc),%a0
	move.l	%d4,%d0
1:	move.b	%d3,(%a0)+
	subq.l	#1,%d0
	bne.s	1b
	pea	data(%pc)
	move.l	%d4,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fwrite,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	rts

| Fseek(0, d6, 1): the position, in d0
position:
	move.w	#1,-(%sp)
	move.w	%d6,-(%sp)
	clr.l	-(%sp)
	move.w	#Fseek,-(%sp)
	trap	#1
	lea	10(%sp),%sp
	rts

	.include "textout.inc"
	.include "resultfile.inc"

out_name:	.asciz	"C:\\OUT.DAT"
filler_name:	.asciz	"C:\\FILLER"
result_name:	.asciz	"C:\\FULLDISK.TXT"
t_w1:		.asciz	"W1="
t_w2:		.asciz	"W2="
t_p1:		.asciz	"P1="
t_del:		.asciz	"DEL="
t_w3:		.asciz	"W3="
t_p2:		.asciz	"P2="
t_r:		.asciz	"R="
t_cl:		.asciz	"CL="
	.even
out:	.space	160
| The data of the writes and the read, in the program's memory past its
| text (not part of the program file, which the small disk holds)
data:
