// The FBUS_M fieldbus master of the simulation build: per port the master
// record and its scan process, the I/O record table with a move-data
// routine per I/O block, the link check and the defaults on a link loss.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "can/can.h"
#include "can/can_messages.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/util.h"
#include "service/strings.h"

namespace {

ust_fld* field(ust_block* b, const std::string& name) { return find_block_field(b, name); }
// A missing field counts as not linked.
bool linked(ust_block* b, const std::string& name) {
  ust_fld* f = field(b, name);
  return f && f->linked();
}
// The k-th (from 1) record of a repeat group's field.
std::string nth(const char* name, int k) { return name + std::to_string(k); }
// Finds the repeat group (template kind 1) by name and divides its sub-field count by per_entry.
// Example: 27 sub-fields at 9 per entry give 3. An absent group, or a per_entry of 0, gives 0.
int group_entries(ust_block* b, const char* group, int per_entry) {
  for (const ust_fld& g : b->flds)
    if (g.tpl && g.tpl->kind == 1 && g.tpl->name == group) return per_entry ? g.nsub() / per_entry : 0;
  return 0;
}
const char* rc(double v) { return rclookup(v).c_str(); }

// The index the storage pass gave an output in the untimed group, where the
// I/O blocks live.
int storage_index(ust_block* b, const std::string& name) {
  // Uses slot[0] when the storage pass assigned one (0 or more), else the number in the field's
  // value. A missing field gives 0.
  ust_fld* f = field(b, name);
  if (!f) return 0;
  return f->slot[0] >= 0 ? f->slot[0] : extract_number(f->value);
}
// A gain of 1 or an offset of 0 that is not linked emits no arithmetic.
bool gain_in_use(ust_block* b, const std::string& name) { return linked(b, name) || rc_value(fv(b, name)) != 1.0; }
bool offset_in_use(ust_block* b, const std::string& name) { return linked(b, name) || rc_value(fv(b, name)) != 0.0; }

// The line from (x0, y0) to (x1, y1): its slope and intercept at x1. An
// empty x range would give no number at all: the value then passes
// unscaled.
void scaling(double x0, double x1, double y0, double y1, double* slope, double* intercept) {
  if (x1 == x0) {
    *slope = 1.0;
    *intercept = 0.0;
    return;
  }
  *slope = (y1 - y0) / (x1 - x0);
  *intercept = y1 - x1 * *slope;
}

struct address {
  int prefix;
  int index;  // the 1-based address less one
};
// "<prefix>:<address>" in quotes; the prefix one of accepted.
address parse_address(ust_block* io, const char* name, std::initializer_list<int> accepted) {
  unsigned prefix = 0, addr = 0;
  char tail = 0;
  const std::string text = fv(io, name);
  // The third conversion must read the closing quote, so a text such as "4:10" without quotes
  // fails.
  const bool parsed = std::sscanf(text.c_str(), "\"%u:%u%c", &prefix, &addr, &tail) == 3 && tail == '"';
  // Example: "4:10" in quotes yields prefix 4 and index 9. Any address outside 1..65536, or a
  // prefix not in accepted, stops generation with exit code 2.
  bool ok = parsed && addr >= 1 && addr <= 65536;
  bool known = false;
  for (int a : accepted) known = known || static_cast<int>(prefix) == a;
  if (!ok || !known) {
    con("Error in %s.%s field.\n", io->name.c_str(), name);
    coder_exit(2);
  }
  return {static_cast<int>(prefix), static_cast<int>(addr) - 1};
}

// records counts the rows written to the shared I/O record table so NumRec can match it.
// single_codes lets one-point blocks use their single-item function codes.
struct fbus_master {
  ust_block* b;
  int records = 0;
  bool single_codes;  // USE_FC_5_6

