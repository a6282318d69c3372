| A program from the AUTO folder that makes the debugger enter again and
| again, by one way of its table, REPEATS times: the way is the first
| byte of \WAY.TXT in the shared folder. Then it counts its end in
| \COUNT.TXT and the emulator quits. Each way but `u` is the guest's:
|   s, n, c  the remote line "dovrin-debug step", "next", "cont 1" each time
|   b, q, a  one remote CPU breakpoint on the PC of its own loop (by a
|            condition, the same :quiet, by `address`), then the loop
|   e        one remote "dovrin-option --debug", then bus errors
|   u        bus errors only, USER_REPEATS of them: the user's --debug
|   f        NF_DEBUGGER calls (the user's --natfeats on)
|   x        XBIOS Dbmsg calls that halt
| On the Falcon, with the DSP running the counting loop of dspcount.inc:
|   D        the remote line "dovrin-debug dspstep" each time
|   B, A     one remote DSP breakpoint on that loop (by a condition, by
|            `dspaddress`), then REPEATS turns of it, as the DSP tells

REPEATS		= 100000
USER_REPEATS	= 20000
TURNS		= 1			| repeatloop.inc's boot_turn, unused

	.include "remote.inc"
	.include "dsphostport.inc"
	.text
start:
	bsr	to_super
	clr.w	-(%sp)			| Fopen("\WAY.TXT", read)
	pea	way_name(%pc)
	move.w	#0x3D,-(%sp)
	trap	#1
	addq.l	#8,%sp
	pea	way(%pc)		| Fread(handle, 1, way)
	move.l	#1,-(%sp)
	move.w	%d0,-(%sp)
	move.w	#0x3F,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	moveq	#0,%d0
	move.b	way(%pc),%d0
	lea	ways(%pc),%a1
	move.l	%a1,%a0
1:	move.w	(%a0)+,%d1		| the letter, then the line and the way's code
	beq	done			| none of the table's
	movem.w	(%a0)+,%d2-%d3
	cmp.w	%d0,%d1
	bne.s	1b
	lea	0(%a1,%d2.w),%a0	| the way's remote line
	jmp	0(%a1,%d3.w)

| A remote line at a0 sent REPEATS times
each_time:
	remote_lines_repeated (%a0), REPEATS
	bra	done

| The remote line at a0 once, then REPEATS turns of a loop whose first
| instruction a5 names
own_loop:
	lea	loop(%pc),%a5
	remote_line (%a0)
	move.l	#REPEATS,%d7
loop:	subq.l	#1,%d7
	bne.s	loop
	bra	done

| The remote line at a0 once, then bus errors
user_bus_errors:
	move.l	#USER_REPEATS/FAULTS,%d5
	bra.s	1f
guest_bus_errors:
	remote_line (%a0)
	move.l	#REPEATS/FAULTS,%d5
1:	bsr	bus_errors
	subq.l	#1,%d5
	bne.s	1b
	bra	done

natfeats:
	pea	nf_debugger(%pc)
	bsr	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d6
	move.l	#REPEATS,%d7
1:	move.l	%d6,-(%sp)
	bsr	nf_call
	addq.l	#4,%sp
	subq.l	#1,%d7
	bne.s	1b
	bra	done

dbmsg:	move.l	#REPEATS,%d7
1:	clr.l	-(%sp)			| Dbmsg(5, 0, 0): a halt
	clr.w	-(%sp)
	move.w	#5,-(%sp)
	move.w	#11,-(%sp)
	trap	#14
	lea	10(%sp),%sp
	subq.l	#1,%d7
	bne.s	1b
	bra	done

| The DSP reset and loaded with the counting program
dsp_loaded:
	move.l	%a0,-(%sp)
	DSP_RESET
	lea	dsp_program(%pc),%a0
	DSP_BOOTSTRAP 78
	bsr	dsp_ask			| its turns counted from here
	move.l	(%sp)+,%a0
	rts

dsp_each_time:
	bsr.s	dsp_loaded
	bra	each_time

| The remote line at a0 once, then REPEATS turns of the DSP's loop
dsp_loop:
	bsr.s	dsp_loaded
	remote_line (%a0)
	moveq	#0,%d5
1:	bsr	dsp_ask
	and.l	#0xFFFFFF,%d0
	add.l	%d0,%d5
	cmp.l	#REPEATS,%d5
	blo.s	1b
					| on into done
done:	bsr	count_turn
	bra	quit

	DSP_ASK_SUBROUTINE
	.include "repeatloop.inc"
	.include "natfeats.inc"

| The table: a letter, its remote line's and its code's offsets from `ways`
	.macro	entry_way letter, line, code
	.word	\letter, \line - ways, \code - ways
	.endm
ways:	entry_way	's', l_step, each_time
	entry_way	'n', l_next, each_time
	entry_way	'c', l_cont, each_time
	entry_way	'b', l_break, own_loop
	entry_way	'q', l_quiet, own_loop
	entry_way	'a', l_address, own_loop
	entry_way	'e', l_debug, guest_bus_errors
	entry_way	'u', l_none, user_bus_errors
	entry_way	'f', l_none, natfeats
	entry_way	'x', l_none, dbmsg
	entry_way	'D', l_dspstep, dsp_each_time
	entry_way	'B', l_dspbreak, dsp_loop
	entry_way	'A', l_dspaddress, dsp_loop
	.word	0

| Each line followed by the empty line that ends its list
l_step:		.asciz	"dovrin-debug step"
l_none:		.byte	0
l_next:		.asciz	"dovrin-debug next"
		.byte	0
l_cont:		.asciz	"dovrin-debug cont 1"
		.byte	0
l_break:	.asciz	"dovrin-debug breakpoint pc = \"a5\""
l_quiet:	.asciz	"dovrin-debug breakpoint pc = \"a5\" :quiet"
l_address:	.asciz	"dovrin-debug address a5"
l_debug:	.asciz	"dovrin-option --debug"
l_dspstep:	.asciz	"dovrin-debug dspstep"
		.byte	0
l_dspbreak:	.asciz	"dovrin-debug dspbreak pc = $42"
l_dspaddress:	.asciz	"dovrin-debug dspaddress $42"
nf_debugger:	.asciz	"NF_DEBUGGER"
way_name:	.asciz	"\\WAY.TXT"
way:		.byte	0
	.even
dsp_program:
	.include "dspcount.inc"
