// The ignition controller CO_IC4730: the constant tables that describe it
// and its coil configurations to the runtime's SDO routine, the request
// latches and completion pulses of that routine, the decoding of the three
// PDOs the controller sends and the one PDO it receives.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "can/can.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "canopen/ignition_pins.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rategroups.h"
#include "core/util.h"

namespace {

// The device context plus three values that gen_co_ignition_ctrl fills once after place_device:
// the controller's C name, its status-record prefix and its coil blocks. The coil order fixes the
// row order of both coil tables.
struct ignition_ctx : device_ctx {
  std::string cn;                 // C name of the controller
  std::string st;                 // its status record, "(...)->"
  std::vector<ust_block*> coils;  // its coil configurations
};

// Coil outputs are always named by their field text; only inputs go through input_ref.
const char* coil_text(ust_block* coil, const char* field) { return device_text(coil, field); }

// The pointer to an input of a table: the input itself when wired, else
// the constant object named after its owner that holds its value.
std::string input_ref(ust_block* owner, const char* field) {
  // Pairs with constant_object. For an unwired COIL_NUM on a coil whose C name is X, this gives
  // X_COIL_NUM, the same object constant_object declares, so the constant must be emitted before
  // any table that points at it.
  const ust_fld* f = find_block_field(owner, field);
  if (ignition_wired(f)) return f->value;
  return block_cname(owner) + "_" + field;
}

// The constant object of an unwired input.
void constant_object(ust_block* owner, const char* field, const char* format) {
  // The format takes the owner's C name and then the input's value, in that order. A wired input
  // needs no object and gets none.
  const ust_fld* f = find_block_field(owner, field);
  if (ignition_wired(f)) return;
  f_ram.print(format, block_cname(owner).c_str(), f->value.c_str());
}

// Declares a constant and its extern for each of the three inputs that is unwired, then emits the
// controller's record. Its pointer initializers must stay in the member order of CO_IC4730_Block.
// The three inputs go through input_ref, so each points at the wired field or its constant.
void controller_record(ignition_ctx& c) {
  ust_block* b = c.b;
  const char* cn = c.cn.c_str();
  const ust_fld* sd_map = find_block_field(b, "SD_OUT_MAP");
  if (!ignition_wired(sd_map)) {
    f_ram.print("const int %s_SD_OUT_MAP = %s;\n", cn, sd_map->value.c_str());
    f_hdr.print("extern const int %s_SD_OUT_MAP;\n", cn);
  }
  const ust_fld* trg = find_block_field(b, "RD_ID_TRG");
  if (!ignition_wired(trg)) {
    f_ram.print("const VLBOOLEAN %s_RD_ID_TRG= %s;\n", cn, trg->value.c_str());
    f_hdr.print("extern const VLBOOLEAN %s_RD_ID_TRG;\n", cn);
  }
  const ust_fld* test = find_block_field(b, "EN_TEST_MD");
  if (!ignition_wired(test)) {
    f_ram.print("const VLBOOLEAN  %s_EN_TEST_MD= %s;\n", cn, test->value.c_str());
    f_hdr.print("extern const VLBOOLEAN %s_EN_TEST_MD;\n", cn);
  }
  f_hdr.print("extern const CO_IC4730_Block COIC4730_%s;\n", cn);
  f_ram.print("const CO_IC4730_Block COIC4730_%s = \n", cn);
  f_ram.print("{\n");
  // The SDO channel object is named from the channel number and port letter; for example, S = 2
  // and L = 'A' give cSdo2A.
  f_ram.print("   (SdoCommunicationStruct*)&cSdo%d%c,\n", c.S, c.L);
  for (const char* field : {"TIMER_T", "SDOUTMAP_T", "STATUS"}) f_ram.print("   (int*)&%s,\n", c.f(field));
  f_ram.print("   (int*)&%s,\n", input_ref(b, "SD_OUT_MAP").c_str());
  for (const char* field : {"VENDOR_ID", "PRODUCT_ID", "REV_NUM", "SERIAL_NUM", "SDO_STAT", "RD_ID_STAT"})
    f_ram.print("   (int*)&%s,\n", c.f(field));
  f_ram.print("   (STRNG*)&%s,\n", c.f("DEVICE_NM"));
  f_ram.print("   (VLBOOLEAN*)&%s,\n", input_ref(b, "RD_ID_TRG").c_str());
  f_ram.print("   (VLBOOLEAN*)&%s,\n", input_ref(b, "EN_TEST_MD").c_str());
  f_ram.print("};\n");
  // The port letter is stored in the status record at start-up.
  f_init.print("   %sCanPort = CANPORT_%c;\n", c.st.c_str(), c.L);
}

// Emits the constants of unwired coil inputs, then Coil_Dn and Coil_Up with one row per coil in
// c.coils order, so row ti1 of both tables is the same coil. The loops of start_up_values and
// requests run ti1 over that same count.
void coil_tables(ignition_ctx& c) {
  const char* cn = c.cn.c_str();
  const int n = static_cast<int>(c.coils.size());
  for (ust_block* coil : c.coils) {
    constant_object(coil, "COIL_NUM", "const int %s_COIL_NUM = %s;\n");
    for (int i = 1; i <= 3; ++i) {
      // The field name goes into the format itself: CURRENT_2 gives 'const REAL %s_CURRENT_2 =
      // %s;', which keeps the two slots constant_object fills and matches the name input_ref
      // builds.
      const std::string cur = "CURRENT_" + std::to_string(i), time = "TIME_" + std::to_string(i);
      constant_object(coil, cur.c_str(), ("const REAL %s_" + cur + " = %s;\n").c_str());
      constant_object(coil, time.c_str(), ("const int %s_" + time + " = %s;\n").c_str());
    }
    constant_object(coil, "PRFILE_SEL", "const VLBOOLEAN %s_PRFILE_SEL = %s;\n");
    constant_object(coil, "APPLY", "const VLBOOLEAN %s_APPLY = %s;\n");
  }
  f_hdr.print("extern const CO_IC4730_Coil_Dn Coil_Dn_%s[%d];\n", cn, n);
  f_ram.print("const CO_IC4730_Coil_Dn Coil_Dn_%s[] = \n", cn);
  f_ram.print("{\n");
  for (ust_block* coil : c.coils) {
    f_ram.print("   {(int*)&%s,", input_ref(coil, "COIL_NUM").c_str());
    for (int i = 1; i <= 3; ++i) {
      f_ram.print(" (REAL*)&%s,", input_ref(coil, ("CURRENT_" + std::to_string(i)).c_str()).c_str());
      f_ram.print(" (int*)&%s,", input_ref(coil, ("TIME_" + std::to_string(i)).c_str()).c_str());
    }
    // SDO_STAT, APPLY_CMPT and A_STATUS are coil outputs, so they are referenced by their field
    // text.
    f_ram.print(" (int*)&%s,", coil_text(coil, "SDO_STAT"));
    f_ram.print(" (VLBOOLEAN*)&%s,", input_ref(coil, "PRFILE_SEL").c_str());
    f_ram.print(" (VLBOOLEAN*)&%s,", input_ref(coil, "APPLY").c_str());
    f_ram.print(" (VLBOOLEAN*)&%s,", coil_text(coil, "APPLY_CMPT"));
    f_ram.print(" (VLBOOLEAN*)&%s},\n", coil_text(coil, "A_STATUS"));
  }
  f_ram.print("};\n");

  // The REFRESH constants are emitted here, just ahead of the Coil_Up table that points at them.
  for (ust_block* coil : c.coils) constant_object(coil, "REFRESH", "const VLBOOLEAN %s_REFRESH = %s;\n");
  f_hdr.print("extern const CO_IC4730_Coil_Up Coil_Up_%s[%d];\n", cn, n);
  f_ram.print("const CO_IC4730_Coil_Up Coil_Up_%s[] = \n", cn);
  f_ram.print("{\n");
  for (ust_block* coil : c.coils) {
    f_ram.print("   {");
    for (int i = 1; i <= 3; ++i) {
      f_ram.print("(REAL*)&%s, ", coil_text(coil, ("USE_CURR_" + std::to_string(i)).c_str()));
      f_ram.print("(int*)&%s, ", coil_text(coil, ("USE_TIME_" + std::to_string(i)).c_str()));
    }
    f_ram.print("(VLBOOLEAN*)&%s, ", input_ref(coil, "REFRESH").c_str());
    f_ram.print("(VLBOOLEAN*)&%s, ", coil_text(coil, "RFRSH_CMPT"));
    f_ram.print("(VLBOOLEAN*)&%s},\n", coil_text(coil, "R_STATUS"));
  }
  f_ram.print("};\n");
}

// RD_ID_STAT gets the initial bit at all five identity positions, while SDO_STAT gets it only at
// the device position. Both request latches start TRUE, so the routine runs its first map and
// identity requests. The emitted loop clears each coil's two request latches, then each message
// and the transmit row are zeroed.
void start_up_values(ignition_ctx& c) {
  const char* st = c.st.c_str();
  const char* cn = c.cn.c_str();
  f_init.print("   %s  = (IDREQSDOINITIAL_BIT << DEVICE_IDREQSDO_SHFT)|(IDREQSDOINITIAL_BIT << SERIAL_IDREQSDO_SHFT)|"
               "(IDREQSDOINITIAL_BIT << REV_IDREQSDO_SHFT)|(IDREQSDOINITIAL_BIT << PRODUCT_IDREQSD_SHFT)|"
               "(IDREQSDOINITIAL_BIT << VENDOR_IDREQSDO_SHFT); // RD_ID_STAT\n",
               c.f("RD_ID_STAT"));
  f_init.print("   %s  = (IDREQSDOINITIAL_BIT << DEVICE_IDREQSDO_SHFT) ; // SDO_STAT\n", c.f("SDO_STAT"));
  f_init.print("   strcpy(%s, \"\");// DEVICE_NM\n", c.f("DEVICE_NM"));
  f_init.print("   %sNum_Coil_Cnfg = %d;\n", st, static_cast<int>(c.coils.size()));
  f_init.print("   %sSdo_Map_l = TRUE;\n", st);
  f_init.print("   %sRd_Id_Trg_l = TRUE;\n", st);
  f_init.print("   for (ti1=0; ti1<%d ; ti1++)\n", static_cast<int>(c.coils.size()));
  f_init.print("   {\n");
  f_init.print("      ((Coil_Status*)Coil_Up_%s[ti1].Rfrsh_Stat_)->Trig_l = FALSE;\n", cn);
  f_init.print("      ((Coil_Status*)Coil_Dn_%s[ti1].Apply_Stat_)->Trig_l = FALSE;\n", cn);
  f_init.print("   }\n");
  for (int m = 1; m <= 3; ++m) {
    // Message m uses receive row c.R + m - 1.
    f_init.print("   RxPdoBuffer%c[%d].PdoReceived = FALSE;  // Drive NEW_MSG%d\n", c.L, c.R + m - 1, m);
    f_init.print("   %s = 0; // MSG%dODATA\n", c.msg("MSG%dODATA", m), m);
    f_init.print("   %s = 0; // MSG%dDRATE\n", c.msg("MSG%dDRATE", m), m);
    f_init.print("   %s = FALSE; // MSG_TO%d\n", c.msg("MSG_TO%d", m), m);
  }
  for (int i = 0; i < 8; ++i) f_init.print("   CO%cFifoTx[%d][%d] = 0;\n", c.L, c.T, i);
}

// An input's rising edge sets the routine's request latch; the last value
// is kept in the status record's _t member.
void edge_latch(ignition_ctx& c, const char* input, const char* last, const char* latch) {
  // With the last value FALSE and the input TRUE, the latch is set. While the input stays TRUE the
  // last value is TRUE and nothing more is latched. The final assignment runs every pass, so a
  // FALSE input rearms the edge.
  out_file& f = *f_code;
  const char* st = c.st.c_str();
  const char* in = c.f(input);
  f.print("   if((%s == TRUE) && (%s%s == FALSE))\n", in, st, last);
  f.print("   {\n");
  f.print("      %s%s = %s;\n", st, last, in);
  f.print("      %s%s = TRUE;\n", st, latch);
  f.print("   }\n");
  f.print("   %s%s=%s;\n", st, last, in);
}

// The completion pulse and request latch of one side of the coil exchange.
void coil_side(out_file& f, const char* cn, const char* table, const char* cmpt, const char* stat, const char* trig) {
  // For each coil row, the completion output copies Trig_c and Trig_c is then cleared, so
  // completion reads TRUE for one pass only. The trigger input then goes through the same
  // rising-edge latch as edge_latch, using Trig_t and Trig_l of the row's status record.
  char row[96], s[128];
  std::snprintf(row, sizeof row, "%s_%s[ti1]", table, cn);
  std::snprintf(s, sizeof s, "((Coil_Status*)%s.%s)", row, stat);
  f.print("      *%s.%s = %s->Trig_c;\n", row, cmpt, s);
  f.print("      %s->Trig_c = FALSE;\n", s);
  f.print("      if((*%s.%s == TRUE) && (%s->Trig_t == FALSE))\n", row, trig, s);
  f.print("      {\n");
  f.print("         %s->Trig_t = *%s.%s;\n", s, row, trig);
  f.print("         %s->Trig_l = TRUE;\n", s);
  f.print("      }\n");
  f.print("      %s->Trig_t = *%s.%s;\n", s, row, trig);
}

// Emits the request logic the SDO routine reads: the timeout timer, three latch sources for the
// controller and two latches per coil.
void requests(ignition_ctx& c) {
  out_file& f = *f_code;
  const char* st = c.st.c_str();
  const char* cn = c.cn.c_str();
  // The timer grows each pass by the number in RATEGRP once its quotes are stripped; for example,
  // "10" adds 10.
  f.print("   %s=%s+%d;//timeout timer for sdos\n", c.f("TIMER_T"), c.f("TIMER_T"),
          std::atoi(strip_quotes(c.f("RATEGRP")).c_str()));
  // A changed SD_OUT_MAP is copied to SDOUTMAP_T and sets the map latch, so each new value
  // requests one map write. A rising EN_TEST_MD sets the same latch.
  f.print("   if(%s!=%s)\n", c.f("SD_OUT_MAP"), c.f("SDOUTMAP_T"));
  f.print("   {\n");
  f.print("      %s=%s;\n", c.f("SDOUTMAP_T"), c.f("SD_OUT_MAP"));
  f.print("      %sSdo_Map_l = TRUE;\n", st);
  f.print("   }\n");
  edge_latch(c, "EN_TEST_MD", "En_Test_Md_t", "Sdo_Map_l");
  edge_latch(c, "RD_ID_TRG", "Rd_Id_Trg_t", "Rd_Id_Trg_l");
  f.print("   for (ti1=0; ti1<%d ; ti1++)\n", static_cast<int>(c.coils.size()));
  f.print("   {\n");
  coil_side(f, cn, "Coil_Up", "Rfrsh_Cmpt_", "Rfrsh_Stat_", "Refresh_");
  coil_side(f, cn, "Coil_Dn", "Apply_Cmpt_", "Apply_Stat_", "Apply_");
  f.print("   }\n");
}

// ---------------------------------------------------------------- receive sections

void decode_bits(out_file& f, ignition_ctx& c, const char* t, std::initializer_list<const char*> outputs) {
  // Entry k of the list tests bit k; for example, ENABLED, third in pdo1_byte0, tests 0x04. The
  // order of each list therefore fixes the bit layout.
  unsigned mask = 1;
  for (const char* o : outputs) {
    f.print("      %s = ((%s&0x%02X) == 0x%02X);\n", c.f(o), t, mask, mask);
    mask <<= 1;
  }
}

// decode and clear_outputs share these lists, so a time-out clears exactly the bits decode sets.
const std::initializer_list<const char*> pdo1_byte0 = {"STALLED",   "FIRING",    "ENABLED",   "KEY_STATE",
                                                       "DI1_STATE", "DI2_STATE", "DI3_STATE", "DO1_STATE"};
const std::initializer_list<const char*> pdo1_byte1 = {"TEST_MODE", "ALARM",   "SHUTDOWN",  "SKIP_FIRE",
                                                       "DERATED",   "PRFILE_UPD", "MAINT_DUE", "PEND_SD"};
const std::initializer_list<const char*> pdo2_byte6 = {"INT_FLT", "CNF_FLT", "CPUTEMP_HI", "CPUTEMP_SD",
                                                       "BATT_HI", "BATT_LO", "RPDO1_TO",   "SPAR_DIAG1"};
const std::initializer_list<const char*> pdo2_byte7 = {"BAD_PATT",  "NO_TRIG",    "NO_RESET",   "PATT_FLT",
                                                       "BOOST_WRN", "SPAR_DIAG2", "SPAR_DIAG3", "SPAR_DIAG4"};

// The working values of one PDO from its two raw words: ti1 byte 0 (or
// bytes 0..1), ti2 byte 1, ti3 bytes 2..3, ti4 bytes 4..5, ti5 byte 6 (or
// bytes 6..7), ti6 byte 7.
void decode(out_file& f, ignition_ctx& c, int pdo) {
  // PDO p reads words T_DATA_(2p-1) and T_DATA_(2p); for example, PDO 2 reads T_DATA_3 and
  // T_DATA_4.
  const char* lo = c.msg("T_DATA_%d", 2 * pdo - 1);
  const char* hi = c.msg("T_DATA_%d", 2 * pdo);
  if (pdo == 1) {
    f.print("      ti1 = (%s & 0x000000ff);       //byte 1\n", lo);
    decode_bits(f, c, "ti1", pdo1_byte0);
    f.print("      ti2 = ((%s & 0x0000ff00) >> 8);       //byte 2\n", lo);
    decode_bits(f, c, "ti2", pdo1_byte1);
    f.print("      ti3 = ((%s & 0xffff0000) >> 16);       //bytes 3 and 4\n", lo);
    f.print("      %s = REAL_FLOAT(ti3);\n", c.f("PRFILE_USE"));
    f.print("      ti4 = (%s & 0x0000ffff);       //bytes 5 and 6\n", hi);
    // Speed is bytes 5..6 times 0.5, so 3000 gives 1500.0. ELEC_TEMP is byte 7 less 40.
    f.print("      %s = REAL_MUL(REAL_FLOAT(ti4),%s);\n", c.f("EST_SPEED"), rcn(0.5));
    f.print("      ti5 = ((%s & 0x00ff0000) >> 16);       //byte 7\n", hi);
    f.print("      %s = REAL_SUB(REAL_FLOAT(ti5),%s);\n", c.f("ELEC_TEMP"), rcn(40.0));
    f.print("      ti6 = ((%s & 0xff000000) >> 24);       //byte 8\n", hi);
  } else if (pdo == 2) {
    f.print("      ti1 = (%s & 0x0000ffff);       //bytes 1 and 2\n", lo);
    f.print("      %s = REAL_FLOAT(ti1);\n", c.f("OPEN_COIL"));
    f.print("      ti3 = ((%s & 0xffff0000) >> 16);       //bytes 3 and 4\n", lo);
    f.print("      %s = REAL_FLOAT(ti3);\n", c.f("SHORT_COIL"));
    f.print("      ti4 = (%s & 0x0000ffff);       //bytes 5 and 6\n", hi);
    f.print("      %s = REAL_FLOAT(ti4);\n", c.f("BOOST_OUT"));
    f.print("      ti5 = ((%s & 0x00ff0000) >> 16);       //byte 7\n", hi);
    decode_bits(f, c, "ti5", pdo2_byte6);
    f.print("      ti6 = ((%s & 0xff000000) >> 24);       //byte 8\n", hi);
    decode_bits(f, c, "ti6", pdo2_byte7);
  } else {
    f.print("      ti1 = (%s & 0x0000ffff);       //bytes 1 and 2\n", lo);
    f.print("      %s = REAL_FLOAT(ti1);\n", c.f("H_OPENCOIL"));
    f.print("      ti3 = ((%s & 0xffff0000) >> 16);       //bytes 3 and 4\n", lo);
    f.print("      %s = REAL_FLOAT(ti3);\n", c.f("H_SHRTCOIL"));
    f.print("      ti4 = (%s & 0x0000ffff);       //bytes 5 and 6\n", hi);
    f.print("      %s = REAL_FLOAT(ti4);\n", c.f("H_BOOSTOUT"));
    // In PDO 3, ti5 takes both bytes 7 and 8.
    f.print("      ti5 = ((%s & 0xffff0000) >> 16);       //bytes 7 and 8\n", hi);
    f.print("      %s = REAL_FLOAT(ti5);\n", c.f("H_STATUS"));
  }
}

// What a time-out of the PDO clears.
void clear_outputs(out_file& f, ignition_ctx& c, int pdo) {
  // PDO 1 bits clear to FALSE, PDO 2 bits to 0, and every real to 0.0.
  auto bits = [&](std::initializer_list<const char*> outs, const char* value) {
    for (const char* o : outs) f.print("         %s = %s;\n", c.f(o), value);
  };
  auto reals = [&](std::initializer_list<const char*> outs) {
    for (const char* o : outs) f.print("         %s = %s;\n", c.f(o), rcn(0.0));
  };
  if (pdo == 1) {
    bits(pdo1_byte0, "FALSE");
    bits(pdo1_byte1, "FALSE");
    reals({"PRFILE_USE", "EST_SPEED", "ELEC_TEMP"});
  } else if (pdo == 2) {
    reals({"OPEN_COIL", "SHORT_COIL", "BOOST_OUT"});
    bits(pdo2_byte6, "0");
    bits(pdo2_byte7, "0");
  } else {
    reals({"H_OPENCOIL", "H_SHRTCOIL", "H_BOOSTOUT", "H_STATUS"});
  }
}

// SIMULATE: the PDO's outputs taken from their simulated registers.
void sim_reads(ignition_ctx& c, int pdo) {
  // Takes one read register per pin of pdo_pins(pdo), in that order. Word pins read at the
  // register address plus 2. Only the first pin of PDO 1, and only when it is boolean, carries the
  // comment.
  out_file& f = *f_code;
  bool first = pdo == 1;  // the first status bit carries a comment
  for (const ignition_pin& p : pdo_pins(pdo)) {
    const unsigned long a = take_sim_read_register(c.b);
    const char* out = c.f(p.field);
    switch (p.form) {
      case pin_form::boolean:
        f.print(first ? "      %s = VURE_vmeRdUint16(0x%8lX);//stalled\n" : "      %s = VURE_vmeRdUint16(0x%8lX);\n", out,
                a);
        break;
      case pin_form::integer:
        f.print("      %s = VURE_vmeRdInt(0x%8lX);\n", out, a);
        break;
      case pin_form::real:
        f.print("      %s = VURE_vmeRdReal(0x%8lX);\n", out, a);
        break;
      case pin_form::word:
        f.print("      %s = VURE_vmeRdUint16(0x%8lX);\n", out, a + 2);
        break;
    }
    first = false;
  }
}

// PDO p uses row c.R + p - 1 and its two raw words. In simulate mode PdoReceived is set TRUE ahead
// of the reception test, and the simulated reads come after the section, so theirs are the values
// left.
void receive_section(ignition_ctx& c, int pdo) {
  out_file& f = *f_code;
  const int row = c.R + pdo - 1;
  if (simulate_mode) f.print("   RxPdoBuffer%c[%d].PdoReceived = TRUE;\n", c.L, row);
  f.print("\n// TxPD0%d -- Message received from the CO_IC4730\n", pdo);
  f.print("//------------------------------------------------------------------------------\n");
  const std::string lo = "T_DATA_" + std::to_string(2 * pdo - 1), hi = "T_DATA_" + std::to_string(2 * pdo);
  rx_reception_test(c, pdo, raw_word_copies(c, row, lo.c_str(), hi.c_str()));
  rx_new_data_open(c, pdo);
  decode(f, c, pdo);
  rx_rate_and_age(c, pdo);
  // The time-out flag is cleared when new data arrives.
  f.print("     %s = FALSE; // MSG_TO%d\n", c.msg("MSG_TO%d", pdo), pdo);
  rx_no_data_own_timeout(c, pdo, [&](out_file& o) { clear_outputs(o, c, pdo); });
  if (simulate_mode) sim_reads(c, pdo);
}

// ---------------------------------------------------------------- transmit section

void sim_coil_reads(ignition_ctx& c) {
  // Emits one enable-gated block per coil. Each coil pin takes the next read register, coil after
  // coil, so the addresses depend on c.coils order.
  out_file& f = *f_code;
  for (ust_block* coil : c.coils) {
    f.print("if((%s == TRUE) && (%s == TRUE) ) //enable\n", c.net_f("CAN_NTW_EN"), c.f("ENABLE"));
    f.print("{\n");
    for (const ignition_pin& p : coil_read_pins()) {
      const unsigned long a = take_sim_read_register(c.b);
      const char* out = coil_text(coil, p.field);
      if (p.form == pin_form::word)
        f.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", out, a + 2);
      else if (p.form == pin_form::boolean)
        f.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", out, a);
      else
        f.print("   %s = VURE_vmeRdInt(0x%8lX);\n", out, a);
    }
    f.print("}\n");
  }
}

// Builds one byte in ti1 from the listed inputs and ORs it into TEMP1_T at the given shift; for
// example, SD and EN_TEST_MD both TRUE give 0x05 in byte 0.
void byte_bits(out_file& f, ignition_ctx& c, std::initializer_list<std::pair<const char*, unsigned>> bits, int shift) {
  f.print("    ti1 = 0;\n");
  for (const auto& [input, mask] : bits) {
    // RST_MAINT is emitted with the literal (0x1 << 0x4), which is 0x10, the same bit as its
    // listed mask.
    if (std::string_view(input) == "RST_MAINT") {
      f.print("    if( %s == TRUE )\n", c.f(input));
      f.print("      ti1  |= (0x1 << 0x4) ;\n");
    } else {
      f.print("   if( %s == TRUE ) ti1 |= 0x%02X ; \n", c.f(input), mask);
    }
  }
  if (shift)
    f.print("    %s |= (ti1 << %d);\n", c.f("TEMP1_T"), shift);
  else
    f.print("    %s |= ti1;\n", c.f("TEMP1_T"));
}

// TEMP1_T carries byte 0 from SD and EN_TEST_MD, byte 1 from the three resets, and bytes 2 and 3
// from PROFILE_1..8 and PROFILE_9..16. Only FIFO bytes 0..3 are written here, so bytes 4..7 keep
// the zero set at start-up.
void transmit_section(ignition_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// RxPD01 -- Message sent to the CO_IC4730 on SYNC\n");
  f.print("//------------------------------------------------------------------------------\n");
  f.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE) ) //enable\n", c.net_f("ACTIVE"), c.net_f("CAN_NTW_EN"),
          c.f("ENABLE"));
  f.print("{\n");
  f.print("    %s = %s = 0;\n", c.f("TEMP1_T"), c.f("TEMP2_T"));
  byte_bits(f, c, {{"SD", 0x01}, {"EN_TEST_MD", 0x04}}, 0);
  byte_bits(f, c, {{"RST_FLT", 0x01}, {"RST_HIST", 0x04}, {"RST_MAINT", 0x10}}, 8);
  for (int half = 0; half < 2; ++half) {
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i) names.push_back("PROFILE_" + std::to_string(half * 8 + i));
    f.print("    ti1 = 0;\n");
    // For example, PROFILE_10 is half 1, i = 1: mask 0x02 shifted by 24 gives 0x02000000, which
    // lands as 0x02 in FIFO byte 3.
    for (int i = 0; i < 8; ++i) f.print("   if( %s == TRUE ) ti1 |= 0x%02X ; \n", c.f(names[i].c_str()), 1u << i);
    f.print("    %s |= (ti1 << %d);\n", c.f("TEMP1_T"), 16 + 8 * half);
  }
  const char* w = c.f("TEMP1_T");
  f.print("   CO%cFifoTx[%d][0] = (%s & 0x0FF);\n", c.L, c.T, w);
  f.print("   CO%cFifoTx[%d][1] = ((%s & 0xFF00) >> 8);\n", c.L, c.T, w);
  f.print("   CO%cFifoTx[%d][2] = ((%s & 0xFF0000) >> 16);\n", c.L, c.T, w);
  f.print("   CO%cFifoTx[%d][3] = ((%s & 0xFF000000) >> 24);\n", c.L, c.T, w);
  // A wired SYNC_SKIP is clamped each pass. Unless the CPUs are redundant, an unwired one is set
  // only in the reset code.
  const bool wired = ignition_wired(find_block_field(c.b, "SYNC_SKIP"));
  if (pf_redundant_cpus) {
    // The standby CPU sends nothing; the active one keeps the rate set, the
    // constant one too, since a switch-over may have cleared it.
    f.print("   if (VmeMasterController == TRUE)  { \n");
    if (wired)
      ignition_sync_skip_clamp(f, c.L, c.T, c.f("SYNC_SKIP"), "   ");
    else
      f.print("      TxPdoCommunicationTable%c%d.TransmissionType = %s;\n", c.L, c.T, c.f("SYNC_SKIP"));
    f.print("   }\n");
    f.print("   else\n");
    f.print("   {\n");
    f.print("      TxPdoCommunicationTable%c%d.TransmissionType = 0;\n", c.L, c.T);
    f.print("   }\n");
  } else if (wired) {
    ignition_sync_skip_clamp(f, c.L, c.T, c.f("SYNC_SKIP"), "");
  }
  f.print("}\n");
}