  void record(int type, int unit, int code, int start, int points, const std::string& routine, const char* suffix) {
    f_ram.print("{%6d,%8d,%8d,%12d,%12d,%24s%s},\n", type, unit, code, start, points, routine.c_str(), suffix);
    ++records;
  }
  // routine_head declares the routine in the header and opens its body in f_vlsp. The caller then
  // writes the body, and routine_end must follow to close it.
  static void routine_head(const std::string& name, const char* suffix) {
    f_hdr.print("void %s%s(unsigned char * );\n", name.c_str(), suffix);
    f_vlsp.print("void %s%s(unsigned char * pData)\n{\n", name.c_str(), suffix);
  }
  static void routine_end(const std::string& name, const char* suffix) {
    f_vlsp.print("} /*** End of %s%s() ***/\n\n", name.c_str(), suffix);
  }
};

// Prefixes 3 and 4 read 16-bit words through ntohs, 16 bits each, and other prefixes read bytes, 8
// bits each. bp is reloaded at the start of each group. Example: 20 bits from bytes put bit 19 at
// bit 3 of pData[2]. Each value is stored only when SendSysMessage returns TRUE.
void boolean_inputs(ust_block* io, int prefix, int n) {
  out_file& v = f_vlsp;
  const bool words = prefix == 3 || prefix == 4;
  const int per = words ? 16 : 8;
  v.print(words ? "   unsigned short bp;\n" : "   unsigned char bp;\n");
  v.print("   VLBOOLEAN tb1;\n");
  for (int j = 0; j < n; ++j) {
    if (j % per == 0) {
      if (words)
        v.print("   bp = ntohs(((unsigned short *)pData)[%d]);\n", j / per);
      else
        v.print("   bp = pData[%d];\n", j / per);
    }
    const std::string out = nth("BI_V_", j + 1);
    v.print("   tb1 = (bp >> %d)&(unsigned int)0x01;\n", j % per);
    v.print("   if (SendSysMessage(RED_MR_B_UPDATE,%d,tb1,0) == TRUE)\n", storage_index(io, out));
    v.print(words ? "      %s = tb1;\n" : "     %s = tb1;\n", fv(io, out));
  }
}

void analog_inputs(ust_block* io, int n, bool aio) {
  out_file& v = f_vlsp;
  // Only the quoted text "SIGNED" reads the words as signed. Any other value reads them as
  // unsigned.
  const char* t = std::string(fv(io, "AI_TYPE")) == "\"SIGNED\"" ? "short" : "unsigned short";
  v.print("   REAL tr1;\n");
  for (int j = 0; j < n; ++j) {
    const int k = j + 1;
    const double bl = rc_value(fv(io, nth("AI_BL_", k))), bh = rc_value(fv(io, nth("AI_BH_", k)));
    const double rl = rc_value(fv(io, nth("AI_RL_", k))), rh = rc_value(fv(io, nth("AI_RH_", k)));
    double slope = 0, intercept = 0;
    // The raw range AI_RL..AI_RH maps onto AI_BL..AI_BH. Word j of the data holds channel j + 1.
    scaling(rl, rh, bl, bh, &slope, &intercept);
    v.print("   tr1 = REAL_ADD(REAL_MUL(REAL_FLOAT((%s)ntohs(((%s *)pData)[%d])),%s),%s);\n", t, t, j, rc(slope),
            rc(intercept));
    const std::string g = nth("AI_G_", k), o = nth("AI_O_", k);
    const bool gain = gain_in_use(io, g), offset = offset_in_use(io, o);
    // With both gain and offset, aio only swaps the operand order of the multiplication. The
    // result is the same.
    if (gain && offset)
      v.print(aio ? "   tr1 = REAL_ADD(REAL_MUL(%s,tr1),%s);\n" : "   tr1 = REAL_ADD(REAL_MUL(tr1,%s),%s);\n", fv(io, g),
              fv(io, o));
    else if (offset)
      v.print("   tr1 = REAL_ADD(tr1,%s);\n", fv(io, o));
    else if (gain)
      v.print("   tr1 = REAL_MUL(%s,tr1);\n", fv(io, g));
    const std::string out = nth("AI_V_", k);
    v.print("   if (SendSysMessage(RED_MR_R_UPDATE,%d,*(int*)&tr1,0) == TRUE)\n", storage_index(io, out));
    v.print("      %s = tr1;\n", fv(io, out));
  }
}

// An entry with no input is skipped and its data word is left untouched.
void analog_outputs(ust_block* io, int n) {
  out_file& v = f_vlsp;
  v.print("   REAL Temp;\n");
  for (int j = 0; j < n; ++j) {
    const int k = j + 1;
    const std::string in = nth("AO_V_", k);
    if (std::string(fv(io, in)).empty()) continue;
    const std::string g = nth("AO_G_", k), o = nth("AO_O_", k);
    const bool gain = gain_in_use(io, g), offset = offset_in_use(io, o);
    if (gain && offset)
      v.print("   Temp = REAL_ADD(REAL_MUL(%s,%s),%s);\n", fv(io, in), fv(io, g), fv(io, o));
    else if (offset)
      v.print("   Temp = REAL_ADD(%s,%s);\n", fv(io, in), fv(io, o));
    else if (gain)
      v.print("   Temp = REAL_MUL(%s,%s);\n", fv(io, in), fv(io, g));
    else
      v.print("   Temp = %s;\n", fv(io, in));
    const double bl = rc_value(fv(io, nth("AO_BL_", k))), bh = rc_value(fv(io, nth("AO_BH_", k)));
    const double rl = rc_value(fv(io, nth("AO_RL_", k))), rh = rc_value(fv(io, nth("AO_RH_", k)));
    double slope = 0, intercept = 0;
    // Maps in the reverse direction of the inputs: AO_BL..AO_BH onto AO_RL..AO_RH.
    scaling(bl, bh, rl, rh, &slope, &intercept);
    v.print("   Temp = REAL_ADD(REAL_MUL(Temp,%s),%s);\n", rc(slope), rc(intercept));
    // Adding 0.5 above zero and subtracting it otherwise, before the truncating cast, rounds half
    // away from zero. Example: 2.6 gives 3 and -2.6 gives -3.
    v.print("   if (REAL_GTR(Temp,%s))\n", rc(0.0));
    v.print("      ((short *)pData)[%d] = htons((short)(REAL_ADD(Temp,%s)));\n", j, rc(0.5));
    v.print("   else\n");
    v.print("      ((short *)pData)[%d] = htons((short)(REAL_SUB(Temp,%s)));\n", j, rc(0.5));
  }
}

// Prefix 4 packs 16-bit words, and other prefixes pack bytes. store writes word or byte w and then
// advances it. A linked SD chooses at run time between 0 and the bits. An SD constant that is true
// always writes 0.
void boolean_outputs(ust_block* io, int prefix, int n) {
  out_file& v = f_vlsp;
  const bool words = prefix == 4;
  const int per = words ? 16 : 8;
  v.print(words ? "   unsigned short bp;\n" : "   unsigned char bp;\n");
  int w = 0;
  auto store = [&]() {
    if (linked(io, "SD")) {
      v.print("   if (%s == TRUE)\n", fv(io, "SD"));
      v.print(words ? "      ((unsigned short*)pData)[%d] = 0;\n" : "      pData[%d] = 0;\n", w);
      v.print("   else\n");
      v.print(words ? "      ((unsigned short*)pData)[%d] = htons(bp);\n" : "      pData[%d] = bp;\n", w);
    } else if (is_true_text(fv(io, "SD"))) {
      v.print(words ? "   ((unsigned short*)pData)[%d] = 0;\n" : "   pData[%d] = 0;\n", w);
    } else {
      v.print(words ? "      ((unsigned short*)pData)[%d] = htons(bp);\n" : "      pData[%d] = bp;\n", w);
    }
    ++w;
  };
  for (int j = 0; j < n; ++j) {
    // An input with no source leaves its bit at 0.
    if (j % per == 0) v.print("   bp = 0;\n");
    const std::string in = nth("BO_V_", j + 1);
    if (!std::string(fv(io, in)).empty()) v.print("   bp |= (%s == TRUE) << %d;\n", fv(io, in), j % per);
    if (j % per == per - 1) store();
  }
  // A final partial group is also written. Example: 10 bits in bytes are stored after bit 7 and
  // again after the loop.
  if (n % per != 0) store();
}

// One I/O block: its record(s) and move-data routine(s). False for a block
// of another type, which gets neither.
bool io_block(fbus_master& m, ust_block* io) {
  // Every block type reads its unit from UNIT_ID. The divisor given to group_entries is the number
  // of sub-fields in one repeat entry.
  const std::string& t = io->type();
  const std::string& name = io->cname;
  const int unit = extract_number(fv(io, "UNIT_ID"));
  if (t == "FBUS_BI") {
    const address a = parse_address(io, "BI_ADD", {0, 1, 3, 4});
    const int n = group_entries(io, "RPT", 3);
    // codes is indexed by prefix. Prefix 2 is refused by parse_address, so codes[2] is never
    // chosen.
    static const int codes[] = {1, 2, 0, 4, 3};
    const bool words = a.prefix >= 3;
    // Word prefixes count points in 16-bit words, e.g. 20 bits give 2. Byte prefixes count single
    // bits.
    m.record(2, unit, codes[a.prefix], a.index, words ? (n + 15) / 16 : n, name, "");
    fbus_master::routine_head(name, "");
    boolean_inputs(io, a.prefix, n);
    fbus_master::routine_end(name, "");
  } else if (t == "FBUS_AI") {
    const address a = parse_address(io, "AI_ADD", {3, 4});
    const int n = group_entries(io, "RPT", 9);
    m.record(2, unit, a.prefix == 3 ? 4 : 3, a.index, n, name, "");
    fbus_master::routine_head(name, "");
    analog_inputs(io, n, false);
    fbus_master::routine_end(name, "");
  } else if (t == "FBUS_BO") {
    const address a = parse_address(io, "BO_ADD", {0, 4});
    const int n = group_entries(io, "RPT", 2);
    int code = a.prefix == 0 ? 15 : 16;
    // A single point with USE_FC_5_6 true switches from 15/16 to 5/6.
    if (n == 1 && m.single_codes) code = a.prefix == 0 ? 5 : 6;
    m.record(2, unit, code, a.index, a.prefix == 4 ? (n + 15) / 16 : n, name, "");
    fbus_master::routine_head(name, "");
    boolean_outputs(io, a.prefix, n);
    fbus_master::routine_end(name, "");
  } else if (t == "FBUS_AO") {
    const address a = parse_address(io, "AO_ADD", {4});
    const int n = group_entries(io, "RPT", 8);
    m.record(2, unit, n == 1 && m.single_codes ? 6 : 16, a.index, n, name, "");
    fbus_master::routine_head(name, "");
    analog_outputs(io, n);
    fbus_master::routine_end(name, "");
  } else if (t == "FBUS_AIO") {
    const address in = parse_address(io, "AI_ADD", {4});
    const address out = parse_address(io, "AO_ADD", {4});
    const int ni = group_entries(io, "RPTi", 9), no = group_entries(io, "RPTo", 8);
    // Two records, suffixed _i and _o, each with its own start index and its own routine.
    m.record(2, unit, 23, in.index, ni, name, "_i");
    m.record(2, unit, 23, out.index, no, name, "_o");
    fbus_master::routine_head(name, "_i");
    analog_inputs(io, ni, true);
    fbus_master::routine_end(name, "_i");
    fbus_master::routine_head(name, "_o");
    analog_outputs(io, no);
    fbus_master::routine_end(name, "_o");
  } else if (t == "FBUS_INITA") {
    const address a = parse_address(io, "AO_ADD", {4});
    const int n = group_entries(io, "RPT", 1);
    // These init blocks write type 1 records, while the other blocks write type 2.
    m.record(1, unit, n == 1 && m.single_codes ? 6 : 16, a.index, n, name, "");
    fbus_master::routine_head(name, "");
    for (int j = 0; j < n; ++j) {
      const std::string in = nth("INIT_A_", j + 1);
      if (!std::string(fv(io, in)).empty())
        f_vlsp.print("   ((short *)pData)[%d] = htons((short)%s);\n", j, fv(io, in));
    }
    fbus_master::routine_end(name, "");
  } else if (t == "FBUS_INITB") {
    const address a = parse_address(io, "BO_ADD", {0});
    const int n = group_entries(io, "RPT", 1);
    m.record(1, unit, n == 1 && m.single_codes ? 5 : 15, a.index, n, name, "");
    fbus_master::routine_head(name, "");
    for (int j = 0; j < n; ++j) {
      // Each byte is cleared at the first of its 8 bits before the bits are OR-ed in.
      if (j % 8 == 0) f_vlsp.print("   pData[%d] = 0;\n", j / 8);
      const std::string in = nth("INIT_B_", j + 1);
      if (!std::string(fv(io, in)).empty())
        f_vlsp.print("   pData[%d] |= (%s == TRUE) << %d;\n", j / 8, fv(io, in), j % 8);
    }
    fbus_master::routine_end(name, "");
  } else if (t == "FBUS_ESTAT") {
    // Start and point count are both 0. The routine spreads the 8 bits of the first byte over
    // EX_STAT_1 to EX_STAT_8.
    m.record(2, unit, 7, 0, 0, name, "");
    fbus_master::routine_head(name, "");
    f_vlsp.print("   %s = (*pData)&(unsigned int)0x01;\n", fv(io, "EX_STAT_1"));
    for (int k = 2; k <= 8; ++k) f_vlsp.print("   %s = (*pData >> %d)&(unsigned int)0x01;\n", fv(io, nth("EX_STAT_", k)), k - 1);
    fbus_master::routine_end(name, "");
  } else {
    // A block of another type writes no record, and gen_fbus_m then leaves it out of the defaults.
    return false;
  }
  return true;
}

// Points an input of the master record at its source or at its internal
// copy, set first from the constant.
void input_pointer(ust_block* b, int p, const char* member, const std::string& input, const std::string& copy,
                   bool cast_linked, bool cast_copy) {
  const char* cn = b->cname.c_str();
  const char* form_linked = cast_linked ? "   %s_fbm%d.%s = (int *)&%s;\n" : "   %s_fbm%d.%s = &%s;\n";
  const char* form_copy = cast_copy ? "   %s_fbm%d.%s = (int *)&%s;\n" : "   %s_fbm%d.%s = &%s;\n";
  if (linked(b, input)) {
    f_init.print(form_linked, cn, p, member, fv(b, input));
    return;
  }
  f_init.print("   %s = %s;\n", fv(b, copy), fv(b, input));
  f_init.print(form_copy, cn, p, member, fv(b, copy));
}

}  // namespace

