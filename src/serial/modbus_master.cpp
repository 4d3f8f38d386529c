// The Modbus master block MODBUS_M: the master table _MOD_TAB_<cn> and the
// status array, the per-cycle supervision of each slave, the moves,
// scaling and defaults of its points, and the start-up of its ports.
#include <map>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"
#include "serial/modbus.h"
#include "serial/serial.h"

using modbus_kit::linked;
using modbus_kit::multiplier_in_use;

namespace {

// The records of one slave, in repeat order.
enum {
  // Each slave occupies SLAVE_FIELDS consecutive sub-records of the RPT group, in this order.
  // master::slave indexes r*SLAVE_FIELDS+field, so this enum must match the block's record layout
  // exactly.
  S_ADD_,
  S_IP_1_,
  S_IP_2_,
  S_IP_3_,
  S_IP_4_,
  S_PORT_,
  S_ADD_T_,
  I_MOD_,
  E_RST_,
  TIMEOUT_,
  TO_TEMP_,
  E_NUM_1_,
  E_ERR_1_,
  L_ERR_1_,
  E_NUM_2_,
  E_ERR_2_,
  L_ERR_2_,
  BW_ADD_,
  // RPTbw, RPTbr, RPTar and RPTaw are themselves repeat groups. Each holds the points that follow
  // the start address named just before it.
  RPTbw,
  BR_F_CODE_,
  BR_ADD_,
  RPTbr,
  AR_F_CODE_,
  AR_ADD_,
  RPTar,
  AW_ADD_,
  RPTaw,
  SLAVE_FIELDS
};
// Records per point of the four point groups.
enum { BW_V = 1, BW_FIELDS = 2 };
// Each point spans per sub-records. V is the point's variable, D its default and M its multiplier;
// index 0 is not read here. For example, a register-read group of 12 sub-records holds 3 points.
enum { BR_V = 1, BR_D = 2, BR_FIELDS = 4 };
enum { AR_V = 1, AR_M = 2, AR_D = 3, AR_FIELDS = 4 };
enum { AW_V = 1, AW_M = 2, AW_FIELDS = 4 };

// The ModbusLooper index of port 1 of each block's last slave (ZEPH).
std::map<const ust_block*, int>& looper_bases() {
  // Keyed by block, so the start-up pass can find the looper index that gen_modbus_m recorded. A
  // block with no recorded base uses 0.
  static std::map<const ust_block*, int> m;
  return m;
}

// Wraps a MODBUS_M block with its slave group and its USE_PORT_2 choice. Each generator builds its
// own instance. cn and slaves point into the block, so an instance must not outlive it.
struct master {
  ust_block* b;
  const char* cn;
  ust_fld* slaves;
  int n_slaves;
  bool port2;

