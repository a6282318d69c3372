| A program for the AUTO folder of TOS on the Falcon: resets the DSP
| (through bit 4 of the PSG's port A, as TOS's Dsp_ExecBoot does) and lets
| it wait for its program through 50 frames. Then it bootstraps the DSP
| through the host port with the counting program of dspcount.inc, waits
| 50 frames more and asks the DSP how many turns its loop made meanwhile.
| Each wait is 50 Vsyncs, in which TOS stops the 68030 until the next
| interrupt. It writes into \DSPVSYNC.TXT:
|   LOADED=  the turns from the bootstrap to the first answer
|   TURNS=   the turns during the 50 frames
|   TICKS=   the 200 Hz ticks (_hz_200) the 50 frames took

Super		= 0x20
Vsync		= 37

	.include "dsphostport.inc"

	.text
start:
	clr.l	-(%sp)			| Super(0): the host port is the supervisor's
	move.w	#Super,-(%sp)
	trap	#1
	addq.l	#6,%sp
	lea	saved_ssp(%pc),%a0
	move.l	%d0,(%a0)

	DSP_RESET
	bsr	frames

	lea	dsp_program(%pc),%a0
	DSP_BOOTSTRAP 78
	bsr	dsp_ask
	move.l	%d0,%d5

	bsr	dsp_ask			| the count starts here
	move.l	0x4BA,%d7
	bsr	frames
	bsr	dsp_ask
	move.l	%d0,%d6
	move.l	0x4BA,%d0
	sub.l	%d7,%d0
	move.l	%d0,%d7

	move.l	saved_ssp(%pc),-(%sp)	| Super(saved): back to user mode
	move.w	#Super,-(%sp)
	trap	#1
	addq.l	#6,%sp

	lea	out(%pc),%a5
	lea	t_loaded(%pc),%a0
	move.l	%d5,%d0
	bsr	hexline
	lea	t_turns(%pc),%a0
	move.l	%d6,%d0
	bsr	hexline
	lea	t_ticks(%pc),%a0
	move.l	%d7,%d0
	bsr	hexline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

| Waits 50 frames
frames:	move.w	#49,%d4
1:	move.w	#Vsync,-(%sp)
	trap	#14
	addq.l	#2,%sp
	dbra	%d4,1b
	rts

	DSP_ASK_SUBROUTINE

	.include "resultfile.inc"
	.include "textout.inc"

t_loaded:	.asciz	"LOADED="
t_turns:	.asciz	"TURNS="
t_ticks:	.asciz	"TICKS="
result_name:	.asciz	"\\DSPVSYNC.TXT"
	.even
saved_ssp:	.long	0
dsp_program:
	.include "dspcount.inc"
out:		.space	128
