| Test ROM for the GEMDOS host drive. It plays a small TOS (standintos.inc)
| and runs the built-in cartridge's init routine, which has the host drive
| take trap #1, makes one XBIOS Dbmsg call, then starts C:\GEMDOS.PRG with
| Pexec(0) as TOS would.
| Results in RAM: $400 the Pexec result (the program's exit code), $404
| the end mark, $408 the Dbmsg result, $40C the trap #1 vector after init.

	.text
	lea	0x8000,%sp
	bsr	tos_init
	move.l	0x84,0x40C

	pea	message(%pc)			| Dbmsg(5, 0xF000, message)
	move.w	#0xF000,-(%sp)
	move.w	#5,-(%sp)
	move.w	#11,-(%sp)
	trap	#14
	lea	10(%sp),%sp
	move.l	%d0,0x408

	clr.l	-(%sp)				| Pexec(0, name, tail, 0)
	pea	tail(%pc)
	pea	program(%pc)
	clr.w	-(%sp)
	move.w	#0x4B,-(%sp)
	trap	#1
	lea	16(%sp),%sp
	move.l	%d0,0x400
	move.l	#0x600DF00D,0x404
done:	bra.s	done

	.include "standintos.inc"

program:
	.asciz	"C:\\GEMDOS.PRG"
tail:	.byte	0,0
message:
	.asciz	"from the guest"
	.even
