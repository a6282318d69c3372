| The 68030's pipeline under code that overwrites the words just ahead of
| it, from RAM with the instruction cache on. The pipeline stays one long
| ahead of the word it takes, takes the next instruction's first word
| before an instruction's write, and asks for nothing past a branch's end;
| what it read before a write runs as it read it. Each piece of code is
| copied to CODE and called with the cache cleared; it returns its D7,
| stored at RESULTS:
|   0x00 a loop inverting the two bytes after its DBRA, whose displacement
|        shares their long: they run as stored (0x8107, sbcd d7,d0), D7
|        stays 0 (-8 had they run inverted, 7 half inverted: 0x7E07)
|   0x04 a byte written into the moveq 6 bytes after the writing
|        instruction, in the long the pipeline asked for when it took the
|        word after the writer: the moveq runs as it was, D7 = 0x11 (0x55
|        as written)
|   0x08 MOVEM.L writing over the moveq 6 bytes after it: MOVEM takes the
|        next word only after its writes, the moveq runs as written, D7 =
|        0x55 (0x11 as it was)
|   0x0C the same with BFINS writing the moveq's immediate byte
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
CODE		= 0x20000

	.arch	68030
	.macro	copy_and_call from, to
	lea	\from(%pc),%a0
	lea	CODE,%a1
	move.w	#(\to-\from)/2-1,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b
	moveq	#9,%d0			| the instruction cache cleared, on
	movec	%d0,%cacr
	jsr	CODE
	move.l	%d7,(%a6)+
	.endm
	.text
	lea	0x8000,%sp
	lea	RESULTS,%a6
	copy_and_call	decrypt, decrypt_end
	copy_and_call	store, store_end
	copy_and_call	movem, movem_end
	copy_and_call	bfins, bfins_end
	moveq	#0,%d0
	movec	%d0,%cacr
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

	.balign	4
decrypt:
	nop
	moveq	#0,%d7
	lea	crypt(%pc),%a0
	move.w	#1,%d0
1:	not.b	(%a0)+
	dbra	%d0,1b			| its displacement at CODE + 16
crypt:	.word	0x8107			| moveq #-8,%d7 inverted, at CODE + 18
	rts
decrypt_end:

	.balign	4
store:
	lea	target+1(%pc),%a2
	moveq	#0x55,%d3
	moveq	#0,%d7
	move.b	%d3,(%a2)		| at CODE + 8
	nop
	nop
	nop
target:	moveq	#0x11,%d7		| at CODE + 16
	rts
store_end:

	.balign	4
movem:
	lea	over(%pc),%a2
	move.l	#0x7E554E71,%d0		| moveq #0x55,%d7; nop
	move.l	#0x4E714E71,%d1
	moveq	#0,%d7
	nop
	nop
	movem.l	%d0-%d1,(%a2)		| at CODE + 22
	nop
	nop
	nop
over:	moveq	#0x11,%d7		| at CODE + 32
	nop
	nop
	nop
	rts
movem_end:

	.balign	4
bfins:
	lea	field(%pc),%a2
	moveq	#0,%d7
	move.l	#0x55,%d3
	.rept	5
	nop
	.endr
	bfins	%d3,(%a2){#8:#8}	| at CODE + 22
	nop
	nop
	nop
field:	moveq	#0x11,%d7		| at CODE + 32
	rts
bfins_end:
