| A bus error that memory signals on an instruction fetch of a 68040 or a
| 68060, with the MMU (translation on, instruction fetches transparent
| through ITT0) or without it (the MMU instructions then change nothing or
| are skipped): the frame names an instruction fetch of the mode it ran in.
| BAD lies in the STE's bus-error space. Case n, results at
| RESULTS + 0x20 * n:
|   0 a supervisor jump to BAD + 0x20
|   1 a user jump to BAD + 0x40
| For the first fault of a case the handler stores:
|   +0x00 the frame's format and vector offset word
|   +0x04 its PC
|   +0x08, +0x0C, +0x10 its longs at 8, 12 and 20 (the fault address and
|     status of each frame format)
| and it counts the faults at +0x14. It leaves the frame on the stack and
| goes on with the next case in supervisor state.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
BAD		= 0x500000

	.arch	68040
	.include "mmu040map.inc"
	.include "casefault.inc"
	.text
	lea	0x8000,%sp
	move.l	#access_error,0x08
	move.l	#skip_mmu,0x2C		| line F: an MMU instruction without the MMU
	lea	RESULTS,%a0
	moveq	#15,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b

	mmu040_identity_tables
	mmu040_translation_on

	move.l	%sp,%a6
	moveq	#0,%d7
	move.l	#case1,NEXT
	jmp	BAD+0x20
case1:	move.l	%a6,%sp
	moveq	#1,%d7
	move.l	#done,NEXT
	move.l	#0x7000,%a0
	move.l	%a0,%usp
	move.w	#0x0700,%sr		| user state, interrupts masked
	jmp	BAD+0x40
done:	move.l	%a6,%sp
	moveq	#0,%d0
	movec	%d0,%tc			| translation off
	pflusha
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

access_error:
	case_fault 5, 0x14, go_on
	case_frame_fields
go_on:	move.w	#0x2700,%sr
	move.l	NEXT,%a5
	jmp	(%a5)

skip_mmu:
	addq.l	#2,2(%sp)		| PFLUSHA is one word long
	rte
