| FPU results as a program sees them, on a 68030 with a 68882 or on a
| 68040: FPSR's bytes through a write and a saved and restored context, the
| exception byte of each operation, the accrued byte, the condition codes,
| rounding to nearest, then the operations a 68040 leaves to software
| (FSCALE, FLOG2, FLOGNP1, FETOXM1, FGETEXP, FGETMAN, FINT, FREM, FMOD and
| packed-decimal stores). The results go to RESULTS in the order of the
| comments' offsets; on a 68040 the operations it traps continue after
| their instruction and leave their slots as they were.
RESULTS		= 0x1000
TRAPS		= 0x0F00	| long: instructions the 68040 left to software
DONE		= 0x0F04	| long: 0x600DF00D at the end

	.arch	68040
	.text
	lea	0x8000,%sp
	move.l	#skip,0x2C		| line F: an unimplemented instruction
	move.l	#skip,0xDC		| vector 55: an unimplemented data type
	clr.l	TRAPS
	lea	RESULTS,%a0

| FPSR keeps every byte written to it, also through a saved context.
	fmove.l	#0x0000FEF8,%fpsr
	fmovem.l %fpcr/%fpsr/%fpiar,-(%sp)
	fmove.l	#0,%fpsr
	fmovem.l (%sp)+,%fpcr/%fpsr/%fpiar
	fmove.l	%fpsr,(%a0)+		| 0x00

| Each operation replaces the exception byte; the accrued byte keeps all.
	fmove.l	#0,%fpsr
	fmove.l	#1,%fp0
	fdiv.l	#0,%fp0			| +infinity, DZ
	fmove.l	%fpsr,(%a0)+		| 0x04
	fadd.l	#1,%fp0			| exact
	fmove.l	%fpsr,(%a0)+		| 0x08
	fmove.l	#3,%fp1
	fcmp.l	#3,%fp1			| equal
	fmove.l	%fpsr,(%a0)+		| 0x0C

| A signalling test of a NaN: BSUN, accrued IOP.
	fmove.l	#0,%fpsr
	fmove.s	quiet_nan(%pc),%fp2
	fsgt	%d0
	fmove.l	%fpsr,(%a0)+		| 0x10

| Condition codes of -0 and of minus infinity.
	fmove.l	#0,%fpsr
	ftst.s	minus_zero(%pc)
	fmove.l	%fpsr,(%a0)+		| 0x14
	ftst.s	minus_infinity(%pc)
	fmove.l	%fpsr,(%a0)+		| 0x18

| Stores to nearest: halves go to the even integer.
	fmove.l	#0,%fpsr
	fmove.s	two_and_a_half(%pc),%fp0
	fmove.l	%fp0,(%a0)+		| 0x1C
	fneg.x	%fp0
	fmove.l	%fp0,(%a0)+		| 0x20
	fmove.l	%fpsr,(%a0)+		| 0x24

| What the 68040 leaves to software.
	fmove.l	#1,%fp0
	fscale.l #1000,%fp0
	fmove.d	%fp0,(%a0)+		| 0x28
	flog2.l	#8,%fp0
	fmove.d	%fp0,(%a0)+		| 0x30
	flognp1.d tiny(%pc),%fp0
	fmove.d	%fp0,(%a0)+		| 0x38
	fetoxm1.d tiny(%pc),%fp0
	fmove.d	%fp0,(%a0)+		| 0x40
	fmove.l	#0,%fpsr
	fgetexp.s plus_infinity(%pc),%fp0
	fmove.l	%fpsr,(%a0)+		| 0x48
	fmove.d	%fp0,(%a0)+		| 0x4C
	fmove.l	#0,%fpsr
	fgetman.s quiet_nan(%pc),%fp0
	fmove.l	%fpsr,(%a0)+		| 0x54
	fint.s	two_and_a_half(%pc),%fp0
	fmove.l	%fp0,(%a0)+		| 0x58
	fmove.l	#0,%fpsr
	fmove.l	#5,%fp0
	frem.l	#2,%fp0
	fmove.l	%fp0,(%a0)+		| 0x5C
	fmove.l	%fpsr,(%a0)+		| 0x60
	fmove.l	#-7,%fp0
	fmod.l	#2,%fp0
	fmove.l	%fp0,(%a0)+		| 0x64
	fmove.l	%fpsr,(%a0)+		| 0x68
	fmove.d	small(%pc),%fp0
	fmove.p	%fp0,(%a0){#-5}		| 0x6C
	lea	12(%a0),%a0
	fmovecr	#0,%fp0
	fmove.p	%fp0,(%a0){#17}		| 0x78
	lea	12(%a0),%a0

	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| The frame of both vectors holds the next instruction's address.
skip:	addq.l	#1,TRAPS
	rte

	.even
tiny:		.long	0x3BC79CA1,0x0C924223	| 1E-20
small:		.long	0x3F543A26,0x38F12FA5	| 0.001234567
quiet_nan:	.long	0x7FC00000
minus_zero:	.long	0x80000000
minus_infinity:	.long	0xFF800000
plus_infinity:	.long	0x7F800000
two_and_a_half:	.long	0x40200000
