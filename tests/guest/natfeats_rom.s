| Prints a line through the Native Features' text output and ends the
| emulator with exit code 42 through their exit feature.
	.text
	lea	0x8000,%sp
	pea	name_stderr(%pc)
	bsr.s	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d7
	pea	name_exit(%pc)
	bsr.s	nf_id
	addq.l	#4,%sp
	move.l	%d0,%d6
	pea	hello(%pc)
	move.l	%d7,-(%sp)
	bsr.s	nf_call
	addq.l	#8,%sp
	move.l	%d0,0x400		| the count of characters printed
	pea	42
	move.l	%d6,-(%sp)
	bsr.s	nf_call
loop:	bra.s	loop
	.include "natfeats.inc"
name_stderr:
	.asciz	"NF_STDERR"
name_exit:
	.asciz	"NF_EXIT"
hello:	.asciz	"Hello from the guest\n"
	.even
	.fill	16,1,0