  explicit master(ust_block* blk) : b(blk), cn(blk->cname.c_str()) {
    slaves = &modbus_kit::group_record(b, "RPT");
    // This is integer division, so trailing records short of a full slave are ignored. A missing
    // RPT group gives 0 slaves.
    n_slaves = slaves->nsub() / SLAVE_FIELDS;
    port2 = is_true_text(top("USE_PORT_2"));
  }
  // A field outside the repeat group (a few records: a plain scan).
  const ust_fld* top_fld(const char* name) const {
    for (const ust_fld& f : b->flds)
      if (f.name == name) return &f;
    return nullptr;
  }
  const char* top(const char* name) const {
    const ust_fld* f = top_fld(name);
    // A missing field reads as an empty string and is written into the generated text as nothing.
    return f ? f->value.c_str() : "";
  }
  const ust_fld& slave(int r, int field) const { return slaves->sub[static_cast<size_t>(r * SLAVE_FIELDS + field)]; }
  const char* sv(int r, int field) const { return slave(r, field).value.c_str(); }
  // Points of a slave's group.
  int count(int r, int group, int per) const { return slave(r, group).nsub() / per; }
  // Point j sits at j*per+field within the group's sub-records. For example, the default of point
  // 2 in a boolean-read group (per 4, BR_D 2) is sub[10].
  const ust_fld& pt(int r, int group, int per, int j, int field) const {
    return slave(r, group).sub[static_cast<size_t>(j * per + field)];
  }
  const char* pv(int r, int group, int per, int j, int field) const { return pt(r, group, per, j, field).value.c_str(); }
};

// The four groups of a slave: start address, function code, points.
struct group_kind {
  int address, points, per;
};
// Group g is 0 for coil writes, 1 for boolean reads, 2 for register reads and 3 for register
// writes. The same index selects the function code, the row tail and the master-address counter
// used elsewhere.
const group_kind groups[4] = {
    {BW_ADD_, RPTbw, BW_FIELDS}, {BR_ADD_, RPTbr, BR_FIELDS}, {AR_ADD_, RPTar, AR_FIELDS}, {AW_ADD_, RPTaw, AW_FIELDS}};

// address is where the group's points start in the shared _BW_/_BR_/_AR_/_AW_ array, and n is
// their count. The status pointer is the slave's port-1 word 2r. Reads use the slave's configured
// function code; coil writes use 15 and register writes use 16.
void table_row(const master& m, int r, int g, int address, int n) {
  const char* unit = m.sv(r, S_ADD_T_);
  const char* to = m.sv(r, TO_TEMP_);
  const char* start = m.sv(r, groups[g].address);
  const char* code = g == 1 ? m.sv(r, BR_F_CODE_) : g == 2 ? m.sv(r, AR_F_CODE_) : g == 0 ? "15" : "16";
  if (pf_zeph) {
    static const char* const tails[] = {"BW-dout", "READ_DIG", "READ_REG", "WRITE_REG"};
    // With ZEPH the row also carries pointers to the slave's four address bytes and its port,
    // numbered from 1 as address_pointer declares them, followed by the zero-based slave index.
    const int i = r + 1;
    f_init.print(
        "   {&%s,  %2s,&_%s_STAT[%d],%5s,%5d,%5d,&%5s,(int *)&%s_IP_1%d,(int *)&%s_IP_2%d,(int *)&%s_IP_3%d,"
        "(int *)&%s_IP_4%d,(int *)&%s_S_PORT_%d,%d}, /* %s */\n",
        unit, code, m.cn, 2 * r, start, address, n, to, m.cn, i, m.cn, i, m.cn, i, m.cn, i, m.cn, i, r, tails[g]);
  } else {
    static const char* const tails[] = {"WRITE_DIG - dout", "READ_DIG  - din ", "READ_REG  - ain ",
                                        "WRITE_REG - aout"};
    f_init.print("   {&%s,  %2s,&_%s_STAT[%d],%5s,%5d,%5d,&%5s}, /* %s */\n", unit, code, m.cn, 2 * r, start, address,
                 n, to, tails[g]);
  }
}

// This is a simulation placeholder row with zero addresses and count. It gives a group with no
// start address a row of its own; port_setup reads a slave's rows as 4r to 4r+3.
void dummy_row(const master& m, int r, int g) {
  static const char* const tails[] = {"WRITE_DIG - dout", "READ_DIG  - din ", "READ_REG  - ain ",
                                      "WRITE_REG - aout"};
  const char* code = g == 1 ? m.sv(r, BR_F_CODE_) : g == 2 ? m.sv(r, AR_F_CODE_) : g == 0 ? "15" : "16";
  f_init.print("   {&%s,  %2s,&_%s_STAT[%d],    0,    0,    0,&%5s}, /* %s */\n", m.sv(r, S_ADD_T_), code, m.cn, 2 * r,
               m.sv(r, TO_TEMP_), tails[g]);
}

// Decodes status word 2r+port. A value of 23 sets the port's link-error output; any other non-zero
// value is copied into its error number. For example, r 1 on port 2 reads word 3.
void status_decode(const master& m, int r, int port) {
  out_file& c = *f_code;
  const int w = 2 * r + port;
  c.print("   if (_%s_STAT[%d] == 23)\n", m.cn, w);
  c.print("      %s = TRUE;\n", m.top(port == 0 ? "LINK_ERR_1" : "LINK_ERR_2"));
  if (port == 0)
    c.print("   else if (_%s_STAT[%d] != 0)\n", m.cn, w);
  else
    c.print("   else if(_%s_STAT[%d] != 0)\n", m.cn, w);
  c.print("      %s = _%s_STAT[%d];\n", m.top(port == 0 ? "ERR_NUM_1" : "ERR_NUM_2"), m.cn, w);
}

// The scan supervision of port n (ZEPH): the link error comes when the
// runtime's looper of this port and slave has not moved for long enough.
// Port 1 adds half the period and trips above twice the time-out; port 2
// adds the period and trips above the time-out. Returns the looper index.
// rc2 and rc0 are the constant names of 2.0 and 0.0.
int supervise(const master& m, int n, const char* step, const char* timeout, const char* rc2, const char* rc0) {
  out_file& c = *f_code;
  const char* cn = m.cn;
  f_rt_v.print("int _%s_Last_Looper%d;\n", cn, n);
  f_rt_v.print("REAL _%s_Timer%d;\n", cn, n);
  f_hdr.print("extern int _%s_Last_Looper%d;\n", cn, n);
  f_hdr.print("extern REAL _%s_Timer%d;\n", cn, n);
  // Each call takes the next global looper slot, so slots are numbered in generation order across
  // all master blocks. With port 2 in use, port 2's slot directly follows port 1's.
  const int k = modbus_looper_count++;
  // An unchanged looper means no scan since the last cycle, so the timer grows by step. For
  // example, with a period of 0.1 and a time-out of 1.0, port 1 adds 0.05 and must pass 2.0,
  // taking about 40 cycles; port 2 adds 0.1 and trips after about 10.
  c.print("   if (ModbusLooper[%d] == _%s_Last_Looper%d)\n", k, cn, n);
  c.print("      {\n");
  c.print("      _%s_Timer%d = REAL_ADD(_%s_Timer%d,%s);\n", cn, n, cn, n, step);
  if (n == 1)
    c.print("      if (REAL_GTR(_%s_Timer1, REAL_MUL(%s,%s)))\n", cn, timeout, rc2);
  else
    c.print("      if (REAL_GTR(_%s_Timer2,%s))\n", cn, timeout);
  c.print("         {\n");
  c.print("         %s = TRUE;\n", m.top(n == 1 ? "LINK_ERR_1" : "LINK_ERR_2"));
  c.print("         }\n");
  c.print("      }\n");
  c.print("   else\n");
  c.print("      {\n");
  c.print("      _%s_Timer%d = %s;\n", cn, n, rc0);
  c.print("      _%s_Last_Looper%d = ModbusLooper[%d];\n", cn, n, k);
  c.print("      }\n");
  return k;
}

// A pointer variable for a slave's address byte or port: the input's
// storage when it has one, else a variable of its own holding the constant.
void address_pointer(const master& m, int i, const ust_fld& f, const char* ptr_part, const char* var_part) {
  const char* cn = m.cn;
  f_hdr.print("extern int *%s_%s%d;\n", cn, ptr_part, i);
  f_ram.print("int *%s_%s%d;\n", cn, ptr_part, i);
  if (linked(f)) {
    f_init.print("   %s_%s%d = &%s;\n", cn, ptr_part, i, f.value.c_str());
    return;
  }
  f_hdr.print("extern int %s_%s%d;\n", cn, var_part, i);
  f_ram.print("int %s_%s%d;\n", cn, var_part, i);
  f_init.print("   %s_%s%d = &%s_%s%d;\n", cn, ptr_part, i, cn, var_part, i);
  f_init.print("   %s_%s%d = %s;\n", cn, var_part, i, f.value.c_str());
}

// The hold-at-default condition of a slave's read points.
void read_condition(const master& m, int r) {
  out_file& c = *f_code;
  c.print("   if (((%s == FALSE)\n", m.sv(r, L_ERR_1_));
  if (m.port2) {
    c.print("     ||  (%s == FALSE))\n", m.sv(r, L_ERR_2_));
    c.print("     &&  (%s == FALSE)  )\n", m.sv(r, I_MOD_));
  } else {
    c.print("     &&  (%s == FALSE)) )\n", m.sv(r, I_MOD_));
  }
}

// The body of a lamp section: later slaves override earlier ones.
void lamp_body(const master& m, const char* lamp, int port) {
  out_file& c = *f_code;
  c.print("   {\n");
  c.print("      %s = NO_FAULT;\n", lamp);
  for (int r = 0; r < m.n_slaves; ++r) {
    const char* num = m.sv(r, port == 0 ? E_NUM_1_ : E_NUM_2_);
    const char* err = m.sv(r, port == 0 ? E_ERR_1_ : E_ERR_2_);
    const char* link = m.sv(r, port == 0 ? L_ERR_1_ : L_ERR_2_);
    // A slave with an exception but a good link gives LIMP, and a link error gives FAULT. Each
    // slave assigns in turn, so if slave 1 gives FAULT and slave 2 gives LIMP, the lamp ends at
    // LIMP.
    c.print("      if (((%s!=0)||(%s==TRUE))&&(%s==FALSE))\n", num, err, link);
    c.print("      {\n");
    c.print("         %s = LIMP;\n", lamp);
    c.print("      }\n");
    c.print("      else if (%s)\n", link);
    c.print("      {\n");
    c.print("         %s = FAULT;\n", lamp);
    c.print("      }\n");
  }
  c.print("   }\n");
}

// The start-up of one port: the modmstr call, or the simulation's rows.
void port_setup(const master& m, int port, const std::string& protocol, int kind) {
  const char* cn = m.cn;
  // The base comes from gen_modbus_m's ZEPH supervision, so that pass must already have run for
  // this block. Without it, slot 0 is used.
  const int base = looper_bases().count(m.b) ? looper_bases()[m.b] : 0;
  if (simulate_mode) {
    for (int r = 0; r < m.n_slaves; ++r) {
      // k is the global row index. baseMasterNumber k-r points back to this port's first slave
      // row; for example, rows 7, 8 and 9 of a three-slave port all get base 7.
      const int k = modbus_master_setup_count;
      const int row = 4 * r;
      // The four groups are rows 4r to 4r+3 of the master table.
      const struct {
        const char* member;
        const char* array;
      } groups[] = {{"dout", "_BW_"}, {"din", "_BR_"}, {"ain", "_AR_"}, {"reg", "_AW_"}};
      for (int g = 0; g < 4; ++g) {
        const char* mb = groups[g].member;
        // Slave 0 starts at the head of the array. Later slaves are offset by their table row's
        // master address.
        if (r > 0)
          f_init.print("   ModMstrSetup[%d].%s=%s%s + _MOD_TAB_%s[%d].m_address;\n", k, mb, groups[g].array, cn, cn,
                       row + g);
        else
          f_init.print("   ModMstrSetup[%d].%s=%s%s;\n", k, mb, groups[g].array, cn);
        f_init.print("   ModMstrSetup[%d].%s_offset=_MOD_TAB_%s[%d].s_address;\n", k, mb, cn, row + g);
        if (g == 1)
          f_init.print("   ModMstrSetup[%d].din_length = _MOD_TAB_%s[%d].count;\n", k, cn, row + g);
        else
          f_init.print("   ModMstrSetup[%d].%s_length=_MOD_TAB_%s[%d].count;\n", k, mb, cn, row + g);
      }
      if (port == 0)
        f_init.print("   ModMstrSetup[%d].status = _MOD_TAB_%s[%d].status;\n", k, cn, row);
      else
        // Every slave's port-2 row points at its own port-2 word.
        f_init.print("   ModMstrSetup[%d].status = &(_MOD_TAB_%s[%d].status[1]);\n", k, cn, row);
      f_init.print("   ModMstrSetup[%d].cycle = * &%s;\n", k, m.top("TAB_CYCLE"));
      f_init.print("   ModMstrSetup[%d].timer = * &%s;\n", k, m.top("RG_TIME"));
      f_init.print("   ModMstrSetup[%d].timeout = 5000;\n", k);
      f_init.print("   ModMstrSetup[%d].s_unit = _MOD_TAB_%s[%d].unit;\n", k, cn, row);
      const std::string id = m.b->name + " (Slave " + std::to_string(r + 1) + ")";
      f_init.print("   strncpy(ModMstrSetup[%d].identifier,%s,51);\n", k, c_string_literal(id).c_str());
      f_init.print("   Modbus_BR_code[%d] = _MOD_TAB_%s[%d].code;\n", k, cn, row + 1);
      f_init.print("   Modbus_AR_code[%d] = _MOD_TAB_%s[%d].code;\n", k, cn, row + 2);
      f_init.print("   strncpy(ModMstrData[%d].name, %s ,51);\n", k, c_string_literal(m.b->name).c_str());
      f_init.print("   ModMstrData[%d].baseMasterNumber = %d;\n", k, k - r);
      if (port == 0) {
        f_init.print("   ModMstrData[%d].portNumber = 0;\n", k);
        f_init.print("   ModMstrData[%d].repeatNumber = %d;\n", k, r);
        f_init.print("   ModMstrData[%d].totalRepeats = %d;\n", k, m.n_slaves);
      } else {
        f_init.print("   ModMstrData[%d].portNumber = 1;\n", k);
        f_init.print("   ModMstrData[%d].totalRepeats = %d;\n", k, m.n_slaves);
        f_init.print("   ModMstrData[%d].repeatNumber = %d;\n", k, r);
      }
      if (m.n_slaves > 1)
        f_init.print("   ModMstrData[%d].onlyRepeat = FALSE;\n", k);
      else
        f_init.print("   ModMstrData[%d].onlyRepeat = TRUE;\n", k);
      // In simulation the row count advances once per slave here. On the target path it advances
      // once per port, after the call is written.
      ++modbus_master_setup_count;
    }
  } else {
    f_init.print("   modmstr(&%s,&%s,_MODBUS_READ,_BW_%s,_BR_%s,\n", m.top(port == 0 ? "PORT_1" : "PORT_2"),
                 protocol.c_str(), cn, cn);
    f_init.print("           (unsigned short *)_AR_%s,(unsigned short *)_AW_%s,(struct modtable *)_MOD_TAB_%s,\n", cn,
                 cn, cn);
    if (pf_zeph) {
      if (port == 0)
        f_init.print("          (int *)&_%s_STAT[0],", cn);
      else
        f_init.print("           (int *)&_%s_STAT[1],", cn);
    }
    // TRUE marks port 1's call. The looper slot base+port pairs port 2 with the slot after port
    // 1's, so base 3 gives slots 3 and 4.
    f_init.print("           &%s,&%s,%s,%d,%d);\n", m.top("RG_TIME"), m.top("TAB_CYCLE"), port == 0 ? "TRUE" : "FALSE",
                 base + port, kind);
  }
  // Counts ports, not slaves, toward check_instance_limit.
  ++modbus_port_instances;
  if (!simulate_mode) ++modbus_master_setup_count;
}

}  // namespace

