// The library's exported getters, the field-bus exchange of its free-time
// function, and the exported application name.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/reader.h"
#include "serial/modbus.h"
#include "simulation/sim_files.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"
#include "simulation/simulation.h"

namespace {

// An exported function of tmp_sim.cpp: its prototype, then its head.
void exported(const char* signature) {
  // The prototype carries the export attribute. The second line repeats the bare signature as the
  // head of the definition whose body the caller prints next.
  f_sim1.print("extern \"C\" __declspec( dllexport ) %s;\n", signature);
  f_sim1.print("%s\n", signature);
}

// The channel count of a field-bus I/O block: its repeat group's records
// divided by the records of one channel.
int channels(ust_block* b, const char* group, int per_channel) {
  // Takes the first field with a kind-1 template whose name is group, or any such field when group
  // is empty. Its record count divided by per_channel, truncated, is the channel count: 27 records
  // at 9 per channel give 3. No matching field gives 0.
  for (const ust_fld& g : b->flds)
    if (g.tpl && g.tpl->kind == 1 && (*group == 0 || g.tpl->name == group)) return g.nsub() / per_channel;
  return 0;
}

// Builds n register names, each being the prefix followed by first+j in upper-case hex. For
// example, prefix ",wx", first 0x1A0 and n 2 give ",wx1A0,wx1A1". Each name goes through a 24-byte
// buffer.
std::string reg_list(const char* prefix, uint32_t first, int n) {
  std::string s;
  char buf[24];
  for (int j = 0; j < n; ++j) {
    std::snprintf(buf, sizeof buf, "%s%1lX", prefix, ul(first + static_cast<uint32_t>(j)));
    s += buf;
  }
  return s;
}

void pack(int n, uint32_t first) {
  // The dereferenced registers become PackFieldBusData's variadic values, which it copies into Buf
  // as shorts in order.
  f_sim1.print("   PackFieldBusData(%d, Buf %s);\n", n, reg_list(",*wx", first, n).c_str());
}
void unpack(int n, uint32_t first) {
  // Here the registers are passed as uint16 pointers, so UnPackFieldBusData writes Buf's words
  // into them in order.
  f_sim1.print("   UnPackFieldBusData(%d, Buf %s);\n", n, reg_list(",wx", first, n).c_str());
}

// Declares the process functions of each I/O block under one master, ahead of zun_freetime's calls
// to them. An FBUS_AIO block gets an input (_i) and an output (_o) function; every other block
// gets one.
void gen_fbus_process_decls(const std::string&, ust_block* master, void*) {
  for (ust_block* b : can_group_blocks(master, "RPT", "IO_B_")) {
    const std::string& c = block_cname(b);
    if (b->type() == "FBUS_AIO") {
      f_sim1.print("extern \"C\" PROCESS %s_i(void *lpvoid);\n", c.c_str());
      f_sim1.print("extern \"C\" PROCESS %s_o(void *lpvoid);\n", c.c_str());
    } else {
      f_sim1.print("extern \"C\" PROCESS %s(void *lpvoid);\n", c.c_str());
    }
  }
}

// Emits, for each I/O block of one master, the exchange between its registers and its process
// function. Inputs are packed into a malloc'd buffer before the call and outputs are unpacked from
// it after. Blocks of any other type emit nothing.
void gen_fbus_freetime(const std::string&, ust_block* master, void*) {
  for (ust_block* b : can_group_blocks(master, "RPT", "IO_B_")) {
    const std::string& t = b->type();
    const char* c = block_cname(b).c_str();
    const uint32_t a = sim_addr(b);
    if (t == "FBUS_AIO") {
      // An input channel spans 9 records of RPTi and an output channel 8 records of RPTo; each
      // channel takes one 2-byte word of the buffer.
      const int ni = channels(b, "RPTi", 9), no = channels(b, "RPTo", 8);
      f_sim1.print("   Buf=(char *)malloc(%d);\n", 2 * ni);
      pack(ni, a);
      f_sim1.print("   %s_i(Buf);\n", c);
      f_sim1.print("   free(Buf);\n");
      f_sim1.print("   Buf=(char *)malloc(%d);\n", 2 * no);
      f_sim1.print("   %s_o(Buf);\n", c);
      // The outputs lie 0x400 above the block's address, and the inputs at it.
      unpack(no, a + 0x400);
      f_sim1.print("   free(Buf);\n");
    } else if (t == "FBUS_BI" || t == "FBUS_BO") {
      const bool in = t == "FBUS_BI";
      const int n = channels(b, "", in ? 3 : 2);
      // Up to 16 bits fit in the single register at a, so the process gets that register directly,
      // with no buffer.
      if (n <= 16) {
        f_sim1.print("   %s(wx%1lX);\n", c, ul(a));
        continue;
      }
      // Word count rounded up: 40 channels give (40+15)/16 = 3 words and a 6-byte buffer.
      const int w = (n + 15) / 16;
      f_sim1.print("   Buf=(char *)malloc(%d);\n", 2 * w);
      if (in) pack(w, a);
      f_sim1.print("   %s(Buf);\n", c);
      if (!in) unpack(w, a);
      f_sim1.print("   free(Buf);\n");
    } else if (t == "FBUS_AI" || t == "FBUS_AO") {
      const bool in = t == "FBUS_AI";
      // One word per channel; an input channel takes 9 records and an output channel 8.
      const int n = channels(b, "", in ? 9 : 8);
      f_sim1.print("   Buf=(char *)malloc(%d);\n", 2 * n);
      if (in) pack(n, a);
      f_sim1.print("   %s(Buf);\n", c);
      if (!in) unpack(n, a);
      f_sim1.print("   free(Buf);\n");
    }
  }
}

// Emits an exported getter that copies the first and last variable indices and the prompt of entry
// which_one of table.
void header_getter(const char* fn, const char* table) {
  std::string sig = std::string("int ") + fn + "(int which_one, int *first, int *last, char *prompt)";
  exported(sig.c_str());
  f_sim1.print("   {\n");
  f_sim1.print("   *first = %s[which_one].first_var_index;\n", table);
  f_sim1.print("   *last = %s[which_one].last_var_index;\n", table);
  f_sim1.print("   strcpy(prompt, %s[which_one].prompt_str);\n", table);
  f_sim1.print("   return 0;\n   }\n");
}

// Emits a getter that copies entry which_one's name only while which_one is below count, and
// always reports count through total. A call with any index therefore tells the caller how many
// entries there are.
void user_block_getter(const char* fn, const char* table, const char* count, const char* total) {
  std::string sig = std::string("int ") + fn + "(int which_one, char* name, int* " + total + ")";
  exported(sig.c_str());
  f_sim1.print("   {\n");
  f_sim1.print("   if (which_one < %s)\n", count);
  f_sim1.print("      strcpy(name, %s[which_one]);\n", table);
  f_sim1.print("   *%s = %s;\n", total, count);
  f_sim1.print("   return 0;\n   }\n");
}

// Emits the exported Modbus getters with the slave and master counts baked in as loop bounds. A
// count above 200, the size of the declared arrays, stops the coder with exit code 2.
void modbus_functions() {
  const int s = modbus_slave_setup_count, m = modbus_master_setup_count;
  if (s > 200) {
    con("ERROR: Must have less than 200 Modbus Slave Blocks to use MirTos");
    coder_exit(2);
  }
  exported("int GetModbusReqs(_ModbusSetup * m, _LLSetup ** ll)");
  // GetModbusReqs points *ll at the first LLSetup entry, then copies each slave setup field by
  // field into the caller's array, advancing m.
  lines(f_sim1, {"   {", "   int i;", "   *ll = &LLSetup[0];"});
  f_sim1.print("   for (i=0; i<%d; i++)\n", s);
  lines(f_sim1, {"      {"});
  for (const char* fld : {"port", "unit", "format", "mdflags", "dout", "dout_offset", "dout_length", "din",
                          "din_offset", "din_length", "ain", "ain_offset", "ain_length", "reg", "reg_offset",
                          "reg_length", "ecnt", "tcnt", "ernum", "modnum"})
    f_sim1.print("      m->%s = ModbusSetup[i].%s;\n", fld, fld);
  // The identifier copy is bounded at 51 characters, and every entry gets the same devtab.
  lines(f_sim1, {"      strncpy(m->identifier, ModbusSetup[i].identifier, 51);", "      m->devtab = devtab;",
                 "      m++;", "      }", "   return 0;", "   }"});
  // This prototype is printed by hand because the extern declarations of the enable arrays must
  // sit between it and the function head.
  f_sim1.print("extern \"C\" __declspec( dllexport ) int GetModbusEnables(int ** b_en, int ** a_en);\n");
  lines(f_sim1, {"extern \"C\" int * Modbusb_en[200];", "extern \"C\" int * Modbusa_en[200];",
                 "extern \"C\" int Modbus_AR_code[200];", "extern \"C\" int Modbus_BR_code[200];",
                 "extern \"C\" int ConstantTRUE;", "extern \"C\" int ConstantFALSE;",
                 "int GetModbusEnables(int ** b_en, int ** a_en)", "   {", "   int i;"});
  f_sim1.print("   for (i=0; i<%d; i++)\n", s);
  lines(f_sim1, {"      {", "      b_en[i] = Modbusb_en[i];", "      a_en[i] = Modbusa_en[i];", "      }",
                 "   return 0;", "   }"});
  lines(f_sim1, {"extern \"C\" _ModMstrSetup ModMstrSetup[200];", "extern \"C\" _ModMstrData ModMstrData[200];"});
  // The master count is checked here, after the slave functions have already been written.
  if (m > 200) {
    con("ERROR: Must have less than 200 Modbus Master Repeats to use MirTos");
    coder_exit(2);
  }
  exported("int GetModMstrReqs(_ModMstrSetup * m)");
  lines(f_sim1, {"   {", "   int i;"});
  f_sim1.print("   for (i=0; i<%d; i++)\n", m);
  lines(f_sim1, {"      {"});
  for (const char* fld : {"dout", "dout_offset", "dout_length", "din", "din_offset", "din_length", "ain",
                          "ain_offset", "ain_length", "reg", "reg_offset", "reg_length", "status", "cycle", "timer",
                          "timeout", "s_unit"})
    f_sim1.print("      m->%s = ModMstrSetup[i].%s;\n", fld, fld);
  lines(f_sim1, {"      strncpy(m->identifier, ModMstrSetup[i].identifier, 51);", "      m++;", "      }",
                 "   return 0;", "   }"});
  exported("int GetModMstrData(_ModMstrData * m)");
  lines(f_sim1, {"   {", "   int i;"});
  f_sim1.print("   for (i=0; i<%d; i++)\n", m);
  // GetModMstrData copies the name and the five repeat fields of each master entry.
  lines(f_sim1, {"      {", "      strncpy(m->name, ModMstrData[i].name, 51);"});
  for (const char* fld : {"baseMasterNumber", "portNumber", "repeatNumber", "totalRepeats", "onlyRepeat"})
    f_sim1.print("      m->%s = ModMstrData[i].%s;\n", fld, fld);
  lines(f_sim1, {"      m++;", "      }", "   return 0;", "   }"});
  exported("int GetModbusCodes(int * BR_Code, int * AR_Code)");
  lines(f_sim1, {"   {", "   int i;"});
  // GetModbusCodes copies as many BR/AR code pairs as there are master setups.
  f_sim1.print("   for (i=0; i<%d; i++)\n", m);
  lines(f_sim1, {"      {", "      BR_Code[i] = Modbus_BR_code[i];", "      AR_Code[i] = Modbus_AR_code[i];",
                 "      }", "   return 0;", "   }"});
}

// Writes each getter to f_ram as an exported prototype followed by a one-statement definition, in
// the table's order.
void ram_getters() {
  struct getter {
    const char *sig, *body;
  } const getters[] = {
      {"const int  GetNumEGDConsumers()", "   return TotalNumEGDConsumers;"},
      {"const int  GetNumEGDProducers()", "   return TotalNumEGDProducers;"},
      {"const char * GetSysRevName()", "   return sys_rev_name;"},
      {"const char * GetSysControlName()", "   return sys_control_name;"},
      {"float* GetMR_R()", "   return &mr_r[0];"},
      {"int* GetMR_I()", "   return &mr_i[0];"},
      {"BOOLEAN* GetMR_B()", "   return (BOOLEAN*)&mr_b[0];"},
      {"float* GetMW_R()", "   return &mw_r[0];"},
      {"int* GetMW_I()", "   return &mw_i[0];"},
      {"BOOLEAN* GetMW_B()", "   return (BOOLEAN*)&mw_b[0];"},
  };
  for (const auto& g : getters) {
    f_ram.print("__declspec(dllexport) %s;\n", g.sig);
    f_ram.print("%s\n   {\n%s\n   }\n", g.sig, g.body);
  }
}

}  // namespace

