// The Modbus slave block MODBUS_S: its four data arrays, the per-cycle copy,
// scaling and defaulting of its points, the link and error statistics of
// its ports, and the start-up of each port.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "serial/modbus.h"
#include "serial/serial.h"
#include "service/strings.h"

using modbus_kit::linked;
using modbus_kit::multiplier_in_use;

namespace {

// The records of one port, in repeat order.
enum {
  PORT_,
  TIME_OUT_,
  ASC_RTU_,
  RXTX_DLY_,
  RXTX_T_,
  NET_ADDR_,
  BW_EN_,
  AW_EN_,
  LNK_ERR_,
  EX_ERR_,
  ERR_PCT_,
  ERR_NUM_,
  NET_TEMP_,
  E_CNT_,
  T_CNT_,
  E_SAV_,
  T_SAV_,
  RG_CNT_,
  BWEN_TMP_,
  AWEN_TMP_,
  PORT_FIELDS
};
// Records per point of the four point groups.
enum { BW_V = 1, BW_T = 2, BW_DR = 3, BW_FIELDS = 4 };
// Offset 0 of each point in the four groups is not read here, so the fields used start at 1 and a
// point spans FIELDS records.
enum { BR_V = 1, BR_FIELDS = 2 };
enum { AR_M = 1, AR_V = 2, AR_FIELDS = 3 };
enum { AW_V = 1, AW_M = 2, AW_T = 3, AW_DR = 4, AW_FIELDS = 5 };

// The block's records and counts.
struct slave {
  // The block whose records are read; cn points into its cname, so the block must outlive this
  // view.
  ust_block* b;
  const char* cn;
  ust_fld* ports;
  ust_fld* bw;
  ust_fld* br;
  ust_fld* ar;
  ust_fld* aw;
  // Each count is the group's subrecord count divided by the records per point, with integer
  // division; for example, 15 subrecords in RPTaw give n_aw = 3.
  int n_ports, n_bw, n_br, n_ar, n_aw;

  explicit slave(ust_block* blk)
      : b(blk),
        cn(blk->cname.c_str()),
        ports(group("RPTp")),
        bw(group("RPTbw")),
        br(group("RPTbr")),
        ar(group("RPTar")),
        aw(group("RPTaw")),
        n_ports(ports->nsub() / PORT_FIELDS),
        n_bw(bw->nsub() / BW_FIELDS),
        n_br(br->nsub() / BR_FIELDS),
        n_ar(ar->nsub() / AR_FIELDS),
        n_aw(aw->nsub() / AW_FIELDS) {}