// Clears every counter, including tcp_mod_port_count, and the looper bases, so a second generation
// run numbers from zero again.
void reset_modbus_state() {
  modbus_port_instances = modbus_slave_setup_count = modbus_master_setup_count = modbus_looper_count = 0;
  tcp_mod_port_count = 0;
  looper_bases().clear();
}

void gen_mod_tab(ust_block* node) { modbus_kit::walk_rcl(node, "MODBUS_M", gen_mod_tab_rows); }

// A row is written for each group that has a start address and at least one point; in simulation a
// placeholder is written for each group with no address. address[g] accumulates, so if two slaves
// have 3 and 2 boolean reads, their rows start at master addresses 0 and 3.
void gen_mod_tab_rows(ust_block* b) {
  master m(b);
  f_init.print("\nconst struct modtable _MOD_TAB_%s[] = {\n", m.cn);
  f_init.print(" /*  slave   code status  slave  mastr  count  time */ \n");
  f_init.print(" /*   unit                 addr   addr          out */ \n");
  int address[4] = {0, 0, 0, 0};
  for (int r = 0; r < m.n_slaves; ++r) {
    for (int g = 0; g < 4; ++g) {
      const int n = m.count(r, groups[g].points, groups[g].per);
      if (!m.slave(r, groups[g].address).value.empty() && n > 0) {
        table_row(m, r, g, address[g], n);
        address[g] += n;
      } else if (simulate_mode && m.slave(r, groups[g].address).value.empty()) {
        dummy_row(m, r, g);
      }
    }
  }
  // The all-0xFF row marks the end of the table.
  f_init.print(
      "   {  (int *)0xFFFFFFFF, 0xFF,(unsigned int*) 0xFF, 0xFF, 0xFF, 0xFF}  /* End Table Marker */\n};\n\n");
  f_hdr.print("extern  const struct modtable _MOD_TAB_%s[];\n", m.cn);
  f_hdr.print("extern  unsigned int _%s_STAT[];\n", m.cn);
  // Two status words per slave: port 1 at 2r and port 2 at 2r+1.
  f_ram.print("unsigned int _%s_STAT[%d];\n", m.cn, 2 * m.n_slaves);
}

