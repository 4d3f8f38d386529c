#include "core/coder.h"
#include "core/files.h"
#include "core/passes.h"

// The linker's memory map and the object list; other families have already
// added their objects to ld while code was generated.
void write_linker_inputs(bool with_ser1) {
  f_cf.print("MEMORY{\n");
  f_cf.print("   code:       ORG (0xff000000)  LEN (0xc0000)\n");
  f_cf.print("   ram:        ORG (0xff0c0000)  LEN (0x40000)\n");
  f_cf.print("   ee_stuf:    ORG (0xff600000)  LEN (0x20000)\n");
  f_cf.print("}\n\n");
  f_cf.print("SECTIONS{\n");
  f_cf.print("    XFERTBL:{}       > code\n");
  f_cf.print("    IVBT:{}          > code\n");
  f_cf.print("    STEST:{}         > code\n");
  f_cf.print("    S_DBUG:{}        > code\n");
  f_cf.print("    .text:{}         > code\n");
  f_cf.print("    .data:{}         > code\n");
  f_cf.print("    .bss:{}          > ram\n");
  f_cf.print("    OSSTACK:{}       > ram\n");
  f_cf.print("    EE_SEC:{}        > ee_stuf\n");
  f_cf.print("    EE_END:{}        > ee_stuf\n");
  f_cf.print("    FAULT_EE:{}      > ee_stuf\n");
  f_cf.print("}\n");

  // The objects carry the upper-case prefix whatever the case of the C files.
  for (const char* o : {"TMP_blk.o", "TMP_serv.o", "TMP_init.o", "TMP_rt.o", "TMP_rtx.o", "TMP_rt_v.o", "TMP_vlsp.o",
                        "TMP_ee.o", "TMP_ram.o"})
    f_ld.print("%s\n", o);
  if (with_ser1) f_ld.print("TMP_ser1.o\n");
  for (int i = 1; i <= num_block_files && i <= max_block_files; ++i) f_ld.print("TMP_blk%d.o\n", i);
}
