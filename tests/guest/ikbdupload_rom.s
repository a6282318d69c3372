| Talks to the keyboard processor as a program that uploads its own code
| into it: runs a script of bytes to send through the keyboard ACIA, and
| keeps every byte the keyboard sends in a buffer for the test to read.
| The receiver is polled wherever the program waits, so the RESET
| instruction, which also resets the MFP, needs no new interrupt set-up.
| A script entry is two bytes: the byte to send, then flags and a count:
| bit 7 set sends nothing, bit 6 set runs the RESET instruction first
| (which resets the keyboard), and bits 0-5 are the number of
| received bytes to wait for before the next entry. At the end of the
| script the entries from LOOP_FROM on run again, or with LOOP_FROM
| 0xFFFF the program waits for the test to append entries.
	.text
	.equ	ACIA_CTRL, 0xFFFC00	| control / status
	.equ	COUNT, 0x400		| long: bytes received so far
	.equ	SCRIPT_LEN, 0x404	| word: entries in the script
	.equ	LOOP_FROM, 0x406	| word: first entry of the loop, or 0xFFFF
	.equ	STEP, 0x408		| word: the entry being run
	.equ	SCRIPT, 0x2000		| the entries
	.equ	BUFFER, 0x10000		| the received bytes

	lea	0x8000,%sp
	clr.l	COUNT
	lea	BUFFER,%a0
	lea	ACIA_CTRL,%a1
	move.b	#0x03,(%a1)		| master reset
	move.b	#0x16,(%a1)		| divide by 64, 8 data bits, 1 stop bit
	moveq	#0,%d3			| entry index
next:
	bsr.s	poll
	move.w	%d3,STEP
	cmp.w	SCRIPT_LEN,%d3
	blo.s	run
	move.w	LOOP_FROM,%d0
	cmp.w	#0xFFFF,%d0
	beq.s	next			| the test may append entries
	move.w	%d0,%d3
	bra.s	next
run:
	lea	SCRIPT,%a2
	move.w	%d3,%d0
	add.w	%d0,%d0
	move.b	0(%a2,%d0.w),%d4	| the byte
	move.b	1(%a2,%d0.w),%d5	| flags and count
	btst	#6,%d5
	beq.s	no_reset
	reset
no_reset:
	move.l	COUNT,%d6
	btst	#7,%d5
	bne.s	wait
transmit:
	bsr.s	poll
	btst	#1,(%a1)		| transmit data register empty?
	beq.s	transmit
	move.b	%d4,2(%a1)
wait:
	moveq	#0x3F,%d0
	and.b	%d5,%d0
	add.l	%d0,%d6
wait_loop:
	bsr.s	poll
	cmp.l	COUNT,%d6
	bhi.s	wait_loop
	addq.w	#1,%d3
	bra.s	next

| A received byte into the buffer.
poll:
	btst	#0,(%a1)		| receive data register full?
	beq.s	poll_done
	move.b	2(%a1),(%a0)+
	addq.l	#1,COUNT
poll_done:
	rts
	.even
