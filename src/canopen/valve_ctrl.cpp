// CO_KVQ: the valve position controller on a CANopen network.
#include "can/can.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "core/coder.h"
#include "core/files.h"

namespace {

// Generates the C source for a CO_KVQ block with six receive sections and three transmit messages.
// Section 1 is position and status, sections 2 to 5 each hold two IEEE singles, and section 6
// holds three error words. Each receive section emits initial values, section start, reception
// test, new-data decoding and no-data handling, and rx_slow_summary follows the last one. The
// first transmit message packs demand and command bits into row c.T every cycle. The slow-message
// process packs tracking and resolver parameters into rows c.T+1 and c.T+2. gen_co_valve_ctrl
// hands the kvq description, whose body runs receive and then transmit, to gen_device.
void sim_read_byte(device_ctx& c, int row, int byte) {
  if (simulate_mode)
    f_code->print("   RxPdoBuffer%c[%d].RxPdoBuffer[%d] = VURE_vmeRdUint16(0x%8lX);\n", c.L, row, byte,
                  take_sim_read_register(c.b));
}

// One IEEE-754 single of a receive row: locked copy into the internal, the
// output after the guard (times 100 for a 0..1 fraction).
struct single_read {
  const char* title;  // "TxPD02 - InputVoltage(Volts)"
  // When null, no units line is emitted.
  const char* units;  // the units comment line, or nullptr
  const char* internal;
  const char* output;
  // When set, the output is the internal × 100, so a device value of 0.25 becomes 25.
  bool percent;
};
// Emits the header and optional units line, then the guarded, locked rx_single copy into the
// internal. The conversion to the output comes after the guard.
void read_single(device_ctx& c, int row, int first, const single_read& s) {
  out_file& f = *f_code;
  f.print("\n// %s -- Float Read IEEE-754 32 single precision\n", s.title);
  if (s.units) f.print("%s", s.units);
  f.print("//   Analog Read 32 bits - Little Endian\n");
  iomaster_guard_open(f, c.b);
  f.print("     disable(&ps);\n");
  rx_single(f, c, row, first, c.f(s.internal));
  f.print("     restore(ps);\n");
  iomaster_guard_close(f);
  if (s.percent) {
    f.print("     tr1 = %s;\n", c.f(s.internal));
    f.print("     %s = REAL_MUL(tr1,%s);  // %s\n", c.f(s.output), rcn(100.0), s.output);
  } else {
    f.print("     %s = %s;  // %s\n", c.f(s.output), c.f(s.internal), s.output);
  }
  sim_read_real(c, s.output);
}

// Units lines shared by the pairs table: percent for the 0..1 fractions and amps with no scaling.
const char* const percent_units = "//            Units -> percent, Scaling -> (0..1=0%..100%)\n";
const char* const amp_units = "//            Units -> Amp, Scaling -> none\n";

// Bits of the status byte at byte 2 of PDO 1.
const std::vector<status_bit> status_bits = {
    {0x01, "KVQ_AL"}, {0x02, "KVQ_SD_SYS"}, {0x04, "KVQ_SD_POS"}, {0x08, "KVQ_SD"}, {0x10, "M_R_T_I_P"}};
// Bits of the first error word, bytes 0 and 1 of PDO 6.
const std::vector<status_bit> error_word1 = {{0x01, "EE_W_FLT"},    {0x02, "EE_R_FLT"},   {0x04, "PAR_ERR"},
                                             {0x08, "PAR_V_ERR"},   {0x10, "ADC_5_ERR"},  {0x20, "ADC_R_ERR"},
                                             {0x40, "PLS_15_ER"},   {0x80, "MIN_15_ER"},  {0x0100, "ADC_ERR"},
                                             {0x0200, "SPI_ADC_E"}, {0x0400, "FAC_CAL_E"}};
// The second error word, bytes 2 and 3, is split in two tables around mask 0x0800, which has no
// output; the emitted note stands between the two halves.
const std::vector<status_bit> error_word2a = {{0x01, "S_POS_S1_E"}, {0x02, "POS_S_ERR1"}, {0x04, "POS_ERROR"},
                                              {0x08, "CUR_C_ERR"},  {0x10, "INIT_FLG"},   {0x20, "AN_IN_H_E"},
                                              {0x40, "AN_IN_L_E"},  {0x80, "POWUP_RST"},  {0x0100, "WD_RST"},
                                              {0x0200, "SD_IN_ACT"}, {0x0400, "COMM_ERR"}};
const std::vector<status_bit> error_word2b = {
    {0x1000, "COMM_AN_E"}, {0x2000, "IN_V_LW_E"}, {0x4000, "IN_V_HI_E"}, {0x8000, "POS_S_ERR2"}};
// The third error word at bytes 4 and 5 uses only low-byte masks.
const std::vector<status_bit> error_word3 = {{0x01, "FB_DIF_1"}, {0x02, "S_POS_S2_E"}, {0x04, "FB_DIF_2"}};

// The names of the three error tables in order, used only to give PDO 6's outputs initial values.
// A name added to an error table must also be added here or it gets no initial value.
const char* const error_outputs[] = {"EE_W_FLT",  "EE_R_FLT",   "PAR_ERR",    "PAR_V_ERR", "ADC_5_ERR", "ADC_R_ERR",
                                     "PLS_15_ER", "MIN_15_ER",  "ADC_ERR",    "SPI_ADC_E", "FAC_CAL_E", "S_POS_S1_E",
                                     "POS_S_ERR1", "POS_ERROR", "CUR_C_ERR",  "INIT_FLG",  "AN_IN_H_E", "AN_IN_L_E",
                                     "POWUP_RST", "WD_RST",     "SD_IN_ACT",  "COMM_ERR",  "COMM_AN_E", "IN_V_LW_E",
                                     "IN_V_HI_E", "POS_S_ERR2", "FB_DIF_1",   "S_POS_S2_E", "FB_DIF_2"};

// Emits a bit test of tusl1 for a message-timeout output; it is called only in simulate mode.
void sim_timeout_bit(device_ctx& c, const char* mask, const char* output) {
  bit_test(*f_code, mask, mask, output, c.f(output));
}

void receive(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_KVQ Process RX Messages\n");

  // PDO 1: actual position and status.
  int row = c.R;
  f_init.print("// CO_KVQ block's output fields initial values\n");
  start_values(c, {{"POS_FDBK", true}, {"KVQ_AL", false}, {"KVQ_SD_SYS", false}, {"KVQ_SD_POS", false},
                   {"KVQ_SD", false}, {"M_R_T_I_P", false}});
  rx_start_values(c, 1);
  rx_section_start(c, 1);
  rx_reception_test(c, 1);
  rx_new_data_open(c, 1);
  f.print("\n// TxPD01 - ActualPosition -- Integer Read of 16 bits\n");
  iomaster_guard_open(f, c.b);
  f.print("     disable(&ps);\n");
  // Little-endian 16-bit position: byte 1 high and byte 0 low.
  f.print("     %s = (RxPdoBuffer%c[%d].RxPdoBuffer[1] << 8) | RxPdoBuffer%c[%d].RxPdoBuffer[0];\n", c.f("ACTPOS_T"),
          c.L, row, c.L, row);
  f.print("     restore(ps);\n");
  iomaster_guard_close(f);
  f.print("     // TxPD01 - ActualPosition -- scaling calculation \n");
  f.print("     //   Resolution -> 16bits, Units -> percent, Scaling -> 2500bits=0%%/62500bits=100%%\n");
  f.print("     tr1   = REAL_FLOAT(%s);     // convert input bits from integer format into IEEE format\n",
          c.f("ACTPOS_T"));
  // POS_FDBK = (raw − 2500) × 100/60000. For example, 2500 gives 0, 32500 gives 50 and 62500 gives
  // 100.
  f.print("     tr2   = %s;  // slope  100 / 60000\n", rcn(0.001666666666666));
  f.print("     tr3   = %s;  // offset 2500 * (100 / 60000)\n", rcn(2500.0));
  f.print("     %s  = REAL_MUL(REAL_SUB(tr1,tr3),tr2);  // POS_FDBK\n", c.f("POS_FDBK"));
  sim_read_real(c, "POS_FDBK");
  f.print("\n// TxPD01 - status -- Unsigned Read of 8 bits\n");
  f.print("     tusl1  = 0;\n");
  // The simulated byte is emitted before read_status_word, so the emitted decoding reads it.
  sim_read_byte(c, row, 2);
  read_status_word(c, row, 2, "STATUS_T", false);
  status_bit_tests(f, c, status_bits);
  if (simulate_mode) {
    // The timeout masks 0x20 and 0x40 lie above the five status bits in the same byte.
    sim_timeout_bit(c, "0x20", "MSG_TO1");
    sim_timeout_bit(c, "0x40", "MSG_TO2");
  }
  rx_new_data_close(c, 1, !simulate_mode);
  // With no new data, the raw position, the scaled position and every status bit are zeroed.
  rx_no_data(c, 1, [&](out_file& o) {
    o.print("         %s  = %s;\n", c.f("ACTPOS_T"), rcn(0.0));
    o.print("         %s  = %s;\n", c.f("POS_FDBK"), rcn(0.0));
    for (const status_bit& s : status_bits) o.print("         %s  = FALSE;\n", c.f(s.output));
  });

  // PDOs 2 to 5: pairs of singles.
  struct pdo_pair {
    single_read first, second;
  };
  // PDO m (2..5) is row c.R+m−1, with the first single at bytes 0..3 and the second at bytes 4..7.
  // Entries flagged true are the 0..1 fractions scaled to percent.
  const pdo_pair pairs[] = {
      {{"TxPD02 - InputVoltage(Volts)", nullptr, "INVOLT_T", "IN_VOLT", false},
       {"TxPD02 - ElecTemperature(Kelvin)", nullptr, "ELECTEMP_T", "ELEC_TEMP", false}},
      {{"TxPD03 - Efficiency(none)", "//            Units -> none, Scaling -> none\n", "EFFIC_T", "EFICIENCY", false},
       {"TxPD03 - AnalogPositionIn(percent)", percent_units, "ANPOS_T", "ANALOG_DMD", true}},
      {{"TxPD04 - ActualCurrent(Amp)", amp_units, "CURFB_T", "CUR_FDBK", false},
       {"TxPD04 - ActualCurrentFiltered(Amp)", amp_units, "CURFBF_T", "CUR_FDBK_F", false}},
      {{"TxPD05 - ActualPosition1(percent)", percent_units, "POSRB1_T", "POS_RDBK_1", true},
       {"TxPD05 - ActualPosition2(percent)", percent_units, "POSRB2_T", "POS_RDBK_2", true}},
  };
  for (int m = 2; m <= 5; ++m) {
    const pdo_pair& p = pairs[m - 2];
    row = c.R + m - 1;
    start_values(c, {{p.first.output, true}, {p.second.output, true}});
    rx_start_values(c, m);
    rx_section_start(c, m);
    rx_reception_test(c, m);
    rx_new_data_open(c, m);
    read_single(c, row, 0, p.first);
    read_single(c, row, 4, p.second);
    rx_new_data_close(c, m);
    rx_no_data(c, m);
  }

  // PDO 6: three error words.
  row = c.R + 5;
  std::vector<value_line> errors;
  for (const char* e : error_outputs) errors.push_back({e, false});
  start_values(c, errors);
  rx_start_values(c, 6);
  rx_section_start(c, 6);
  rx_reception_test(c, 6);
  rx_new_data_open(c, 6);
  for (int w = 1; w <= 3; ++w) {
    f.print("\n// TxPD06 - StErrStatus[%d] -- Unsigned Read of 16 bits\n", w);
    f.print("     tusl1  = 0;\n");
    // Words 1, 2 and 3 start at bytes 0, 2 and 4.
    const int low = 2 * (w - 1);
    sim_read_byte(c, row, low);
    // Word 3 simulates only byte 4, which holds all of error_word3's masks.
    if (w < 3) sim_read_byte(c, row, low + 1);
    const char* internal = w == 1 ? "STERR1_T" : w == 2 ? "STERR2_T" : "STERR3_T";
    read_status_word(c, row, low, internal, true);
    if (w == 1) status_bit_tests(f, c, error_word1);
    if (w == 2) {
      status_bit_tests(f, c, error_word2a);
      f.print("//   NOTE: Bit11 is skiped. NO 0x08 used.\n");
      status_bit_tests(f, c, error_word2b);
    }
    if (w == 3) status_bit_tests(f, c, error_word3);
  }
  rx_new_data_close(c, 6);
  rx_no_data(c, 6);
  rx_slow_summary(c);
}

// A percentage to the device as the single of percent / 100.
void tx_fraction(out_file& s, device_ctx& c, int row, int first, const char* input) {
  s.print("\n//        convert input from IEEE format into scaled IEEE format.\n");
  s.print("       tr1   = %s;  // get IEEE format %s input value\n", c.f(input), input);
  s.print("       tr2   = REAL_DIV(tr1,%s);  // scale value (0..1=0%%..100%%)\n", rcn(100.0));
  // tusl1 takes tr2's raw IEEE-754 bit pattern, not a converted integer, before tx_single_bytes
  // emits the row's bytes. For example, 50 is sent as the single 0.5.
  s.print("       tpti1 = (INTEGER*)&tr2;\n");
  s.print("       tusl1 = *tpti1;\n");
  tx_single_bytes(s, c, row, first);
  if (simulate_mode) s.print("       VURE_vmeWrReal(0x%8lX,tr2);\n", take_sim_write_register(c.b));
}

// A 16-bit integer to the device at bytes first, first + 1.
void tx_word(out_file& s, device_ctx& c, int row, int first, const char* input) {
  s.print("       tusl1 = %s;  // get integer %s input value\n", c.f(input), input);
  s.print("       CO%cFifoTx[%d][%d] = (tusl1  & 0x000000FF);\n", c.L, row, first);
  s.print("       CO%cFifoTx[%d][%d] = ((tusl1 & 0x0000FF00) >> 8);\n", c.L, row, first + 1);
  // One register is taken per word: the high half of tusl1 goes to it and the low half to the
  // address 2 above.
  if (simulate_mode) {
    const unsigned long a = take_sim_write_register(c.b);
    s.print("     VURE_vmeWrUint16(0x%8lX,((tusl1 & 0xFFFF0000) >> 16));\n", a);
    s.print("     VURE_vmeWrUint16(0x%8lX,(tusl1 & 0x0000FFFF));\n", a + 2);
  }
}

// Header comment printed before each slow transmit message k.
void slow_header(out_file& s, int k) {
  s.print("\n//        RxPD0%d -- Message sent to the KVQ\n", k);
  s.print("//                  This is a message sent to the KVQ (hence the RxPDO)\n");
  s.print("//                  by the controller (this application, hence the Tx buffers)\n");
  s.print("//----------------------------------------------------------------------------\n");
}

void transmit(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_KVQ Process TX Messages\n");
  // The init code zeroes all eight bytes of transmit rows c.T to c.T+2.
  for (int row = c.T; row < c.T + 3; ++row)
    for (int byte = 0; byte < 8; ++byte) f_init.print("   CO%cFifoTx[%d][%d] = 0;\n", c.L, row, byte);

  // PDO 1, every cycle: demand and command byte.
  const int row = c.T;
  f.print("\n// RxPD01 -- Message sent to the KVQ\n");
  f.print("//           This is a message sent to the KVQ (hence the RxPDO)\n");
  f.print("//           by the controller (this application, hence the Tx buffers)\n");
  f.print("//---------------------------------------------------------------------\n");
  f.print("\n// RxPD01 - PositionDemand -- scaling calculation \n");
  f.print("//     Resolution -> 16bits, Units -> percent, Scaling -> 2500bits=0%%/62500bits=100%%\n");
  f.print("\n     // convert input from IEEE format into integer format with scaling.\n");
  f.print("     tr1   = %s;  // get IEEE format DEMAND input value\n", c.f("DEMAND"));
  f.print("     %s = %s;\n", c.f("KVQ"), c.f("DEMAND"));
  tx_percent_demand(f, c, row);
  if (simulate_mode) f.print("   VURE_vmeWrReal(0x%8lX,tr1);\n", take_sim_write_register(c.b));
  // tx_sd_command builds the command bits in tusl1, and byte 2 takes its low byte.
  tx_sd_command(f, c, {{0x2, "RESET"}, {0x4, "RES_CHK"}, {0x8, "ANALOG_PD"}, {0x10, "USE_A_BKUP"}});
  f.print("     CO%cFifoTx[%d][2] = (tusl1 & 0x0FF);\n", c.L, row);
  if (simulate_mode) f.print("     VURE_vmeWrUint16(0x%8lX,(tusl1 & 0x0FF));\n", take_sim_write_register(c.b));
  iomaster_guard_open(f, c.b);
  // Row c.T is sent as PDO number c.T+1 with length 3, covering demand bytes 0..1 and the command
  // byte 2.
  f.print("     CanOpenSendPdoNow(CANPORT_%c,%d,0x3);\n", c.L, row + 1);
  iomaster_guard_close(f);

  // PDOs 2 and 3 in the slow-message process.
  out_file& s = *c.slow;
  slow_header(s, 2);
  s.print("\n//        RxPD02 - TrackingMaxDiff(percent)\n");
  // PDO 2 in row c.T+1: the fraction at bytes 0..3, TRK_TIME at 4..5 and DIFF_ER_MD at 6..7, sent
  // as number c.T+2 with length 8.
  tx_fraction(s, c, c.T + 1, 0, "TRK_MX_DIF");
  s.print("\n//        RxPD02 - TrackingTime(ms)\n");
  tx_word(s, c, c.T + 1, 4, "TRK_TIME");
  s.print("\n//        RxPD02 - DualResolverDiffErrMode\n");
  tx_word(s, c, c.T + 1, 6, "DIFF_ER_MD");
  iomaster_guard_open(s, c.b);
  s.print("       CanOpenSendPdoNow(CANPORT_%c,%d,0x8);\n", c.L, c.T + 2);
  iomaster_guard_close(s);

  slow_header(s, 3);
  s.print("\n//        RxPD03 - DualResolverMaxDiff1(percent)\n");
  // PDO 3 in row c.T+2: two fractions at bytes 0..3 and 4..7, sent as number c.T+3.
  tx_fraction(s, c, c.T + 2, 0, "RES_MX_DF1");
  s.print("\n//        RxPD03 - DualResolverMaxDiff2(percent)\n");
  tx_fraction(s, c, c.T + 2, 4, "RES_MX_DF2");
  iomaster_guard_open(s, c.b);
  s.print("       CanOpenSendPdoNow(CANPORT_%c,%d,0x8);\n", c.L, c.T + 3);
  iomaster_guard_close(s);
}

void body(device_ctx& c) {
  receive(c);
  transmit(c);
}

// The CO_KVQ description passed to gen_device, with body as its last member.
const device_kind kvq = {
    "CO_KVQ",
    "KVQ",
    CO_DEV_KVQ,
    "CO_KVQ_EN",
    true,
    true,
    true,
    "KVQ_Tx_Rcv_Identity",
    "Error In Open of Can Open KVQ1 Tmpfile",
    "Error In Open of Can Open KVQc1 Tmpfile",
    "firstTimeKVQ",
    "KVQblock",
    identity_1018(),
    body,
};

}  // namespace

void gen_co_valve_ctrl(ust_block* b) { gen_device(b, kvq); }
