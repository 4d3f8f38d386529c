// CO_MORVIX: the gas fuel metering valve on a CANopen network. Always
// coded (its enable is tested at run time), no slow-message process, and
// each of its three messages has its own time-out.
#include "can/can.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "core/coder.h"
#include "core/files.h"

namespace {

// Every output decoded from message 3; when message 3 times out, each of them is set FALSE.
const char* const status_outputs[] = {
    "STATUS_OK",  "HOLD_POS",   "NO_PRESS",   "NO_FLOW",    "FLOW_LMTD",  "POS_ERR",    "CPUTEMP_HI",
    "CT_SNR_FLT", "GT_SNR_FLT", "DP_SNR_FLT", "GP_SNR_FLT", "CC_SNR_FLT", "PS_SNR_FLT", "BATT_LO",
    "BATT_HI",    "FGT_LO_ERR", "FGT_HI_ERR", "DP_LO_ERR",  "DP_HI_ERR",  "FGP_LO_ERR", "FGP_HI_ERR",
    "MV_INT_FLT", "MV_SHUTDN",  "DEMAND_FLT", "AN_DMD_FLT", "PWMDMD_FLT", "KEY_STATE"};
// The simulated registers of message 3, in register order.
const char* const simulated_status[] = {
    "STATUS_OK",  "HOLD_POS",   "NO_PRESS",   "NO_FLOW",    "FLOW_LMTD",  "POS_ERR",    "CPUTEMP_HI",
    "CT_SNR_FLT", "GT_SNR_FLT", "DP_SNR_FLT", "GP_SNR_FLT", "CC_SNR_FLT", "PS_SNR_FLT", "AN_DMD_FLT",
    "PWMDMD_FLT", "BATT_LO",    "FGT_LO_ERR", "DP_LO_ERR",  "FGP_LO_ERR", "BATT_HI",    "FGT_HI_ERR",
    "DP_HI_ERR",  "FGP_HI_ERR", "DEMAND_FLT", "MV_SHUTDN",  "MV_INT_FLT"};

// Emits a test that sets the output TRUE only when every bit of the mask is set in ti1. With the
// one-bit masks used here it is a bit test: for example, mask 0x20 with ti1 0x24 gives TRUE.
void bit_of(device_ctx& c, const char* output, unsigned mask) {
  f_code->print("      %s = ((ti1&0x%02X) == 0x%02X);\n", c.f(output), mask, mask);
}
// The same mask is tested in ti1 and ti2, which decode loads with bytes 2 and 3 of message 3, so a
// flag in either byte sets the output.
void either_byte(device_ctx& c, const char* output, unsigned mask) {
  f_code->print("      %s = ( ((ti1&0x%02X) == 0x%02X) || ((ti2&0x%02X) == 0x%02X) );\n", c.f(output), mask, mask, mask,
                mask);
}
// Two masks are tested in the one byte held by ti1, and either bit sets the output; for example,
// AN_DMD_FLT is TRUE for 0x10 or 0x20 in byte 4.
void either_bit(device_ctx& c, const char* output, unsigned a, unsigned b) {
  f_code->print("      %s = ( ((ti1&0x%02X) == 0x%02X) || ((ti1&0x%02X) == 0x%02X) );\n", c.f(output), a, a, b, b);
}

// Emits the decoding of message n from its raw words into outputs, using the emitted code's
// ti1..ti6 temporaries. Any n other than 1 or 2 takes the message 3 branch.
void decode(device_ctx& c, int n) {
  out_file& f = *f_code;
  if (n == 1) {
    const char* a = c.f("T_DATA_1");
    const char* b = c.f("T_DATA_2");
    f.print("      ti1 = (%s & 0x000000ff);       //byte 1\n", a);
    f.print("      ti2 = (%s & 0x0000ff00) >> 8;  //byte 2\n", a);
    f.print("      ti3 = (%s & 0xffff0000) >> 16; //byte 3,4\n", a);
    f.print("      ti4 = (%s & 0x0000ffff);       //byte 5,6\n", b);
    f.print("      ti5 = (%s & 0x00ff0000) >> 16; //byte 7\n", b);
    f.print("      ti6 = (%s & 0xff000000) >> 24; //byte 8\n", b);
    // Positions are raw bytes times 0.4, so a raw 250 gives 100.0. The pressures below take two
    // bytes times 0.1. FUEL_TEMP is byte 7 less 40, so 65 gives 25.0.
    f.print("      %s = REAL_MUL(REAL_FLOAT(ti1),%s);\n", c.f("ACTUAL_POS"), rcn(0.4));
    f.print("      %s = REAL_MUL(REAL_FLOAT(ti2),%s);\n", c.f("DES_POS"), rcn(0.4));
    f.print("      %s = REAL_MUL(REAL_FLOAT(ti3),%s);\n", c.f("ABS_FGP_IN"), rcn(0.1));
    f.print("      %s = REAL_MUL(REAL_FLOAT(ti4),%s);\n", c.f("DELTA_FGP"), rcn(0.1));
    f.print("      %s = REAL_SUB(REAL_FLOAT(ti5),%s);\n", c.f("FUEL_TEMP"), rcn(40.0));
    // The five reals go to sim_read_real in this order.
    for (const char* o : {"ACTUAL_POS", "DES_POS", "ABS_FGP_IN", "DELTA_FGP", "FUEL_TEMP"}) sim_read_real(c, o);
  } else if (n == 2) {
    // Each flow is a whole raw word read as unsigned and divided by 3600; for example, 7200 gives
    // 2.0.
    f.print("      %s = REAL_DIV(REAL_FLOAT((unsigned int)%s),%s);\n", c.f("DES_FLOW"), c.f("T_DATA_3"), rcn(3600.0));
    f.print("      %s = REAL_DIV(REAL_FLOAT((unsigned int)%s),%s);\n", c.f("CALC_FLOW"), c.f("T_DATA_4"), rcn(3600.0));
    sim_read_real(c, "DES_FLOW");
    sim_read_real(c, "CALC_FLOW");
  } else {
    const char* a = c.f("T_DATA_5");
    const char* b = c.f("T_DATA_6");
    f.print("      ti1 = (%s & 0x000000ff);       //byte 1\n", a);
    // Bit 0 of byte 1 alone drives STATUS_OK.
    f.print("      if ((ti1&0x01) == 0)\n");
    f.print("         %s = FALSE;\n", c.f("STATUS_OK"));
    f.print("      else\n");
    f.print("         %s = TRUE;\n", c.f("STATUS_OK"));
    bit_of(c, "NO_PRESS", 0x04);
    bit_of(c, "NO_FLOW", 0x08);
    bit_of(c, "FLOW_LMTD", 0x10);
    bit_of(c, "POS_ERR", 0x20);
    bit_of(c, "CPUTEMP_HI", 0x40);
    // HOLD_POS also needs MSG_TO3 FALSE. This reads the value left from the earlier pass, since
    // receive clears MSG_TO3 only after decode.
    f.print("      %s = (((ti1&0x02) == 0x02) && (%s == FALSE));\n", c.f("HOLD_POS"), c.f("MSG_TO3"));
    f.print("      ti1 = (%s & 0x0000ff00) >> 8;  //byte 2\n", a);
    f.print("      ti2 = (%s & 0x00ff0000) >> 16; //byte 3\n", a);
    either_byte(c, "CT_SNR_FLT", 0x01);
    either_byte(c, "GT_SNR_FLT", 0x02);
    either_byte(c, "DP_SNR_FLT", 0x04);
    either_byte(c, "GP_SNR_FLT", 0x08);
    either_byte(c, "CC_SNR_FLT", 0x10);
    either_byte(c, "PS_SNR_FLT", 0x80);
    f.print("      ti1 = (%s & 0xff000000) >> 24; //byte 4\n", a);
    either_bit(c, "AN_DMD_FLT", 0x10, 0x20);
    either_bit(c, "PWMDMD_FLT", 0x40, 0x80);
    f.print("      ti1 = (%s & 0x000000ff);       //byte 5\n", b);
    const char* byte4[] = {"BATT_LO", "FGT_LO_ERR", "DP_LO_ERR", "FGP_LO_ERR",
                           "BATT_HI", "FGT_HI_ERR", "DP_HI_ERR", "FGP_HI_ERR"};
    // Bit k of byte 5 goes to entry k; for example, k = 5 tests 0x20 for FGT_HI_ERR.
    for (int k = 0; k < 8; ++k) bit_of(c, byte4[k], 1u << k);
    f.print("      ti1 = (%s & 0x0000ff00) >> 8;  //byte 6\n", b);
    bit_of(c, "DEMAND_FLT", 0x10);
    bit_of(c, "MV_SHUTDN", 0x40);
    // Either of bits 0x02 and 0x80 sets MV_INT_FLT; for example, ti1 0x80 gives TRUE.
    f.print("      %s = ((ti1&0x82) != 0);  //bit 1 or 7\n", c.f("MV_INT_FLT"));
    f.print("      ti1 = (%s & 0x00ff0000) >> 16; //byte 7\n", b);
    bit_of(c, "KEY_STATE", 0x02);
    f.print("      //byte 8 is not used\n");
    // The simulated reads are emitted after the decoded assignments, so theirs are the values
    // left. Each entry takes the next read register in array order, so reordering the array moves
    // every later address. KEY_STATE is not in the list and keeps its decoded value.
    if (simulate_mode)
      for (const char* o : simulated_status)
        f.print("     %s = VURE_vmeRdUint16(0x%8lX);\n", c.f(o), take_sim_read_register(c.b));
  }
}

// For each message n, on receive row c.R + n - 1, emits the frame steps in this order: start
// values, section start, reception test on the two raw words, the new-data block with decode, rate
// and age, the time-out flag cleared, then the no-data branch with its own time-out.
void receive(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_MORVIX Process RX Messages\n");
  f_init.print("// CO_MORVIX block's output fields initial values\n");
  f_init.print("   %s  = %s;  // CO_MORVIX\n", c.f("CO_MORVIX"), rcn(0.0));
  for (const char* o : {"ACTUAL_POS", "DES_POS", "ABS_FGP_IN", "FUEL_TEMP"})
    f_init.print("   %s  = FALSE;    // %s\n", c.f(o), o);
  // Row 0 is empty so that the index equals the message number.
  static const char* const words[4][2] = {{"", ""}, {"T_DATA_1", "T_DATA_2"}, {"T_DATA_3", "T_DATA_4"},
                                          {"T_DATA_5", "T_DATA_6"}};
  for (int n = 1; n <= 3; ++n) {
    // For example, with c.R = 4 the three messages use rows 4, 5 and 6.
    const int row = c.R + n - 1;
    rx_start_values(c, n, false);
    // Only messages 2 and 3 get a MSG_TO start value written here.
    if (n > 1) f_init.print("   %s = FALSE; // MSG_TO%d\n", c.f(n == 2 ? "MSG_TO2" : "MSG_TO3"), n);
    rx_section_start(c, n);
    rx_reception_test(c, n, raw_word_copies(c, row, words[n][0], words[n][1]));
    rx_new_data_open(c, n);
    decode(c, n);
    rx_rate_and_age(c, n);
    f.print("     %s = FALSE; // MSG_TO%d\n", c.f(n == 1 ? "MSG_TO1" : n == 2 ? "MSG_TO2" : "MSG_TO3"), n);
    // On time-out, messages 1 and 2 zero their reals and message 3 sets every status output FALSE.
    rx_no_data_own_timeout(c, n, [&](out_file& o) {
      if (n == 1)
        for (const char* v : {"ACTUAL_POS", "DES_POS", "ABS_FGP_IN", "DELTA_FGP", "FUEL_TEMP"})
          o.print("         %s = %s;\n", c.f(v), rcn(0.0));
      if (n == 2)
        for (const char* v : {"DES_FLOW", "CALC_FLOW"}) o.print("         %s = %s;\n", c.f(v), rcn(0.0));
      if (n == 3)
        for (const char* v : status_outputs) o.print("         %s = FALSE;\n", c.f(v));
    });
  }
}

// Packs two 32-bit words into the eight FIFO bytes of transmit row c.T. TEMP1_T holds SPEC_GRVTY
// times 10000 in its low half (0.65 gives 6500) and SPEC_HEATS times 10000 shifted 16. TEMP2_T is
// DEMAND times 3600 (2.5 gives 9000), or 0 while SD is TRUE.
void transmit(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_MORVIX Process TX Messages\n");
  // All eight bytes of transmit row c.T start at zero.
  for (int byte = 0; byte < 8; ++byte) f_init.print("   CO%cFifoTx[%d][%d] = 0;\n", c.L, c.T, byte);
  const char* t1 = c.f("TEMP1_T");
  const char* t2 = c.f("TEMP2_T");
  // The CO_MORVIX output echoes DEMAND.
  f.print("  %s = %s;\n", c.f("CO_MORVIX"), c.f("DEMAND"));
  f.print("   %s = REAL_TRUNC(REAL_MUL(%s,%s));\n", t1, c.f("SPEC_GRVTY"), rcn(10000.0));
  f.print("   %s |= (REAL_TRUNC(REAL_MUL(%s,%s)) << 16);\n", t1, c.f("SPEC_HEATS"), rcn(10000.0));
  f.print("   if (%s == TRUE)\n", c.f("SD"));
  f.print("      %s = %s;\n", t2, rcn(0.0));
  f.print("   else\n");
  f.print("      %s = REAL_TRUNC(REAL_MUL(%s,%s));\n", t2, c.f("DEMAND"), rcn(3600.0));
  // Bytes go low byte first: TEMP1_T fills bytes 0..3 and TEMP2_T bytes 4..7. For example,
  // 0x12345678 puts 0x78 in byte 0 and 0x12 in byte 3.
  for (int half = 0; half < 2; ++half) {
    const char* w = half ? t2 : t1;
    const int o = half * 4;
    f.print("       CO%cFifoTx[%d][%d] = (%s & 0x000000FF);\n", c.L, c.T, o, w);
    f.print("       CO%cFifoTx[%d][%d] = ((%s & 0x0000FF00) >> 8);\n", c.L, c.T, o + 1, w);
    f.print("       CO%cFifoTx[%d][%d] = ((%s & 0x00FF0000) >> 16);\n", c.L, c.T, o + 2, w);
    f.print("       CO%cFifoTx[%d][%d] = ((%s & 0xFF000000) >> 24);\n", c.L, c.T, o + 3, w);
  }
  iomaster_guard_open(f, c.b);
  // The send sits inside the iomaster guard and is given the transmit row plus one.
  f.print("     CanOpenSendPdoNow(CANPORT_%c,%d,0x8);\n", c.L, c.T + 1);
  iomaster_guard_close(f);
  // Each of the three inputs takes the next write register, in this order.
  if (simulate_mode) {
    for (const char* in : {"SPEC_GRVTY", "SPEC_HEATS", "DEMAND"}) {
      f.print("     // simulated %s\n", in);
      f.print("     VURE_vmeWrReal(0x%8lX,%s);\n", take_sim_write_register(c.b), c.f(in));
    }
  }
}

// Receive code is emitted ahead of transmit code.
void body(device_ctx& c) {
  receive(c);
  transmit(c);
}

const device_kind morvix = {
    "CO_MORVIX",
    "CO_MORVIX",
    CO_DEV_MORVIX,
    "CO_MV_EN",
    false,
    false,
    true,
    "CO_MORVIX_Tx_Rcv_Identity",
    "",
    // Kept as the device family has always printed it.
    "Error In Open of Can Open WXJc1 Tmpfile",
    "firstTimeCO_MORVIX",
    "WXJblock",
    identity_1018(),
    body,
};

}  // namespace

// The shared gen_device frame does the work, driven by the morvix descriptor, whose body supplies
// the message code.
void gen_co_gas_valve(ust_block* b) { gen_device(b, morvix); }
