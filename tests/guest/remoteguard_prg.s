| A program from the AUTO folder that tries, through XBIOS 255 (remote
| control), to reach the host beyond the folder shared as its drive: each
| line of `attempts` goes in its own call. Before them it points the
| printer into the shared folder; after them it prints a line and writes a
| sector to drive A (the user's write-protected image, or the one a refused
| line would have named), then leaves \GUARD.TXT with DONE.

Flopwr		= 9

	.include "remote.inc"
	.text
start:
	remote_lines allowed(%pc)	| the allowed line, then the attempts

	lea	printed(%pc),%a4	| the printer still prints into the folder
	print_text

	move.w	#1,-(%sp)		| Flopwr(out, 0, A:, sector 1, track 0, side 0, 1)
	clr.w	-(%sp)
	clr.w	-(%sp)
	move.w	#1,-(%sp)
	clr.w	-(%sp)
	clr.l	-(%sp)
	pea	out(%pc)
	move.w	#Flopwr,-(%sp)
	trap	#14
	lea	20(%sp),%sp

	lea	out(%pc),%a5
	lea	t_done(%pc),%a0
	bsr	puts
	bsr	newline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

allowed:	.asciz	"dovrin-option --printer drive/PRINTER.TXT"
attempts:	.asciz	"dovrin-debug savebin outside/saved.bin 0 16"
		.asciz	"dovrin-debug savebin drive/LINK/saved.bin 0 16"
		.asciz	"dovrin-debug savebin drive/../outside/saved.bin 0 16"
		.asciz	"dovrin-debug loadbin outside/secret.txt $10000"
		.asciz	"dovrin-debug rename outside/secret.txt outside/renamed.txt"
		.asciz	"dovrin-debug logfile outside/debug.log"
		.asciz	"dovrin-debug statesave outside/state.sav"
		.asciz	"dovrin-debug cd outside"
		.asciz	"dovrin-debug setopt --printer outside/setopt.txt"
		.asciz	"dovrin-debug b pc=0 :file drive/SELF.TXT"
		.asciz	"dovrin-debug m 0-$ffffffff"
		.asciz	"dovrin-debug parse drive/SELF.TXT"
		.asciz	"dovrin-option --printer outside/printer.txt"
		.asciz	"dovrin-option --disk-a outside/disk.st"
		.asciz	"dovrin-option --harddrive outside"
		.asciz	"dovrin-option --saveconfig"
		.asciz	"dovrin-option outside"
		.asciz	"dovrin-path printout outside/path.txt"
		.asciz	"dovrin-option --protect-floppy off"
		.asciz	"dovrin-debug history on 2000000000"
		.byte	0
printed:	.asciz	"PRINTED\r\n"
t_done:		.asciz	"DONE"
result_name:	.asciz	"\\GUARD.TXT"
	.even
out:	.space	512
