// CO_WXJ: the servo position controller on a CANopen network, with its
// calibration request sequence in the port's slow-message process.
#include "can/can.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "core/coder.h"
#include "core/files.h"

namespace {

void sim_read_int(device_ctx& c, const char* output) {
  if (simulate_mode)
    f_code->print("   %s = VURE_vmeRdUint16(0x%8lX);\n", c.f(output), take_sim_read_register(c.b));
}
// Emits, only in simulate mode, a simulated read into one byte of the receive row. It must come
// before the code that reads that byte, so the decoding sees the simulated value.
void sim_read_byte(device_ctx& c, int row, int byte) {
  if (simulate_mode)
    f_code->print("   RxPdoBuffer%c[%d].RxPdoBuffer[%d] = VURE_vmeRdUint16(0x%8lX);\n", c.L, row, byte,
                  take_sim_read_register(c.b));
}

// A 16-bit word of a receive row into its internal, under the guard and
// the lock.
void read_word(device_ctx& c, int row, int low, const char* internal) {
  out_file& f = *f_code;
  iomaster_guard_open(f, c.b);
  f.print("     disable(&ps);\n");
  // Little-endian: byte low+1 is the high byte and byte low the low byte. For example, with low =
  // 2, byte 2 = 0x34 and byte 3 = 0x12 give 0x1234.
  f.print("     %s = (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 8) | RxPdoBuffer%c[%d].RxPdoBuffer[%d];\n", c.f(internal),
          c.L, row, low + 1, c.L, row, low);
  f.print("     restore(ps);\n");
  iomaster_guard_close(f);
}

// Reads the IEEE single at bytes first..first+3 into the internal through rx_single under the
// guard and lock. The copy from internal to output is emitted after the guard closes.
void read_single(device_ctx& c, int row, int first, const char* internal, const char* output) {
  out_file& f = *f_code;
  iomaster_guard_open(f, c.b);
  f.print("     disable(&ps);\n");
  rx_single(f, c, row, first, c.f(internal));
  f.print("     restore(ps);\n");
  iomaster_guard_close(f);
  f.print("     %s = %s;  // %s\n", c.f(output), c.f(internal), output);
  sim_read_real(c, output);
}

// Turns each mask into a boolean output by testing tusl1, which read_status_word must have filled
// just before. For example, with status_word and tusl1 = 0x0084, WXJ_AL (0x0004) and POS_ERR_SD
// (0x0080) become TRUE and the rest FALSE.
void bit_lines(device_ctx& c, const std::vector<status_bit>& bits) {
  for (const status_bit& b : bits) f_code->print("   %s=((tusl1 & 0x%08X) != 0);\n", c.f(b.output), b.mask);
}

// Bits of the status word at byte 4 of message 1; masks 0x0001, 0x0010 and 0x0040 have no output.
const std::vector<status_bit> status_word = {{0x0002, "WXJ_SD"},     {0x0004, "WXJ_AL"},     {0x0008, "DEMAND_SD"},
                                             {0x0020, "DRV_FLT"},    {0x0080, "POS_ERR_SD"}, {0x0100, "POS_ERR_AL"},
                                             {0x0200, "FB_DIF_SD"},  {0x0400, "FB_DIF_ALM"}, {0x0800, "FB_FLT_SD"}};
// Bits of the first error word, bytes 0 and 1 of message 8.
const std::vector<status_bit> error_word1 = {{0x0001, "EXTERN_SD"}, {0x0002, "CO_SD"},     {0x0010, "INTERN_FLT"},
                                             {0x0020, "IN_V_ERR"},  {0x0040, "DMD_TRK_AL"}, {0x0200, "AN_DMD_AL"},
                                             {0x0400, "CURR_FLT"},  {0x0800, "DRV_SHORT"}, {0x1000, "DRV_OPEN"},
                                             {0x2000, "EXC_FLT"},   {0x4000, "POS_RNG_2"}, {0x8000, "POS_RNG_1"}};
// Bits of the second error word, bytes 2 and 3 of message 8.
const std::vector<status_bit> error_word2 = {
    {0x0001, "FB_RNG_2"}, {0x0002, "FB_RNG_1"}, {0x0004, "FB_OPEN_2"}, {0x0008, "FB_OPEN_1"}, {0x0040, "DRV_OVRCT"}};

// Messages 2 to 6: two singles each.
struct single_pair {
  // The a single is read from bytes 0..3 of its row and the b single from bytes 4..7.
  const char *internal_a, *output_a, *internal_b, *output_b;
};
// Indexed by n - 2, so entry 0 is message 2 and entry 4 is message 6; the order must follow the
// message numbers.
const single_pair pairs[] = {{"ANPOS_T", "ANALOG_DMD", "CODMD_T", "COPEN_DMD"},
                             {"POSN_DMD_T", "POSN_DMD", "MAOUT_T", "MA_OUT"},
                             {"POSRB1_T", "POS_RDBK_1", "POSRB2_T", "POS_RDBK_2"},
                             {"FB1AV_T", "FDBK_V_1A", "FB1BV_T", "FDBK_V_1B"},
                             {"FB2AV_T", "FDBK_V_2A", "FB2BV_T", "FDBK_V_2B"}};
struct word_copy {
  const char *internal, *output;
};
// The four 16-bit words of message 7, taken in order from bytes 0, 2, 4 and 6.
const word_copy message7[] = {{"ACTOHMS_T", "ACT_OHMS"},
                              {"CALSTAT_T", "WXJ_CAL_ST"},
                              {"OPSTAT_T", "OP_STATUS"},
                              {"ACTIVEPD_T", "ACTIVE_DMD"}};

// For each message n from 1 to 8, emits in order: initial output values, section start, reception
// test, a new-data block that decodes the row, and no-data handling. rx_slow_summary follows the
// last message.
void receive(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_WXJ Process RX Messages\n");
  f_init.print("// CO_WXJ block's output fields initial values\n");
  for (int n = 1; n <= 8; ++n) {
    // Message n lives in receive row c.R + n - 1, so message 1 is row c.R and message 8 is row
    // c.R+7.
    const int row = c.R + n - 1;
    std::vector<value_line> starts;
    if (n == 1) {
      // Real-valued outputs are listed with true and status-bit booleans with false.
      starts = {{"POS_RDBK", true}, {"CURENT_DMD", true}};
      for (const status_bit& b : status_word) starts.push_back({b.output, false});
    } else if (n <= 6) {
      starts = {{pairs[n - 2].output_a, true}, {pairs[n - 2].output_b, true}};
    } else if (n == 7) {
      for (const word_copy& w : message7) starts.push_back({w.output, true});
    } else {
      for (const status_bit& b : error_word1) starts.push_back({b.output, false});
      for (const status_bit& b : error_word2) starts.push_back({b.output, false});
    }
    start_values(c, starts);
    rx_start_values(c, n);
    rx_section_start(c, n);
    rx_reception_test(c, n);
    rx_new_data_open(c, n);
    if (n == 1) {
      read_word(c, row, 0, "POSRDBK_T");
      // POS_RDBK = raw × 0.001831055 − 10. For example, raw 0 gives −10, raw 5461 gives about 0,
      // and raw 65535 gives about 110.
      f.print("      %s = REAL_ADD(REAL_MUL(REAL_FLOAT (%s), %s),%s);\n", c.f("POS_RDBK"), c.f("POSRDBK_T"),
              rcn(0.001831055), rcn(-10.0));
      sim_read_real(c, "POS_RDBK");
      read_word(c, row, 2, "CURRDMD_T");
      // CURENT_DMD = raw × 0.00762951 − 250. For example, raw 32768 gives about 0 and raw 0 gives
      // −250.
      f.print("      %s = REAL_SUB(REAL_MUL(REAL_FLOAT (%s),%s),%s);\n", c.f("CURENT_DMD"), c.f("CURRDMD_T"),
              rcn(0.00762951), rcn(250.0));
      sim_read_real(c, "CURENT_DMD");
      // tusl1 is cleared before read_status_word fills it for bit_lines.
      f.print("     tusl1  = 0;\n");
      sim_read_byte(c, row, 4);
      read_status_word(c, row, 4, "STATUS_T", true);
      bit_lines(c, status_word);
    } else if (n <= 6) {
      const single_pair& p = pairs[n - 2];
      read_single(c, row, 0, p.internal_a, p.output_a);
      read_single(c, row, 4, p.internal_b, p.output_b);
    } else if (n == 7) {
      // w = 0..3 reads bytes 2w and 2w+1, then copies the word to its output and emits its
      // simulated read.
      for (int w = 0; w < 4; ++w) {
        read_word(c, row, 2 * w, message7[w].internal);
        f.print("      %s = %s;\n", c.f(message7[w].output), c.f(message7[w].internal));
        sim_read_int(c, message7[w].output);
      }
    } else {
      // Message 8 holds two independent words; tusl1 is cleared before each, so bits of the first
      // cannot leak into the second.
      f.print("     tusl1  = 0;\n");
      sim_read_byte(c, row, 0);
      sim_read_byte(c, row, 1);
      read_status_word(c, row, 0, "STERR1_T", true);
      bit_lines(c, error_word1);
      f.print("     tusl1  = 0;\n");
      sim_read_byte(c, row, 2);
      sim_read_byte(c, row, 3);
      read_status_word(c, row, 2, "STERR2_T", true);
      bit_lines(c, error_word2);
    }
    rx_new_data_close(c, n);
    if (n == 1) {
      // Only message 1 gives its own no-data code: both reals are set to 0.0 and every status bit
      // to FALSE. The other messages use rx_no_data's default handling.
      rx_no_data(c, 1, [&](out_file& o) {
        o.print("         %s= %s;  // POS_RDBK\n", c.f("POS_RDBK"), rcn(0.0));
        o.print("         %s= %s;  // CURENT_DMD\n", c.f("CURENT_DMD"), rcn(0.0));
        for (const status_bit& b : status_word) o.print("         %s=FALSE;\n", c.f(b.output));
      });
    } else {
      rx_no_data(c, n);
    }
  }
  rx_slow_summary(c);
}

// Emits a simulated real write of the given expression, only in simulate mode.
void sim_write_real(out_file& s, device_ctx& c, const char* value) {
  if (simulate_mode) s.print("       VURE_vmeWrReal(0x%8lX,%s);\n", take_sim_write_register(c.b), value);
}
// Emits a simulated write of the low byte of tusl1, only in simulate mode.
void sim_write_byte(out_file& s, device_ctx& c) {
  if (simulate_mode) s.print("     VURE_vmeWrUint16(0x%8lX,(tusl1 & 0x0FF));\n", take_sim_write_register(c.b));
}

// The format gets the port letter and the PDO number c.T + k. PDO k is packed into row c.T + k −
// 1, so, for example, k = 1 packs row c.T and sends number c.T+1.
void send(out_file& s, device_ctx& c, int k, const char* format) {
  iomaster_guard_open(s, c.b);
  s.print(format, c.L, c.T + k);
  iomaster_guard_close(s);
}

// The calibration request sequence: the state in CAL_STAT_R advances at
// most one step per pass of the slow loop.
void calibration(out_file& s, device_ctx& c) {
  const char* cal = c.f("CAL_STAT_R");
  const char* mode = c.f("CAL_MODE_E");
  const char* stroke = c.f("E_M_STROKE");
  const char* mn = c.f("AT_MIN_POS");
  const char* mx = c.f("AT_MAX_POS");
  const char* save = c.f("SAVE_CAL");
  s.print("\n//        Calibration request sequence\n");
  // The switch runs only with CAL_MODE_E TRUE and E_M_STROKE FALSE. Mode FALSE with stroke TRUE
  // forces state 5, and any other pair resets the state to 0.
  s.print("       if ((%s == TRUE) && (%s == FALSE))\n", mode, stroke);
  s.print("       {\n");
  s.print("         switch(%s)\n", cal);
  s.print("         {\n");
  s.print("           case 0:\n");
  // Trace: in state 0 with all three flags FALSE, the state goes to 1. At-min alone then gives 2,
  // at-max alone gives 3, and save alone gives 4. A flag out of turn in states 1 to 3 resets to 0,
  // and no change keeps the state.
  s.print("             if ((%s == FALSE) && (%s == FALSE) && (%s == FALSE))\n", mn, mx, save);
  s.print("               %s = 1;\n", cal);
  s.print("             break;\n");
  s.print("           case 1:\n");
  s.print("             if ((%s == TRUE) && (%s == FALSE) && (%s == FALSE))\n", mn, mx, save);
  s.print("               %s = 2;\n", cal);
  s.print("             else if ((%s == TRUE) || (%s == TRUE))\n", save, mx);
  s.print("               %s = 0;\n", cal);
  s.print("             break;\n");
  s.print("           case 2:\n");
  // In state 2, at-min still TRUE with at-max FALSE and save FALSE matches no branch, so the state
  // stays 2 until at-min drops.
  s.print("             if ((%s == FALSE) && (%s == TRUE) && (%s == FALSE))\n", mn, mx, save);
  s.print("               %s = 3;\n", cal);
  s.print("             else if ((%s == TRUE) && (%s == TRUE))\n", mn, mx);
  s.print("               %s = 0;\n", cal);
  s.print("             else if (%s == TRUE)\n", save);
  s.print("               %s = 0;\n", cal);
  s.print("             break;\n");
  s.print("           case 3:\n");
  s.print("             if ((%s == FALSE) && (%s == FALSE) && (%s == TRUE))\n", mn, mx, save);
  s.print("               %s = 4;\n", cal);
  s.print("             else if ((%s == TRUE) && (%s == TRUE))\n", mx, save);
  s.print("               %s = 0;\n", cal);
  s.print("             else if (%s == TRUE)\n", mn);
  s.print("               %s = 0;\n", cal);
  s.print("             break;\n");
  s.print("           case 4:\n");
  // State 4 holds for as long as calibration mode stays on.
  s.print("             %s = 4;\n", cal);
  s.print("             break;\n");
  // Any value outside 0..4, including the 5 left by stroke mode, resets to 0 on the first pass in
  // calibration mode.
  s.print("           default:\n");
  s.print("             %s = 0;\n", cal);
  s.print("             break;\n");
  s.print("         }\n");
  s.print("       }\n");
  s.print("       else if ((%s == FALSE) && (%s == TRUE))\n", mode, stroke);
  s.print("         %s = 5;\n", cal);
  s.print("       else\n");
  s.print("         %s = 0;\n", cal);
}

void transmit(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_WXJ Process TX Messages\n");
  // The init code zeroes all eight bytes of the five transmit rows c.T to c.T+4.
  for (int row = c.T; row < c.T + 5; ++row)
    for (int byte = 0; byte < 8; ++byte) f_init.print("   CO%cFifoTx[%d][%d] = 0;\n", c.L, row, byte);

  const int row = c.T;
  f.print("\n// RxPD01 -- Message sent to the WXJ\n");
  f.print("//---------------------------------------------------------------------\n");
  f.print("     tr1   = %s;  // get IEEE format DEMAND input value\n", c.f("DEMAND"));
  f.print("     %s = %s;\n", c.f("WXJ"), c.f("DEMAND"));
  // Clamps the demand: below −10 gives 0, above 110 gives 65535, and otherwise (tr1 + 10) ×
  // 546.125 is rounded. For example, −10 gives 0, 110 gives 65535 and 50 gives 32767.5 before
  // rounding.
  f.print("   if(tr1 < -10)\n");
  f.print("     tusl1 = 0;\n");
  f.print("   else if(tr1 > 110)\n");
  f.print("     tusl1 = REAL_TRUNC(%s);\n", rcn(65535.0));
  f.print("   else\n");
  f.print("     tusl1 = REAL_ROUND(REAL_MUL (REAL_ADD(tr1,%s),%s));\n", rcn(10.0), rcn(546.125));
  // The 16-bit demand goes low byte to byte 0 and high byte to byte 1.
  f.print("     CO%cFifoTx[%d][0] = (tusl1 & 0x0FF);\n", c.L, row);
  f.print("     CO%cFifoTx[%d][1] = ((tusl1 & 0xFF00) >> 8);\n", c.L, row);
  if (simulate_mode) f.print("   VURE_vmeWrReal(0x%8lX,tr1);\n", take_sim_write_register(c.b));
  // tx_sd_command builds the command bits in tusl1, and byte 2 takes its low byte.
  tx_sd_command(f, c, {{0x2, "ALM_RST"}, {0x4, "FBDIFF_OVR"}, {0x8, "POSERR_OVR"}, {0x10, "CT_ENABLE"}});
  f.print("     CO%cFifoTx[%d][2] = (tusl1 & 0x0FF);\n", c.L, row);
  sim_write_byte(f, c);
  // Length 0x3 covers bytes 0..2, the only bytes filled for PDO 1.
  send(f, c, 1, "     CanOpenSendPdoNow(CANPORT_%c,%d,0x3);\n");

  out_file& s = *c.slow;
  struct real_pair {
    const char *a, *b;
  };
  // Messages 2 to 4 each send two reals: entry a at bytes 0..3 and b at bytes 4..7 of row c.T+k−1,
  // with length 8.
  const real_pair slow_pairs[] = {{"KP", "KI"}, {"NULL_I", "NULL_I_OFF"}, {"MA_MIN_POS", "MA_MAX_POS"}};
  for (int k = 2; k <= 4; ++k) {
    s.print("\n//        RxPD0%d -- Message sent to the WXJ\n", k);
    s.print("//----------------------------------------------------------------------------\n");
    tx_real(s, c, c.T + k - 1, 0, slow_pairs[k - 2].a);
    sim_write_real(s, c, "tr1");
    tx_real(s, c, c.T + k - 1, 4, slow_pairs[k - 2].b);
    sim_write_real(s, c, "tr1");
    send(s, c, k, "       CanOpenSendPdoNow(CANPORT_%c,%d,0x8);\n");
  }
  // Message 5 layout: MANUAL_IN at bytes 0..3, CAL_STAT_R at 4..5, a flag at 6 and a zero at 7.
  const int cal_row = c.T + 4;
  s.print("\n//        RxPD05 -- Message sent to the WXJ\n");
  s.print("//----------------------------------------------------------------------------\n");
  tx_real(s, c, cal_row, 0, "MANUAL_IN");
  sim_write_real(s, c, "tr1");
  // The calibration sequence is emitted before CAL_STAT_R is copied, so the row carries the state
  // updated in this pass.
  calibration(s, c);
  s.print("     tusl1 = %s;\n", c.f("CAL_STAT_R"));
  s.print("     CO%cFifoTx[%d][4] = (tusl1 & 0x0FF);\n", c.L, cal_row);
  s.print("     CO%cFifoTx[%d][5] = ((tusl1 & 0xFF00) >> 8);\n", c.L, cal_row);
  if (simulate_mode) s.print("   VURE_vmeWrUint16(0x%8lX,(tusl1 & 0x0FF));\n", take_sim_write_register(c.b));
  // Byte 6 is TRUE while calibration mode is on or while the state is 5 from stroke mode.
  s.print("      if (%s == TRUE)\n", c.f("CAL_MODE_E"));
  s.print("         tusl1 = TRUE;\n");
  s.print("      else if (%s == 5)\n", c.f("CAL_STAT_R"));
  s.print("         tusl1 = TRUE;\n");
  s.print("      else\n");
  s.print("         tusl1 = FALSE;\n");
  s.print("     CO%cFifoTx[%d][6] = (tusl1 & 0x0FF);\n", c.L, cal_row);
  s.print("     CO%cFifoTx[%d][7] = 0;\n", c.L, cal_row);
  sim_write_byte(s, c);
  send(s, c, 5, "       CanOpenSendPdoNow(CANPORT_%c,%d,0x8);\n");
}

void body(device_ctx& c) {
  receive(c);
  transmit(c);
}

// The CO_WXJ description passed to gen_device, with body as its last member.
const device_kind wxj = {
    "CO_WXJ",
    "WXJ",
    CO_DEV_WXJ,
    "CO_WXJ_EN",
    true,
    true,
    true,
    "WXJ_Tx_Rcv_Identity",
    "Error In Open of Can Open WXJ1 Tmpfile",
    "Error In Open of Can Open WXJc1 Tmpfile",
    "firstTimeWXJ",
    "WXJblock",
    identity_1018(),
    body,
};

}  // namespace

void gen_co_servo_ctrl(ust_block* b) {
  // The device type has not been through design assurance: every block
  // asks before it is coded.
  con("\n\nWARNING:  CO_WXJ block has not been tested by Veltrane\n");
  con("          design assurance.\n\n\n\n");
  ask_continue();
  gen_device(b, wxj);
}
