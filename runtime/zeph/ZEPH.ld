/* The coder's own minimal memory layout of the ZEPH module: code and
   constants in flash from 0x00080000, data in RAM from 0x40000000. The
   sections that the S-record step leaves out stay where the linker puts
   them. */
ENTRY(_start)

SECTIONS
{
  . = 0x00080000;
  .text : { *(.text.startup) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) *(.sdata2 .sdata2.*) *(.sbss2 .sbss2.*) }
  .eh_frame : { KEEP(*(.eh_frame)) }

  . = 0x40000000;
  .tdata : { *(.tdata .tdata.*) }
  .tbss : { *(.tbss .tbss.*) }
  .data : { *(.data .data.*) *(.got .got.*) *(.sdata .sdata.*) }
  _edata = .;
  PROVIDE(edata = .);
  __bss_start = .;
  .bss : { *(.sbss .sbss.*) *(.bss .bss.*) *(COMMON) }
  . = ALIGN(8);
  _end = .;
  PROVIDE(end = .);
}
