| The 68030's memory management unit instructions and a 68882, for the
| disassembler's length test.
	.text
start:
	pmove	(%a0),%tc
	pmove	%tc,(%a1)
	pmovefd	(%a0),%tc
	pmove	(%a2),%srp
	pmove	%srp,(%a3)
	pmove	(%a4),%crp
	pmove	%crp,0x10(%a5)
	pmovefd	0x1234,%crp
	pmove	(%a0),%tt0
	pmove	%tt1,(%a1)
	pmovefd	(%a2),%tt1
	pmove	%psr,(%a0)
	pmove	(%a1),%psr
	pflusha
	pflush	#1,#3
	pflush	%sfc,#7,(%a0)
	pflush	%d1,#0
	ploadr	#1,(%a0)
	ploadw	%sfc,(%a1)
	ploadr	%dfc,0x1234
	ploadw	%d2,0x10(%a2)
	ptestr	#1,(%a0),#7
	ptestw	%sfc,0x10(%a1),#3
	ptestr	%d0,(%a2),#7,%a3
	ptestw	%dfc,0x12345678,#1,%a4
	fadd.x	%fp0,%fp1
	fmove.l	%fpsr,(%a0)
	movec	%cacr,%d0
	movec	%d1,%caar
	movec	%msp,%a0
	movec	%isp,%a1
	nop
