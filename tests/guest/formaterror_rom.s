| RTE of a frame whose format no CPU takes back ($E): the format error
| (vector 14) with the bad frame left on the stack, the format error's own
| frame below it. The handler stores A7 as it finds it, A7 at the RTE, the
| stacked PC and vector word, and the kept frame's format word.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end

	.arch	68010
	.text
	lea	0x8000,%sp
	move.l	#format_error,0x38
	move.w	#0xE000,-(%sp)		| format $E, vector offset 0
	pea	never(%pc)
	move.w	%sr,-(%sp)
	move.l	%sp,RESULTS+4		| 0x04: A7 at the RTE
returning:
	rte
never:	move.l	#0xBAD0BAD0,DONE
	bra.s	never

format_error:
	move.l	%sp,RESULTS		| 0x00: A7 in the handler
	move.l	2(%sp),RESULTS+8	| 0x08: the stacked PC
	move.w	6(%sp),RESULTS+12	| 0x0C: format 0, vector offset $38
	move.w	14(%sp),RESULTS+14	| 0x0E: the kept frame's format word
	move.l	#returning,RESULTS+16	| 0x10: the RTE's address
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop
