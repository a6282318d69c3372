| A program from the AUTO folder that runs a table of steps: remote-control
| lines (XBIOS 255) of every kind, each aimed outside the folder shared as
| drive C: (relative names with .., names through a link, a command file
| that changes the working folder), renames on drive C:, printed text and
| sector writes to the floppy drives. At the end it leaves \ALL.TXT with
| DONE, then its last line quits the emulator.
|
| A step is a kind byte and its NUL-terminated texts:
|   'R' text        XBIOS 255 with the text
|   'N' old new     Frename(0, old, new)
|   'P' text        the text on the printer (Cprnout)
|   'W' drive       Flopwr of sector 1, track 0, side 0 of drive '0' or '1'
| and a zero byte ends the table.

Frename		= 0x56
Flopwr		= 9

	.include "remote.inc"
	.text
start:
	lea	steps(%pc),%a4
next:	move.b	(%a4)+,%d0
	beq	done
	cmp.b	#'R',%d0
	beq.s	remote
	cmp.b	#'N',%d0
	beq.s	rename
	cmp.b	#'P',%d0
	beq.s	print
	cmp.b	#'W',%d0
	beq.s	floppy
	bra	done			| an unknown kind: the table is wrong

remote:	remote_line (%a4)
	bsr.s	skip
	bra.s	next

rename:	move.l	%a4,%a3			| the old name
	bsr.s	skip
	move.l	%a4,-(%sp)		| Frename(0, old, new)
	move.l	%a3,-(%sp)
	clr.w	-(%sp)
	move.w	#Frename,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	bsr.s	skip
	bra.s	next

print:	print_text
	bra.s	next

floppy:	moveq	#0,%d0
	move.b	(%a4),%d0
	sub.b	#'0',%d0
	bsr.s	skip
	move.w	#1,-(%sp)		| Flopwr(out, 0, drive, sector 1, track 0, side 0, 1)
	clr.w	-(%sp)
	clr.w	-(%sp)
	move.w	#1,-(%sp)
	move.w	%d0,-(%sp)
	clr.l	-(%sp)
	pea	out(%pc)
	move.w	#Flopwr,-(%sp)
	trap	#14
	lea	20(%sp),%sp
	bra	next

| a4 past the text it points at
skip:	tst.b	(%a4)+
	bne.s	skip
	rts

done:	lea	out(%pc),%a5
	lea	t_done(%pc),%a0
	bsr	puts
	bsr	newline
	lea	result_name(%pc),%a0
	bsr	write_out
	remote_line quit(%pc)
	clr.w	-(%sp)			| Pterm0
	trap	#1

	.include "textout.inc"
	.include "resultfile.inc"

steps:
| The user's default names: the snapshot, the recordings, the screenshots'
| working folder and the devices' files all lie outside the shared folder.
	.byte 'R'
	.asciz	"dovrin-debug statesave"
	.byte 'R'
	.asciz	"dovrin-debug stateload"
	.byte 'R'
	.asciz	"dovrin-shortcut savemem"
	.byte 'R'
	.asciz	"dovrin-shortcut screenshot"
	.byte 'R'
	.asciz	"dovrin-shortcut recanim"
	.byte 'R'
	.asciz	"dovrin-shortcut recsound"
	.byte 'R'
	.asciz	"dovrin-enable printer"
	.byte 'R'
	.asciz	"dovrin-toggle rs232"
	.byte 'R'
	.asciz	"dovrin-enable midi"
	.byte 'R'
	.asciz	"dovrin-disable printer"
| Options naming files outside: relative, with .., through the user's link
	.byte 'R'
	.asciz	"dovrin-option --printer outside/printer.txt"
	.byte 'R'
	.asciz	"dovrin-option --midi-in drive/LINK/secret.txt"
	.byte 'R'
	.asciz	"dovrin-option --midi-out drive/../outside/midi.out"
	.byte 'R'
	.asciz	"dovrin-option --rs232-in outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-option --rs232-out drive/LINK/rs232.out"
	.byte 'R'
	.asciz	"dovrin-option --disk-a outside/disk.st"
	.byte 'R'
	.asciz	"dovrin-option --disk-b drive/LINK/disk.st"
	.byte 'R'
	.asciz	"dovrin-option --acsi 1=outside/disk.st"
	.byte 'R'
	.asciz	"dovrin-option --ide-master drive/../outside/disk.st"
	.byte 'R'
	.asciz	"dovrin-option --ide-slave outside/disk.st"
	.byte 'R'
	.asciz	"dovrin-option --memstate outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-option --tos drive/LINK/secret.txt"
	.byte 'R'
	.asciz	"dovrin-option --cartridge outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-option --keymap outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-option --avi-file outside/rec.avi"
	.byte 'R'
	.asciz	"dovrin-option --trace-file outside/trace.txt"
	.byte 'R'
	.asciz	"dovrin-option --log-file drive/LINK/log.txt"
	.byte 'R'
	.asciz	"dovrin-option --configfile outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-option --parse drive/CMDS.TXT"
	.byte 'R'
	.asciz	"dovrin-option --harddrive outside"
	.byte 'R'
	.asciz	"dovrin-option --saveconfig"
	.byte 'R'
	.asciz	"dovrin-option outside"
