| The 68040's cache, MOVE16 and rounding FPU instructions, for the
| disassembler's length test.
	.text
	move16	(%a0)+,(%a1)+
	move16	(%a2)+,0x12345678
	move16	0x12345678,(%a3)+
	move16	(%a4),0x1234
	move16	0x1234,(%a5)
	cinvl	%dc,(%a0)
	cinvp	%ic,(%a1)
	cinva	%bc
	cpushl	%bc,(%a2)
	cpushp	%dc,(%a3)
	cpusha	%ic
	fsmove.x	%fp0,%fp1
	fdmove.l	%d0,%fp2
	fsadd.x	%fp1,%fp2
	fdadd.s	(%a0),%fp3
	fssqrt.x	%fp4
	fdsqrt.w	#4,%fp5
	fsabs.x	%fp6,%fp7
	fdneg.x	%fp0
	fsdiv.x	%fp1,%fp2
	fdmul.l	%d3,%fp4
	fssub.x	%fp5,%fp6
	fdsub.b	(%a1)+,%fp7
	fsmul.x	%fp0,%fp1
	fddiv.x	%fp2,%fp3
	fsneg.x	%fp4,%fp5
	fdabs.x	%fp6
	fmove.x	%fp0,%fp1
	movec	%urp,%d0
	movec	%d1,%srp
	movec	%tc,%a0
	movec	%itt0,%d2
	movec	%d3,%dtt1
	movec	%mmusr,%d4
	extb.l	%d0
	nop