  ust_fld* group(const char* name) { return &modbus_kit::group_record(b, name); }
  // Records of all ports sit in one flat list, PORT_FIELDS (20) per port; port 1's LNK_ERR_ is
  // record 1*20+8 = 28.
  const ust_fld& port(int p, int field) const { return ports->sub[static_cast<size_t>(p * PORT_FIELDS + field)]; }
  const char* pv(int p, int field) const { return port(p, field).value.c_str(); }
  const char* top(const char* name) { return modbus_kit::group_record(b, name).value.c_str(); }
};

// Same flat indexing as slave::port, for a point group with per records per point.
const ust_fld& point(const ust_fld* g, int j, int per, int field) {
  return g->sub[static_cast<size_t>(j * per + field)];
}
const char* pt(const ust_fld* g, int j, int per, int field) { return point(g, j, per, field).value.c_str(); }

// A point keeps its default while the link is lost, as the template's
// default type gives it; any other text makes it a point of the read type.
bool default_type(const ust_fld& t) { return t.value == "\"DEFAULT\""; }

// port_test is a format taking the port number's text, so each lamp branch runs only on the port
// whose number matches. The lamp is LIMP when errors were seen but the link holds, FAULT when the
// link is lost, and NO_FAULT otherwise.
void port_lamp(const slave& s, int p, const char* port_test, const char* lamp) {
  out_file& c = *f_code;
  c.print(port_test, s.pv(p, PORT_));
  c.print("   {\n");
  c.print("      if (((%s!=0)||(%s==TRUE))&&(%s==FALSE))\n", s.pv(p, ERR_NUM_), s.pv(p, EX_ERR_), s.pv(p, LNK_ERR_));
  c.print("      {\n");
  c.print("         %s = LIMP;\n", lamp);
  c.print("      }\n");
  c.print("      else if (%s)\n", s.pv(p, LNK_ERR_));
  c.print("      {\n");
  c.print("         %s = FAULT;\n", lamp);
  c.print("      }\n");
  c.print("      else \n");
  c.print("      {\n");
  c.print("         %s = NO_FAULT;\n", lamp);
  c.print("      }\n");
  c.print("   }\n");
}

// True while at least one port has its link and INIT_MOD is FALSE.
void link_condition(slave& s) {
  out_file& c = *f_code;
  c.print("if ((");
  // The last port is printed after the loop so that no trailing || is left; with two ports the
  // text is ((A == FALSE) ||(B == FALSE) ) && (INIT == FALSE). It needs n_ports of at least 1,
  // which gen_modbus_s ensures by returning early.
  for (int p = 0; p < s.n_ports - 1; ++p) c.print("(%s == FALSE) ||", s.pv(p, LNK_ERR_));
  c.print("(%s == FALSE) )", s.pv(s.n_ports - 1, LNK_ERR_));
  c.print(" && (%s == FALSE))\n", s.top("INIT_MOD"));
}

// Emits the per-cycle port code. The step order matters: the saved totals take this cycle's counts
// before the later loop clears E_CNT and T_CNT for the driver's next cycle.
void port_statistics(slave& s, const char* dt, const char* rc0) {
  out_file& c = *f_code;
  for (int p = 0; p < s.n_ports; ++p) {
    c.print("%s = %s;\n", s.pv(p, NET_TEMP_), s.pv(p, NET_ADDR_));
    c.print("%s = %s;\n", s.pv(p, BWEN_TMP_), s.pv(p, BW_EN_));
    c.print("%s = %s;\n", s.pv(p, AWEN_TMP_), s.pv(p, AW_EN_));
    // RG_CNT measures the time since the last counted transaction. With dt 0.25 and TIME_OUT 1.0,
    // four quiet cycles reach 1.0, which is not greater, and the fifth (1.25) sets LNK_ERR.
    c.print("if (%s == 0)\n", s.pv(p, T_CNT_));
    c.print("   %s = REAL_ADD(%s,%s);\n", s.pv(p, RG_CNT_), s.pv(p, RG_CNT_), dt);
    c.print("else\n");
    c.print("   %s = %s;\n", s.pv(p, RG_CNT_), rc0);
    c.print("if(REAL_GTR(%s,%s))\n", s.pv(p, RG_CNT_), s.pv(p, TIME_OUT_));
    c.print("   %s = TRUE;\n", s.pv(p, LNK_ERR_));
    c.print("else\n");
    c.print("   %s = FALSE;\n", s.pv(p, LNK_ERR_));
    c.print("%s = %s + %s;\n", s.pv(p, E_SAV_), s.pv(p, E_SAV_), s.pv(p, E_CNT_));
    // T_SAV counts every transaction, good or failed, so ERR_PCT below is failed over total.
    c.print("%s = %s + %s + %s;\n", s.pv(p, T_SAV_), s.pv(p, T_SAV_), s.pv(p, T_CNT_), s.pv(p, E_CNT_));
    if (pf_zeph) {
      // Port 1 is the RS-232 port, port 2 the RS-485 port.
      port_lamp(s, p, "   if (%s ==2)\n", "RS485_Led_Status");
      port_lamp(s, p, "   if (%s ==1)\n", "RS232_Led_Status");
    }
  }

  // This reset runs after the totals are saved but before the E_CNT > 0 test, so a reset cycle
  // leaves EX_ERR FALSE.
  c.print("if (%s == TRUE)\n", s.top("RST"));
  c.print("   {\n");
  for (int p = 0; p < s.n_ports; ++p) {
    c.print("   %s = 0;\n", s.pv(p, E_CNT_));
    c.print("   %s = FALSE;\n", s.pv(p, EX_ERR_));
    c.print("   %s = 0;\n", s.pv(p, ERR_NUM_));
  }
  c.print("   }\n");

  const char* rc100 = rclookup(100.0).c_str();
  for (int p = 0; p < s.n_ports; ++p) {
    c.print("if (%s > 0)\n", s.pv(p, E_CNT_));
    c.print("   %s = TRUE;\n", s.pv(p, EX_ERR_));
    c.print("%s = 0;\n", s.pv(p, E_CNT_));
    c.print("%s = 0;\n", s.pv(p, T_CNT_));
    c.print("if (%s > 0)\n", s.pv(p, E_SAV_));
    // With E_SAV 5 and T_SAV 200, ERR_PCT = 100 * 5/200 = 2.5.
    c.print("   %s = REAL_MUL(%s,\n", s.pv(p, ERR_PCT_), rc100);
    c.print("        REAL_DIV(\n");
    c.print("        REAL_FLOAT(%s),\n", s.pv(p, E_SAV_));
    c.print("        REAL_FLOAT(%s)));\n", s.pv(p, T_SAV_));
    c.print("else\n");
    c.print("   %s = %s;\n", s.pv(p, ERR_PCT_), rc0);
    // Halving both totals keeps their ratio roughly while older traffic loses weight; 1030 and 10
    // become 515 and 5. The percentage for this cycle was already taken before the halving.
    c.print("if (%s > 1024)\n", s.pv(p, T_SAV_));
    c.print("   {\n");
    c.print("   %s = %s / 2;\n", s.pv(p, T_SAV_), s.pv(p, T_SAV_));
    c.print("   %s = %s / 2;\n", s.pv(p, E_SAV_), s.pv(p, E_SAV_));
    c.print("   }\n");
    if (!pf_zeph) {
      // Off ZEPH, a linked delay input is only reported through unsupported_delay; no code is
      // emitted for it.
      if (linked(s.port(p, RXTX_DLY_))) modbus_kit::unsupported_delay("RXTX_DLY_n", "MODBUS_S", s.b->name);
    } else if (!simulate_mode) {
      // RXTX_T_ keeps the last delay applied, so TCDELAY is sent only on the cycle in which
      // RXTX_DLY_ changes.
      c.print("if (%s != %s)\n", s.pv(p, RXTX_T_), s.pv(p, RXTX_DLY_));
      c.print("{\n");
      c.print("   %s = %s;\n", s.pv(p, RXTX_T_), s.pv(p, RXTX_DLY_));
      c.print("   VURE_devControl(%s, TCDELAY, %s, 0);\n", s.pv(p, PORT_), s.pv(p, RXTX_DLY_));
      c.print("}\n");
    }
  }
}

// While a link holds, default-type coils are read from the array into their variables, and other
// coils publish their DR value into the array. When no link holds, only default-type coils are
// forced to their default, in both the array and the variable.
void boolean_points(slave& s) {
  out_file& c = *f_code;
  link_condition(s);
  c.print("   {\n");
  for (int j = 0; j < s.n_bw; ++j) {
    if (default_type(point(s.bw, j, BW_FIELDS, BW_T)))
      c.print("    %s = _BW_%s[%d];\n", pt(s.bw, j, BW_FIELDS, BW_V), s.cn, j);
    else
      c.print("    _BW_%s[%d] = %s;\n", s.cn, j, pt(s.bw, j, BW_FIELDS, BW_DR));
  }
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  for (int j = 0; j < s.n_bw; ++j) {
    if (!default_type(point(s.bw, j, BW_FIELDS, BW_T))) continue;
    const char* dr = pt(s.bw, j, BW_FIELDS, BW_DR);
    c.print("   _BW_%s[%d] = %s = %s;\n", s.cn, j, pt(s.bw, j, BW_FIELDS, BW_V), dr);
    // The same default also seeds the array at start-up, before any link exists.
    f_init.print("   _BW_%s[%d] = %s;\n", s.cn, j, dr);
  }
  c.print("   }\n");

  // Read bits are copied every cycle whatever the link state; a point whose value record is empty
  // is left out.
  for (int j = 0; j < s.n_br; ++j) {
    const ust_fld& v = point(s.br, j, BR_FIELDS, BR_V);
    if (!v.value.empty()) c.print("_BR_%s[%d] = %s;\n", s.cn, j, v.value.c_str());
  }
}

// The register written at start-up and during a link loss: the default
// divided by the multiplier.
void analog_default_register(out_file& f, const slave& s, int j) {
  const ust_fld& m = point(s.aw, j, AW_FIELDS, AW_M);
  const char* dr = pt(s.aw, j, AW_FIELDS, AW_DR);
  // With multiplier 0.1 and default 25.0 the register gets REAL_ROUND(250) = 250, which the link
  // branch of analog_points reads back as 0.1 * 250 = 25.0.
  if (multiplier_in_use(m))
    f.print("   _AW_%s[%d] = REAL_ROUND(REAL_DIV(%s,%s));\n", s.cn, j, dr, m.value.c_str());
  else
    f.print("   _AW_%s[%d] = REAL_ROUND(%s);\n", s.cn, j, dr);
}

// Follows the same link branches as boolean_points, with registers scaled by each point's
// multiplier when multiplier_in_use accepts it.
void analog_points(slave& s) {
  out_file& c = *f_code;
  link_condition(s);
  c.print("   {\n");
  for (int j = 0; j < s.n_aw; ++j) {
    const ust_fld& m = point(s.aw, j, AW_FIELDS, AW_M);
    const bool scaled = multiplier_in_use(m);
    if (default_type(point(s.aw, j, AW_FIELDS, AW_T))) {
      const char* v = pt(s.aw, j, AW_FIELDS, AW_V);
      if (scaled)
        c.print("   %s = REAL_MUL(%s,REAL_FLOAT(_AW_%s[%d]));\n", v, m.value.c_str(), s.cn, j);
      else
        c.print("   %s = REAL_FLOAT(_AW_%s[%d]);\n", v, s.cn, j);
    } else {
      const char* dr = pt(s.aw, j, AW_FIELDS, AW_DR);
      if (scaled)
        c.print("   _AW_%s[%d] = REAL_ROUND(REAL_MUL(%s,%s));\n", s.cn, j, m.value.c_str(), dr);
      else
        c.print("   _AW_%s[%d] = REAL_ROUND(%s);\n", s.cn, j, dr);
    }
  }
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  for (int j = 0; j < s.n_aw; ++j) {
    if (!default_type(point(s.aw, j, AW_FIELDS, AW_T))) continue;
    c.print("   %s = %s;\n", pt(s.aw, j, AW_FIELDS, AW_V), pt(s.aw, j, AW_FIELDS, AW_DR));
    // The register default is emitted into both the link-loss branch and the start-up code.
    analog_default_register(c, s, j);
    analog_default_register(f_init, s, j);
  }
  c.print("   }\n");

  // Read registers are copied every cycle as REAL_ROUND of the multiplier times the value; a point
  // with an empty value is skipped.
  for (int j = 0; j < s.n_ar; ++j) {
    const ust_fld& v = point(s.ar, j, AR_FIELDS, AR_V);
    if (v.value.empty()) continue;
    const ust_fld& m = point(s.ar, j, AR_FIELDS, AR_M);
    if (multiplier_in_use(m))
      c.print("_AR_%s[%d] = REAL_ROUND(REAL_MUL(%s,%s));\n", s.cn, j, m.value.c_str(), v.value.c_str());
    else
      c.print("_AR_%s[%d] = REAL_ROUND(%s);\n", s.cn, j, v.value.c_str());
  }
}

// The first word of the port number's storage expression names its array.
int port_array_code(const char* word) {
  // first_word keeps at most five characters, which is exactly the length of these prefixes;
  // "mr_i[12]" gives "mr_i[" and so code 1. Unmatched text gives 0.
  static const char* const arrays[] = {"mr_i[", "dn_i[", "up_i[", "mw_i["};
  for (int i = 0; i < 4; ++i)
    if (std::string(word) == arrays[i]) return i + 1;
  return 0;
}

// Prints the error and ends the run with status 2; it never returns.
[[noreturn]] void invalid_port(const ust_block* b, int p, const char* word) {
  con("\n\n\n\n\n\nError in MODBUS_S block %s - ", b->name.c_str());
  con("PORT_%d input is invalid type.  %s", p, word);
  coder_exit(2);
}

std::string first_word(const std::string& text) {
  char word[6] = "";
  // The %5s width bounds the copy to the six-byte buffer. Blank text makes sscanf fail, so the
  // word is left empty.
  if (std::sscanf(text.c_str(), "%5s", word) != 1) word[0] = '\0';
  return word;
}

}  // namespace

