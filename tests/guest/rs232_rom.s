| Receives through the MFP's USART with interrupts, as a terminal program
| does: the receiver on, the receive-buffer-full channel (12) enabled with
| software end of interrupt, and a handler that reads the status and the
| byte, stores it, counts it and sends it back through the transmitter.
RESULTS		= 0x600
COUNT		= RESULTS + 0x00	| long: receive interrupts taken
STATUS_AND	= RESULTS + 0x04	| byte: RSR bits set in every handler call
READY		= RESULTS + 0x08	| long: 0x600DF00D once interrupts are on
BYTES		= RESULTS + 0x10	| the bytes received, in order (16 at most)

MFP_IERA	= 0xFFFA07
MFP_ISRA	= 0xFFFA0F
MFP_IMRA	= 0xFFFA13
MFP_VR		= 0xFFFA17
MFP_UCR		= 0xFFFA29
MFP_RSR		= 0xFFFA2B
MFP_TSR		= 0xFFFA2D
MFP_UDR		= 0xFFFA2F
VEC_RX_FULL	= (0x40 + 12) * 4

	.text
	lea	0x8000,%sp
	move.b	#2,0xFF820A		| 50 Hz frames
	lea	RESULTS,%a0
	moveq	#15,%d0
clear:	clr.l	(%a0)+
	dbra	%d0,clear
	move.b	#0xFF,STATUS_AND

	move.b	#0x88,MFP_UCR		| clock / 16, 8 bits, 1 stop bit, no parity
	move.b	#0x01,MFP_RSR		| receiver on
	move.b	#0x01,MFP_TSR		| transmitter on
	move.b	#0x48,MFP_VR		| vectors from $100, software end of interrupt
	move.l	#received,VEC_RX_FULL
	move.b	#0x10,MFP_IERA		| channel 12: receive buffer full
	move.b	#0x10,MFP_IMRA
	move.w	#0x2500,%sr		| the MFP only
	move.l	#0x600DF00D,READY
loop:	bra.s	loop

received:
	movem.l	%d0/%a0,-(%sp)
	move.b	MFP_RSR,%d0
	and.b	%d0,STATUS_AND
	move.l	COUNT,%d0
	and.w	#15,%d0
	lea	BYTES,%a0
	move.b	MFP_UDR,(%a0,%d0.w)
	move.b	(%a0,%d0.w),MFP_UDR	| echo
	addq.l	#1,COUNT
	bclr	#4,MFP_ISRA
	movem.l	(%sp)+,%d0/%a0
	rte
