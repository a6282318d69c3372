| Bootstraps a DSP program whose first instruction at p:0040 is an
| undefined ALU operation ($205804, (r0)+ with the operation $04): the DSP
| stays on it. Then the program idles while the DSP runs.
HOST_DATA	= 0xFFA204

	.text
	lea	0x8000,%sp
	lea	dsp_program(%pc),%a0
	move.w	#64,%d0
send:	move.l	(%a0)+,HOST_DATA
	dbra	%d0,send
	move.w	#446,%d0
pad:	clr.l	HOST_DATA
	dbra	%d0,pad
idle:	bra.s	idle

dsp_program:
	.include "dspvectors.inc"
	.long	0x205804		| p:0040
