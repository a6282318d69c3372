| Bootstraps a DSP program that calls a subroutine in a loop, for the DSP
| debugger's stepping over calls (512 long writes to $FFA204 fill the DSP's
| program RAM and start it). The DSP program:
|	org p:0 / jmp start / org p:$40
|	start: jsr sub / jmp start
|	org p:$50 / sub: rts
HOST_DATA	= 0xFFA204

	.text
	lea	0x8000,%sp
	lea	dsp_program(%pc),%a0
	moveq	#3,%d0
send:	move.l	(%a0)+,HOST_DATA	| p:0000-0003
	dbra	%d0,send
	move.w	#59,%d0
pad1:	clr.l	HOST_DATA		| p:0004-003f
	dbra	%d0,pad1
	moveq	#3,%d0
send2:	move.l	(%a0)+,HOST_DATA	| p:0040-0043
	dbra	%d0,send2
	moveq	#11,%d0
pad2:	clr.l	HOST_DATA		| p:0044-004f
	dbra	%d0,pad2
	move.l	(%a0)+,HOST_DATA	| p:0050
	move.w	#430,%d0
pad3:	clr.l	HOST_DATA		| p:0051-01ff
	dbra	%d0,pad3
idle:	bra.s	idle

dsp_program:
	.long	0x0af080, 0x000040, 0x000000, 0x000000	| jmp p:$40
	.long	0x0bf080, 0x000050, 0x0af080, 0x000040	| jsr p:$50 / jmp p:$40
	.long	0x00000c				| rts