void gen_sim_exports() {
  lines(f_sim1, {"/*****************************************************************",
                 " * zun_freetime runs the routines that normally run in free time",
                 " * (defined in tmp_vlsp.c); the simulator calls it at the time of",
                 " * the last rate group.",
                 " *****************************************************************/"});
  // These helpers come first because every exchange emitted below calls them. PackFieldBusData
  // reads its variadic values as int, since shorts are promoted to int through ..., and does
  // nothing for Num <= 0. UnPackFieldBusData fetches the next pointer only while i + 1 < Num, so
  // it takes exactly Num pointers, Var1 included.
  lines(f_sim1, {"void PackFieldBusData(int Num, char * Buf, short Var1, ...)", "   {", "   va_list args;",
                 "   int i;", "   short * pBuf = (short *)Buf;", "   if (Num <= 0)", "      return;",
                 "   pBuf[0] = Var1;", "   va_start(args, Var1);", "   for (i=1; i<Num; i++)",
                 "      pBuf[i] = (short)va_arg(args, int);", "   va_end(args);", "   }",
                 "void UnPackFieldBusData(int Num, char * Buf, uint16 *Var1, ...)", "   {", "   va_list args;",
                 "   int i;", "   uint16 * pBuf = (uint16 *)Buf;", "   uint16 * pVar = Var1;",
                 "   va_start(args, Var1);", "   for (i=0; i<Num; i++)", "      {", "      *pVar = pBuf[i];",
                 "      if (i + 1 < Num)", "         pVar = va_arg(args, uint16 *);", "      }", "   va_end(args);",
                 "   }", "typedef unsigned int        PROCESS;"});
  // The declarations precede zun_freetime so that its calls refer to declared functions.
  for_each_block_of_type(block_tree, "FBUS_M", gen_fbus_process_decls, nullptr);
  lines(f_sim1, {"extern \"C\" int StartActCorrectionBlock(int, int);", "extern \"C\" void HandleUnAssert_IOLOCK();"});
  exported("int zun_freetime()");
  // Buf is declared once and reused by every exchange emitted below.
  lines(f_sim1, {"   {", "   char * Buf;", "   // The field-bus exchange of every master"});
  for_each_block_of_type(block_tree, "FBUS_M", gen_fbus_freetime, nullptr);
  // The void cast keeps Buf used when no master emits an exchange. A pending unassert request is
  // handled and then cleared, so it runs once per request.
  lines(f_sim1, {"   (void)Buf;", "   if (ActCorrGlobOnce == FALSE)", "      {", "      ActCorrGlobOnce = TRUE;",
                 "      }", "   if (UnAssertIOLockRequest == TRUE)", "      {", "      HandleUnAssert_IOLOCK();",
                 "      UnAssertIOLockRequest = FALSE;", "      }", "   return(0);", "   }"});
  lines(f_sim1, {"/*****************************************************************",
                 " * GetLastRateGroup: the rate groups run from RATE5 (0) to",
                 " * RATE160 (5); the last is 5.",
                 " *****************************************************************/",
                 "extern \"C\" __declspec( dllexport ) int GetLastRateGroup()", "   {", "   return 5;", "   }"});

  // Three getters of the same shape, over the debug, quickserv and quickconf header tables.
  header_getter("zun_get_debug_hdr", "_dbug_hdr");
  header_getter("zun_get_quickserv_hdr", "_quickserv_hdr");
  header_getter("zun_get_quickconf_hdr", "_quickconf_hdr");
  exported("int zun_get_samp_tunes(int num, char* table, unsigned char** TuneAddress, unsigned char** "
           "EnableEnterOffset)");
  lines(f_sim1, {"   {", "   *table = _samp_tunes[num].table;", "   *TuneAddress = _samp_tunes[num].TuneAddress;",
                 "   *EnableEnterOffset = _samp_tunes[num].EnableEnterOffset;", "   return 0;", "   }"});
  exported("int zun_get_ArrayValuesHMI0(int num, short* RdSec, short* WrSec, float* *DataVal, INTEGER* NumXPts, "
           "VLBOOLEAN* zTable)");
  lines(f_sim1, {"   {", "   *RdSec = ArrayValuesHMI0[num].RdSec;", "   *WrSec = ArrayValuesHMI0[num].WrSec;",
                 "   *DataVal = ArrayValuesHMI0[num].DataVal;", "   *NumXPts = ArrayValuesHMI0[num].NumXPts;",
                 "   *zTable = ArrayValuesHMI0[num].zTable;", "   return 0;", "   }"});
  exported("char* zun_get_CdrDate()");
  lines(f_sim1, {"   {", "   return (char *)_CdrDate;", "   }"});
  exported("int zun_get_an_tune(int which_one, int *total, unsigned char ** ram_ptr, float* lo_lim, float* hi_lim)");
  lines(f_sim1, {"   {", "   *ram_ptr = _an_tune[which_one].RamOffset;", "   *lo_lim = _an_tune[which_one].lo_lim;",
                 "   *hi_lim = _an_tune[which_one].hi_lim;", "   *total = num_an_tune;", "   return 0;", "   }"});
  exported("int zun_get_int_tune(int which_one, int *total, unsigned char ** ram_ptr, int* lo_lim, int* hi_lim)");
  lines(f_sim1, {"   {", "   *ram_ptr = _int_tune[which_one].RamOffset;", "   *lo_lim = _int_tune[which_one].lo_lim;",
                 "   *hi_lim = _int_tune[which_one].hi_lim;", "   *total = num_int_tune;", "   return 0;", "   }"});
  // Emitted only when the model has user-block mappings or user-block names.
  if (!userblock_mappings.empty())
    user_block_getter("zun_get_user_block_mappings", "UserBlockOutputMappings", "numUserBlockOutputMappings",
                      "total_user_mappings");
  if (!userblock_names.empty())
    user_block_getter("zun_get_user_block_name", "UserBlockNames", "numUserBlockNames", "total_user_blocks");
  exported("int zun_get_debug_vars(int which_one, unsigned char *var_type, unsigned char *serv_code, unsigned char "
           "** value_ptr, char * prompt)");
  lines(f_sim1, {"   {", "   *var_type = _dbug_var[which_one].var_type;", "   *serv_code = _dbug_var[which_one].serv_code;",
                 "   *value_ptr = _dbug_var[which_one].value_ptr;", "   strcpy(prompt, _dbug_var[which_one].prompt_str);",
                 "   return 0;", "   }"});
  exported("int zun_get_debug_rg(int which_one, char *rg)");
  lines(f_sim1, {"   {", "   strcpy(rg, _dbug_var[which_one].rg_name);", "   return 0;", "   }"});
  exported("BYTE* zun_get_MP_info_ptr(int which_one)");
  lines(f_sim1, {"   {", "   return &_dbug_var[which_one].mpAccessCode;", "   }"});
  exported("int zun_get_conf_vars(s_conf_blk ** cb)");
  lines(f_sim1, {"   {", "   *cb = &_conf_blk[0];", "   return 0;", "   }"});
  exported("int zun_get_locSecurity(int num, INTEGER* SecurityNum, INTEGER* SecurityPwd)");
  lines(f_sim1, {"   {", "   *SecurityNum = locSecurity[num].SecurityNum;", "   *SecurityPwd = locSecurity[num].SecurityPwd;",
                 "   return 0;", "   }"});
  exported("int zun_get_HmiDataVals(int num, short* RdSec, short* WrSec, INTEGER* mr_value)");
  lines(f_sim1, {"   {", "   *RdSec = HmiDataVals[num].RdSec;", "   *WrSec = HmiDataVals[num].WrSec;",
                 "   *mr_value = HmiDataVals[num].mr_value;", "   return 0;", "   }"});
  // Declared here, ahead of modbus_functions, whose GetModbusReqs reads it.
  f_sim1.print("extern \"C\" _ModbusSetup ModbusSetup[200];\n");
  exported("int zun_get_HmiDataValsRG(int numHMIblocks, int* buffer)");
  lines(f_sim1, {"   {", "   int i;", "   for (i=0; i<numHMIblocks; i++)", "      buffer[i] = HmiDataValsRG[i];",
                 "   return 0;", "   }"});
  exported("int zun_get_sidzip(int* buffer)");
  lines(f_sim1, {"   {", "   int i;", "   for (i=0; i<SidZipBufferSize; i++)", "      buffer[i] = SidZipBuffer[i];",
                 "   return 0;", "   }"});
  exported("int zun_get_sidzipSize()");
  lines(f_sim1, {"   {", "   return SidZipBufferSize;", "   }"});
  exported("int zun_get_eeinittab_vars(int which_one, int* itemtype, char **uvinitaddr, char **initaddr, char "
           "**ramaddr)");
  lines(f_sim1, {"   {", "   *itemtype = _eeinittab[which_one].itemtype;",
                 "   *uvinitaddr = _eeinittab[which_one].uvinitaddr;", "   *initaddr = _eeinittab[which_one].initaddr;",
                 "   *ramaddr = _eeinittab[which_one].ramaddr;", "   return 0;", "   }"});
  lines(f_sim1, {"extern \"C\" signed char QuillaneClose(void);",
                 "extern \"C\" __declspec( dllexport ) void stopQuillane(void)", "   {", "   QuillaneClose();", "   }"});
  modbus_functions();
  // Hands the caller pointers into the library's own data, names without & as they stand and the
  // rest by address, so the simulator reads and writes them in place.
  exported("int ZUN_FillLLData(float** zunll_r, int** zunll_i, unsigned** zunll_b, int** zunFT_UNIT, unsigned** "
           "zunsystem_has_slave, int** zunramstart, int** zunramend, int** zunconst_update_a, int** "
           "zunconst_update_b, int** zunnum_ll_b, unsigned** zuninterrupt_lli, int** zunrestart_lli, struct "
           "timer_rec** zunll_t, struct counter_rec** zunll_c, int** zunpgm_switch, PgmInfo*** zunPgmA, PgmInfo*** "
           "zunPgmB, PgmInfo*** zunCurPgm, uint16** zunwxE0800000, uint16** zunwxE0200000)");
  lines(f_sim1, {"   {", "   *zunll_r = ll_r;", "   *zunll_i = ll_i;", "   *zunll_b = ll_b;", "   *zunFT_UNIT = &FT_UNIT;",
                 "   *zunsystem_has_slave = &system_has_slave;", "   *zunramstart = &ramstart;",
                 "   *zunramend = &ramend;", "   *zunconst_update_a = &const_update_a;",
                 "   *zunconst_update_b = &const_update_b;", "   *zunnum_ll_b = &num_ll_b;",
                 "   *zuninterrupt_lli = &interrupt_lli;", "   *zunrestart_lli = &restart_lli;", "   *zunll_t = ll_t;",
                 "   *zunll_c = ll_c;", "   *zunpgm_switch = pgm_switch;", "   *zunPgmA = &PgmA;", "   *zunPgmB = &PgmB;",
                 "   *zunCurPgm = &CurPgm;", "   *zunwxE0800000 = wxE0800000;", "   *zunwxE0200000 = wxE0200000;",
                 "   return 0;", "   }"});
  // An exported wrapper that forwards its arguments to run_ll_int and returns 0.
  exported("int zun_run_ll_int(BOOLEAN *run_ptr, int num_rungs, int init_or_not)");
  lines(f_sim1, {"   {", "   run_ll_int(run_ptr, num_rungs, init_or_not);", "   return 0;", "   }"});
  // The RAM getters go to f_ram, not f_sim1.
  ram_getters();
}

// Writes the two name getters to f_ee, each as an exported prototype and a definition that returns
// its global as it is.
void gen_app_name_exports() {
  f_ee.print("__declspec(dllexport) const char * GetAppName();\n");
  f_ee.print("const char * GetAppName()\n   {\n   return uvAppName;\n   }\n");
  f_ee.print("__declspec(dllexport) char * GetCfgID();\n");
  f_ee.print("char * GetCfgID()\n   {\n   return ee_ConfigID;\n   }\n");
}
