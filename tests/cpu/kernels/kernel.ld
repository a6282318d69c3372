/* Test kernels: one flat image in ST RAM at $10000, start-up code first. */
ENTRY(_start)
SECTIONS
{
	. = 0x10000;
	.text : { *(.text.start) *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.data : { *(.data .data.*) }
	.bss : { *(.bss .bss.* COMMON) }
	/DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
