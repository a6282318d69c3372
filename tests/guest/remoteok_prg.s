| A program from the AUTO folder that sends each remote line of its list
| 20000 times, each line one that succeeds with output of its own: the
| debugger's registers, a memory dump, a disassembly and an information
| page, a path set, a device switched over and dovrin-embed-info. Then it
| counts its end in \COUNT.TXT of the shared folder and the emulator quits.

REPEATS		= 20000
TURNS		= 1			| repeatloop.inc's boot_turn, unused

	.include "remote.inc"
	.text
start:
	remote_lines_repeated lines(%pc), REPEATS
	bsr	count_turn
	bra	quit

	.include "repeatloop.inc"

lines:	.asciz	"dovrin-debug r"
	.asciz	"dovrin-debug memdump 0 256"
	.asciz	"dovrin-debug disasm $e00030"
	.asciz	"dovrin-debug info default"
	.asciz	"dovrin-path printout drive/PRN.TXT"
	.asciz	"dovrin-toggle printer"
	.asciz	"dovrin-embed-info"
	.byte	0
	.even
