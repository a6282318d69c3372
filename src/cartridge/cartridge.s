| Dovrin's built-in cartridge program, linked at $FA0000 and copied there
| unchanged (14724 bytes). TOS finds one application in it: the init
| routine runs before the disk boot and tells the emulator that TOS is up
| (SYSINIT); the application shows the keyboard shortcuts. The GEMDOS layer
| points trap #1 at `gemdos', where the emulator serves calls on its host
| directory drives and the program loads programs from them for Pexec.
|
| Hook opcodes, illegal on a 68000 and served by the emulator only here:
|   $0008  GEMDOS: served (Z set), load a program (V set), else TOS's call
|   $000A  SYSINIT
|   $000C  VDI: back to the saved return address of an intercepted trap #2
| The addresses below are fixed: the emulator knows them. The program
| loader of the GEMDOS entry follows the jingle.

	.text
	.globl	cartridge

| GEMDOS calls of the program
Fsetdta		= 0x1A
Fgetdta		= 0x2F
Sversion	= 0x30
Fopen		= 0x3D
Fclose		= 0x3E
Fread		= 0x3F
Malloc		= 0x48
Mfree		= 0x49
Pexec		= 0x4B
Fsfirst		= 0x4E
Cconws		= 0x09
Crawcin		= 0x07
Pterm0		= 0x00
Dosound		= 32			| XBIOS

EPLFMT		= -66			| not a program
ENSMEM		= -39			| not enough memory
PRG_MAGIC	= 0x601A
longframe	= 0x59E			| system variable: exception frames carry a format word

| Program header (28 bytes) and basepage fields
PH_TLEN		= 2
PH_DLEN		= 6
PH_BLEN		= 10
PH_SLEN		= 14
PH_FLAGS	= 22
PH_ABSFLAG	= 26
PH_SIZE		= 28
P_HITPA		= 4
P_TBASE		= 8
P_TLEN		= 12
P_DBASE		= 16
P_DLEN		= 20
P_BBASE		= 24
P_BLEN		= 28
P_ENV		= 44
BASEPAGE_SIZE	= 256

| The program loader's frame on its own stack: its DTA and the program
| header, below the caller's registers d3-d7/a3-a6, the caller's stack
| pointer and the stack's block. The caller's d1-d2/a0-a2 stay on the
| caller's stack.
LOC_DTA		= 0			| 44 bytes; the file length at +26
LOC_HDR		= 44
LOC_SIZE	= 72
CALLER_SAVED	= 20			| d1-d2/a0-a2
STACK_SIZE	= 1024			| the loader's stack (interrupts use it too)
DTA_LENGTH	= 26

cartridge:
	.long	0xABCDEF42		| cartridge mark
	.long	0			| next application: none
	.long	0x08000000+init		| init routine; bit 3 of the top byte: before the disk boot
	.long	run			| the application
	.word	0x5800			| time
	.word	0x3229			| date
	.long	0x369E			| size
	.asciz	"DOVRIN.TOS"
	.org	0x24
old_gemdos:
	.long	0			| TOS's trap #1 vector, kept by the GEMDOS layer
	.org	0x28
vdi_hook:
	.word	0x000C			| intercepted VDI calls return here
	.org	0x2A

| Trap #1 handler
gemdos:
	.word	0x0008
	bvs.w	pexec			| a program on a host drive: load it (after the jingle)
	bne.s	to_tos			| not for the emulator
	rte				| served: D0 holds the result
to_tos:
	move.l	old_gemdos,-(%sp)
	rts

| Init routine, run by TOS at boot: Line-A init leaves the Line-A base in
| D0 and the font table in A1 for SYSINIT.
	.org	0x2E0
init:
	.word	0xA000
	.word	0x000A
	rts

