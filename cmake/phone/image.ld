/* A phone image: one block that the loader places anywhere, relocates with the table inside it and enters at
   `main`. The ELF header opens the block, so its first byte is the image start that the last procedure hands to
   the free routine. One segment leaves no hole between code and data; the zero-initialised data ends it. */
ENTRY(main)

PHDRS {
  image PT_LOAD FILEHDR PHDRS FLAGS(7);
  dynamic PT_DYNAMIC;
}

SECTIONS {
  . = SIZEOF_HEADERS;
  .hash : { *(.hash) } :image
  .dynsym : { *(.dynsym) }
  .dynstr : { *(.dynstr) }
  .rel.dyn : { *(.rel.*) }
  .text : { *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data.rel.ro : { *(.data.rel.ro.local .data.rel.ro.local.*) *(.data.rel.ro .data.rel.ro.*) }
  .dynamic : { *(.dynamic) } :image :dynamic
  .got : { *(.got.plt) *(.got) } :image
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }

  /* Nothing may run before `main`: an image's static data is complete as it lies in the file. The build refuses a
     constructor before the link (phone_rules.py); this is the link's own check, kept from --gc-sections, which would
     drop the sections first since nothing refers to them. */
  .init_array : { KEEP(*(.preinit_array)) KEEP(*(.init_array .init_array.*)) KEEP(*(.ctors .ctors.*)) }
  ASSERT(SIZEOF(.init_array) == 0, "a phone image has no constructors: its static data must need no code to start")

  .comment 0 : { *(.comment) }
  .ARM.attributes 0 : { *(.ARM.attributes) }
  .debug_info 0 : { *(.debug_info .gnu.linkonce.wi.*) }
  .debug_abbrev 0 : { *(.debug_abbrev) }
  .debug_line 0 : { *(.debug_line .debug_line.* .debug_line_end) }
  .debug_frame 0 : { *(.debug_frame) }
  .debug_str 0 : { *(.debug_str) }
  .debug_line_str 0 : { *(.debug_line_str) }
  .debug_loclists 0 : { *(.debug_loclists) }
  .debug_rnglists 0 : { *(.debug_rnglists) }
  .debug_aranges 0 : { *(.debug_aranges) }
  .debug_loc 0 : { *(.debug_loc) }
  .debug_ranges 0 : { *(.debug_ranges) }
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.interp) *(.note.*) *(.gnu.hash) }
}