// Each write pin takes the next write register in controller_write_pins order. Reals are written
// as reals and every other form as 16-bit words.
void sim_controller_writes(ignition_ctx& c) {
  out_file& f = *f_code;
  for (const ignition_pin& p : controller_write_pins()) {
    const unsigned long a = take_sim_write_register(c.b);
    f.print("// TxPD01 - %s\n", p.field);
    if (p.form == pin_form::real)
      f.print("     VURE_vmeWrReal(0x%8lX,%s);\n", a, c.f(p.field));
    else
      f.print("     VURE_vmeWrUint16(0x%8lX,%s);\n", a, c.f(p.field));
  }
}

}  // namespace

// Checks the platform first and exits with code 2 on any other. When ignition_enabled is false, it
// returns before writing any tables. Tables and start-up values come before the run code, which
// sits in one enable block holding the requests, the three receive sections, the transmit section
// and the coil configuration code.
void gen_co_ignition_ctrl(ust_block* b) {
  if (!pf_cpu_565 && !pf_cpu_5553()) {
    con("\n\nERROR:CO_IC4730 is only supported for the 565 and 5553 platforms.\n\n");
    coder_exit(2);
  }
  ust_block* net = find_parent_network(b, {"RPTpdo"});
  if (!ignition_enabled(b)) return;

  ignition_ctx c;
  place_device(c, b, net);
  c.cn = block_cname(b);
  c.st = ignition_status(b);
  c.coils = ignition_coils(b);

  controller_record(c);
  coil_tables(c);
  start_up_values(c);

  out_file& f = *f_code;
  f.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)) // enable\n", c.net_f("ACTIVE"), c.net_f("CAN_NTW_EN"),
          c.f("ENABLE"));
  f.print("{\n");
  requests(c);
  f.print("\n// CO_IC4730 Process RX Messages\n");
  for (int pdo = 1; pdo <= 3; ++pdo) receive_section(c, pdo);
  f.print("\n// CO_IC4730 Process TX Messages\n");
  if (simulate_mode) sim_coil_reads(c);
  transmit_section(c);
  if (simulate_mode) sim_controller_writes(c);
  // Called inside the enable block's braces; the second and third arguments go unused.
  gen_co_ignition_coil_cnfg(b, b, c.L, net);
  f.print("}\n");
}

