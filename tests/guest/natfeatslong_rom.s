| Two long texts through the Native Features' text output, which the test
| puts into TT RAM: one of 2 MB of non-zero bytes at its start ($1000000),
| one of 100 bytes without a terminator at its end.
| Results in RAM: $400 and $404 the characters printed of each, $408 the
| end mark.
	.text
	lea	0x8000,%sp
	pea	name_stderr(%pc)
	bsr.s	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d7
	move.l	#0x1000000,-(%sp)
	move.l	%d7,-(%sp)
	bsr.s	nf_call
	addq.l	#8,%sp
	move.l	%d0,0x400
	move.l	#0x1400000-100,-(%sp)
	move.l	%d7,-(%sp)
	bsr.s	nf_call
	addq.l	#8,%sp
	move.l	%d0,0x404
	move.l	#0x600DF00D,0x408
loop:	bra.s	loop
	.include "natfeats.inc"
name_stderr:
	.asciz	"NF_STDERR"
	.even