// Writes the per-cycle code in this order: rate-group time, per-slave status and supervision,
// address pointers, point moves, error latching, array definitions, transmit delay and, with ZEPH,
// the lamps. The master addresses follow the same accumulation as gen_mod_tab_rows, so both must
// walk slaves and groups in the same order.
void gen_modbus_m(ust_block* b) {
  master m(b);
  // The start-up passes the port numbers by address, the ZEPH lamps compare
  // them; the simulation's start-up has no use for them.
  require_inputs(b, {"ASCII_RTU"});
  // PORT_1 is required off simulation. In simulation it is also required with ZEPH when PORT_2 has
  // text.
  if (!simulate_mode || (pf_zeph && *m.top("PORT_2"))) require_inputs(b, {"PORT_1"});
  if (!simulate_mode && m.port2) require_inputs(b, {"PORT_2"});
  // The target's start-up passes each port number by its address: a
  // constant has none.
  if (!simulate_mode)
    for (const char* name : {"PORT_1", "PORT_2"})
      if (const ust_fld* f = m.top_fld(name); f && (name[5] == '1' || m.port2) && is_constant_value(*f))
        refuse_field_value(b, *f, why_address_taken);
  require_entry_inputs(b, *m.slaves, SLAVE_FIELDS, S_ADD_);
  out_file& c = *f_code;
  const char* cn = m.cn;
  const int rg = block_rg(b);
  // RG_TIME advances each cycle by the rate-group period times base_tick, truncated to an int. For
  // example, 0.05 times 1000 adds 50.
  c.print("   %s = %s + %d;\n", m.top("RG_TIME"), m.top("RG_TIME"),
          static_cast<int>(rate_group_table[rg].period * base_tick));
  // Real constants are made in the order the text first names them: the
  // supervision's only with ZEPH, the period itself only for port 2.
  const char* rc1000 = rclookup(1000.0).c_str();
  // These stay empty strings off ZEPH. Every use of them below is under pf_zeph.
  const char *half_dt = "", *rc2 = "", *rc0 = "", *dt = "";
  if (pf_zeph) {
    half_dt = rclookup(block_dt(b) / 2).c_str();
    rc2 = rclookup(2.0).c_str();
    rc0 = rclookup(0.0).c_str();
    if (m.port2) dt = rclookup(block_dt(b)).c_str();
  }

  int index[4] = {0, 0, 0, 0};  // the master address of each group
  for (int r = 0; r < m.n_slaves; ++r) {
    // The unit copy and the time-out in milliseconds (TIMEOUT times 1000, truncated) are refreshed
    // each cycle. The time-out is also set at start-up, so the first cycle already has it.
    c.print("   %s = %s;\n", m.sv(r, S_ADD_T_), m.sv(r, S_ADD_));
    c.print("   %s = REAL_TRUNC(REAL_MUL(%s,%s));\n", m.sv(r, TO_TEMP_), m.sv(r, TIMEOUT_), rc1000);
    f_init.print("   %s = REAL_TRUNC(REAL_MUL(%s,%s));\n", m.sv(r, TO_TEMP_), m.sv(r, TIMEOUT_), rc1000);
    // The block-level link and error outputs are cleared and decoded again for each slave, then
    // copied into that slave's own outputs further down. After the loop they hold the last slave's
    // state.
    c.print("   %s = FALSE;\n", m.top("LINK_ERR_1"));
    c.print("   %s = 0;\n", m.top("ERR_NUM_1"));
    c.print("   %s = FALSE;\n", m.top("LINK_ERR_2"));
    c.print("   %s = 0;\n", m.top("ERR_NUM_2"));
    status_decode(m, r, 0);
    // This is overwritten for each slave, so the block's base ends as the last slave's port-1
    // slot.
    if (pf_zeph) looper_bases()[b] = supervise(m, 1, half_dt, m.sv(r, TIMEOUT_), rc2, rc0);
    if (m.port2) {
      status_decode(m, r, 1);
      if (pf_zeph) supervise(m, 2, dt, m.sv(r, TIMEOUT_), rc2, rc0);
    }

    const int i = r + 1;
    address_pointer(m, i, m.slave(r, S_IP_1_), "IP_1", "IP1");
    address_pointer(m, i, m.slave(r, S_IP_2_), "IP_2", "IP2");
    address_pointer(m, i, m.slave(r, S_IP_3_), "IP_3", "IP3");
    address_pointer(m, i, m.slave(r, S_IP_4_), "IP_4", "IP4");
    address_pointer(m, i, m.slave(r, S_PORT_), "S_PORT_", "S_PORT");

    // Coil writes.
    if (!m.slave(r, BW_ADD_).value.empty()) {
      const int n = m.count(r, RPTbw, BW_FIELDS);
      // index[0] advances for every point, even one with no variable. This keeps array positions
      // aligned with the counts in the table.
      for (int j = 0; j < n; ++j, ++index[0]) {
        const char* v = m.pv(r, RPTbw, BW_FIELDS, j, BW_V);
        if (*v) c.print("     _BW_%s[%d] = %s;\n", cn, index[0], v);
      }
    }
    // Boolean reads.
    if (!m.slave(r, BR_ADD_).value.empty()) {
      const int n = m.count(r, RPTbr, BR_FIELDS);
      read_condition(m, r);
      c.print("      {\n");
      for (int j = 0; j < n; ++j) c.print("      %s = _BR_%s[%d];\n", m.pv(r, RPTbr, BR_FIELDS, j, BR_V), cn, index[1] + j);
      c.print("      }\n");
      c.print("   else\n");
      c.print("      {\n");
      for (int j = 0; j < n; ++j) {
        const char* d = m.pv(r, RPTbr, BR_FIELDS, j, BR_D);
        // While reads are held, both the array slot and the variable take the default. The slot
        // also starts at the default at start-up.
        c.print("      _BR_%s[%d] = %s = %s;\n", cn, index[1] + j, m.pv(r, RPTbr, BR_FIELDS, j, BR_V), d);
        f_init.print("   _BR_%s[%d] = %s;\n", cn, index[1] + j, d);
      }
      c.print("      }\n");
      index[1] += n;
    }
    // Register reads.
    if (!m.slave(r, AR_ADD_).value.empty()) {
      const int n = m.count(r, RPTar, AR_FIELDS);
      read_condition(m, r);
      c.print("      {\n");
      for (int j = 0; j < n; ++j) {
        const ust_fld& mul = m.pt(r, RPTar, AR_FIELDS, j, AR_M);
        const char* v = m.pv(r, RPTar, AR_FIELDS, j, AR_V);
        if (multiplier_in_use(mul))
          c.print("      %s = REAL_MUL(%s,REAL_FLOAT(_AR_%s[%d]));\n", v, mul.value.c_str(), cn, index[2] + j);
        else
          c.print("      %s = REAL_FLOAT(_AR_%s[%d]);\n", v, cn, index[2] + j);
      }
      c.print("      }\n");
      c.print("   else\n");
      c.print("      {\n");
      for (int j = 0; j < n; ++j) {
        const ust_fld& mul = m.pt(r, RPTar, AR_FIELDS, j, AR_M);
        const char* d = m.pv(r, RPTar, AR_FIELDS, j, AR_D);
        c.print("      %s = %s;\n", m.pv(r, RPTar, AR_FIELDS, j, AR_V), d);
        // The held slot stores the default divided by the multiplier and rounded, so scaling it
        // back gives the default. For example, a default of 50.0 with multiplier 0.5 stores 100.
        if (multiplier_in_use(mul)) {
          c.print("      _AR_%s[%d] = REAL_ROUND(REAL_DIV(%s,%s));\n", cn, index[2] + j, d, mul.value.c_str());
          f_init.print("   _AR_%s[%d] = REAL_ROUND(REAL_DIV(%s,%s));\n", cn, index[2] + j, d, mul.value.c_str());
        } else {
          c.print("      _AR_%s[%d] = REAL_ROUND(%s);\n", cn, index[2] + j, d);
          f_init.print("   _AR_%s[%d] = REAL_ROUND(%s);\n", cn, index[2] + j, d);
        }
      }
      c.print("      }\n");
      index[2] += n;
    }
    // Register writes.
    if (!m.slave(r, AW_ADD_).value.empty()) {
      const int n = m.count(r, RPTaw, AW_FIELDS);
      for (int j = 0; j < n; ++j, ++index[3]) {
        const char* v = m.pv(r, RPTaw, AW_FIELDS, j, AW_V);
        if (!*v) continue;
        const ust_fld& mul = m.pt(r, RPTaw, AW_FIELDS, j, AW_M);
        // Writes scale the opposite way from reads: the value times the multiplier, rounded into
        // the short. For example, 12.3 with multiplier 10 stores 123.
        if (multiplier_in_use(mul))
          c.print("   _AW_%s[%d] = REAL_ROUND(REAL_MUL(%s,%s));\n", cn, index[3], mul.value.c_str(), v);
        else
          c.print("   _AW_%s[%d] = REAL_ROUND(%s);\n", cn, index[3], v);
      }
    }

    // Link and exception errors of the slave.
    c.print("   if (%s == TRUE) \n", m.top("LINK_ERR_1"));
    c.print("      %s = TRUE;\n", m.sv(r, L_ERR_1_));
    c.print("   else\n");
    c.print("      %s = FALSE;\n", m.sv(r, L_ERR_1_));
    if (m.port2) {
      c.print("   if (%s == TRUE) \n", m.top("LINK_ERR_2"));
      c.print("      %s = TRUE;\n", m.sv(r, L_ERR_2_));
      c.print("   else\n");
      c.print("      %s = FALSE;\n", m.sv(r, L_ERR_2_));
    } else {
      // Without port 2 this assignment follows the else unconditionally, so the slave's port-2
      // link error is TRUE every cycle.
      c.print("      %s = TRUE;\n", m.sv(r, L_ERR_2_));
    }
    // A block or slave reset clears the slave's exception outputs. Otherwise a non-zero block
    // error number latches into them, and it stays there until a reset, since a later 0 does not
    // clear it.
    c.print("   if ((%s == TRUE) || (%s == TRUE))\n", m.top("M_RST"), m.sv(r, E_RST_));
    c.print("      {\n");
    c.print("      %s = FALSE;\n", m.sv(r, E_ERR_1_));
    c.print("      %s = 0;\n", m.sv(r, E_NUM_1_));
    c.print("      %s = FALSE;\n", m.sv(r, E_ERR_2_));
    c.print("      %s = 0;\n", m.sv(r, E_NUM_2_));
    c.print("      }\n");
    c.print("   else\n");
    c.print("      {\n");
    for (int port = 0; port < 2; ++port) {
      const char* num = m.top(port == 0 ? "ERR_NUM_1" : "ERR_NUM_2");
      c.print("      if (%s != 0)\n", num);
      c.print("         {\n");
      c.print("         %s = TRUE;\n", m.sv(r, port == 0 ? E_ERR_1_ : E_ERR_2_));
      c.print("         %s = %s;\n", m.sv(r, port == 0 ? E_NUM_1_ : E_NUM_2_), num);
      c.print("         }\n");
    }
    c.print("      }\n");
    f_init.print("   %s = FALSE;\n", m.sv(r, E_ERR_1_));
    f_init.print("   %s = 0;\n", m.sv(r, E_NUM_1_));
    f_init.print("   %s = FALSE;\n", m.sv(r, E_ERR_2_));
    f_init.print("   %s = 0;\n", m.sv(r, E_NUM_2_));
  }

  // Arrays; every array has at least one element.
  if (index[0] + index[1] + index[2] + index[3] > 250) new_fn_request = 1;
  // A block without coil writes still gets a one-element _BW_ array, zeroed each cycle. The other
  // empty arrays are only sized to 1.
  if (index[0] == 0) {
    index[0] = 1;
    c.print("   _BW_%s[0] = 0;\n", cn);
  }
  for (int& t : index)
    if (t == 0) t = 1;
  f_ram.print("VLBOOLEAN _BW_%s[%d];\n", cn, index[0]);
  f_hdr.print("extern VLBOOLEAN _BW_%s[];\n", cn);
  f_ram.print("VLBOOLEAN _BR_%s[%d];\n", cn, index[1]);
  f_hdr.print("extern VLBOOLEAN _BR_%s[];\n", cn);
  f_rt_v.print("short _AR_%s[%d];\n", cn, index[2]);
  f_hdr.print("extern short _AR_%s[];\n", cn);
  f_ram.print("short _AW_%s[%d];\n", cn, index[3]);
  f_hdr.print("extern short _AW_%s[];\n", cn);

  // Transmit delay.
  const ust_fld* dly = m.top_fld("RXTX_DLY");
  // Off ZEPH, a linked delay only produces the warning. On a ZEPH target the delay is sent to the
  // ports only when it differs from RXTX_DLY_T, which then takes the new value, so the call is not
  // repeated on the next cycle.
  if (!pf_zeph) {
    if (dly && linked(*dly)) modbus_kit::unsupported_delay("RXTX_DLY", "MODBUS_M", b->name);
  } else if (!simulate_mode) {
    c.print("\nif (%s != %s)\n", m.top("RXTX_DLY_T"), m.top("RXTX_DLY"));
    c.print("{\n");
    c.print("   %s = %s;\n", m.top("RXTX_DLY_T"), m.top("RXTX_DLY"));
    c.print("   VURE_devControl(%s, TCDELAY, %s, 0);\n", m.top("PORT_1"), m.top("RXTX_DLY"));
    if (m.port2) c.print("   VURE_devControl(%s, TCDELAY, %s, 0);\n", m.top("PORT_2"), m.top("RXTX_DLY"));
    c.print("}\n");
  }

  // Port lamps.
  if (pf_zeph) {
    // Both lamps reset to NO_FAULT each cycle. Port number 1 feeds the RS232 lamp and 2 feeds the
    // RS485 lamp. The port-2 sections apply only with USE_PORT_2 set and a port number different
    // from port 1's.
    c.print("         RS232_Led_Status = NO_FAULT;\n");
    c.print("         RS485_Led_Status = NO_FAULT;\n");
    const char* p1 = m.top("PORT_1");
    const char* p2 = m.top("PORT_2");
    const char* use2 = m.top("USE_PORT_2");
    if (*p1) {
      c.print("   if (%s ==1)\n", p1);
      lamp_body(m, "RS232_Led_Status", 0);
      c.print("   if (%s ==2)\n", p1);
      lamp_body(m, "RS485_Led_Status", 0);
    }
    if (*p2) {
      c.print("   if ((%s ==2)&&(%s)&&(%s !=%s))\n", p2, use2, p2, p1);
      lamp_body(m, "RS485_Led_Status", 1);
      c.print("   if ((%s ==1)&&(%s)&&(%s !=%s))\n", p2, use2, p2, p1);
      lamp_body(m, "RS232_Led_Status", 1);
    }
  }
}

