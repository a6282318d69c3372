| Reads the Mega ST clock chip through the bus: the alarm minutes of bank 1
| keep what was written, the mode register reads back with its upper bits
| set, and bank 0 gives the host time digit by digit.
	.text
	lea	0x8000,%sp
	lea	0x400,%a0
	move.b	#1,0xFFFC3B		| select bank 1
	move.b	#0x0A,0xFFFC25		| alarm minutes, units
	move.b	0xFFFC25,(%a0)+		| 0x400: alarm minutes as stored
	move.b	0xFFFC3B,(%a0)+		| 0x401: mode register
	move.b	#0,0xFFFC3B		| back to bank 0
	move.b	0xFFFC25,(%a0)+		| 0x402: minutes, units
	move.b	0xFFFC27,(%a0)+		| 0x403: minutes, tens
	move.b	0xFFFC2B,(%a0)+		| 0x404: hours, tens
	move.b	0xFFFC29,(%a0)+		| 0x405: hours, units
	move.b	0xFFFC2D,(%a0)+		| 0x406: day of the week
	move.b	0xFFFC31,(%a0)+		| 0x407: day, tens
	move.b	0xFFFC2F,(%a0)+		| 0x408: day, units
	move.b	0xFFFC35,(%a0)+		| 0x409: month, tens
	move.b	0xFFFC33,(%a0)+		| 0x40A: month, units
	move.b	0xFFFC39,(%a0)+		| 0x40B: years since 1980, tens
	move.b	0xFFFC37,(%a0)+		| 0x40C: years, units
	move.b	#1,0x40F		| done
loop:	bra.s	loop
