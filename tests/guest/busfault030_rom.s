| Bus errors that memory signals on a 68020 or 68030, with the 68030's MMU
| or without: the format B frame's special status word and addresses. BAD
| lies in the STE's bus-error space. The program turns translation on with
| a table of 4 KB pages that maps every address onto itself except the page
| PAGE, which maps onto BAD (on a 68020, or a 68030 without its MMU, the
| MMU instructions change nothing or are skipped). Case n, results at
| RESULTS + 0x20 * n:
|   0 a supervisor data read of BAD
|   1 a user data write of BAD + 0x10
|   2 a user instruction fetch at USERCODE, in the supervisor's 2 KB (it
|     faults; a fetch that did not would run USERCODE, which notes it at
|     NOFETCH and traps)
|   3 a supervisor instruction fetch at BAD + 0x20 (only when case 2
|     faulted)
|   4 a supervisor data read of PAGE + 8
|   5 a supervisor instruction fetch at PAGE + 0x30 (only when case 4
|     faulted)
|   6 an RTE to user state at BAD + 0x50, the user stack at 0x7000: the
|     fetch at the new PC faults (only when case 2 faulted)
| For the first fault of a case the handler stores:
|   +0x00 the frame's format and vector offset word
|   +0x02 its special status word
|   +0x04 its fault address (offset 0x10)
|   +0x08 its stage B address (offset 0x24)
|   +0x10 its SR, +0x14 its PC
|   +0x18 USP
| and it counts the faults at +0x0C. It leaves the frame on the stack and
| goes on with the next case in supervisor state.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
NOFETCH		= 0x0F0C	| 1 when case 2 ran USERCODE
USERCODE	= 0x0400
BAD		= 0x500000
PAGE		= 0x20000
	.include "mmu030map.inc"
	.include "casefault.inc"
	.include "frameb.inc"

	.arch	68030
	.text
	lea	0x8000,%sp
	move.l	#bus_error,0x08
	move.l	#skip_mmu,0x2C		| line F: a 68020 has no MMU instructions
	move.l	#go_on,0x80		| TRAP #0 from USERCODE
	lea	RESULTS,%a0
	moveq	#55,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	clr.l	NOFETCH
	lea	user_code,%a0		| USERCODE: note that it ran, then trap
	lea	USERCODE,%a1
	moveq	#2,%d1
1:	move.l	(%a0)+,(%a1)+
	dbra	%d1,1b

	mmu030_identity_tables
	move.l	#BAD+1,TABLE_C+(PAGE>>10) | PAGE onto BAD
	lea	mmu_off,%a0		| (An) only: the 68020's line F skips 4 bytes
	pmove	(%a0),%tt0
	pmove	(%a0),%tt1
	lea	mmu_root,%a0
	pmove	(%a0),%crp
	pflusha
	lea	mmu_on,%a0
	pmove	(%a0),%tc

	moveq	#0,%d7
	move.l	#case1,NEXT
	move.l	%sp,%a6
	move.l	BAD,%d0
case1:	move.l	%a6,%sp
	moveq	#1,%d7
	move.l	#case2,NEXT
	move.l	#0x7000,%a0
	move.l	%a0,%usp
	move.w	#0x0700,%sr		| user state
	move.w	%d0,BAD+0x10
case2:	move.l	%a6,%sp
	moveq	#2,%d7
	move.l	#case3,NEXT
	move.w	#0x0700,%sr
	jmp	USERCODE
case3:	move.l	%a6,%sp
	moveq	#3,%d7
	move.l	#case4,NEXT
	tst.l	NOFETCH
	bne.s	case4
	jmp	BAD+0x20
case4:	move.l	%a6,%sp
	moveq	#4,%d7
	move.l	#case5,NEXT
	move.l	PAGE+8,%d0
case5:	move.l	%a6,%sp
	moveq	#5,%d7
	move.l	#case6,NEXT
	tst.l	RESULTS+0x8C		| faults of case 4
	beq.s	case6
	jmp	PAGE+0x30
case6:	move.l	%a6,%sp
	moveq	#6,%d7
	move.l	#done,NEXT
	tst.l	NOFETCH
	bne.s	done
	move.l	#0x7000,%a0
	move.l	%a0,%usp
	clr.w	-(%sp)			| format 0
	move.l	#BAD+0x50,-(%sp)
	move.w	#0x0700,-(%sp)		| user state
	rte
done:	move.l	%a6,%sp
	lea	mmu_off,%a0
	pmove	(%a0),%tc		| translation off
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

bus_error:
	case_fault 5, 0x0C, go_on
	record_format_b
	move.l	%usp,%a0
	move.l	%a0,0x18(%a5)
go_on:	move.w	#0x2700,%sr
	move.l	NEXT,%a5
	jmp	(%a5)

skip_mmu:
	addq.l	#4,2(%sp)		| each MMU instruction here is 4 bytes
	rte

	.balign	4
user_code:
	move.l	#1,NOFETCH
	trap	#0
	nop

mmu_off:
	.long	0			| TT0, TT1 and TC off
mmu_root:
	.long	0x7FFF0002,TABLE_A	| CRP: no limit, TABLE_A of short descriptors
mmu_on:
	.long	TC_ON
