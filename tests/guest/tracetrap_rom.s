| Traced instructions that take an exception of their own: TRAP #0,
| DIVU by zero, CHK above its bound and TRAPV with V set, each run with T1
| set. The trace comes after the instruction's exception has been stacked,
| before the first instruction of its handler: its frame (format 2) holds
| the handler's address as PC and the traced instruction's own address.
| For case n the trace handler stores at RESULTS + 16 * n:
|   +0 the trace frame's format and vector offset word
|   +4 the PC it stacked
|   +8 the instruction address it stacked
| and the program stores at +12 the traced instruction's address. The
| trace handler clears the trace bits in the SR of the exception's own
| frame; that handler returns past the instruction. At RESULTS + 0x40 the
| exception handler's address, at + 0x44 the trace exceptions taken.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end

	.arch	68020
	.text
	lea	0x8000,%sp
	move.l	#trace,0x24
	move.l	#handler,0x14	| zero divide
	move.l	#handler,0x18	| CHK
	move.l	#handler,0x1C	| TRAPV
	move.l	#handler,0x80	| TRAP #0
	lea	RESULTS,%a0
	moveq	#19,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	move.l	#handler,RESULTS+0x40
	lea	RESULTS,%a0
	moveq	#0,%d1		| divisor
	moveq	#5,%d2		| CHK operand
	moveq	#1,%d3		| CHK bound

	move.l	#t_trap,12(%a0)
	move.w	#0xA700,%sr	| T1, supervisor, level 7
t_trap:	trap	#0
	lea	16(%a0),%a0
	move.l	#t_div,12(%a0)
	move.w	#0xA700,%sr
t_div:	divu.w	%d1,%d0
	lea	16(%a0),%a0
	move.l	#t_chk,12(%a0)
	move.w	#0xA700,%sr
t_chk:	chk.w	%d3,%d2
	lea	16(%a0),%a0
	move.l	#t_trapv,12(%a0)
	move.w	#0xA702,%sr	| and V
t_trapv: trapv
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

trace:	addq.l	#1,RESULTS+0x44
	move.w	6(%sp),(%a0)
	move.l	2(%sp),4(%a0)
	move.l	8(%sp),8(%a0)
	andi.w	#0x3FFF,12(%sp)	| the exception's frame follows the 12-byte trace frame
	rte

handler: rte
