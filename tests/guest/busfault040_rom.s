| A bus error that memory signals on a translated access of a 68040 or a
| 68060: translation on with a table that maps the first 256 KB of RAM onto
| itself (instruction fetches transparent through ITT0), except the pages
| READ and WRITE, which map onto BAD in the STE's bus-error space. Case 0
| reads the long at READ + 8, case 1 writes the long at WRITE + 0x10. The
| handler takes the fault address from the frame (the 68040's at 20, the
| 68060's at 8), maps the page there onto FIX + 0x1000 * case and returns,
| so the access runs again (a 68040 leaves the write to the handler, which
| does not make it); a fault address outside the table's 256 KB (the
| physical one) maps nothing, and after three faults translation goes off.
| For case n, at RESULTS + 0x10 * n:
|   +0x00 the first frame's format and vector offset word
|   +0x04 its fault address
|   +0x08 the faults taken
|   +0x0C its long at 12 (the 68040's SSW and WB3S, the 68060's FSLW)
| and RESULTS + 0x20 the long case 0 read, + 0x24 the long case 1 wrote
| at FIX + 0x1010.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end

READ		= 0x20000
WRITE		= 0x21000
FIX		= 0x22000
BAD		= 0x500000

	.arch	68040
	.include "mmu040map.inc"
	.text
	lea	0x8000,%sp
	move.l	#access_error,0x08
	lea	RESULTS,%a0
	moveq	#9,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b
	move.l	#0x54415247,FIX+8	| "TARG"
	clr.l	FIX+0x1010

	mmu040_identity_tables
	move.l	#BAD+1,PAGES+(READ>>10)
	move.l	#BAD+1,PAGES+(WRITE>>10)

	mmu040_translation_on

	moveq	#0,%d7
	move.l	READ+8,RESULTS+0x20
	moveq	#1,%d7
	move.l	#0x44444444,WRITE+0x10

	moveq	#0,%d0
	movec	%d0,%tc
	pflusha
	move.l	FIX+0x1010,RESULTS+0x24
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

access_error:
	movem.l	%d0-%d1/%a0-%a1,-(%sp)
	lea	16(%sp),%a1		| the frame
	move.l	%d7,%d0
	lsl.l	#4,%d0
	lea	RESULTS,%a0
	add.l	%d0,%a0
	addq.l	#1,8(%a0)
	move.l	20(%a1),%d1		| the 68040's fault address
	cmp.w	#0x4008,6(%a1)
	bne.s	1f
	move.l	8(%a1),%d1		| the 68060's
1:	cmp.l	#1,8(%a0)
	bne.s	2f
	move.w	6(%a1),(%a0)
	move.l	%d1,4(%a0)
	move.l	12(%a1),0x0C(%a0)	| the 68040's SSW, the 68060's FSLW
2:	cmp.l	#0x40000,%d1		| a page of the table: map it onto the fix
	bhs.s	3f
	lsr.l	#8,%d1
	lsr.l	#2,%d1
	and.w	#0xFFFC,%d1
	lea	PAGES,%a0
	add.l	%d1,%a0
	move.l	%d7,%d0
	moveq	#12,%d1
	lsl.l	%d1,%d0
	add.l	#FIX+1,%d0
	move.l	%d0,(%a0)
	pflusha
3:	lea	RESULTS,%a0
	move.l	%d7,%d0
	lsl.l	#4,%d0
	cmp.l	#3,8(%a0,%d0.l)
	blo.s	4f
	moveq	#0,%d0			| a fault that never goes: translation off
	movec	%d0,%tc
4:	movem.l	(%sp)+,%d0-%d1/%a0-%a1
	rte
