| Instruction fetches of a 68040 or a 68060 that run into the bus-error
| region after 4 MB of ST RAM, twice each: a MOVE.L #imm,D0 whose opcode
| is the last word of RAM and whose immediate lies past it, with the
| instruction cache on, and a jump to the first address past RAM with the
| cache off. A line whose read from memory faulted is not held, so the
| second run faults as the first did, at the same instruction. The
| bus-error handler stores the PC of each frame and resumes at the address
| in A6. At RESULTS:
|   0x00, 0x04 the PCs of the two faults with the cache on (END - 2)
|   0x08, 0x0C the PCs of the two faults with the cache off (END)
|   0x10 0 (no fault more)
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
END		= 0x400000	| the end of RAM
MOVE_L_D0	= 0x203C

	.arch	68040
	.text
	lea	0x8000,%sp
	move.l	#buserr,0x08
	lea	RESULTS,%a5
	clr.l	RESULTS+0x10
	move.w	#MOVE_L_D0,END-2
	cinva	%bc
	move.l	#0x8000,%d0		| the instruction cache on
	movec	%d0,%cacr
	lea	1f(%pc),%a6
	jsr	END-2
1:	lea	2f(%pc),%a6
	jsr	END-2
2:	moveq	#0,%d0			| and off
	movec	%d0,%cacr
	lea	3f(%pc),%a6
	jsr	END
3:	lea	4f(%pc),%a6
	jsr	END
4:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

buserr:	move.l	2(%sp),(%a5)+		| the frame's PC
	lea	0x8000,%sp
	jmp	(%a6)
