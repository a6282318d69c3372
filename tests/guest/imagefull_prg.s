| A program from the AUTO folder of a hard disk whose image file the host
| stops taking part of the way in (a full disk): on C: and then on D: it
| creates \BIG.DAT and writes it 32 KB at a time, up to 1 MB, stopping at
| the first write that does not write all it was given, then closes it. It
| prints one line per drive through the Native Features' text output,
| "X: FWRITE=" with that write's result (00008000 when every write went
| through, Fcreate's error when there was no file), and ends the emulator
| through their exit feature with 0.
Fcreate		= 0x3C
Fclose		= 0x3E
Fwrite		= 0x40
CHUNK		= 32768
CHUNKS		= 32

	.text
start:
	pea	name_stderr(%pc)
	bsr	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d7			| d7: the id of NF_STDERR
	moveq	#'C',%d5		| d5: the drive letter
drive:
	lea	big_name(%pc),%a3
	move.b	%d5,(%a3)
	bsr.s	fill_file
	lea	out(%pc),%a5		| "X: FWRITE=result", LF, NUL
	move.b	%d5,(%a5)+
	lea	t_fwrite(%pc),%a0
	bsr	puts
	move.l	%d4,%d0
	bsr	hex8
	move.b	#10,(%a5)+
	clr.b	(%a5)
	pea	out(%pc)
	move.l	%d7,-(%sp)
	bsr	nf_call
	addq.l	#8,%sp
	addq.b	#1,%d5
	cmp.b	#'E',%d5
	bne.s	drive

	pea	name_exit(%pc)		| NF_EXIT(0)
	bsr	nf_id
	addq.l	#4,%sp
	clr.l	-(%sp)
	move.l	%d0,-(%sp)
	bsr	nf_call
	addq.l	#8,%sp
	clr.w	-(%sp)			| Pterm0, should the exit return
	trap	#1

| Creates the file named at a3 and writes it; d4 = the result of the first
| write that did not write CHUNK bytes, CHUNK when none, or Fcreate's error.
fill_file:
	clr.w	-(%sp)			| Fcreate(a3, 0)
	move.l	%a3,-(%sp)
	move.w	#Fcreate,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.l	%d0,%d4
	bmi.s	2f
	move.w	%d0,%d6
	moveq	#CHUNKS-1,%d3
1:	pea	data(%pc)		| Fwrite(d6, CHUNK, data)
	move.l	#CHUNK,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#Fwrite,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.l	%d0,%d4
	cmp.l	#CHUNK,%d0
	dbne	%d3,1b
	move.w	%d6,-(%sp)		| Fclose(d6)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
2:	rts

	.include "natfeats.inc"
	.include "textout.inc"

name_stderr:	.asciz	"NF_STDERR"
name_exit:	.asciz	"NF_EXIT"
big_name:	.asciz	"C:\\BIG.DAT"
t_fwrite:	.asciz	": FWRITE="
	.even
out:	.space	32
| What the writes write, in the program's memory past its text (not part
| of the program file)
data:
