| An instruction whose extension word lies past the end of the ROM (a 1 MB
| image, which ends at $F00000), on a 68040 or a 68060: the ROM's last
| word is 0 (ORI.B #imm,D0), whose immediate is the first word past the
| end. Case n, results at RESULTS + 0x20 * n:
|   0 a jump to $EFFFFE: the opcode read, its extension word's fetch faults
|   1 a jump to $F00000: the opcode's own fetch faults
| For the first fault of a case the handler stores:
|   +0x00 the frame's format and vector offset word
|   +0x04 its PC
|   +0x08, +0x0C, +0x10 its longs at 8, 12 and 20 (the fault address and
|     status of each frame format)
| and it counts the faults at +0x14. It goes on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
ROM_END		= 0xF00000

	.arch	68040
	.include "casefault.inc"
	.text
	lea	0x8000,%sp
	move.l	#access_error,0x08
	lea	RESULTS,%a0
	moveq	#15,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b

	move.l	%sp,%a6
	moveq	#0,%d7
	move.l	#case1,NEXT
	jmp	ROM_END-2
case1:	move.l	%a6,%sp
	moveq	#1,%d7
	move.l	#done,NEXT
	jmp	ROM_END
done:	move.l	%a6,%sp
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

access_error:
	case_fault 5, 0x14, go_on
	case_frame_fields
go_on:	move.w	#0x2700,%sr
	move.l	NEXT,%a5
	jmp	(%a5)
