// The J1939_MVIX gas valve on a J1939 network: four status messages in, one
// command out, with the supervision of each message.
#include <string>

#include "can/can.h"
#include "can/can_members.h"
#include "can/can_messages.h"
#include "can/can_signals.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"

namespace {

// Turns a number into the text that rclookup gives for it; callers pass the result straight into a
// print call.
const char* rc(double v) { return rclookup(v).c_str(); }

// One row for each received status message: its PGN, a format line that gives the block's
// MSGkIDOUT field the message number, and a format line for its row in the port's receive PGN
// table, which takes the port letter and the row index.
struct valve_message {
  int pgn;
  const char* id_line;   // the message number into MSGkIDOUT
  const char* pgn_line;  // the row's PGN
};
// Entry k becomes receive row r + k and pairs with MSG(k+1), so this order must match the order in
// which gen_j1939_gas_valve reads rows r to r+3.
const valve_message valve_messages[4] = {
    {0xFFFC, "        %s = 65532 ; // MSG1IDOUT\n", "      J1939%cPgnRxTable[%d].Pgn = 0xFFFC ;\n"},
    {0xFFFE, "        %s = 65534 ; // MSG2IDOUT\n", "      J1939%cPgnRxTable[%d].Pgn = 0xFFFE ;\n"},
    {0xFFFF, "        %s = 65535; // MSG3IDOUT\n", "      J1939%cPgnRxTable[%d].Pgn = 0xFFFF ;\n"},
    {0xFFFD, "        %s = 65533 ; // MSG4IDOUT\n", "      J1939%cPgnRxTable[%d].Pgn = 0xFFFD ;\n"},
};

// The valve's registers in a SIMULATE build: one per simulated line.
unsigned long next_register() {
  // Each call returns 0xF0000000 plus 16 times the shared counter, then advances the counter; with
  // the counter at 2 it returns the base plus 32, and the next call returns the base plus 48. The
  // order of the calls therefore decides which simulated value gets which register.
  return 0xF0000000UL + 16UL * static_cast<unsigned long>(can_sim_address_counter++);
}
// Only in SIMULATE builds, prints a line that overwrites the decoded real output with a read from
// the next register; in other builds it prints nothing and takes no register.
void sim_read_real(const char* out) {
  if (simulate_mode) f_code->print("   %s = VURE_vmeRdReal(0x%8lX);\n", out, next_register());
}
// Does the same for flags: one 16-bit read per listed name, in list order, each taking one
// register.
void sim_read_flags(ust_block* b, std::initializer_list<const char*> flags) {
  if (!simulate_mode) return;
  for (const char* f : flags) f_code->print("     %s = VURE_vmeRdUint16(0x%8lX);\n", fv(b, f), next_register());
}

// The rate, age and time-out of message k; on time-out its outputs fall to
// their zero values (zero texts) once.
void supervision(ust_block* b, int k, int period, std::initializer_list<const char*> zero_values, bool flags) {
  // The text closes the caller's open "if (NEW_MSGk == TRUE)" block and adds its else branch, so
  // it must be called right after that message's decode is printed.
  out_file& c = *f_code;
  const std::string d = "MSG" + std::to_string(k);
  const char* rate = fv(b, d + "DRATE");
  const char* age = fv(b, d + "ODATA");
  const char* to = fv(b, "MSG_TO" + std::to_string(k));
  // Filtered rate: new = (old * 9 + age + period) / 10, using the constant texts for 9 and 10;
  // with old 100, age 0 and period 10 this gives (900 + 10) / 10 = 91.
  c.print("     %s = REAL_DIV(REAL_ADD(REAL_MUL(%s,%s),(REAL)(%s + %d)),%s); // MSG%dDRATE\n", rate, rate, rc(9), age, period,
          rc(10), k);
  // A fresh message sets the age back to zero and clears the time-out.
  c.print("     %s = 0;     // MSG%dODATA\n", age, k);
  c.print("     %s = FALSE; // MSG_TO%d\n", to, k);
  c.print("   } // end of if(NEW_MSG%d == TRUE )\n", k);
  c.print("   else\n");
  c.print("   { // NEW_MSG%d == FALSE\n", k);
  // With no new message, the age grows by one period on each pass of the generated code.
  c.print("     %s += %d;//MSG%dODATA\n", age, period, k);
  // The check runs only while the message is not yet timed out, so the outputs are zeroed once, on
  // the pass where the age first reaches TIMEOUTk, and not again until a new message clears
  // MSG_TOk.
  c.print("     if (%s == FALSE)  // MSG_TO%d\n", to, k);
  c.print("     {\n");
  c.print("       if (%s >= %s)  // MSG%dODATA >= TIMEOUT%d\n", age, fv(b, "TIMEOUT" + std::to_string(k)), k, k);
  c.print("       {\n");
  c.print("         %s = TRUE;//MSG_TO%d\n", to, k);
  // Flag outputs fall to FALSE; numeric outputs fall to the text for 0.
  for (const char* z : zero_values) {
    if (flags)
      c.print("         %s = FALSE;\n", fv(b, z));
    else
      c.print("         %s = %s;\n", fv(b, z), rc(0));
  }
  c.print("       }\n");
  c.print("     }\n");
  c.print("   } // end of if(NEW_MSG%d == FALSE )\n", k);
}

// Decodes message 3. T_DATA_5 holds frame bytes 0-3 and T_DATA_6 holds bytes 4-7, packed with the
// lowest frame byte in the low byte, so BYTE_1 of T_DATA_5 is frame byte 0.
void status_flags(ust_block* b) {
  out_file& c = *f_code;
  const char* t5 = fv(b, "T_DATA_5");
  const char* t6 = fv(b, "T_DATA_6");
  c.print("      if (( J1939_MVIX_MACRO_BYTE_1(%s) &0x01) == 0x00) \n", t5);
  c.print("         %s = FALSE; //bit0=0 \n", fv(b, "STATUS_OK"));
  c.print("      else\n");
  c.print("         %s = TRUE;\n", fv(b, "STATUS_OK"));
  const char* byte0[] = {"NO_PRESS", "NO_FLOW", "FLOW_LMTD", "POS_ERR", "CPUTEMP_HI"};
  for (int i = 0; i < 5; ++i) {
    // For i from 0 to 4 the masks are 0x04 to 0x40, so NO_PRESS is bit 2 of frame byte 0 and
    // CPUTEMP_HI is bit 6.
    const unsigned m = 0x04u << i;
    c.print("      %s = (( J1939_MVIX_MACRO_BYTE_1(%s) &0x%02X) == 0x%02X);\n", fv(b, byte0[i]), t5, m, m);
  }
  // HOLD_POS is also FALSE while MSG_TO3 is TRUE. The supervision code printed after this clears
  // MSG_TO3, so here it still holds the previous pass's time-out.
  c.print("      if ((( J1939_MVIX_MACRO_BYTE_1(%s) &0x02) == 0x00) || (%s == TRUE))\n", t5, fv(b, "MSG_TO3"));
  c.print("         %s = FALSE; //bit1=0 \n", fv(b, "HOLD_POS"));
  c.print("      else\n");
  c.print("         %s = TRUE;\n", fv(b, "HOLD_POS"));
  // In SIMULATE builds register reads replace the decoded flags. This list's order, which ends
  // with STATUS_OK and HOLD_POS, decides which register each flag gets.
  sim_read_flags(b, {"NO_PRESS", "NO_FLOW", "FLOW_LMTD", "POS_ERR", "CPUTEMP_HI", "STATUS_OK", "HOLD_POS"});
  const char* sensors[] = {"CT_SNR_FLT", "GT_SNR_FLT", "DP_SNR_FLT", "GP_SNR_FLT", "CC_SNR_FLT", "PS_SNR_FLT"};
  // A sensor fault is set by the same bit in either frame byte 1 or frame byte 2; bits 5 and 6 are
  // not used, so PS_SNR_FLT takes 0x80.
  const unsigned sensor_masks[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x80};
  for (int i = 0; i < 6; ++i) {
    const unsigned m = sensor_masks[i];
    c.print("      %s = ( (( J1939_MVIX_MACRO_BYTE_2(%s) &0x%02X) == 0x%02X) || (( J1939_MVIX_MACRO_BYTE_3(%s) &0x%02X) == 0x%02X) );\n",
            fv(b, sensors[i]), t5, m, m, t5, m, m);
  }
  sim_read_flags(b, {"CT_SNR_FLT", "GT_SNR_FLT", "DP_SNR_FLT", "GP_SNR_FLT", "CC_SNR_FLT", "PS_SNR_FLT"});
  // Each demand fault is set by either of two adjacent bits of frame byte 3: 0x10 or 0x20 for the
  // analog demand, 0x40 or 0x80 for the PWM demand.
  c.print("      %s = ( (( J1939_MVIX_MACRO_BYTE_4(%s) &0x10) == 0x10) || (( J1939_MVIX_MACRO_BYTE_4(%s) &0x20) == 0x20) );\n",
          fv(b, "AN_DMD_FLT"), t5, t5);
  c.print("      %s = ( (( J1939_MVIX_MACRO_BYTE_4(%s) &0x40) == 0x40) || (( J1939_MVIX_MACRO_BYTE_4(%s) &0x80) == 0x80) );\n",
          fv(b, "PWMDMD_FLT"), t5, t5);
  sim_read_flags(b, {"AN_DMD_FLT", "PWMDMD_FLT"});
  const char* byte4[] = {"BATT_LO", "FGT_LO_ERR", "DP_LO_ERR", "FGP_LO_ERR", "BATT_HI", "FGT_HI_ERR", "DP_HI_ERR", "FGP_HI_ERR"};
  for (int i = 0; i < 8; ++i) {
    // One flag per bit of frame byte 4, from bit 0 for BATT_LO to bit 7 for FGP_HI_ERR.
    const unsigned m = 1u << i;
    c.print("      %s = (( J1939_MVIX_MACRO_BYTE_1(%s) &0x%02X) == 0x%02X);\n", fv(b, byte4[i]), t6, m, m);
  }
  sim_read_flags(b, {"BATT_LO", "FGT_LO_ERR", "DP_LO_ERR", "FGP_LO_ERR", "BATT_HI", "FGT_HI_ERR", "DP_HI_ERR", "FGP_HI_ERR"});
  c.print("      %s = (( J1939_MVIX_MACRO_BYTE_2(%s) &0x10) == 0x10);\n", fv(b, "DEMAND_FLT"), t6);
  c.print("      %s = (( J1939_MVIX_MACRO_BYTE_2(%s) &0x40) == 0x40);\n", fv(b, "MV_SHUTDN"), t6);
  // The test is != 0 rather than equality with the mask, so either bit 1 or bit 7 of frame byte 5
  // sets MV_INT_FLT.
  c.print("      %s = (( J1939_MVIX_MACRO_BYTE_2(%s) &0x82) != 0) ;  //byte6: bit 1 or 7 \n", fv(b, "MV_INT_FLT"), t6);
  sim_read_flags(b, {"DEMAND_FLT", "MV_SHUTDN", "MV_INT_FLT"});
  // KEY_STATE is bit 1 of frame byte 6.
  c.print("      %s = (( J1939_MVIX_MACRO_BYTE_3(%s) &0x02) == 0x02);\n", fv(b, "KEY_STATE"), t6);
  sim_read_flags(b, {"KEY_STATE"});
}

}  // namespace

