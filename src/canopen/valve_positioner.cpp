// CO_ZMR: the digital valve positioner on a CANopen network. Each receive
// section copies the PDO's eight bytes into two raw words under the lock
// and decodes from the copies; a slow PDO that times out zeroes its values.
#include "can/can.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "core/coder.h"
#include "core/files.h"

namespace {

// A decoded output of a slow PDO, zeroed when the PDO times out.
struct decoded {
  // Generates the C source for a CO_ZMR block. Each of eight receive sections copies a PDO's eight
  // bytes into two raw words, T_DATA_nA and T_DATA_nB, under the lock, and decode then emits the
  // outputs from those copies. Eight transmit messages follow: the first is sent every cycle and
  // the rest by the slow-message process. slow_outputs lists what each PDO from 2 to 8 zeroes on
  // no data, while PDO 1 has its own list. transmit passes one write_registers object through
  // every simulated write, and the description gives seven identity fields in place of
  // identity_1018.
  const char* output;
  // True entries are zeroed as REAL 0.0 and false entries as integer 0.
  bool real;
};

// Emits a simulated 16-bit read into an output, only in simulate mode.
void sim_read_int(device_ctx& c, const char* output) {
  if (simulate_mode)
    f_code->print("   %s = VURE_vmeRdUint16(0x%8lX);\n", c.f(output), take_sim_read_register(c.b));
}

// Returns the callback that emits the two raw-word copies for PDO n in its row. Row 0 of the table
// is never used because n runs from 1 to 8.
std::function<void(out_file&)> raw_copies(device_ctx& c, int n, int row) {
  static const char* const words[9][2] = {{"", ""},
                                          {"T_DATA_1A", "T_DATA_1B"}, {"T_DATA_2A", "T_DATA_2B"},
                                          {"T_DATA_3A", "T_DATA_3B"}, {"T_DATA_4A", "T_DATA_4B"},
                                          {"T_DATA_5A", "T_DATA_5B"}, {"T_DATA_6A", "T_DATA_6B"},
                                          {"T_DATA_7A", "T_DATA_7B"}, {"T_DATA_8A", "T_DATA_8B"}};
  return raw_word_copies(c, row, words[n][0], words[n][1]);
}

// Reinterprets the 32 bits of a raw word as a REAL instead of converting its integer value.
void single_from(device_ctx& c, const char* word, const char* output) {
  f_code->print("     tptr1 = (REAL*)&%s;\n", c.f(word));
  f_code->print("     %s = *tptr1;  //%s\n", c.f(output), output);
  sim_read_real(c, output);
}

// Splits a raw word: high takes bits 16..31 and low bits 0..15. For example, 0x00120034 gives
// 0x0012 and 0x0034.
void half_word(device_ctx& c, const char* word, bool high, const char* output) {
  if (high)
    f_code->print("     %s  = (%s&0xffff0000)>>16;\n", c.f(output), c.f(word));
  else
    f_code->print("     %s  = %s&0x0000ffff;\n", c.f(output), c.f(word));
  sim_read_int(c, output);
}

// Bits of the status byte, the low byte of T_DATA_1B.
const std::vector<status_bit> status_bits = {{0x01, "ZMR_SD"},     {0x02, "ZMR_SD_POS"}, {0x04, "ZMR_SD_SYS"},
                                             {0x08, "ZMR_SD_INT"}, {0x10, "ZMR_AL"},     {0x20, "PWRUPRST"}};

// Emits the decoding of PDO n from its raw words; an n outside 1..8 emits nothing.
void decode(device_ctx& c, int n) {
  out_file& f = *f_code;
  switch (n) {
    case 1:
      f.print("\n// TxPD01 - ActualPosition -- scaling calculation \n");
      // Same scale as the KVQ position: the low 16 bits 32500 give (32500 − 2500) × 100/60000 =
      // 50.
      f.print("     tr1   = REAL_FLOAT(%s & 0xffff);\n", c.f("T_DATA_1A"));
      f.print("     tr2   = %s;  // slope  100 / 60000\n", rcn(0.001666666666666));
      f.print("     tr3   = %s;  // offset 2500 * (100 / 60000)\n", rcn(2500.0));
      f.print("     %s  = REAL_MUL(REAL_SUB(tr1,tr3),tr2);  // POS_FDBK\n", c.f("POS_FDBK"));
      sim_read_real(c, "POS_FDBK");
      f.print("\n// TxPD01 - ActualCurrent -- scaling calculation \n");
      // CUR_FDBK = high16 × 80/60000 − 43.333. For example, 2500 gives −40, 32500 gives 0 and
      // 62500 gives 40.
      f.print("     tr1   = REAL_FLOAT((%s & 0xffff0000) >> 16);\n", c.f("T_DATA_1A"));
      f.print("     tr2   = %s;  // slope  80 / 60000\n", rcn(0.001333333333333));
      f.print("     tr3   = %s;  // offset\n", rcn(-43.3333333333));
      f.print("     %s  = REAL_ADD(REAL_MUL(tr1,tr2),tr3);  // CUR_FDBK\n", c.f("CUR_FDBK"));
      sim_read_real(c, "CUR_FDBK");
      f.print("\n// TxPD01 - status -- Unsigned Read of 8 bits\n");
      f.print("     tusl1  = (%s & 0x00ff);\n", c.f("T_DATA_1B"));
      // In simulate mode the simulated read replaces the status byte taken from the raw word.
      if (simulate_mode) f.print("   tusl1 = VURE_vmeRdUint16(0x%8lX);\n", take_sim_read_register(c.b));
      status_bit_tests(f, c, status_bits);
      if (simulate_mode) {
        // The timeout masks 0x40 and 0x80 lie above the six status bits.
        bit_test(f, "0x40", "0x40", "MSG_TO1", c.f("MSG_TO1"));
        bit_test(f, "0x80", "0x80", "MSG_TO2", c.f("MSG_TO2"));
      }
      break;
    case 2:
      single_from(c, "T_DATA_2A", "DRVR_TEMP");
      f.print("     %s = *(REAL*)&%s;\n", c.f("INPUT_CUR"), c.f("T_DATA_2B"));
      sim_read_real(c, "INPUT_CUR");
      break;
    case 3:
      single_from(c, "T_DATA_3A", "INPT1_VOLT");
      single_from(c, "T_DATA_3B", "INPT2_VOLT");
      break;
    case 4:
      single_from(c, "T_DATA_4A", "POS_RDBK_1");
      single_from(c, "T_DATA_4B", "POS_RDBK_2");
      break;
    case 5:
      single_from(c, "T_DATA_5A", "CUR_FDBK_F");
      break;
    case 6:
    case 7: {
      // Row n − 6 of this table names the four half-words of PDO n. For example, n = 7 maps the
      // low and high halves of T_DATA_7A to STERR4 and STERR5, and those of T_DATA_7B to STERR6
      // and STERR7.
      static const char* const outs[2][4] = {{"STERR0", "STERR1", "STERR2", "STERR3"},
                                             {"STERR4", "STERR5", "STERR6", "STERR7"}};
      const char* const* o = outs[n - 6];
      const std::string a = "T_DATA_" + std::to_string(n) + "A", b = "T_DATA_" + std::to_string(n) + "B";
      half_word(c, a.c_str(), false, o[0]);
      half_word(c, a.c_str(), true, o[1]);
      half_word(c, b.c_str(), false, o[2]);
      half_word(c, b.c_str(), true, o[3]);
      break;
    }
    case 8:
      // PDO 8 decodes only three half-words; the high half of T_DATA_8B is not read.
      half_word(c, "T_DATA_8A", false, "STERR8");
      half_word(c, "T_DATA_8A", true, "STERR9");
      half_word(c, "T_DATA_8B", false, "STERR10");
      break;
  }
}

// Indexed by PDO number. Entries 0 and 1 are empty because PDO 1 has its own no-data code. Each
// list must name the outputs decode writes for that n.
const std::vector<decoded> slow_outputs[9] = {
    {},
    {},
    {{"DRVR_TEMP", true}, {"INPUT_CUR", true}},
    {{"INPT1_VOLT", true}, {"INPT2_VOLT", true}},
    {{"POS_RDBK_1", true}, {"POS_RDBK_2", true}},
    {{"CUR_FDBK_F", true}},
    {{"STERR0", false}, {"STERR1", false}, {"STERR2", false}, {"STERR3", false}},
    {{"STERR4", false}, {"STERR5", false}, {"STERR6", false}, {"STERR7", false}},
    {{"STERR8", false}, {"STERR9", false}, {"STERR10", false}},
};

void receive(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_ZMR Process RX Messages\n");
  for (int n = 1; n <= 8; ++n) {
    const int row = c.R + n - 1;
    // Sections 1 to 7 pass the raw-copy callback to rx_reception_test; section 8 emits its own
    // test.
    if (n < 8) {
      rx_section_start(c, n);
      rx_reception_test(c, n, raw_copies(c, n, row));
    } else {
      // The last section's forced reception stands inside its guard.
      iomaster_guard_open(f, c.b);
      // In simulate mode the received flag is forced TRUE, so section 8 always decodes.
      if (simulate_mode) f.print("   RxPdoBuffer%c[%d].PdoReceived = TRUE;\n", c.L, row);
      f.print("   disable(&ps);\n");
      // NEW_MSG8 records the flag. Clearing PdoReceived inside the lock means each message is
      // copied only once.
      f.print("   if ((%s = RxPdoBuffer%c[%d].PdoReceived) == TRUE) // NEW_MSG8\n", c.f("NEW_MSG8"), c.L, row);
      f.print("   {\n");
      f.print("      RxPdoBuffer%c[%d].PdoReceived = FALSE;\n", c.L, row);
      raw_copies(c, n, row)(f);
      f.print("   }\n");
      f.print("   restore(ps);\n");
      iomaster_guard_close(f);
    }
    rx_new_data_open(c, n);
    decode(c, n);
    rx_new_data_close(c, n, !simulate_mode);
    if (n == 1) {
      rx_no_data(c, 1, [&](out_file& o) {
        o.print("         %s  = %s;\n", c.f("POS_FDBK"), rcn(0.0));
        o.print("         %s  = %s;\n", c.f("CUR_FDBK"), rcn(0.0));
        for (const status_bit& s : status_bits) o.print("         %s  = FALSE;\n", c.f(s.output));
      });
    } else {
      rx_no_data(c, n, [&](out_file& o) {
        for (const decoded& d : slow_outputs[n]) {
          if (d.real)
            o.print("         %s = %s;\n", c.f(d.output), rcn(0.0));
          else
            o.print("         %s = 0;\n", c.f(d.output));
        }
      });
    }
  }
  rx_slow_summary(c);
}

// Transmit writes take the next register after each write; the first is
// taken when the transmit section starts.
struct write_registers {
  device_ctx& c;
  unsigned long next;
  // The first register is taken at construction only in simulate mode; otherwise next is 0. Each
  // use() returns next and then takes a new one.
  explicit write_registers(device_ctx& ctx) : c(ctx), next(simulate_mode ? take_sim_write_register(ctx.b) : 0) {}
  unsigned long use() {
    const unsigned long a = next;
    next = take_sim_write_register(c.b);
    return a;
  }
};

// Wraps the shared tx_real with a simulated write of tr1 that draws from w.
void tx_real(out_file& s, device_ctx& c, write_registers& w, int row, int first, const char* input) {
  ::tx_real(s, c, row, first, input);
  if (simulate_mode) s.print("       VURE_vmeWrReal(0x%8lX,tr1);\n", w.use());
}

// Sends the input × 1000, truncated, as 16 bits. For example, 2.5 gives 2500 = 0x09C4, so byte
// first gets 0xC4 and first + 1 gets 0x09.
void tx_time(out_file& s, device_ctx& c, write_registers& w, int row, int first, const char* input) {
  s.print("       tr1 = REAL_MUL(%s,%s);\n", c.f(input), rcn(1000.0));
  s.print("       tusl1 = REAL_TRUNC(tr1);\n");
  s.print("       CO%cFifoTx[%d][%d] = (tusl1  & 0x000000FF);\n", c.L, row, first);
  s.print("       CO%cFifoTx[%d][%d] = ((tusl1 & 0x0000FF00) >> 8);\n", c.L, row, first + 1);
  if (simulate_mode) s.print("       VURE_vmeWrReal(0x%8lX,tr1);\n", w.use());
}

// PDO k is sent as number c.T + k, with the length passed as text.
void tx_send(out_file& s, device_ctx& c, int k, const char* length) {
  iomaster_guard_open(s, c.b);
  s.print("       CanOpenSendPdoNow(CANPORT_%c,%d,%s);\n", c.L, c.T + k, length);
  iomaster_guard_close(s);
}

void transmit(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// CO_ZMR Process TX Messages\n");
  write_registers w(c);
  const int row = c.T;
  f.print("\n// RxPD01 -- Message sent to the ZMR\n");
  f.print("//           This is a message sent to the ZMR (hence the RxPDO)\n");
  f.print("//           by the controller (this application, hence the Tx buffers)\n");
  f.print("//---------------------------------------------------------------------\n");
  f.print("     tr1   = %s;  // get IEEE format DEMAND input value\n", c.f("DEMAND"));
  tx_percent_demand(f, c, row);
  // This simulated write takes DEMAND itself, not tr1.
  if (simulate_mode) f.print("   VURE_vmeWrReal(0x%8lX,%s);\n", w.use(), c.f("DEMAND"));
  f.print("     %s = %s;\n", c.f("ZMR"), c.f("DEMAND"));
  f.print("\n// RxPD01 - Command -- Unsigned Write of 8 bits\n");
  f.print("     tusl1  = 0;\n");
  const status_bit commands[] = {{0x01, "SD"},         {0x02, "SD_POS"},     {0x04, "RESET"},
                                 {0x08, "ANALOG_PD"},  {0x10, "USE_A_BKUP"}, {0x20, "UPDATE_TRK"},
                                 {0x40, "UPDATE_RES"}, {0x80, "UPDATE_PE"}};
  // Mask 0x01 assigns tusl1 = 1 rather than ORing. That gives the same result only because tusl1
  // was just zeroed and this entry comes first, so it must stay first.
  for (const status_bit& b : commands) {
    f.print("     if (%s == TRUE) {  // Set %s boolean\n", c.f(b.output), b.output);
    if (b.mask == 1)
      f.print("       tusl1  = 1;\n");
    else
      f.print("       tusl1  |= 0x%X;\n", b.mask);
    f.print("     }\n");
  }
  f.print("     CO%cFifoTx[%d][2] = (tusl1 & 0x0FF);\n", c.L, row);
  if (simulate_mode) f.print("     VURE_vmeWrUint16(0x%8lX,(tusl1 & 0x0FF));\n", w.use());
  // Byte 3 is the autodetect flag; length 4 covers bytes 0..3.
  f.print("     if (%s == TRUE)  // AUTODET_RQ\n", c.f("AUTODET_RQ"));
  f.print("       CO%cFifoTx[%d][3] = 1;\n", c.L, row);
  f.print("     else\n");
  f.print("       CO%cFifoTx[%d][3] = 0;\n", c.L, row);
  iomaster_guard_open(f, c.b);
  f.print("     CanOpenSendPdoNow(CANPORT_%c,%d,0x4);\n", c.L, row + 1);
  iomaster_guard_close(f);
  // PDO 5's row is refreshed by the task and sent by the slow process.
  f.print("     tusl1 = %s;\n", c.f("RES_ER_MD"));
  f.print("     CO%cFifoTx[%d][0] = (tusl1 & 0x0FF);\n", c.L, c.T + 4);
  f.print("     CO%cFifoTx[%d][1] = ((tusl1 & 0xFF00) >> 8);\n", c.L, c.T + 4);

  out_file& s = *c.slow;
  auto header = [&](int k) {
    s.print("\n//        RxPD0%d -- Message sent to the ZMR\n", k);
    s.print("//----------------------------------------------------------------------------\n");
  };
  header(2);
  tx_real(s, c, w, c.T + 1, 0, "TRK_ALM_LM");
  tx_real(s, c, w, c.T + 1, 4, "TRK_SD_LIM");
  tx_send(s, c, 2, "0x8");
  header(3);
  tx_real(s, c, w, c.T + 2, 0, "RES_MX_DF1");
  tx_real(s, c, w, c.T + 2, 4, "RES_MX_DF2");
  tx_send(s, c, 3, "0x8");
  header(4);
  // PDO 4 carries two times at bytes 0..1 and 2..3, so it is sent with length 4.
  tx_time(s, c, w, c.T + 3, 0, "TRK_ALM_TM");
  tx_time(s, c, w, c.T + 3, 2, "TRK_SD_TM");
  tx_send(s, c, 4, "0x4");
  header(5);
  // PDO 5 only emits its simulated write here, because the task code fills its bytes.
  if (simulate_mode) s.print("       VURE_vmeWrUint16(0x%8lX,%s);\n", w.use(), c.f("RES_ER_MD"));
  tx_send(s, c, 5, "0x2");
  header(6);
  tx_real(s, c, w, c.T + 5, 0, "PE_M_ALLIM");
  tx_real(s, c, w, c.T + 5, 4, "PE_M_SDLIM");
  tx_send(s, c, 6, "0x8");
  header(7);
  tx_real(s, c, w, c.T + 6, 0, "PE_S_ALLIM");
  tx_real(s, c, w, c.T + 6, 4, "PE_S_SDLIM");
  tx_send(s, c, 7, "0x8");
  header(8);
  // PDO 8 carries four times at bytes 0, 2, 4 and 6, filling all eight bytes.
  tx_time(s, c, w, c.T + 7, 0, "PE_M_ALTM");
  tx_time(s, c, w, c.T + 7, 2, "PE_M_SDTM");
  tx_time(s, c, w, c.T + 7, 4, "PE_S_ALTM");
  tx_time(s, c, w, c.T + 7, 6, "PE_S_SDTM");
  tx_send(s, c, 8, "0x8");
}

void body(device_ctx& c) {
  receive(c);
  transmit(c);
}

// The CO_ZMR description passed to gen_device, with its seven identity entries and body as its
// last member.
const device_kind zmr = {
    "CO_ZMR",
    "ZMR",
    CO_DEV_ZMR,
    "CO_ZMR_EN",
    true,
    true,
    false,
    "ZMR_Tx_Rcv_Identity",
    "Error In Open of Can Open ZMR1 Tmpfile",
    "Error In Open of Can Open ZMRc1 Tmpfile",
    "firstTimeZMR",
    "ZMRblock",
    {{"VENDOR_ID", "Vendor value", "0x0FFFFFF", 24},
     {"ZMR_PRODCD", "Product code value", "0x0F0FFFFF", 20},
     {"ZMR_REV", "Revision number value", "0x0FF0FFFF", 16},
     {"ZMR_SER", "Serial number value", "0x0FFF0FFF", 12},
     {"VLV_PRODCD", "Valve product code value", "0x0FFFF0FF", 8},
     {"VLV_REV", "Valve revision number value", "0x0FFFFF0F", 4},
     {"VLV_SER", "Valve serial number value", "0x0FFFFFF0", 0}},
    body,
};

}  // namespace

void gen_co_valve_positioner(ust_block* b) { gen_device(b, zmr); }
