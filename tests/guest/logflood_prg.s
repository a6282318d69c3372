| A program from the AUTO folder that makes the emulator report the same
| thing 100000 times for each kind of report a guest can repeat:
| - bus errors (TST.B $F00000), address errors (TST.W $1001) and illegal
|   instructions, each taken by a handler that goes on after the
|   instruction, in supervisor mode;
| - GEMDOS Fwrite(h, 16, $7FFFFFF0), a buffer outside RAM, on a file of
|   drive C:; then, once a remote line set --protect-hd on, Fcreate;
| - remote lines (XBIOS 255) the emulator refuses: a snapshot outside the
|   shared folder, once while a remote line has set --log-level fatal,
|   then with a trace in a loop, back at the info level.
| It ends with the remote line dovrin-embed-info, whose output says it got
| there, and quits the emulator.

REPEATS		= 100000
Super		= 0x20
VECTOR_BUS	= 0x08
VECTOR_ADDRESS	= 0x0C
VECTOR_ILLEGAL	= 0x10

	.include "remote.inc"

| REPEATS times the faulting instruction `insn`, each fault taken by the
| handler, which goes on at the loop's next turn.
	.macro	fault_loop insn
	lea	1f(%pc),%a1
	bsr	set_resume
	move.l	#REPEATS,%d7
1:	subq.l	#1,%d7
	bmi.s	2f
	\insn
	bra.s	1b
2:
	.endm

	.text
start:
	clr.l	-(%sp)			| Super(0)
	move.w	#Super,-(%sp)
	trap	#1
	addq.l	#6,%sp
	lea	fault(%pc),%a0
	move.l	%a0,VECTOR_BUS.w
	move.l	%a0,VECTOR_ADDRESS.w
	move.l	%a0,VECTOR_ILLEGAL.w
	lea	saved_sp(%pc),%a0
	move.l	%sp,(%a0)

	fault_loop "tst.b 0xF00000"	| bus errors
	fault_loop "tst.w 0x1001"	| address errors
	fault_loop "illegal"		| illegal instructions

	clr.w	-(%sp)			| Fcreate("\FLOOD.TXT", 0)
	pea	file_name(%pc)
	move.w	#0x3C,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.w	%d0,%d6
	move.l	#REPEATS,%d7
fwrite_loop:
	move.l	#0x7FFFFFF0,-(%sp)	| Fwrite(d6, 16, $7FFFFFF0)
	move.l	#16,-(%sp)
	move.w	%d6,-(%sp)
	move.w	#0x40,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	subq.l	#1,%d7
	bne.s	fwrite_loop
	move.w	%d6,-(%sp)		| Fclose(d6)
	move.w	#0x3E,-(%sp)
	trap	#1
	addq.l	#4,%sp

	remote_line protect(%pc)
	move.l	#REPEATS,%d7
fcreate_loop:
	clr.w	-(%sp)			| Fcreate("\FLOOD2.TXT", 0)
	pea	prevented_name(%pc)
	move.w	#0x3C,-(%sp)
	trap	#1
	addq.l	#8,%sp
	subq.l	#1,%d7
	bne.s	fcreate_loop

	remote_line quiet(%pc)		| a refusal while the guest's level is fatal
	remote_line statesave(%pc)
	remote_line loud(%pc)
	move.l	#REPEATS/2,%d7
remote_loop:
	remote_line statesave(%pc)
	remote_line trace(%pc)
	subq.l	#1,%d7
	bne.s	remote_loop
	remote_line last(%pc)
	remote_line quit(%pc)
	clr.w	-(%sp)			| Pterm0
	trap	#1

| a1: where the fault handler goes on
set_resume:
	lea	resume(%pc),%a0
	move.l	%a1,(%a0)
	rts

| Any fault: back to the loop's stack and on at its resume address, with
| whatever frame the CPU stacked dropped.
fault:
	move.l	saved_sp(%pc),%sp
	move.l	resume(%pc),-(%sp)
	rts

saved_sp:	.long	0
resume:		.long	0
file_name:	.asciz	"\\FLOOD.TXT"
prevented_name:	.asciz	"\\FLOOD2.TXT"
protect:	.asciz	"dovrin-option --protect-hd on"
quiet:		.asciz	"dovrin-option --log-level fatal"
loud:		.asciz	"dovrin-option --log-level info"
statesave:	.asciz	"dovrin-debug statesave /etc/x.sav"
trace:		.asciz	"dovrin-debug trace all"
last:		.asciz	"dovrin-embed-info"
quit:		.asciz	"dovrin-shortcut quit"
	.even
