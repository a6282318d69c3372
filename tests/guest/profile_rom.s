| A known workload for the CPU profiler: a subroutine called three times
| from one place, a loop of three instructions run 100 times, and at the end
| a spin inside two nested calls. The labels sit at fixed places (.org) so
| that the test can name them in a symbol file.
	.text
start:					| 0xe00030
	lea	0x8000,%sp
	moveq	#2,%d1
	move.w	#100,%d0
	lea	loop(%pc),%a0
	bra.s	calls
	.org	0x20
calls:					| 0xe00050
	bsr.s	leaf			| three calls from this place
	dbf	%d1,calls
	bra.s	loop
	.org	0x30
loop:					| 0xe00060, run 100 times
	subq.w	#1,%d0
	beq.s	done
	jmp	(%a0)			| 99 times back to the loop
done:	bsr.s	outer			| 0xe00066
	.org	0x50
leaf:					| 0xe00080
	nop
	rts
	.org	0x60
outer:					| 0xe00090
	bsr.s	inner
	.org	0x70
inner:					| 0xe000a0
	nop
spin:	bra.s	spin			| never returns
