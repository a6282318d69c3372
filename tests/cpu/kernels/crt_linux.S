| Start-up code of the test kernels as static Linux programs, for the
| user-mode emulator that serves as a second opinion on the 68020+ kernels:
| calls kernel_run, writes the results to standard output (big-endian
| longs) and exits.
	.globl	_start
	.text
_start:
	pea	results
	jsr	kernel_run
	addq.l	#4,%sp
	move.l	%d0,%d3
	lsl.l	#2,%d3		| bytes
	moveq	#4,%d0		| write
	moveq	#1,%d1		| standard output
	move.l	#results,%d2
	trap	#0
	moveq	#1,%d0		| exit
	moveq	#0,%d1
	trap	#0

	.bss
	.balign	4
results:
	.space	960		| KERNEL_RESULTS_MAX longs