// Entry for one MODBUS_S block. It always declares the four arrays, sized by the point counts. The
// per-cycle code is emitted only when the block has ports.
void gen_modbus_s(ust_block* b) {
  slave s(b);
  f_hdr.print("extern VLBOOLEAN _BW_%s[];\n", s.cn);
  f_hdr.print("extern VLBOOLEAN _BR_%s[];\n", s.cn);
  f_hdr.print("extern short _AR_%s[];\n", s.cn);
  f_hdr.print("extern short _AW_%s[];\n", s.cn);
  // The sum counts all four point groups.
  if (s.n_bw + s.n_br + s.n_ar + s.n_aw > 250) new_fn_request = 1;
  f_ram.print("VLBOOLEAN _BR_%s[%d];\n", s.cn, s.n_br);
  f_ram.print("short _AR_%s[%d];\n", s.cn, s.n_ar);
  f_ram.print("short _AW_%s[%d];\n", s.cn, s.n_aw);
  f_ram.print("VLBOOLEAN _BW_%s[%d];\n", s.cn, s.n_bw);
  if (s.n_ports == 0) return;
  require_inputs(b, {"RST", "INIT_MOD"});
  // Every port entry must have its TIME_OUT_, ASC_RTU_ and NET_ADDR_ inputs.
  for (int field : {TIME_OUT_, ASC_RTU_, NET_ADDR_}) require_entry_inputs(b, *s.ports, PORT_FIELDS, field);

  // dt and rc0 are held as strings here because the code passes only c_str() pointers into them.
  const std::string dt = rclookup(block_dt(b));
  const std::string rc0 = rclookup(0.0);
  port_statistics(s, dt.c_str(), rc0.c_str());
  boolean_points(s);
  analog_points(s);
}