| The application: a jingle, the shortcut list, a key, the end.
run:
	pea	jingle
	move.w	#Dosound,-(%sp)
	trap	#14
	addq.l	#6,%sp
	pea	help
	move.w	#Cconws,-(%sp)
	trap	#1
	addq.l	#6,%sp
	move.w	#Crawcin,-(%sp)
	trap	#1
	addq.l	#2,%sp
	move.w	#Pterm0,-(%sp)
	trap	#1

help:
	.ascii	"\033E"
	.ascii	"Dovrin built-in cartridge\r\n\r\n"
	.ascii	"Keyboard shortcuts (Mod: the shortcut\r\n"
	.ascii	"modifier key)\r\n\r\n"
	.ascii	" F12, Mod+O    settings\r\n"
	.ascii	" F11, Mod+Ret  full screen\r\n"
	.ascii	" Mod+G         grab the mouse\r\n"
	.ascii	" Mod+C, Mod+R  cold, warm reset\r\n"
	.ascii	" Mod+S         screenshot\r\n"
	.ascii	" Mod+A, Mod+Y  record video, sound\r\n"
	.ascii	" Mod+M         sound on/off\r\n"
	.ascii	" Mod+W         fast forward\r\n"
	.ascii	" Mod+J         cursor keys as joystick\r\n"
	.ascii	" Mod+D         insert disk A\r\n"
	.ascii	" Mod+K, Mod+L  save, load memory\r\n"
	.ascii	" P             pause\r\n"
	.ascii	" Mod+Q         quit\r\n\r\n"
	.asciz	"Press a key.\r\n"

| Sound-chip commands for Dosound: register/value pairs, $82 n waits n
| fiftieths of a second, $FF 0 ends. A rising C major arpeggio on channel A.
	.org	0x584
jingle:
	.byte	7,0xFE			| mixer: tone A only, both ports outputs
	.byte	8,13			| channel A volume
	.byte	0,239,1,0,0x82,6	| C
	.byte	0,190,1,0,0x82,6	| E
	.byte	0,159,1,0,0x82,6	| G
	.byte	0,119,1,0,0x82,18	| C an octave up
	.byte	8,0			| silent
	.byte	7,0xFF
	.byte	0xFF,0
	.even

| Pexec of a program on a host directory drive. Modes 0 (load and go) and
| 3 (load) are done here; TOS then starts a mode 0 program from the
| basepage (mode 6, or 4 before GEMDOS 0.15). The caller's registers are
| kept but for D0. Any GEMDOS error ends the call with it in D0.
|
| Mode 6 gives the program its basepage and environment, so that its end
| gives them back. Mode 4 leaves them with the caller (TOS's AUTO-folder
| runner, say), for good: the loader then makes that call itself and gives
| them back when the program has ended by Pterm or Pterm0. Ptermres keeps
| them: the emulator tells the two apart by writing the basepage into the
| name field of that Pexec 4 call at a Pterm or Pterm0 (and only there).
|
| The loader runs on a stack of its own, taken with Malloc and given back
| before it leaves: the caller's stack may be small (TOS's AUTO-folder
| runner calls Pexec with its stack at the top of its own 256-byte
| basepage, just above its DTA). On the caller's stack the loader keeps
| only the registers that GEMDOS calls change and what its Malloc and
| Mfree calls push. A failed load gives back all it took (the basepage,
| its environment copy and the stack), so the next program loads where
| this one would have.
pexec:
	movem.l	%d1-%d2/%a0-%a2,-(%sp)
	lea	CALLER_SAVED(%sp),%a0
	bsr	args
	move.w	2(%a1),%d0		| the Pexec mode
	beq.s	1f
	cmp.w	#3,%d0
	beq.s	1f
	movem.l	(%sp)+,%d1-%d2/%a0-%a2	| another mode: TOS's call
	bra	to_tos
1:	move.l	#STACK_SIZE,-(%sp)	| the loader's stack
	move.w	#Malloc,-(%sp)
	trap	#1
	addq.l	#6,%sp
	tst.l	%d0
	bgt.s	2f
	moveq	#ENSMEM,%d0
	movem.l	(%sp)+,%d1-%d2/%a0-%a2
	rte
