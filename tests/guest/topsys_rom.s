| User-state jumps into the supervisor's first 2 KB on a 32-bit map: to
| $7FC, and to its copy at the top of the map, $FF0007FC. Each fetch takes
| the bus error; the handler keeps the first 48 bytes of each frame.
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x2F the bus error frame's first 48 bytes
|   +0x3C the bus errors taken
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
STACK		= 0x8000
USTACK		= 0x7000
	.include "casefault.inc"

	.arch	68060
	.text
	case_start 0x20
	move.w	#0x4E71,0x7FC
	move.w	#0x4E71,0x7FE
	move.l	#USTACK,%a0
	move.l	%a0,%usp
	moveq	#0,%d7
	move.l	#1f,NEXT
	move.w	#0x0700,%sr
	jmp	0x7FC.w
1:	lea	STACK,%sp
	moveq	#1,%d7
	move.l	#2f,NEXT
	move.w	#0x0700,%sr
	jmp	0xFF0007FC
2:	lea	STACK,%sp
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

bus_error:
	case_fault 6, 0x3C, go_on
	case_frame48
go_on:	move.w	#0x2700,%sr
	move.l	NEXT,%a0
	jmp	(%a0)