// Unpacks net_table_index as set by setup_j1939_network: receive start in the low 12 bits,
// transmit row in the next 12. An index of (3 << 12) | 5 gives four receive rows 5 to 8 and
// transmit row 3.
void gen_j1939_gas_valve_pgn_rows(ust_block* b) {
  ++rate_group_table[b->rg].n_gather;
  out_file& f = j1939_reset_piece;
  const char l = can_port_letter(b->can_port_index());
  const int r = b->net_table_index() & 0xFFF;
  const int t = (b->net_table_index() >> 12) & 0xFFF;
  const char* node = fv(b, "NODE_ID");
  for (int k = 0; k < 4; ++k) {
    f.print(valve_messages[k].id_line, fv(b, "MSG" + std::to_string(k + 1) + "IDOUT"));
    f.print(valve_messages[k].pgn_line, l, r + k);
    // Each receive row accepts frames only from the valve's NODE_ID, and the command below is sent
    // to that same address.
    f.print("      J1939%cPgnRxTable[%d].SourceAddressFilter = %s;\n", l, r + k, node);
    f.print("      J1939%cPgnRxTable[%d].DataLength = 8;\n", l, r + k);
    // Each receive row gets a handler text, which makes the vector long enough for
    // write_handler_rows to print every row.
    set_handler_row(pgn_rx_handler_rows, r + k, "{0,0},\n");
  }
  // The message interval is the number that RATEGRP's text stands for.
  f.print(" J1939%cPgnTxTable[%d].MessageInterval = %i;\n", l, t, static_cast<int>(rc_value(unquote(fv(b, "RATEGRP")))));
  f.print("      J1939%cPgnTxTable[%d].Pgn = 0xEF00 ;\n", l, t);
  f.print("      J1939%cPgnTxTable[%d].MessagePriority = 6;\n", l, t);
  f.print("      J1939%cPgnTxTable[%d].DataLength = %d;\n", l, t, 8);
  set_handler_row(pgn_handler_rows, t, "{/* MVIX Gaseous Fuel Command */0,0,0},\n");
  f.print("      J1939%cPgnTxTable[%d].DestinationAddress = %s;\n", l, t, node);
}

