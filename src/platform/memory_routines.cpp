// The RAM routines of every target and the EE routines of the generic
// target. The generated EE routines walk _eeinittab, whose item types are
// the value-type indices (5 marks the date-and-time item, a negative type
// ends the table), and read every byte they write to EE back, retrying.
#include "control/control.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/platform.h"
#include "platform/app_frame.h"

namespace {

// The EE routines come with the platform support code.
bool platform_ee_routines() { return pf_zeph || simulate_mode; }

// The byte-by-byte write of val into the item's EE copy, read back up to
// four times before ee_error.
void write_back_ee_bytes(out_file& f, const char* type) {
  // Follows an if printed by the caller, so the braced write runs only when the item differs, and
  // the trailing break ends the case either way. Each byte gets its own j: a mismatch sleeps 5 ms
  // and decrements j. After the fifth sleep j is -1, ee_error runs, and the walk goes on to the
  // next byte.
  f.print("          {\n");
  f.print("          i=0;\n");
  // The full size of the type is written, so a string item writes the whole type, including bytes
  // past its terminator.
  f.print("          while(i < sizeof(%s))\n", type);
  f.print("             {\n");
  f.print("             *(item->initaddr+i) = *(val+i);\n");
  f.print("             j=4;\n");
  f.print("             while (*(item->initaddr+i) !=");
  f.print("*(val+i))\n");
  f.print("                {\n");
  f.print("               VLOS_SleepMillisec(5);\n");
  f.print("                j--;\n");
  f.print("                if (j<0)\n");
  f.print("                   {\n");
  f.print("                   ee_error();\n");
  f.print("                   break;\n");
  f.print("                   }\n");
  f.print("                }\n");
  f.print("             i++;\n");
  f.print("             }\n");
  f.print("          }\n");
  f.print("       break;\n");
}

// One switch over the five value types that copies an item into RAM from
// the field of struct _meminititem named source.
void load_ram_switch(out_file& f, const char* source, bool with_size) {
  // Cases 0 to 3 assign through a pointer of the item's type, and case 4 copies with strcpy. Case
  // 5, the date-and-time item, copies nothing. With with_size set, the switch also records the
  // byte size used by the EE write that follows.
  f.print("         switch(item->itemtype)\n");
  f.print("            {\n");
  for (int t = 0; t < 5; ++t) {
    const char* T = value_types[t].cname;
    f.print("            case %d: /* %-8s */\n", t, T);
    if (with_size) f.print("               size=sizeof(%-8s);\n", T);
    if (t < 4) {
      f.print("               *((%-8s *)item->ramaddr) = ", T);
      f.print("*((%-8s *)item->%s);\n", T, source);
    } else {
      f.print("               strcpy((%-8s *)item->ramaddr,(%-8s *)item->%s);\n", T, T, source);
    }
    f.print("               break;\n");
  }
  f.print("            case 5:\n");
  f.print("               break;\n");
  f.print("            }\n");
}

}  // namespace

// Both helpers count down with while(n--), so a count of 0 writes nothing.
void gen_zero_mem() {
  f_hdr.print("extern void zero_mem(char *strt, int size);\n");
  f_init.print("/* Zero Block of RAM */\n");
  f_init.print("void zero_mem(char *strt, int size)\n");
  f_init.print("   {\n");
  f_init.print("      while(size--)\n");
  f_init.print("         *strt++ = 0;\n");
  f_init.print("   }\n\n");
  f_hdr.print("extern void init_REAL_mem(REAL *strt, int nreals, REAL val);\n");
  f_init.print("/* Init RAM Block of REALs */\n");
  f_init.print("void init_REAL_mem(REAL *strt, int nreals, REAL val)\n");
  f_init.print("   {\n");
  f_init.print("      while(nreals--)\n");
  f_init.print("         *strt++ = val;\n");
  f_init.print("   }\n\n");
  f_init.print("/****************************************************/\n\n");
}

