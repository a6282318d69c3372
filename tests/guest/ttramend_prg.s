| The end of 4 MB of TT RAM (0x01400000), in user mode: two longs of NOPs
| written into its last 8 bytes and a jump there. The four NOPs run; the
| fetch past the end, where no memory answers, takes a bus error, whose
| handler writes \TTRAMEND.TXT: "BERR=" and the frame's PC, 0x01400000.
	.text
start:
	lea	out(%pc),%a5
	bsr	install_bus_report
	movea.l	#0x013FFFF8,%a0
	move.l	#0x4E714E71,(%a0)+
	move.l	#0x4E714E71,(%a0)+
	jmp	0x013FFFF8

	.include "busreport.inc"
	.include "textout.inc"
	.include "resultfile.inc"

result_name:	.asciz	"\\TTRAMEND.TXT"
	.even
out:	.space	64