// Copies the controller's port index and chassis number to every coil, whether or not simulate
// mode is on. Only simulate mode then emits writes, one write register per pin, with word pins at
// the address plus 2.
void gen_co_ignition_coil_cnfg(ust_block* b, ust_block*, char, ust_block* network) {
  out_file& f = *f_code;
  for (ust_block* coil : ignition_coils(b)) {
    coil->can_port_index() = b->can_port_index();
    coil->chassis_number() = b->chassis_number();
    if (!simulate_mode) continue;
    f.print("if((%s == TRUE) && (%s == TRUE) ) //enable\n", device_text(network, "CAN_NTW_EN"),
            device_text(b, "ENABLE"));
    f.print("{\n");
    bool closed = false;
    for (const ignition_pin& p : coil_write_pins()) {
      const unsigned long a = take_sim_write_register(b);
      // The enable block is closed before the first boolean APPLY pin, so that pin and any after
      // it are written outside the enable test.
      if (p.form == pin_form::boolean && !closed && std::string(p.field) == "APPLY") {
        f.print("}\n");
        closed = true;
      }
      const char* in = coil_text(coil, p.field);
      if (p.form == pin_form::real) {
        f.print("   // TxSDO - %s -- Real write\n", p.field);
        f.print("   VURE_vmeWrReal(0x%8lX,%s);\n", a, in);
      } else {
        f.print("   // TxSDO - %s -- Unsigned write of 16 bits\n", p.field);
        f.print("   VURE_vmeWrUint16(0x%8lX,%s);\n", a + (p.form == pin_form::word ? 2 : 0), in);
      }
    }
  }
}