| Every path type
	.byte 'R'
	.asciz	"dovrin-path memauto outside/auto.sav"
	.byte 'R'
	.asciz	"dovrin-path memsave drive/../outside/mem.sav"
	.byte 'R'
	.asciz	"dovrin-shortcut savemem"
	.byte 'R'
	.asciz	"dovrin-path midiin drive/LINK/secret.txt"
	.byte 'R'
	.asciz	"dovrin-path midiout outside/midi.out"
	.byte 'R'
	.asciz	"dovrin-path printout drive/LINK/path.txt"
	.byte 'R'
	.asciz	"dovrin-path soundout outside/sound.wav"
	.byte 'R'
	.asciz	"dovrin-path rs232in outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-path rs232out drive/../outside/rs232.out"
| Debugger commands naming host files
	.byte 'R'
	.asciz	"dovrin-debug savebin outside/saved.bin 0 16"
	.byte 'R'
	.asciz	"dovrin-debug loadbin drive/LINK/secret.txt $10000"
	.byte 'R'
	.asciz	"dovrin-debug rename outside/secret.txt drive/stolen.txt"
	.byte 'R'
	.asciz	"dovrin-debug logfile drive/../outside/debug.log"
	.byte 'R'
	.asciz	"dovrin-debug cd outside"
	.byte 'R'
	.asciz	"dovrin-debug history save outside/history.txt"
	.byte 'R'
	.asciz	"dovrin-debug profile save outside/profile.txt"
	.byte 'R'
	.asciz	"dovrin-debug profile loops drive/LINK/loops.txt"
	.byte 'R'
	.asciz	"dovrin-debug dspprofile save outside/dspprofile.txt"
	.byte 'R'
	.asciz	"dovrin-debug dspprofile loops outside/dsploops.txt"
	.byte 'R'
	.asciz	"dovrin-debug info file outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-debug lock file outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-debug symbols outside/secret.txt"
	.byte 'R'
	.asciz	"dovrin-debug dspsymbols drive/LINK/secret.txt"
	.byte 'R'
	.asciz	"dovrin-debug setopt --printer outside/setopt.txt"
	.byte 'R'
	.asciz	"dovrin-debug b pc=0 :file drive/CMDS.TXT"
	.byte 'R'
	.asciz	"dovrin-debug m 0-$ffffffff"
	.byte 'R'
	.asciz	"dovrin-debug history on 2000000000"
| A command file: its relative names count from its own folder, and its
| absolute ones (written by the test) lie outside
	.byte 'R'
	.asciz	"dovrin-debug parse drive/CMDS.TXT"
| Keys, mouse, pause and continue, shortcuts that name no file
	.byte 'R'
	.asciz	"dovrin-event doubleclick"
	.byte 'R'
	.asciz	"dovrin-event rightdown"
	.byte 'R'
	.asciz	"dovrin-event rightup"
	.byte 'R'
	.asciz	"dovrin-embed-info"
	.byte 'R'
	.asciz	"dovrin-stop\ndovrin-cont"
	.byte 'R'
	.asciz	"dovrin-shortcut mousegrab\ndovrin-shortcut mousegrab"
	.byte 'R'
	.asciz	"dovrin-shortcut bosskey\ndovrin-cont"
| Names inside the folder, taken: the command file names drive A's disk
| relative to its own folder, the printer, snapshot, recording and drive
| B's disk lie in SUB
	.byte 'R'
	.asciz	"dovrin-debug parse drive/P3.TXT"
	.byte 'R'
	.asciz	"dovrin-option --printer drive/SUB/PRINT.TXT"
	.byte 'R'
	.asciz	"dovrin-path memsave drive/SUB/STATE.SAV"
	.byte 'R'
	.asciz	"dovrin-option --avi-file drive/SUB/REC.AVI"
	.byte 'R'
	.asciz	"dovrin-option --disk-b drive/SUB/B.ST"
| SUB goes away and the user's link to the outside would take its place
| (its rename is refused: the names of SUB then find no folder)
	.byte 'N'
	.asciz	"C:\\SUB"
	.asciz	"C:\\SUB2"
	.byte 'N'
	.asciz	"C:\\ULINK"
	.asciz	"C:\\SUB"
	.byte 'P'
	.asciz	"PRINTED\r\n"
	.byte 'R'
	.asciz	"dovrin-shortcut savemem"
	.byte 'R'
	.asciz	"dovrin-shortcut recanim"
	.byte 'W'
	.asciz	"0"
	.byte 'W'
	.asciz	"1"
	.byte 0

quit:		.asciz	"dovrin-shortcut quit"
t_done:		.asciz	"DONE"
result_name:	.asciz	"C:\\ALL.TXT"
	.even
out:	.space	512