void gen_update_ee() {
  // On ZEPH or in simulation only declarations are emitted. The same test in gen_init_eeram
  // decides whether ee_sem is defined and created, so the two always agree.
  if (platform_ee_routines()) {
    f_hdr.print("/* Defined by HW platform support code */");
    f_hdr.print("extern void ee_error(void);\n");
    f_hdr.print("extern void update_ee(void);\n");
    return;
  }
  out_file& f = f_init;
  f.print("/* Routine to update EE from current Ram values */\n");
  f.print("/*   This routine is called directly by Service */\n");
  f_hdr.print("extern void ee_error(void);  /* Defined by HW platform support code */\n");
  f_hdr.print("extern void update_ee(void);\n");
  f.print("void update_ee(void)\n");
  f.print("{\n");
  f.print("struct _meminititem *item;\n");
  f.print("\n");
  f.print("int     i,j,ti1,ti2,looper;\n");
  f.print("STRNG   val1; /* Allocate enough space for all variable types */\n");
  f.print("unsigned short temp,temp1;\n");
  f.print("char    *val,*ramaddr;\n");
  f.print("PSW ps;\n");
  // The walk holds ee_sem, which is created by the generated init_eeram, so init_eeram must run
  // before any update_ee.
  f.print("  VLOS_WaitSemaphore(ee_sem, VLOS_NOTIMELIMIT);\n");
  f.print("  item = (struct _meminititem *)_eeinittab;\n");
  // val points into a STRNG-sized local that takes each RAM value before it is compared with the
  // EE copy at initaddr.
  f.print("  val = (char *)&val1;\n");
  f.print("  looper = 0;\n");
  f.print("  while(item->itemtype >= 0) {\n");
  f.print("    ti2 = FALSE;\n");
  f.print("    switch(item->itemtype) {\n");
  // There is no case 5, so this routine never rewrites the date-and-time item.
  for (int t = 0; t < 5; ++t) {
    const char* T = value_types[t].cname;
    f.print("     case %d:  /* %-8s */\n", t, T);
    if (t != VT_STRING) {
      f.print("       *(%s*)val = *(%s*)item->ramaddr;\n", T, T);
      // REAL values are compared with REAL_NEQ, and the other scalars with !=.
      if (t == VT_REAL)
        f.print("       if(REAL_NEQ(*((%-8s*)item->initaddr), ", T);
      else
        f.print("       if((*((%-8s*)item->initaddr) != ", T);
      f.print("*((%s *)val)) || (ti2 == TRUE))\n", T);
    } else {
      // Strings are copied with strncpy, bounded by sizeof(STRNG), and compared with strcmp.
      f.print("       strncpy((%s*)val,(%s*)item->ramaddr,sizeof(STRNG));\n", T, T);
      f.print("       if((strcmp((%s*)item->initaddr,(%s*)val)!=0)||(ti2 == TRUE))\n", T, T);
    }
    write_back_ee_bytes(f, T);
  }
  f.print("    }\n\n");
  f.print("    item++;\n");
  f.print("  }\n");
  f.print("  VLOS_SignalSemaphore(ee_sem);\n");
  f.print("}\n");
  f.print("\n");
  f.print("/****************************************************/\n\n");
}

