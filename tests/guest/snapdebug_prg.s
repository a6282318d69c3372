| A program from the AUTO folder that, through XBIOS 255 (remote control),
| sets a breakpoint and saves a snapshot into the folder shared as its
| drive, then writes its own lines into the snapshot's breakpoint file
| (host S.SAV.debug, S+SAV.DEB to GEMDOS): commands that are no
| breakpoints, and breakpoints that would run a file or trace. A restore
| of the snapshot reads that file.

	.include "remote.inc"
	.text
start:
	remote_lines lines(%pc)
	lea	out_end(%pc),%a5
	lea	debug_name(%pc),%a0
	bra	write_out_and_end

	.include "resultfile.inc"

lines:		.asciz	"dovrin-debug b pc = $123456"
		.asciz	"dovrin-debug statesave drive/S.SAV"
		.byte	0
debug_name:	.asciz	"S+SAV.DEB"
out:		.ascii	"setopt --saveconfig\n"
		.ascii	"savebin ../outside/saved.bin 0 1024\n"
		.ascii	"b pc = $123456 :file S.SAV.debug\n"
		.ascii	"b pc = $123456 :trace\n"
		.ascii	"b VBL = 99999\n"
out_end:
	.even