// Must run after gen_j1939_gas_valve_pgn_rows has set net_table_index. The emitted code checks the
// enables, copies the four receive rows, packs and sends the command, then decodes and supervises
// each message in turn.
void gen_j1939_gas_valve(ust_block* b) {
  // The valve's register base: the first of its 37 registers.
  if (simulate_mode)
    b->kw[KW_TUNE_MARK] = static_cast<int>(
        static_cast<unsigned int>(0xF0000000UL + 16UL * static_cast<unsigned long>(can_sim_address_counter)));
  ust_block* net = find_parent_network(b, {"RPT_VZ_DEV"});
  // When J_MV_EN is not enabled nothing is printed at all, neither the macros nor the disabled
  // branch.
  if (!can_field_enabled(find_block_field(b, "J_MV_EN"))) return;
  out_file& c = *f_code;
  const char l = can_port_letter(b->can_port_index());
  const int r = b->net_table_index() & 0xFFF;
  const int t = (b->net_table_index() >> 12) & 0xFFF;
  // The rate group's period times base_tick: the step added to each message's age on every pass.
  const int period = static_cast<int>(rate_group_table[b->rg].period * base_tick);

  f_hdr.print("/*****************************************************/ \n");
  f_hdr.print("/*** J1939_MVIX Macros section begin:              ***/ \n");
  f_hdr.print("/*****************************************************/ \n");
  f_hdr.print("#define J1939_MVIX_MACRO_BYTE_1(x)    ( (x & 0x000000ff) >> 0)  //mask of byte 1 \n");
  f_hdr.print("#define J1939_MVIX_MACRO_BYTE_2(x)    ( (x & 0x0000ff00) >> 8)  //mask of byte 2 \n");
  f_hdr.print("#define J1939_MVIX_MACRO_BYTE_3(x)    ( (x & 0x00ff0000) >>16)  //mask of byte 3 \n");
  f_hdr.print("#define J1939_MVIX_MACRO_BYTE_4(x)    ( (x & 0xff000000) >>24)  //mask of byte 4 \n");
  f_hdr.print("#define J1939_MVIX_MACRO_WORD_1(x)    ( (x & 0x0000ffff) >> 0)  //mask of word 1 \n");
  f_hdr.print("#define J1939_MVIX_MACRO_WORD_2(x)    ( (x & 0xffff0000) >>16)  //mask of word 2 \n");
  f_hdr.print("/*****************************************************/ \n");
  f_hdr.print("/*** J1939_MVIX Macros section end:                ***/ \n");
  f_hdr.print("/*****************************************************/ \n");

  c.print("if((%s == TRUE) && (%s == TRUE)){ // enable\n", can_enable_text(find_block_field(net, "CAN_NTW_EN")),
          can_enable_text(find_block_field(b, "J_MV_EN")));
  // Row data and NewData flags are read between disable(&ps) and restore(ps), so each row is
  // copied as one piece.
  c.print("   disable(&ps);\n");
  for (int k = 1; k <= 4; ++k) {
    const std::string d = std::to_string(k);
    const int row = r + k - 1;
    const char* fresh = fv(b, "NEW_MSG" + d);
    f_init.print("   %s = 0; // MSG%dODATA\n", fv(b, "MSG" + d + "ODATA"), k);
    f_init.print("   %s = 0; // MSG%dDRATE\n", fv(b, "MSG" + d + "DRATE"), k);
    f_init.print("   %s = FALSE; // MSG_TO%d\n", fv(b, "MSG_TO" + d), k);
    // In SIMULATE builds every row is marked new on each pass, so no message ever times out.
    if (simulate_mode) c.print("   J1939%cPgnRxTable[%d].NewData = TRUE; // NEW_MSG%d\n", l, row, k);
    // The assignment stores NewData into NEW_MSGk for the decode further down and tests it at
    // once; clearing NewData next means each frame is handled only once.
    c.print("   if ((%s = J1939%cPgnRxTable[%d].NewData) == TRUE) // NEW_MSG%d\n", fresh, l, row, k);
    c.print("   {\n");
    c.print("      J1939%cPgnRxTable[%d].NewData = FALSE;\n", l, row);
    c.print(k == 1 ? "      %s = TRUE; \n" : "%s = TRUE; \n", fresh);
    for (int half = 0; half < 2; ++half) {
      const int base = 4 * half;
      // Message k fills T_DATA_(2k-1) from Data[0..3] and T_DATA_(2k) from Data[4..7], with the
      // lower index in the lower byte; k = 2 fills T_DATA_3 and T_DATA_4.
      c.print("      %s = ( J1939%cPgnRxTable[%d].Data[%d] << 24) | (J1939%cPgnRxTable[%d].Data[%d] << 16) | "
              "(J1939%cPgnRxTable[%d].Data[%d] << 8) |  (J1939%cPgnRxTable[%d].Data[%d]) ; \n",
              fv(b, "T_DATA_" + std::to_string(2 * k - 1 + half)), l, row, base + 3, l, row, base + 2, l, row, base + 1, l,
              row, base);
    }
    c.print("   }\n");
    c.print("   else{\n");
    c.print("   }\n");
  }
  c.print("   restore(ps);\n");
  f_init.print("// J1939_MVIX block's output fields initial values\n");
  f_init.print("   %s  = %s;  // J1939_MVIX \n", fv(b, "J1939_MVIX"), rc(0));
  f_init.print("   %s  = FALSE;    // ACTUAL_POS\n", fv(b, "ACTUAL_POS"));
  f_init.print("   %s  = FALSE;    // DES_POS\n", fv(b, "DES_POS"));
  f_init.print("   %s  = FALSE;    // ABS_FGP_IN\n", fv(b, "ABS_FGP_IN"));
  f_init.print("   %s  = FALSE;    // FUEL_TEMP\n", fv(b, "FUEL_TEMP"));
  f_init.print("   %s  = FALSE;    // FUEL_TEMP\n", fv(b, "HOLD_POS"));

  const char* t1 = fv(b, "TEMP1_T");
  const char* t2 = fv(b, "TEMP2_T");
  c.print("  %s = %s;\n", fv(b, "J1939_MVIX"), fv(b, "FLOW_RATE"));
  c.print("/* FLOW_RATE : Fuel Flow Rate - 65534(Bytes 1-4: Fuel Flow) */\n");
  // TEMP1_T carries SPEC_GRVTY times 10000 in its low half and SPEC_HEATS times 10000 in its high
  // half. A gravity of 0.6 gives 6000 in bytes 0-1, and heats of 1.3 give 13000 in bytes 2-3.
  c.print("   %s = %s = 0;\n", t1, t2);
  c.print("   %s = REAL_TRUNC(REAL_MUL(%s,%s));\n", t1, fv(b, "SPEC_GRVTY"), rc(10000));
  c.print("   %s |= (REAL_TRUNC(REAL_MUL(%s,%s)) << 16);\n", t1, fv(b, "SPEC_HEATS"), rc(10000));
  c.print("   if (%s == TRUE)\n", fv(b, "SD"));
  c.print("      %s = %s;\n", t2, rc(0));
  c.print("   else\n");
  // The flow is sent times 3600, and message 2 divides by 3600 again. A FLOW_RATE of 2.5 gives
  // 9000 = 0x2328, so Data[4] = 0x28 and Data[5] = 0x23; SD TRUE sends zero.
  c.print("      %s = (uint32)(REAL_MUL(%s,%s));\n", t2, fv(b, "FLOW_RATE"), rc(3600));
  c.print("       J1939%cPgnTxTable[%d].Data[4] = (%s & 0x000000FF);\n", l, t, t2);
  c.print("       J1939%cPgnTxTable[%d].Data[5] = ((%s & 0x0000FF00) >> 8);\n", l, t, t2);
  c.print("       J1939%cPgnTxTable[%d].Data[6] = ((%s & 0x00FF0000) >> 16);\n", l, t, t2);
  c.print("       J1939%cPgnTxTable[%d].Data[7] = ((%s & 0xFF000000) >> 24);\n", l, t, t2);
  c.print("/* ~FLOW_RATE */ \n");
  c.print("/* SPEC_HEATS */ \n");
  c.print("       J1939%cPgnTxTable[%d].Data[2] = ((%s & 0x00FF0000) >> 16);\n", l, t, t1);
  c.print("       J1939%cPgnTxTable[%d].Data[3] = ((%s & 0xFF000000) >> 24);\n", l, t, t1);
  c.print("/* ~SPEC_HEATS */ \n");
  c.print("       J1939%cPgnTxTable[%d].Data[0] = (%s & 0x000000FF);\n", l, t, t1);
  c.print("       J1939%cPgnTxTable[%d].Data[1] = ((%s & 0x0000FF00) >> 8);\n", l, t, t1);

  c.print("   if(%s == TRUE){ // if NEW_MSG1 == TRUE\n", fv(b, "NEW_MSG1"));
  // Message 1: frame bytes 0 and 1 times 0.4 give the positions, so a raw 250 gives 100.
  c.print("      %s = REAL_MUL(REAL_FLOAT( J1939_MVIX_MACRO_BYTE_1(%s) ),%s); //byte 1 \n", fv(b, "ACTUAL_POS"),
          fv(b, "T_DATA_1"), rc(0.4));
  c.print("      %s = REAL_MUL(REAL_FLOAT( J1939_MVIX_MACRO_BYTE_2(%s) ),%s); //byte 2 \n", fv(b, "DES_POS"),
          fv(b, "T_DATA_1"), rc(0.4));
  // The simulated reads are printed after the decode so that in SIMULATE builds they replace it.
  sim_read_real(fv(b, "ACTUAL_POS"));
  sim_read_real(fv(b, "DES_POS"));
  supervision(b, 1, period, {"ACTUAL_POS", "DES_POS"}, false);

  c.print("   if(%s == TRUE){ // if NEW_MSG2 == TRUE\n", fv(b, "NEW_MSG2"));
  // Message 2 carries two 32-bit counts divided by 3600. The unsigned cast keeps counts at or
  // above 2^31 positive; a count of 9000 gives 2.5.
  c.print("      %s = REAL_DIV(REAL_FLOAT((unsigned int)%s),%s);\n", fv(b, "DES_FLOW"), fv(b, "T_DATA_3"), rc(3600));
  c.print("      %s = REAL_DIV(REAL_FLOAT((unsigned int)%s),%s);\n", fv(b, "CALC_FLOW"), fv(b, "T_DATA_4"), rc(3600));
  sim_read_real(fv(b, "DES_FLOW"));
  sim_read_real(fv(b, "CALC_FLOW"));
  supervision(b, 2, period, {"DES_FLOW", "CALC_FLOW"}, false);

  c.print("   if(%s == TRUE){ // if NEW_MSG3 == TRUE\n", fv(b, "NEW_MSG3"));
  status_flags(b);
  c.print("      //byte 8 is not used\n");
  // All 27 flags decoded for message 3 fall to FALSE when it times out.
  supervision(b, 3, period,
              {"STATUS_OK", "HOLD_POS", "NO_PRESS", "NO_FLOW", "FLOW_LMTD", "POS_ERR", "CPUTEMP_HI", "CT_SNR_FLT",
               "GT_SNR_FLT", "DP_SNR_FLT", "GP_SNR_FLT", "CC_SNR_FLT", "PS_SNR_FLT", "AN_DMD_FLT", "PWMDMD_FLT", "BATT_LO",
               "FGT_LO_ERR", "DP_LO_ERR", "FGP_LO_ERR", "BATT_HI", "FGT_HI_ERR", "DP_HI_ERR", "FGP_HI_ERR", "DEMAND_FLT",
               "MV_SHUTDN", "MV_INT_FLT", "KEY_STATE"},
              true);

  c.print("   if(%s == TRUE){ // if NEW_MSG4 == TRUE\n", fv(b, "NEW_MSG4"));
  // Message 4: the two 16-bit words times 0.1 give the pressures, and frame byte 4 minus 40 gives
  // FUEL_TEMP, so a raw 65 gives 25.
  c.print("      %s = REAL_MUL(REAL_FLOAT( J1939_MVIX_MACRO_WORD_1(%s) ),%s); //byte 1,2 \n", fv(b, "ABS_FGP_IN"),
          fv(b, "T_DATA_7"), rc(0.1));
  c.print("      %s = REAL_MUL(REAL_FLOAT( J1939_MVIX_MACRO_WORD_2(%s) ),%s); //byte 3,4 \n", fv(b, "DELTA_FGP"),
          fv(b, "T_DATA_7"), rc(0.1));
  c.print("      %s = REAL_SUB(REAL_FLOAT( J1939_MVIX_MACRO_BYTE_1(%s) ),%s); //byte 5 \n", fv(b, "FUEL_TEMP"),
          fv(b, "T_DATA_8"), rc(40));
  sim_read_real(fv(b, "ABS_FGP_IN"));
  sim_read_real(fv(b, "DELTA_FGP"));
  sim_read_real(fv(b, "FUEL_TEMP"));
  supervision(b, 4, period, {"ABS_FGP_IN", "DELTA_FGP", "FUEL_TEMP"}, false);

  // Re-enabled on every pass while both enables hold; the else branch below stops the command as
  // soon as either one is off.
  c.print("      J1939%cPgnTxTable[%d].MessageEnable = TRUE;\n", l, t);
  if (simulate_mode) {
    c.print("\n// PGN 61184 - SPEC_GRVTY -- Unsigned Write of 16 bits\n");
    // The three command inputs take the last three registers, in this order.
    c.print("     VURE_vmeWrReal(0x%8lX,%s);\n", next_register(), fv(b, "SPEC_GRVTY"));
    c.print("\n// PGN 61184 - SPEC_HEATS -- Unsigned Write of 16 bits\n");
    c.print("     VURE_vmeWrReal(0x%8lX,%s);\n", next_register(), fv(b, "SPEC_HEATS"));
    c.print("\n// PGN 61184 - FLOW_RATE -- Unsigned Write of 16 bits\n");
    c.print("     VURE_vmeWrReal(0x%8lX,%s);\n", next_register(), fv(b, "FLOW_RATE"));
  }
  c.print("} \n");
  c.print("else \n");
  c.print("{ \n");
  c.print("   J1939%cPgnTxTable[%d].MessageEnable = FALSE;\n", l, t);
  c.print("} \n");
}
