| Test ROM for the GEMDOS host drive. It plays a small TOS: trap #1 answers
| the calls the host drive hands on (DTA, version, basepages, program
| start and end), trap #14 answers -1. It runs the built-in cartridge's
| init routine, which has the host drive take trap #1, makes one XBIOS
| Dbmsg call, then starts C:\GEMDOS.PRG with Pexec(0) as TOS would.
| Results in RAM: $400 the Pexec result (the program's exit code), $404
| the end mark, $408 the Dbmsg result, $40C the trap #1 vector after init.

OS_HEADER	= 0x800			| a stand-in OS header; its long at 0x28:
PROCESS		= 0x900			| the current basepage
ROM_BP		= 0x1000		| the ROM's own basepage
CHILD_BP	= 0x20000		| the program's basepage
HITPA		= 0x70000
SAVED_SP	= 0x904			| the stack at the program's start

	.text
	lea	0x8000,%sp
	lea	linea(%pc),%a0
	move.l	%a0,0x28
	lea	gemdos(%pc),%a0
	move.l	%a0,0x84
	lea	xbios(%pc),%a0
	move.l	%a0,0xB8
	move.l	#OS_HEADER,0x4F2
	move.l	#PROCESS,OS_HEADER+0x28
	move.l	#ROM_BP,PROCESS
	move.l	#ROM_BP+0x80,ROM_BP+0x20	| the ROM's DTA

	jsr	0xFA02E0			| the cartridge's init routine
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

| Line-A init: nothing to set up; go on behind the opcode
linea:	addq.l	#2,2(%sp)
	rte

xbios:	moveq	#-1,%d0
	rte

| Trap #1 of the stand-in TOS, for supervisor callers on a 68000: the
| call number follows the 6-byte frame.
gemdos:	lea	6(%sp),%a0
	move.w	(%a0),%d0
	cmp.w	#0x2F,%d0
	beq.s	fgetdta
	cmp.w	#0x1A,%d0
	beq.s	fsetdta
	cmp.w	#0x30,%d0
	beq.s	sversion
	cmp.w	#0x4B,%d0
	beq.w	pexec
	cmp.w	#0x4C,%d0
	beq.w	pterm
	cmp.w	#0x00,%d0
	beq.w	pterm0
	cmp.w	#0x0E,%d0
	beq.w	ok
	cmp.w	#0x49,%d0
	beq.w	ok
	moveq	#-32,%d0			| anything else: no such function
	rte
ok:	moveq	#0,%d0
	rte
fgetdta:
	movea.l	PROCESS,%a1
	move.l	0x20(%a1),%d0
	rte
fsetdta:
	movea.l	PROCESS,%a1
	move.l	2(%a0),0x20(%a1)
	moveq	#0,%d0
	rte
sversion:
	move.w	#0x2000,%d0			| GEMDOS 0.32
	rte

| Modes 5 and 7 make the basepage, 6 (and 4) start it.
pexec:	move.w	2(%a0),%d0
	cmp.w	#6,%d0
	beq.s	go
	cmp.w	#4,%d0
	beq.s	go
	lea	CHILD_BP,%a1
	moveq	#63,%d1
1:	clr.l	(%a1)+
	dbra	%d1,1b
	lea	CHILD_BP,%a1
	move.l	%a1,(%a1)			| lowest address of the TPA
	move.l	#HITPA,4(%a1)			| and the first above it
	move.l	#CHILD_BP+0x80,0x20(%a1)	| DTA
	move.l	PROCESS,0x24(%a1)		| parent
	move.l	%a1,%d0
	rte
go:	movea.l	8(%a0),%a1			| the basepage
	move.l	%a1,PROCESS
	move.l	%sp,SAVED_SP
	move.l	%a1,-(%sp)
	movea.l	8(%a1),%a2			| its text
	jsr	(%a2)
	moveq	#0,%d0				| returned: as Pterm0
	bra.s	terminate
pterm:	move.w	2(%a0),%d0
	ext.l	%d0
	bra.s	terminate
pterm0:	moveq	#0,%d0
| Back to the Pexec caller with the exit code
terminate:
	movea.l	SAVED_SP,%sp
	move.l	#ROM_BP,PROCESS
	rte

program:
	.asciz	"C:\\GEMDOS.PRG"
tail:	.byte	0,0
message:
	.asciz	"from the guest"
	.even