void gen_modmstr_setup(ust_block* node) { modbus_kit::walk_rcl(node, "MODBUS_M", gen_modmstr_setup_rows); }

void gen_modmstr_setup_rows(ust_block* b) {
  master m(b);
  const ust_fld* p1 = m.top_fld("PORT_1");
  const ust_fld* p2 = m.top_fld("PORT_2");
  // When port 2 is used, identical PORT_1 and PORT_2 texts stop the run with code 2, before
  // anything is written for the block.
  if (m.port2 && p1 && p2 && p1->value == p2->value) {
    con("\n\n\n\n\n\nError in MODBUS_M block %s - ", b->name.c_str());
    con("PORT_1 and PORT_2 cannot come from the same block.");
    coder_exit(2);
  }
  const ust_fld* ascii = m.top_fld("ASCII_RTU");
  static const ust_fld none;
  // Both ports' calls share this one protocol variable.
  const std::string protocol = modbus_kit::setting_variable(b, ascii ? *ascii : none, "ASCII_RTU", "", "int");

  port_setup(m, 0, protocol, p1 ? modbus_kit::port_kind(*p1) : 0);
  // The limit is checked once per block, after port 1's instance has been counted.
  if (simulate_mode) modbus_kit::check_instance_limit(b, "MODBUS_M", "Master");
  if (m.port2) port_setup(m, 1, protocol, p2 ? modbus_kit::port_kind(*p2) : 0);

  // A tuned scan rate starts at the value it was given (its text is now its
  // storage).
  const ust_fld* scan = m.top_fld("SCAN_RATE");
  std::string rate = scan ? scan->value : std::string();
  // When flag 2 is set and an initial value exists, the cycle is taken from that value. For
  // example, a rate of 0.25 writes 250 into TAB_CYCLE.
  if (scan && (scan->flags & 2) && scan->init_value()) rate = *scan->init_value();
  f_init.print("   %s = %ld;\n", m.top("TAB_CYCLE"), static_cast<long>(rc_value(rate) * 1000));
  // RG_TIME starts at 0, and gen_modbus_m's code adds the period to it each cycle.
  f_init.print("   %s = 0;\n", m.top("RG_TIME"));
}