void gen_modbus_setup(ust_block* node) { modbus_kit::walk_rcl(node, "MODBUS_S", gen_modbus_setup_rows); }

// Start-up rows for one block. All ports are checked and their setting variables made first, so
// that any invalid or repeated port stops the run before a row is written.
void gen_modbus_setup_rows(ust_block* b) {
  slave s(b);
  const std::string rc0 = rclookup(0.0);

  // 1. Port kinds, the protocol and time-out variables, distinct ports.
  std::vector<int> kinds;
  std::vector<std::string> protocol, timeout;
  for (int p = 0; p < s.n_ports; ++p) {
    const ust_fld& port = s.port(p, PORT_);
    // A port number that is not linked is reported with the first word of its text.
    if (!linked(port)) invalid_port(b, p, first_word(port.value).c_str());
    kinds.push_back(modbus_kit::port_kind(port));
    // Port 1 keeps the block's own names; later ports add their number.
    const std::string suffix = p == 0 ? "" : std::to_string(p + 1);
    protocol.push_back(modbus_kit::setting_variable(b, s.port(p, ASC_RTU_), "ASCII_RTU", suffix, "int"));
    timeout.push_back(modbus_kit::setting_variable(b, s.port(p, TIME_OUT_), "TIME_OUT", suffix, "REAL"));
    // Any two ports with the same source text stop the run; min/max+1 give 1-based names, so ports
    // 0 and 2 are reported as Port1 and Port3.
    for (int q = 0; q < s.n_ports; ++q) {
      if (q == p || port.value != s.port(q, PORT_).value) continue;
      con("ERROR:  MODBUS_S block %s  Port%d and Port%d\n", b->name.c_str(), std::min(p, q) + 1, std::max(p, q) + 1);
      con("        cannot come from the same block.\n\n\n");
      coder_exit(2);
    }
  }

  // 2-4. Each port's start-up.
  for (int p = 0; p < s.n_ports; ++p) {
    // k is the next slot shared by every MODBUS_S block; it and modbus_port_instances rise once
    // per port.
    const int k = modbus_slave_setup_count;
    if (simulate_mode) {
      f_init.print("   ModbusSetup[%d].port=&%s;\n", k, s.pv(p, PORT_));
      f_init.print("   ModbusSetup[%d].unit=&%s;\n", k, s.pv(p, NET_TEMP_));
      f_init.print("   ModbusSetup[%d].format=&%s;\n", k, protocol[p].c_str());
      f_init.print("   ModbusSetup[%d].mdflags=_MODBUS_READ;\n", k);
      const struct {
        const char* member;
        const char* array;
        const char* start;
        int count;
      } groups[] = {{"dout", "_BW_", "BW_ADD", s.n_bw},
                    {"din", "_BR_", "BR_ADD", s.n_br},
                    {"ain", "_AR_", "AR_ADD", s.n_ar},
                    {"reg", "_AW_", "AW_ADD", s.n_aw}};
      for (const auto& g : groups) {
        f_init.print("   ModbusSetup[%d].%s=%s%s;\n", k, g.member, g.array, s.cn);
        f_init.print("   ModbusSetup[%d].%s_offset=%s;\n", k, g.member, s.top(g.start));
        f_init.print("   ModbusSetup[%d].%s_length=%d;\n", k, g.member, g.count);
      }
      f_init.print("   ModbusSetup[%d].ecnt=&%s;\n", k, s.pv(p, E_CNT_));
      f_init.print("   ModbusSetup[%d].tcnt=&%s;\n", k, s.pv(p, T_CNT_));
      f_init.print("   ModbusSetup[%d].ernum=&%s;\n", k, s.pv(p, ERR_NUM_));
      f_init.print("   ModbusSetup[%d].modnum=%d;\n", k, modbus_port_instances);
      const std::string id = b->name + " (Port " + std::to_string(p + 1) + ")";
      f_init.print("   strncpy(ModbusSetup[%d].identifier,%s,51);\n", k, c_string_literal(id).c_str());
      f_init.print("   ModbusSetup[%d].devtab = devtab;\n", k);
      // A linked enable is passed by address; otherwise the entry points at ConstantTRUE or
      // ConstantFALSE, chosen by the text.
      for (auto [table, field] : {std::pair{"Modbusb_en", BW_EN_}, std::pair{"Modbusa_en", AW_EN_}}) {
        const ust_fld& en = s.port(p, field);
        if (linked(en))
          f_init.print("   %s[%d] = &%s;\n", table, k, en.value.c_str());
        else
          f_init.print("   %s[%d] = &%s;\n", table, k, is_true_text(en.value) ? "ConstantTRUE" : "ConstantFALSE");
      }
    } else {
      // The scan process is emitted only when TCP ports have been counted since the last emission.
      gen_scan_tcp_process(b);
      gen_modbus_s_port_row(b, s.port(p, PORT_), s.port(p, NET_TEMP_), p);
      // The enable flags passed here are the BWEN_TMP_ and AWEN_TMP_ copies that port_statistics
      // refreshes each cycle. The instance number is offset by modbus_looper_count.
      f_init.print(
          "   modbus(&%s, &%s, &%s, _MODBUS_READ, _BW_%s, %s, %d,\n"
          "           _BR_%s, %s, %d, _AR_%s, %s, %d, _AW_%s,\n"
          "           %s, %d, &%s, &%s, &%s, %d, %d, &%s, &%s, &%s);\n",
          s.pv(p, PORT_), s.pv(p, NET_TEMP_), protocol[p].c_str(), s.cn, s.top("BW_ADD"), s.n_bw, s.cn,
          s.top("BR_ADD"), s.n_br, s.cn, s.top("AR_ADD"), s.n_ar, s.cn, s.top("AW_ADD"), s.n_aw, s.pv(p, E_CNT_),
          s.pv(p, T_CNT_), s.pv(p, ERR_NUM_), modbus_port_instances + modbus_looper_count, kinds[p],
          timeout[p].c_str(), s.pv(p, BWEN_TMP_), s.pv(p, AWEN_TMP_));
    }
    ++modbus_port_instances;
    ++modbus_slave_setup_count;
    // The counters start from zero, so the link-loss timer and the error totals begin clean.
    f_init.print("   %s = %s;\n", s.pv(p, RG_CNT_), rc0.c_str());
    f_init.print("   %s = 0;\n", s.pv(p, E_CNT_));
    f_init.print("   %s = 0;\n", s.pv(p, T_CNT_));
    f_init.print("   %s = 0;\n", s.pv(p, ERR_NUM_));
    if (simulate_mode) modbus_kit::check_instance_limit(b, "MODBUS_S", "Slave");
  }
}