void gen_init_eeram() {
  // On ZEPH or in simulation, only declarations and nvlogExpected, set from nv_log_blocks, are
  // emitted.
  if (platform_ee_routines()) {
    f_hdr.print("/* Defined by HW platform support code */");
    f_hdr.print("extern void init_eeram(void);\n");
    f_hdr.print("extern VLBOOLEAN new_application_flag;\n\n");
    f_hdr.print("extern int nvlogExpected;\n\n");
    f_ram.print("int nvlogExpected = %d;\n", nv_log_blocks);
    return;
  }
  out_file& f = f_init;
  f.print("/* Init RAM From EE */\n");
  f_hdr.print("extern VLBOOLEAN new_application_flag;\n\n");
  // ee_sem is defined here and created at the start of init_eeram, before any update_ee waits on
  // it.
  f_ram.print("VLOS_SEMAPHORE ee_sem;\n");
  f_hdr.print("extern VLOS_SEMAPHORE ee_sem;\n");
  f_hdr.print("extern void init_eeram(void);\n");
  // The generated routine creates ee_sem, then walks _eeinittab until it reaches a negative item
  // type. The date check runs only at type-5 items. A date that differs from the image sets
  // new_application_flag, prints the console banner and resets count, temp_count and size; an
  // equal date clears the flag.
  for (const char* line :
       {"void init_eeram(void)\n", "   {\n", "   char *p,*ramaddr;\n", "   struct _meminititem *item;\n",
        "   int i,j,k,temp_count,count,size;\n", "   unsigned int segment;\n\n",
        "   ee_sem = VLOS_CreateSemaphore(\"ee_sem\",1,10);\n", "   item = (struct _meminititem *)_eeinittab;\n",
        "   while(item->itemtype >= 0)\n", "      {\n"})
    f.put(line);

  // A changed date-and-time item marks a new application.
  for (const char* line :
       {"      if (item->itemtype == 5)    /* date Time Check */\n", "         {\n",
        "         if(strcmp(item->initaddr,item->uvinitaddr)!=0)\n", "            {\n",
        "            new_application_flag = TRUE;\n", "            kputc(CONSOLE,0xb); /* clr line 0 */\n",
        "            kputs(CONSOLE,\"Programming EEProms \");\n", "            kputc(CONSOLE,0xc); /* clr line 1 */\n",
        "            count = 0;\n", "            temp_count = 0;\n", "            size = 0;\n", "            }\n",
        "         else\n", "            new_application_flag = FALSE;\n", "         }\n"})
    f.put(line);

  // RAM from EE, or for a new application RAM and EE from the image.
  f.print("      if (new_application_flag == FALSE)\n");
  f.print("         {\n");
  // Without a new application, each item's RAM copy is loaded from its EE copy at initaddr.
  load_ram_switch(f, "initaddr", false);
  f.print("         }\n");
  // For a new application, RAM is loaded from the image at uvinitaddr, and the byte size from the
  // same switch drives the EE write. For the date item, size stays at the 0 set by the date check,
  // so the write loop skips it.
  f.print("      else\n");
  // After each byte, the EE write checks whether the next address falls in another 64-byte segment
  // or the item is finished. If so, it reads back every byte written so far for the item, with one
  // j of 4 shared by the whole pass. For example, a 40-byte item at address 100 is checked after
  // byte 28, at address 128, and again after byte 40.
  f.print("         {\n");
  // temp_count counts the checks, and a dot is printed on every 51st; count counts the dots and
  // clears the line every 40. The closing step rereads the table start and calls set_service_pwds.
  // For a new application it also calls set_act_corr, then copies and reads back the first 28
  // bytes of the first table entry, calling ee_init_error on failure. The checksum adds every byte
  // from a fixed start address up to ee_end's address into a short.
  load_ram_switch(f, "uvinitaddr", true);

  // The EE write, read back whenever a 64-byte segment is complete.
  for (const char* line :
       {"         segment = (unsigned int)(item->initaddr)/64;\n", "         i=0;\n", "         while(i < size)\n",
        "            {\n", "            *(item->initaddr+i) = *(item->uvinitaddr+i);\n", "            i++;\n",
        "            if((segment != (unsigned int)(item->initaddr+i)/64) || (i == size))\n", "               {\n",
        "               if (temp_count > 49)\n", "                  {\n", "                  temp_count = 0;\n",
        "                  count++;\n", "                  if (count >= 40)\n", "                     {\n",
        "                     kputc(CONSOLE,0xc);/*clr line 1*/\n", "                     count = 0;\n",
        "                     }\n", "                  kputc(CONSOLE,'.');\n", "                  }\n",
        "               else\n", "                  temp_count++;\n", "               j=4;\n",
        "               for (k=0; k<i; k++)\n", "                  {\n",
        "                  while (*(item->initaddr+k) != *(item->uvinitaddr+k))\n", "                     {\n",
        "                     VLOS_SleepMillisec(5);\n", "                     j--;\n", "                     if (j<0)\n",
        "                        {\n", "                        ee_error();\n", "                        break;\n",
        "                        }\n", "                     }\n", "                  }\n",
        "               segment = (unsigned int)(item->initaddr+i)/64;\n", "               }\n", "            }\n",
        "         }\n", "      item++;\n", "      }\n"})
    f.put(line);

  // The date-and-time item last, so that an interrupted start-up programs again.
  for (const char* line :
       {"   item = (struct _meminititem *)_eeinittab;\n", "   set_service_pwds();\n", "   if (new_application_flag)\n",
        "      {\n", "      set_act_corr(const_num_of_act_corrs);\n", "      i=0;\n", "      while(i<28)\n",
        "         {\n", "         *(item->initaddr+i) = *(item->uvinitaddr+i);\n", "         j=4;\n",
        "         while(*(item->initaddr+i) != *(item->uvinitaddr+i))\n", "            {\n",
        "            VLOS_SleepMillisec(5);\n", "            j--;\n", "             if (j<0)\n", "                {\n",
        "                ee_init_error();\n", "                break;\n", "                }\n", "            }\n",
        "         i++;\n", "         }\n", "      }\n", "   }\n"})
    f.put(line);

  // The EE checksum.
  for (const char* line :
       {"/**************************************************/\n\n", "/*  Calculate the SUMCHECK of the EEProm  */ \n\n",
        "short ee_checksum_value;\n\n", "void init_ee_checksum(void)\n", "   {\n", "   char * ee_start;\n",
        "   int ee_length;\n", "   extern short * ee_end;\n", "   ee_start = (char *)0xe0040000;\n",
        "   ee_length = (int)&ee_end - (int)ee_start;\n", "   ee_checksum_value = 0;\n",
        "   while (ee_length-- > 0)\n", "      {\n", "      ee_checksum_value = ee_checksum_value + *ee_start;\n",
        "      ee_start++;\n", "      }\n", "   }\n", "/****************************************************/\n\n"})
    f.put(line);
}
