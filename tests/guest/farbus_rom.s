| The space of a 32-bit map where nothing answers, from 16 MB up to the copy
| of the low 16 MB at the top ($FF000000): every access there, a jump's
| fetch as a data access, takes a bus error. Case n, results at
| RESULTS + 0x20 * n:
|   0 JMP to $80000000
|   1 JSR to $80000000
|   2 RTS to $80000000
|   3 RTE (format 0) to $80000000
|   4 BRA.L to $80000000, from a copy at BRANCH
|   5 a long read of $80000000
|   6 a byte write at $FE000001 (the TT's VME window)
|   7 a word read of $FEFFFFFE, the last word below the copy
|   8 200 long reads of $C0000000 in a loop, from a copy at READ (a
|     guest's, not the ROM's, whose bus errors the emulator reports)
|   9 after DONE: the PC a snapshot is given (the program spins there)
| For the first fault of a case the handler stores:
|   +0x00 the frame's format and vector offset word
|   +0x04 its PC
|   +0x08 the long at offset 0x10 (the 68020/68030's fault address)
| and it counts the faults at +0x0C; it drops the frame and goes on with
| the next case. After case 8 the program marks DONE and ends the emulator
| through the Native Features with the number of bus errors as its exit
| value (208; 209 once case 9 faulted); without them it spins.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
BRANCH		= 0x2000
READ		= 0x2010
FAR		= 0x80000000
	.include "casefault.inc"

	.arch	68030
	.text
	lea	0x8000,%sp
	move.l	#bus_error,0x08
	move.l	#no_natfeats,0x10	| illegal instruction: the feature's opcodes
	lea	RESULTS,%a0
	move.w	#0x20*10/4-1,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	clr.l	DONE
	move.w	#0x60FF,BRANCH		| bra.l FAR
	move.l	#FAR-(BRANCH+2),BRANCH+2
	move.w	#0x2039,READ		| move.l $C0000000,d0
	move.l	#0xC0000000,READ+2
	move.l	%sp,%a6

	moveq	#0,%d7
	move.l	#case1,NEXT
	jmp	FAR
case1:	move.l	%a6,%sp
	moveq	#1,%d7
	move.l	#case2,NEXT
	jsr	FAR
case2:	move.l	%a6,%sp
	moveq	#2,%d7
	move.l	#case3,NEXT
	pea	FAR
	rts
case3:	move.l	%a6,%sp
	moveq	#3,%d7
	move.l	#case4,NEXT
	clr.w	-(%sp)			| format 0
	pea	FAR
	move.w	#0x2700,-(%sp)
	rte
case4:	move.l	%a6,%sp
	moveq	#4,%d7
	move.l	#case5,NEXT
	jmp	BRANCH
case5:	move.l	%a6,%sp
	moveq	#5,%d7
	move.l	#case6,NEXT
	move.l	FAR,%d0
case6:	move.l	%a6,%sp
	moveq	#6,%d7
	move.l	#case7,NEXT
	move.b	%d0,0xFE000001
case7:	move.l	%a6,%sp
	moveq	#7,%d7
	move.l	#case8,NEXT
	move.w	0xFEFFFFFE,%d0
case8:	move.l	%a6,%sp
	moveq	#8,%d7
	move.l	#next8,NEXT
	move.l	#200,%d5
read8:	jmp	READ
next8:	move.l	%a6,%sp
	subq.l	#1,%d5
	bne.s	read8

	move.l	#0x600DF00D,DONE
	moveq	#9,%d7
	move.l	#report,NEXT
report:	move.l	%a6,%sp
	moveq	#0,%d5			| the faults of every case
	lea	RESULTS+0x0C,%a0
	moveq	#9,%d1
1:	add.l	(%a0),%d5
	lea	0x20(%a0),%a0
	dbra	%d1,1b
	pea	name_exit(%pc)
	bsr.s	nf_id
	addq.l	#4,%sp
	move.l	%d5,-(%sp)
	move.l	%d0,-(%sp)
	bsr.s	nf_call
no_natfeats:
	bra.s	no_natfeats		| a snapshot's PC is set here

bus_error:
	case_fault 5, 0x0C, go_on
	move.w	6(%sp),(%a5)
	move.l	2(%sp),4(%a5)
	move.l	16(%sp),8(%a5)
go_on:	move.w	#0x2700,%sr
	move.l	NEXT,%a5
	jmp	(%a5)

nf_id:	.short	0x7300
	rts
nf_call:
	.short	0x7301
	rts

name_exit:	.asciz	"NF_EXIT"
	.even
