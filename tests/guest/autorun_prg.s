| A program that TOS starts from the AUTO folder of its boot drive. On the
| current drive it creates, writes, seeks, reads and closes a file, asks for
| the free space and lists the *.DAT files, then makes BIOS and XBIOS calls;
| it writes every result into \RESULT.TXT, one "NAME=value" line each with
| the values in hexadecimal, for the test to read on the host or in a disk
| image.

Fsetdta		= 0x1A
Dgetdrv		= 0x19
Dfree		= 0x36
Fcreate		= 0x3C
Fopen		= 0x3D
Fclose		= 0x3E
Fread		= 0x3F
Fwrite		= 0x40
Fseek		= 0x42
Fsfirst		= 0x4E
Fsnext		= 0x4F
Kbshift		= 11
Getrez		= 4
Supexec		= 38

	.text
start:
	lea	out(%pc),%a5		| a5: the end of the result text

	lea	t_drive(%pc),%a0	| DRIVE=letter of the current drive
	bsr	puts
	move.w	#Dgetdrv,-(%sp)
	trap	#1
	addq.l	#2,%sp
	add.b	#'A',%d0
	move.b	%d0,(%a5)+
	bsr	newline

	clr.w	-(%sp)			| FCREATE=handle of \AUTOTEST.DAT
	pea	data_name(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	lea	t_fcreate(%pc),%a0
	bsr	result

	pea	alphabet(%pc)		| FWRITE=26 written
	moveq	#26,%d0
	bsr	write
	lea	t_fwrite(%pc),%a0
	bsr	result

	moveq	#10,%d0			| FSEEK=10 from the start
	moveq	#0,%d1
	bsr	seek
	lea	t_fseek(%pc),%a0
	bsr	result

	pea	xyz(%pc)		| FWRITE=3 over bytes 10-12
	moveq	#3,%d0
	bsr	write
	lea	t_fwrite(%pc),%a0
	bsr	result

	moveq	#0,%d0			| FSEEK=26 at the end
	moveq	#2,%d1
	bsr	seek
	lea	t_fseek(%pc),%a0
	bsr	result

	bsr	close			| FCLOSE=0

	clr.w	-(%sp)			| FOPEN=handle, for reading
	pea	data_name(%pc)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	lea	t_fopen(%pc),%a0
	bsr	result

	moveq	#-18,%d0		| FSEEK=8: 18 bytes before the end
	moveq	#2,%d1
	bsr	seek
	lea	t_fseek(%pc),%a0
	bsr	result

	pea	buffer(%pc)		| FREAD=18 (asked for 100)
	move.l	#100,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fread,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.l	%d0,%d5
	lea	t_fread(%pc),%a0
	bsr	result
	lea	t_data(%pc),%a0		| DATA=the bytes read
	bsr	puts
	lea	buffer(%pc),%a0
	tst.l	%d5
	ble.s	1f
	cmp.l	#64,%d5
	bgt.s	1f
0:	move.b	(%a0)+,(%a5)+
	subq.l	#1,%d5
	bne.s	0b
1:	bsr	newline

	bsr	close			| FCLOSE=0

	clr.w	-(%sp)			| DFREE=result free total sector-size
	pea	diskinfo(%pc)		|       sectors-per-cluster
	move.w	#Dfree,-(%sp)
	trap	#1
	addq.l	#8,%sp
	lea	t_dfree(%pc),%a0
	bsr	puts
	bsr	hex8
	lea	diskinfo(%pc),%a4
	moveq	#3,%d4
0:	move.b	#' ',(%a5)+
	move.l	(%a4)+,%d0
	bsr	hex8
	dbra	%d4,0b
	bsr	newline

	pea	dta(%pc)		| FSFIRST and FSNEXT=result name size,
	move.w	#Fsetdta,-(%sp)		| until the search ends
	trap	#1
	addq.l	#6,%sp
	clr.w	-(%sp)
	pea	pattern(%pc)
	move.w	#Fsfirst,-(%sp)
	trap	#1
	addq.l	#8,%sp
	lea	t_fsfirst(%pc),%a0
	moveq	#16,%d4			| at most 16 entries
search:	bsr	puts
	bsr	hex8
	tst.l	%d0
	bne.s	2f
	move.b	#' ',(%a5)+
	lea	dta+30(%pc),%a0
	bsr	puts
	move.b	#' ',(%a5)+
	move.l	dta+26(%pc),%d0
	bsr	hex8
	bsr	newline
	move.w	#Fsnext,-(%sp)
	trap	#1
	addq.l	#2,%sp
	lea	t_fsnext(%pc),%a0
	subq.w	#1,%d4
	bne.s	search
2:	bsr	newline

	move.w	#Getrez,-(%sp)		| GETREZ=resolution
	trap	#14
	addq.l	#2,%sp
	lea	t_getrez(%pc),%a0
	bsr	result

	move.w	#-1,-(%sp)		| KBSHIFT=state, state after setting
	move.w	#Kbshift,-(%sp)		|         Caps Lock, the state then
	trap	#13			|         returned, and after restoring
	addq.l	#4,%sp
	move.l	%d0,%d5
	lea	t_kbshift(%pc),%a0
	bsr	puts
	bsr	hex8
	move.w	#0x10,-(%sp)
	move.w	#Kbshift,-(%sp)
	trap	#13
	addq.l	#4,%sp
	move.b	#' ',(%a5)+
	bsr	hex8
	move.w	#-1,-(%sp)
	move.w	#Kbshift,-(%sp)
	trap	#13
	addq.l	#4,%sp
	move.b	#' ',(%a5)+
	bsr	hex8
	move.w	%d5,-(%sp)
	move.w	#Kbshift,-(%sp)
	trap	#13
	addq.l	#4,%sp
	move.w	#-1,-(%sp)
	move.w	#Kbshift,-(%sp)
	trap	#13
	addq.l	#4,%sp
	move.b	#' ',(%a5)+
	bsr	hex8
	bsr	newline

	pea	in_super(%pc)		| SUPEXEC=the routine's result, its
	move.w	#Supexec,-(%sp)		|         status register, _sysbase
	trap	#14
	addq.l	#6,%sp
	lea	t_supexec(%pc),%a0
	bsr	puts
	bsr	hex8
	move.b	#' ',(%a5)+
	moveq	#0,%d0
	move.w	super_sr(%pc),%d0
	bsr	hex8
	move.b	#' ',(%a5)+
	move.l	super_sysbase(%pc),%d0
	bsr	hex8
	bsr	newline

	clr.w	-(%sp)			| The results into \RESULT.TXT
	pea	result_name(%pc)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	bmi.s	3f
	pea	out(%pc)
	move.l	%a5,%d0
	lea	out(%pc),%a0
	sub.l	%a0,%d0
	bsr	write
	bsr	close
3:	clr.w	-(%sp)			| Pterm0
	trap	#1

| Runs in supervisor mode: keeps the status register and the system
| variable _sysbase (readable there only) and returns a known value.
in_super:
	lea	super_sr(%pc),%a0
	move.w	%sr,(%a0)
	move.l	0x4F2,super_sysbase-super_sr(%a0)
	move.l	#0x5EC0DE,%d0
	rts

| Fwrite(d6, d0, the buffer pushed by the caller); pops the buffer.
write:	move.l	(%sp)+,%a1
	move.l	(%sp)+,%a0
	move.l	%a1,-(%sp)
	move.l	%a0,-(%sp)
	move.l	%d0,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fwrite,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	rts

| Fseek(d0, d6, mode d1)
seek:	move.w	%d1,-(%sp)
	move.w	%d6,-(%sp)
	move.l	%d0,-(%sp)
	move.w	#Fseek,-(%sp)
	trap	#1
	lea	10(%sp),%sp
	rts

| Fclose(d6), written as FCLOSE=result
close:	move.w	%d6,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	lea	t_fclose(%pc),%a0
| The line "a0-text" d0 in hexadecimal
result:	bsr	puts
	bsr	hex8
| Ends a line
	.include "textout.inc"

t_drive:	.asciz	"DRIVE="
t_fcreate:	.asciz	"FCREATE="
t_fwrite:	.asciz	"FWRITE="
t_fseek:	.asciz	"FSEEK="
t_fclose:	.asciz	"FCLOSE="
t_fopen:	.asciz	"FOPEN="
t_fread:	.asciz	"FREAD="
t_data:		.asciz	"DATA="
t_dfree:	.asciz	"DFREE="
t_fsfirst:	.asciz	"FSFIRST="
t_fsnext:	.asciz	"FSNEXT="
t_getrez:	.asciz	"GETREZ="
t_kbshift:	.asciz	"KBSHIFT="
t_supexec:	.asciz	"SUPEXEC="
data_name:	.asciz	"\\AUTOTEST.DAT"
result_name:	.asciz	"\\RESULT.TXT"
pattern:	.asciz	"\\*.DAT"
alphabet:	.ascii	"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
xyz:		.ascii	"xyz"
	.even
super_sr:	.word	0
super_sysbase:	.long	0
diskinfo:	.space	16
dta:		.space	44
buffer:		.space	128
out:		.space	1024
