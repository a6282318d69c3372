| A JSR whose push takes a bus error on a 68010 to a 68060 without an MMU:
| JSR moves the PC to its target before it pushes, and the instruction must
| run again from the JSR itself once the handler moved the user stack out
| of the STE's bus-error space (BAD) into RAM (BUF). Results at RESULTS:
|   +0x00 the faults taken (after three the handler gives up)
|   +0x04 the first frame's PC
|   +0x08 SP after the subroutine returned
|   +0x0C SP inside the subroutine (the return address pushed)
|   +0x10 the JSR's address, +0x14 the subroutine's
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
BUF		= 0x30000
BAD		= 0x500000

	.arch	68040
	.text
	lea	0x8000,%sp
	move.l	#bus_error,0x08
	lea	RESULTS,%a5
	clr.l	0x00(%a5)
	clr.l	0x04(%a5)
	clr.l	0x08(%a5)
	clr.l	0x0C(%a5)
	move.l	#jsrins,0x10(%a5)
	move.l	#sub,0x14(%a5)
	lea	BAD+0x100,%a0
	move.l	%a0,%usp
	move.w	#0x0700,%sr		| user mode, interrupts masked, on the stack at BAD
jsrins:	jsr	sub
	move.l	%sp,0x08(%a5)
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop
sub:	move.l	%sp,0x0C(%a5)
	rts

bus_error:
	addq.l	#1,0x00(%a5)
	cmp.l	#1,0x00(%a5)
	bne.s	1f
	move.l	2(%sp),0x04(%a5)	| the first frame's PC
1:	cmp.l	#3,0x00(%a5)
	bhs.s	loop
	lea	BUF+0x100,%a0
	move.l	%a0,%usp
	rte