// Writes one {array code, number, number} row to f_TCPMods. The two numbers are what
// extract_number takes from the port text and the net-address copy. A port whose first word names
// none of the four arrays stops the run.
void gen_modbus_s_port_row(ust_block* b, const ust_fld& port, const ust_fld& net_temp, int p) {
  const std::string word = first_word(port.value);
  const int code = port_array_code(word.c_str());
  if (code == 0) invalid_port(b, p, word.c_str());
  f_TCPMods.print("{%d,", code);
  f_TCPMods.print("%d,%d}, /* %s */ \n", extract_number(port.value), extract_number(net_temp.value), b->name.c_str());
}

void gen_scan_tcp_process(ust_block*) {
  // After emitting, the count is cleared, so later calls write nothing until more TCP ports are
  // counted.
  if (tcp_mod_port_count <= 0) return;
  f_hdr.print("extern VLOS_PROCESSID _scan_tcpPid;\n");
  f_hdr.print("extern VLOS_PROCESS scan_tcp();\n");
  f_ram.print("VLOS_PROCESSID _scan_tcpPid;\n");
  f_init.print(
      "   VLOS_ResumeProcess(_scan_tcpPid=VLOS_CreateProcess((VLOS_PROCESS)scan_tcp,REGIONSIZE,_FREERUN_PRIO,"
      "\"scan_tcp\",0));\n");
  f_kill.print("   if (_scan_tcpPid != 0)\n");
  f_kill.print("      VLOS_KillProcess(_scan_tcpPid);\n");
  tcp_mod_port_count = 0;
}
