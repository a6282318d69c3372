| Far branches in user mode (68020 and later): BRA.L, BSR.L and a taken
| BEQ.L whose 32-bit displacements ($01000000, $40000000 and $E1000000 beyond
| the next label) leave the program's memory far behind. The low 24 bits of
| each target are the next label's address, so where the address bus has 24
| lines each branch goes on at that label. The last one records the PC it
| reached (through LEA), goes back to the program's own address and writes
| \FARBRANC.TXT: "FAR=" the PC, then "DONE".
	.text
start:
	lea	out(%pc),%a5
0:	.word	0x60FF			| bra.l far1 + $01000000
	.long	0x01000000 + far1 - 0b - 2
far1:	.word	0x61FF			| bsr.l far2 + $40000000
	.long	0x40000000 + far2 - far1 - 2
far2:	addq.l	#4,%sp			| the far return address
	moveq	#0,%d0			| Z set: the BEQ.L is taken
1:	.word	0x67FF			| beq.l far3 + $E1000000
	.long	0xE1000000 + far3 - 1b - 2
	bra.s	done			| not taken: no FAR line
far3:	lea	far3(%pc),%a0
	move.l	%a0,%d0
	lea	t_far(%pc),%a0
	bsr	hexline
	lea	back(%pc),%a0		| the program's own address of back
	move.l	%a0,%d0
	andi.l	#0xFFFFFF,%d0
	movea.l	%d0,%a0
	jmp	(%a0)
back:
done:	lea	t_done(%pc),%a0
	bsr	puts
	bsr	newline
	lea	result_name(%pc),%a0
	bra	write_out_and_end

	.include "textout.inc"
	.include "resultfile.inc"

t_far:		.asciz	"FAR="
t_done:		.asciz	"DONE"
result_name:	.asciz	"\\FARBRANC.TXT"
	.even
out:	.space	64
