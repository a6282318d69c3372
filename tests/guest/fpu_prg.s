| A program for a 68030 with a 68882, started by TOS from the AUTO folder:
| it computes with the FPU (a ROM constant, a square root, a division by
| zero, a packed-decimal store, a compare, a conversion to an integer),
| saves the FPU's state frame in supervisor mode, and writes the results
| into \FPU.TXT as "NAME=value" lines of hexadecimal longs. The assembler
| runs for the 68000, so the FPU instructions are given as words.

Supexec		= 38

	.include "writefile.inc"

	.text
start:
	lea	values(%pc),%a0
	.word	0xF200,0x5C00			| fmovecr #0,fp0		pi
	.word	0xF210,0x7400			| fmove.d fp0,(a0)
	.word	0xF23C,0x4080,0,2		| fmove.l #2,fp1
	.word	0xF200,0x0484			| fsqrt.x fp1,fp1
	.word	0xF228,0x7480,8			| fmove.d fp1,8(a0)
	.word	0xF23C,0x4100,0,1		| fmove.l #1,fp2
	.word	0xF23C,0x4180,0,0		| fmove.l #0,fp3
	.word	0xF200,0x0D20			| fdiv.x fp3,fp2		+infinity
	.word	0xF228,0x7500,16		| fmove.d fp2,16(a0)
	.word	0xF228,0xA800,24		| fmove.l fpsr,24(a0)
	.word	0xF228,0x6C11,28		| fmove.p fp0,28(a0){#17}
	.word	0xF200,0x00B8			| fcmp.x fp0,fp1		sqrt(2) against pi
	.word	0xF241,0x0014			| fslt d1
	move.b	%d1,40(%a0)
	.word	0xF228,0x6000,44		| fmove.l fp0,44(a0)		pi to nearest: 3

	pea	in_super(%pc)			| the FPU's state frame
	move.w	#Supexec,-(%sp)
	trap	#14
	addq.l	#6,%sp
	lea	values(%pc),%a0
	move.l	%d0,48(%a0)

	lea	out(%pc),%a5			| one line per entry of the names
	lea	values(%pc),%a4
	lea	names(%pc),%a0
3:	moveq	#0,%d3
	move.b	(%a0)+,%d3			| the count of longs; 0 ends
	beq.s	4f
	bsr	longs
	bra.s	3b
4:
	write_file result_name, out		| the results into \FPU.TXT
	clr.w	-(%sp)				| Pterm0
	trap	#1

| Supervisor mode: FSAVE -(A7), the frame's header long into d0, FRESTORE
| (A7)+ of the same frame.
in_super:
	.word	0xF327				| fsave -(a7)
	move.l	(%sp),%d0
	.word	0xF35F				| frestore (a7)+
	rts

| Appends the name at a0 (a0 ends after it) and the next d3 longs of the
| values (at a4, which moves past them) in hexadecimal, separated by
| spaces, and a line end.
longs:	bsr	puts
	subq.w	#1,%d3
2:	move.l	(%a4)+,%d0
	bsr	hex8
	move.b	#' ',(%a5)+
	dbra	%d3,2b
	subq.l	#1,%a5
	bra	newline

	.include "textout.inc"

| Each line: the count of its longs, then its name.
names:	.byte	2
	.asciz	"PI="
	.byte	2
	.asciz	"SQRT2="
	.byte	2
	.asciz	"DIVZERO="
	.byte	1
	.asciz	"FPSR="
	.byte	3
	.asciz	"PACKED="
	.byte	1
	.asciz	"FSLT="
	.byte	1
	.asciz	"LONG="
	.byte	1
	.asciz	"FSAVE="
	.byte	0
result_name:	.asciz	"\\FPU.TXT"
	.even
values:		.space	52
out:		.space	512
