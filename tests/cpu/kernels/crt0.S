| Start-up code of the test kernels: a stack, the kernel's call with the
| result block, then the done mark. The harness loads the image at $10000
| (the kernel linker script) and stops when it sees the mark; the layout of
| the block is the harness's (kernel_test.cpp): mark, count, results.
	.equ	RESULTS, 0x8000
	.equ	DONE_MARK, 0x444F4E45	| "DONE"
	.equ	STACK_TOP, 0x80000

	.section .text.start,"ax"
	.globl	_start
_start:
	move.l	#STACK_TOP,%sp
	pea	RESULTS+8
	jsr	kernel_run
	addq.l	#4,%sp
	move.l	%d0,RESULTS+4
	move.l	#DONE_MARK,RESULTS
done:
	bra.s	done
