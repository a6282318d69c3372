| MFP interrupts and timers as a 68000 program sees them, with software
| end of interrupt (VR = $48, vector base $40).
|
| First, in-service blocking: timer A (channel 13) interrupts; its handler
| starts timer C (channel 5), lowers its own mask and waits until timer C
| is pending, which must not interrupt while ISRA bit 5 is set; clearing
| that bit lets timer C in at once. The handlers log one letter per step.
|
| Then counting: timer C at 200 Hz (prescaler 64, data 192) and timer B in
| event-count mode (data 100) interrupt until the test stops the machine.
|
| Results, read back by tests/guest/mfp_guest_test.cpp:
RESULTS		= 0x600
C_COUNT		= RESULTS + 0x00	| long: timer C interrupts while counting
B_COUNT		= RESULTS + 0x04	| long: timer B interrupts while counting
NOT_IN_SERVICE	= RESULTS + 0x08	| long: counting interrupts that found their ISR bit clear
STRAYS		= RESULTS + 0x0C	| long: interrupts through a vector of an unused channel
ISRA_IN_A	= RESULTS + 0x10	| byte: ISRA inside the timer A handler
ISRB_IN_C	= RESULTS + 0x11	| byte: ISRB inside the first timer C handler
IPRB_IN_A	= RESULTS + 0x12	| byte: IPRB when timer C was found pending
SR_IN_C		= RESULTS + 0x14	| word: SR inside the first timer C handler
LOG_END		= RESULTS + 0x18	| long: where the next log letter goes
LOG		= RESULTS + 0x20	| bytes: the first part's log

MFP_IERA	= 0xFFFA07
MFP_IERB	= 0xFFFA09
MFP_IPRB	= 0xFFFA0D
MFP_ISRA	= 0xFFFA0F
MFP_ISRB	= 0xFFFA11
MFP_IMRA	= 0xFFFA13
MFP_IMRB	= 0xFFFA15
MFP_VR		= 0xFFFA17
MFP_TACR	= 0xFFFA19
MFP_TBCR	= 0xFFFA1B
MFP_TCDCR	= 0xFFFA1D
MFP_TADR	= 0xFFFA1F
MFP_TBDR	= 0xFFFA21
MFP_TCDR	= 0xFFFA23

VEC_TIMER_C	= (0x40 + 5) * 4
VEC_TIMER_B	= (0x40 + 8) * 4
VEC_TIMER_A	= (0x40 + 13) * 4

	.macro	log letter
	move.l	LOG_END,%a0
	move.b	#\letter,(%a0)+
	move.l	%a0,LOG_END
	.endm

	.text
	lea	0x8000,%sp
	move.b	#2,0xFF820A		| 50 Hz frames, as TOS chooses on a colour monitor
	lea	RESULTS,%a0
	moveq	#0x3F,%d0
clear:	clr.l	(%a0)+
	dbra	%d0,clear
	move.l	#LOG,LOG_END

	| Every MFP vector first leads to the stray counter; the video's
	| autovectored interrupts return at once.
	lea	0x100,%a0
	moveq	#15,%d0
strays:	move.l	#stray,(%a0)+
	dbra	%d0,strays
	lea	0x64,%a0
	moveq	#6,%d0
autovec: move.l	#ignore,(%a0)+
	dbra	%d0,autovec

	move.b	#0x48,MFP_VR
	move.l	#blocked_a,VEC_TIMER_A
	move.l	#released_c,VEC_TIMER_C
	move.b	#0x20,MFP_IERA		| timer A only, for now
	move.b	#0x20,MFP_IMRA
	move.b	#0x20,MFP_IMRB
	move.b	#100,MFP_TADR
	move.b	#1,MFP_TACR		| 100 x 4 MFP cycles, stopped by its handler
	move.w	#0x2300,%sr
	move.l	#100000,%d7
wait1:	cmp.l	#LOG+5,LOG_END
	bhs.s	counting
	subq.l	#1,%d7
	bne.s	wait1

counting:
	move.w	#0x2700,%sr
	move.l	#count_c,VEC_TIMER_C
	move.l	#count_b,VEC_TIMER_B
	move.b	#192,MFP_TCDR
	move.b	#100,MFP_TBDR
	move.b	#0x21,MFP_IERA		| timer A stays enabled but stopped
	move.b	#0x21,MFP_IMRA
	move.b	#0x20,MFP_IERB
	move.b	#0x50,MFP_TCDCR		| timer C, prescaler 64: 200 Hz
	move.b	#8,MFP_TBCR		| timer B counts events
	move.w	#0x2300,%sr
idle:	bra.s	idle

| Timer A, in service: timer C may not interrupt until ISRA bit 5 is cleared.
blocked_a:
	log	'A'
	move.b	#0,MFP_TACR
	move.b	MFP_ISRA,ISRA_IN_A
	move.b	#0x20,MFP_IERB
	move.b	#10,MFP_TCDR
	move.b	#0x10,MFP_TCDCR		| timer C, 10 x 4 MFP cycles
	move.w	#0x2300,%sr
	move.l	#100000,%d7
wait_c:	btst	#5,MFP_IPRB
	bne.s	pending_c
	subq.l	#1,%d7
	bne.s	wait_c
	bra.s	give_up
pending_c:
	move.b	MFP_IPRB,IPRB_IN_A
	log	'p'
	move.b	#0,MFP_TCDCR		| stopped, timer C stays pending once
	moveq	#50,%d7			| time enough for a wrongly allowed request
hold:	dbra	%d7,hold
	log	'c'
	move.b	#0xDF,MFP_ISRA		| end of timer A's interrupt
	nop
	nop
	nop
give_up:
	log	'a'
	rte

released_c:
	move.w	%sr,SR_IN_C
	log	'C'
	move.b	MFP_ISRB,ISRB_IN_C
	move.b	#0xDF,MFP_ISRB
	rte

count_c:
	addq.l	#1,C_COUNT
	btst	#5,MFP_ISRB
	bne.s	1f
	addq.l	#1,NOT_IN_SERVICE
1:	move.b	#0xDF,MFP_ISRB
	rte

count_b:
	addq.l	#1,B_COUNT
	btst	#0,MFP_ISRA
	bne.s	1f
	addq.l	#1,NOT_IN_SERVICE
1:	move.b	#0xFE,MFP_ISRA
	rte

stray:	addq.l	#1,STRAYS
ignore:	rte
