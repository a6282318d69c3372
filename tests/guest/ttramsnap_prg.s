| TT RAM in a snapshot: a program from the AUTO folder writes $12345678
| and $9ABCDEF0 into the last 8 bytes of 4 MB of TT RAM (0x013FFFF8), saves
| the machine through a remote line (XBIOS 255), then writes \TTRAMSNP.TXT
| with the two longs as it reads them: "HI=" and "LO=". Restored from that
| snapshot in a new process, whose TT RAM starts afresh, it goes on after
| the call and writes the same file.
	.include "remote.inc"
	.text
start:
	lea	out(%pc),%a5
	movea.l	#0x013FFFF8,%a4
	move.l	#0x12345678,(%a4)
	move.l	#0x9ABCDEF0,4(%a4)
	remote_line save(%pc)
	movea.l	#0x013FFFF8,%a4
	move.l	(%a4),%d0
	lea	t_hi(%pc),%a0
	bsr	hexline
	move.l	4(%a4),%d0
	lea	t_lo(%pc),%a0
	bsr	hexline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

save:		.asciz	"dovrin-debug statesave drive/STATE.SAV"
t_hi:		.asciz	"HI="
t_lo:		.asciz	"LO="
result_name:	.asciz	"\\TTRAMSNP.TXT"
	.even
out:	.space	64
