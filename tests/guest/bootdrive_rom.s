| Test ROM: TOS's cold boot as far as its boot drive goes. Unless the
| memory-valid marks say the RAM came through (a fast boot), TOS clears its
| system variables, the boot drive at $446 among them; then it runs the
| init of the cartridge, when there is one, before the disk boot (the
| stand-in TOS's tos_init ends there). Results in RAM: $700 the boot drive after the init, $704 the
| end mark.

MEMVALID	= 0x420
MEMVAL2		= 0x43A

	.text
	lea	0x8000,%sp
	cmp.l	#0x752019F3,MEMVALID
	bne.s	cold
	cmp.l	#0x237698AA,MEMVAL2
	beq.s	init
cold:	lea	0x400,%a0			| the system variables
	move.w	#0x200/4-1,%d0
1:	clr.l	(%a0)+
	dbra	%d0,1b
init:	cmp.l	#0xABCDEF42,0xFA0000		| a cartridge: TOS runs its init
	bne.s	2f
	bsr	tos_init
2:	move.w	0x446,0x700
	move.l	#0x600DF00D,0x704
done:	bra.s	done

	.include "standintos.inc"
