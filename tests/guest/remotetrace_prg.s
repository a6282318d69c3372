| A program from the AUTO folder that asks, through XBIOS 255 (remote
| control), for tracing (also by breakpoints that print at every
| instruction without stopping) and for other log and trace files, each
| line in its own call; the emulator refuses them all. One more call follows, which
| a trace of the XBIOS would show. Then it writes \REMTRACE.TXT with DONE.

	.include "remote.inc"
	.text
start:
	remote_lines attempts(%pc)
	remote_line last(%pc)

	lea	out(%pc),%a5
	lea	t_done(%pc),%a0
	bsr	puts
	bsr	newline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

attempts:	.asciz	"dovrin-debug trace all"
		.asciz	"dovrin-option --trace xbios"
		.asciz	"dovrin-debug setopt --trace os_all"
		.asciz	"dovrin-debug b pc>0 :trace"
		.asciz	"dovrin-debug b pc>0 :lock"
		.asciz	"dovrin-debug b pc>0 :quiet :noinit"
		.asciz	"dovrin-option --trace-file drive/TRACED.TXT"
		.asciz	"dovrin-option --log-file drive/LOG.TXT"
		.byte	0
last:		.asciz	"dovrin-embed-info"
t_done:		.asciz	"DONE"
result_name:	.asciz	"\\REMTRACE.TXT"
	.even
out:	.space	64