2:	movea.l	%sp,%a0
	movea.l	%d0,%sp
	lea	STACK_SIZE(%sp),%sp
	move.l	%d0,-(%sp)		| the stack's block
	move.l	%a0,-(%sp)		| the caller's stack
	movem.l	%d3-%d7/%a3-%a6,-(%sp)
	lea	-LOC_SIZE(%sp),%sp
	movea.l	%sp,%a4
	lea	CALLER_SAVED(%a0),%a0
	bsr	args
	movea.l	%a1,%a3			| a3: the Pexec arguments

	| The file must exist: Fsfirst with our own DTA, the caller's kept.
find:
	move.w	#Fgetdta,-(%sp)
	trap	#1
	addq.l	#2,%sp
	move.l	%d0,%d6
	pea	LOC_DTA(%a4)
	move.w	#Fsetdta,-(%sp)
	trap	#1
	addq.l	#6,%sp
	move.w	#0x07,-(%sp)		| read-only, hidden and system files too
	move.l	4(%a3),-(%sp)
	move.w	#Fsfirst,-(%sp)
	trap	#1
	addq.l	#8,%sp
	move.l	%d0,%d7
	move.l	%d6,-(%sp)
	move.w	#Fsetdta,-(%sp)
	trap	#1
	addq.l	#6,%sp
	move.l	%d7,%d0
	bmi	done
	move.l	LOC_DTA+DTA_LENGTH(%a4),%d5
	sub.l	#PH_SIZE,%d5		| d5: the file after its header

	| Open it and read its header.
	clr.w	-(%sp)
	move.l	4(%a3),-(%sp)
	move.w	#Fopen,-(%sp)
	trap	#1
	addq.l	#8,%sp
	tst.l	%d0
	bmi	done
	move.w	%d0,%d3			| d3: the file handle
	pea	LOC_HDR(%a4)
	move.l	#PH_SIZE,-(%sp)
	move.w	%d3,-(%sp)
	move.w	#Fread,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	tst.l	%d0
	bmi	close_fail
	moveq	#EPLFMT,%d7
	cmp.l	#PH_SIZE,%d0
	bne	close_fail_d7
	cmp.w	#PRG_MAGIC,LOC_HDR(%a4)
	bne	close_fail_d7

	| A basepage for the program's flags (Pexec 7); mode 5 where TOS does
	| not know mode 7.
	move.l	12(%a3),-(%sp)		| environment
	move.l	8(%a3),-(%sp)		| command line
	move.l	LOC_HDR+PH_FLAGS(%a4),-(%sp)
	move.w	#7,-(%sp)
	move.w	#Pexec,-(%sp)
	trap	#1
	lea	16(%sp),%sp
	tst.l	%d0
	bpl.s	1f
	move.l	12(%a3),-(%sp)
	move.l	8(%a3),-(%sp)
	clr.l	-(%sp)
	move.w	#5,-(%sp)
	move.w	#Pexec,-(%sp)
	trap	#1
	lea	16(%sp),%sp
	tst.l	%d0
	bmi	close_fail
1:	movea.l	%d0,%a5			| a5: the basepage

	| Text and data must be in the file; text, data and BSS, and while
	| loading the whole rest of the file (symbols, fixups), must fit in
	| the memory after the basepage.
	moveq	#EPLFMT,%d7
	move.l	LOC_HDR+PH_TLEN(%a4),%d4
	add.l	LOC_HDR+PH_DLEN(%a4),%d4
	bcs	free_close_fail
	cmp.l	%d5,%d4
	bhi	free_close_fail		| d4: text and data
	moveq	#ENSMEM,%d7
	move.l	%d4,%d0
	add.l	LOC_HDR+PH_BLEN(%a4),%d0
	bcs	free_close_fail
	cmp.l	%d5,%d0
	bhs.s	2f
	move.l	%d5,%d0