// Stops with exit code 2 outside simulate mode. Master structs are numbered from 0 (_fbm0), while
// the port field names use k = p + 1.
void gen_fbus_m(ust_block* b) {
  if (!simulate_mode) {
    con("Error: %s can only be used with the Pentium CPU.\n", b->name.c_str());
    coder_exit(2);
  }
  const char* cn = b->cname.c_str();
  // The port count is RPTp entries of 28 fields, held to 1 or 2, so an empty group still gives one
  // port.
  const int ports = std::max(1, std::min(2, group_entries(b, "RPTp", 28)));
  const std::string rate = unquote(fv(b, "RATEGRP"));
  for (int p = 0; p < ports; ++p) {
    const int k = p + 1;
    auto pf = [&](const char* name) { return nth(name, k); };
    f_ram.print("struct FieldBusMstr %s_fbm%d;\n", cn, p);
    f_hdr.print("extern struct FieldBusMstr %s_fbm%d;\n", cn, p);
    f_init.print("   /* Fieldbus Initialization. */\n");
    f_init.print("   %s = 0;     /* ERR_NUM */\n", fv(b, pf("ERR_NUM_")));
    f_init.print("   %s = FALSE; /* EX_ERR */\n", fv(b, pf("EX_ERR_")));
    f_init.print("   %s = 0;     /* SEND_CT */\n", fv(b, pf("SEND_CT_")));
    f_init.print("   %s = 0;     /* RECV_CT */\n", fv(b, pf("RECV_CT_")));
    f_init.print("   %s = 0;     /* TIMEOUT_CT */\n", fv(b, pf("TMOUT_CT_")));
    f_init.print("   %s = FALSE;  /* LNK_ERR */\n", fv(b, pf("LNK_ERR_")));
    input_pointer(b, p, "pBlockEnable", "B_ENABLE", pf("ENBL_"), true, false);
    input_pointer(b, p, "pScanRate", pf("SCANRATE_"), pf("SCAN_"), false, false);
    input_pointer(b, p, "pTimeOut", pf("TIME_OUT_"), pf("TO_"), false, false);
    input_pointer(b, p, "pConnectTO", pf("CONN_TO_"), pf("CTO_"), false, false);
    input_pointer(b, p, "pErrorCntRst", "RST", pf("RESET_"), true, false);
    input_pointer(b, p, "pProtoId", pf("PROTO_ID_"), pf("PROTO_"), true, true);
    for (int i = 1; i <= 4; ++i) {
      const std::string member = "pIpAddr" + std::to_string(i);
      input_pointer(b, p, member.c_str(), "IP_ADR_" + std::to_string(i) + "_" + std::to_string(k),
                    "IP" + std::to_string(i) + "_" + std::to_string(k), false, false);
    }
    f_init.print("   %s_fbm%d.pLinkError = (int *)&%s;\n", cn, p, fv(b, pf("LNK_ERR_")));
    f_init.print("   %s_fbm%d.pScanTime = &%s;\n", cn, p, fv(b, pf("A_SCAN_")));
    f_init.print("   %s_fbm%d.pIdleTime = &%s;\n", cn, p, fv(b, pf("S_IDLE_")));
    f_init.print("   %s_fbm%d.pErrorNum = &%s;\n", cn, p, fv(b, pf("ERR_NUM_")));
    f_init.print("   %s_fbm%d.pExceptError = (int *)&%s;\n", cn, p, fv(b, pf("EX_ERR_")));
    f_init.print("   %s_fbm%d.pMsgSendCnt = &%s;\n", cn, p, fv(b, pf("SEND_CT_")));
    f_init.print("   %s_fbm%d.pMsgRecvCnt = &%s;\n", cn, p, fv(b, pf("RECV_CT_")));
    f_init.print("   %s_fbm%d.pTimeoutCnt = &%s;\n", cn, p, fv(b, pf("TMOUT_CT_")));
    f_init.print("   %s_fbm%d.BlockState = &%s;\n", cn, p, fv(b, pf("BLOCK_ST_")));
    f_init.print("   %s_fbm%d.NextScan = GetTickCount();\n", cn, p);
    f_init.print("   %s_fbm%d.pRecBase = %s_iorec;\n", cn, p, cn);
    f_init.print("   %s_fbm%d.pLoadDefaults = %s_default;\n", cn, p, cn);
    f_init.print("   %s_fbm%d.pCheckLnkErr  = %s_CheckLnkErr;\n", cn, p, cn);
    f_hdr.print("extern VLOS_PROCESS %s_TASK%d(void *);\n", cn, p);
    f_vlsp.print("VLOS_PROCESS %s_TASK%d(void * pParam)\n", cn, p);
    f_vlsp.print("{\n");
    f_vlsp.print("   int zPort;\n");
    // Each task waits for app_inited, pauses 3000 ms, then scans and sleeps for the unquoted
    // RATEGRP value in milliseconds.
    f_vlsp.print("   VLOS_WaitSemaphore(app_inited,VLOS_NOTIMELIMIT);\n");
    f_vlsp.print("   VLOS_SleepMillisec(3000);  /*  Delay For System Startup  */\n");
    f_vlsp.print("   %s = 0;\n", fv(b, pf("BLOCK_ST_")));
    f_vlsp.print("   while(1) {\n");
    f_vlsp.print("      FieldBusScanMstr((struct FieldBusMstr *)pParam, %s, &zPort);\n", fv(b, pf("PORT_")));
    f_vlsp.print("      VLOS_SleepMillisec(%s);\n", rate.c_str());
    f_vlsp.print("   }\n");
    f_vlsp.print("}\n");
  }

  // One record table serves every port, and each port gets the same NumRec.
  fbus_master m{b, 0, is_true_text(fv(b, "USE_FC_5_6"))};
  f_ram.print("struct IORec %s_iorec[] = {\n", cn);
  f_ram.print("/* Type | Unit Idx | Func Code | Start Idx | Num Points | Move Data Routine */\n");
  f_hdr.print("extern struct IORec %s_iorec[];\n", cn);
  // An entry that names no block, or a block of another type, writes no
  // record and is not counted, so that NumRec matches the table.
  std::vector<ust_block*> ios;
  for (ust_block* io : can_group_blocks(b, "RPT", "IO_B_")) {
    // Each entry takes the master's rate group, even when it writes no record.
    io->rg = b->rg;
    if (io_block(m, io)) ios.push_back(io);
  }
  f_ram.print("};\n");
  // NumRec is printed after the table closes, when the record count is final.
  for (int p = 0; p < ports; ++p) f_init.print("   %s_fbm%d.NumRec = %d;\n", cn, p, m.records);

  f_hdr.print("extern int %s_CheckLnkErr(void);\n", cn);
  f_vlsp.print("int %s_CheckLnkErr(void)\n\n", cn);
  f_vlsp.print("   {\n");
  // The link check returns TRUE only when every port (one or two) reports a link error.
  f_vlsp.print("   if ((%s == TRUE)", fv(b, "LNK_ERR_1"));
  if (ports > 1) f_vlsp.print(" && (%s == TRUE)", fv(b, "LNK_ERR_2"));
  f_vlsp.print(")\n");
  f_vlsp.print("      return(TRUE);\n");
  f_vlsp.print("   else\n");
  f_vlsp.print("      return(FALSE);\n");
  f_vlsp.print("   }\n");

  f_hdr.print("void %s_default(void);\n", cn);
  f_vlsp.print("void %s_default(void)\n{\n", cn);
  f_vlsp.print("   VLBOOLEAN tb1;\n");
  f_vlsp.print("   REAL tr1;\n");
  // Defaults are loaded when any port reports a link error. This covers only BI, AI and AIO
  // inputs, which pass through SendSysMessage like live values.
  f_vlsp.print("   if ((%s == TRUE)", fv(b, "LNK_ERR_1"));
  if (ports > 1) f_vlsp.print(" || (%s == TRUE)", fv(b, "LNK_ERR_2"));
  f_vlsp.print(")\n");
  f_vlsp.print("      {\n");
  for (ust_block* io : ios) {
    const std::string& t = io->type();
    if (t == "FBUS_BI") {
      for (int j = 1, n = group_entries(io, "RPT", 3); j <= n; ++j) {
        f_vlsp.print("   tb1 = %s;\n", fv(io, nth("BI_D_", j)));
        f_vlsp.print("   if (SendSysMessage(RED_MR_B_UPDATE,%d,tb1,0) == TRUE)\n", storage_index(io, nth("BI_V_", j)));
        f_vlsp.print("      %s = %s;\n", fv(io, nth("BI_V_", j)), fv(io, nth("BI_D_", j)));
      }
    } else if (t == "FBUS_AI" || t == "FBUS_AIO") {
      // An FBUS_AIO takes its input count from the RPTi group.
      for (int j = 1, n = group_entries(io, t == "FBUS_AI" ? "RPT" : "RPTi", 9); j <= n; ++j) {
        f_vlsp.print("   tr1 = %s;\n", fv(io, nth("AI_D_", j)));
        f_vlsp.print("   if (SendSysMessage(RED_MR_R_UPDATE,%d,*(int *)&tr1,0) == TRUE)\n", storage_index(io, nth("AI_V_", j)));
        f_vlsp.print("      %s = tr1;\n", fv(io, nth("AI_V_", j)));
      }
    }
  }
  f_vlsp.print("      }\n");
  f_vlsp.print("} /*** End of %s_default() ***/\n\n", cn);
}