2:	move.l	P_HITPA(%a5),%d1
	sub.l	%a5,%d1
	sub.l	#BASEPAGE_SIZE,%d1
	bcs	free_close_fail
	cmp.l	%d0,%d1
	bcs	free_close_fail

	| The rest of the file goes after the basepage.
	pea	BASEPAGE_SIZE(%a5)
	move.l	%d5,-(%sp)
	move.w	%d3,-(%sp)
	move.w	#Fread,-(%sp)
	trap	#1
	lea	12(%sp),%sp
	move.l	%d0,%d7
	bmi	free_close_fail
	moveq	#EPLFMT,%d7
	cmp.l	%d5,%d0
	bne	free_close_fail
	move.w	%d3,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp

	| The segments in the basepage
	lea	BASEPAGE_SIZE(%a5),%a0
	move.l	%a0,P_TBASE(%a5)
	move.l	LOC_HDR+PH_TLEN(%a4),%d0
	move.l	%d0,P_TLEN(%a5)
	adda.l	%d0,%a0
	move.l	%a0,P_DBASE(%a5)
	move.l	LOC_HDR+PH_DLEN(%a4),%d0
	move.l	%d0,P_DLEN(%a5)
	adda.l	%d0,%a0
	move.l	%a0,P_BBASE(%a5)
	move.l	LOC_HDR+PH_BLEN(%a4),P_BLEN(%a5)

	| Relocation: the fixup list follows the symbols. Its first long is
	| the offset of the first long to fix (0: none); then each byte
	| advances by its value (1: by 254 without a fix; 0 ends the list).
	| Every fix must lie in text and data, the list in the loaded file.
	tst.w	LOC_HDR+PH_ABSFLAG(%a4)
	bne	clear_bss
	moveq	#EPLFMT,%d7
	move.l	P_TBASE(%a5),%d2	| d2: what each fix adds
	move.l	%d4,%d0
	add.l	LOC_HDR+PH_SLEN(%a4),%d0
	bcs	free_fail
	move.l	%d0,%d1
	addq.l	#4,%d1
	bcs	free_fail
	cmp.l	%d5,%d1
	bhi	free_fail
	movea.l	%d2,%a1
	adda.l	%d0,%a1			| a1: the fixup list
	movea.l	%d2,%a2
	adda.l	%d5,%a2			| a2: the end of the loaded file
	moveq	#3,%d1
3:	lsl.l	#8,%d6			| the first long, a byte at a time: it may be odd
	move.b	(%a1)+,%d6
	dbra	%d1,3b
	tst.l	%d6			| d6: the offset of the next fix
	beq.s	clear_bss
fix:
	btst	#0,%d6
	bne	free_fail
	move.l	%d6,%d0
	addq.l	#4,%d0
	bcs	free_fail
	cmp.l	%d4,%d0
	bhi	free_fail
	movea.l	%d2,%a0
	adda.l	%d6,%a0
	add.l	%d2,(%a0)
next_fix:
	cmpa.l	%a2,%a1
	bcc	free_fail		| no end mark in the file
	moveq	#0,%d0
	move.b	(%a1)+,%d0
	beq.s	clear_bss
	cmp.b	#1,%d0
	bne.s	4f
	add.l	#254,%d6
	bra.s	next_fix
4:	add.l	%d0,%d6
	bra.s	fix

	| The BSS is cleared (after the fixups, which it may hold).
clear_bss:
	movea.l	P_BBASE(%a5),%a0
	move.l	P_BLEN(%a5),%d0
	beq.s	loaded
	move.w	%a0,%d1
	btst	#0,%d1
	beq.s	5f
	clr.b	(%a0)+
	subq.l	#1,%d0
5:	move.l	%d0,%d1
	lsr.l	#2,%d1
	beq.s	7f
6:	clr.l	(%a0)+
	subq.l	#1,%d1
	bne.s	6b
7:	and.w	#3,%d0
	beq.s	loaded
8:	clr.b	(%a0)+
	subq.w	#1,%d0
	bne.s	8b

	| Mode 3 returns the basepage; mode 0 becomes TOS's Pexec of it.
loaded:
	cmp.w	#3,2(%a3)
	bne.s	go
	move.l	%a5,%d0
	bra.s	done
go:
	move.w	#Sversion,-(%sp)
	trap	#1
	addq.l	#2,%sp
	ror.w	#8,%d0			| major and minor the right way round
	cmp.w	#0x15,%d0
	bcs.s	go_here
	move.w	#6,2(%a3)
	clr.l	4(%a3)
	move.l	%a5,8(%a3)
	clr.l	12(%a3)
	bra.s	done
go_here:
	move.l	P_ENV(%a5),%d4		| d4: the environment
	clr.l	-(%sp)
	move.l	%a5,-(%sp)
	clr.l	-(%sp)			| the name: the basepage once it has ended
	move.w	#4,-(%sp)
	move.w	#Pexec,-(%sp)
	trap	#1
	move.l	%d0,%d7			| d7: the exit code
	cmpa.l	4(%sp),%a5
	lea	16(%sp),%sp
	bne.s	9f			| resident (or the end not seen): kept
	move.l	%d4,%d0
	bsr	free_env_basepage
9:	move.l	%d7,%d0
	bra.s	done

	| Error exits: d7 or d0 holds the error.
free_close_fail:
	bsr.s	free_basepage
close_fail_d7:
	move.l	%d7,%d0
close_fail:
	move.l	%d0,%d7
	move.w	%d3,-(%sp)
	move.w	#Fclose,-(%sp)
	trap	#1
	addq.l	#4,%sp
	move.l	%d7,%d0

	| The way out, d0 the result: back on the caller's stack, the loader's
	| stack given back, the caller's registers as they were. A call that
	| was rewritten to start the program (mode 6 or 4) goes on to TOS.
done:
	lea	LOC_SIZE(%sp),%sp
	movem.l	(%sp)+,%d3-%d7/%a3-%a6
	movea.l	(%sp)+,%a0		| the caller's stack
	movea.l	(%sp)+,%a1		| the stack's block
	movea.l	%a0,%sp
	move.l	%d0,-(%sp)
	move.l	%a1,-(%sp)
	move.w	#Mfree,-(%sp)
	trap	#1
	addq.l	#6,%sp
	lea	4+CALLER_SAVED(%sp),%a0
	bsr.s	args
	move.l	(%sp)+,%d0
	cmp.w	#4,2(%a1)
	beq.s	1f
	cmp.w	#6,2(%a1)
	beq.s	1f
	movem.l	(%sp)+,%d1-%d2/%a0-%a2
	rte
1:	movem.l	(%sp)+,%d1-%d2/%a0-%a2
	bra	to_tos
free_fail:
	bsr.s	free_basepage
	move.l	%d7,%d0
	bra.s	done

| Gives back the basepage and its environment copy.
free_basepage:
	move.l	P_ENV(%a5),%d0
| Gives back the environment d0 (0: none) and the basepage.
free_env_basepage:
	tst.l	%d0
	beq.s	1f
	move.l	%d0,-(%sp)
	move.w	#Mfree,-(%sp)
	trap	#1
	addq.l	#6,%sp
1:	move.l	%a5,-(%sp)
	move.w	#Mfree,-(%sp)
	trap	#1
	addq.l	#6,%sp
	rts

| a1: the arguments of the trap whose exception frame a0 points at: on
| the user stack for a call from user mode, else after the frame (6
| bytes, 8 with a format word).
args:	btst	#5,(%a0)		| S bit of the stacked SR
	bne.s	1f
	move.l	%usp,%a1
	rts
1:	lea	6(%a0),%a1
	tst.w	longframe.w
	beq.s	2f
	addq.l	#2,%a1
2:	rts

	.org	0x3984
