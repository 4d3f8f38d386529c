// The frame the four CANopen field-device generators share: the parent
// network, the per-port slow-message and identity processes, the receive
// skeleton of each device-transmit PDO, the identity reads and the
// countdown that closes a port's processes after its last device.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

// The value text of a field of a device block; a field the template does
// not have is a fault of this coder.
const char* device_text(ust_block* b, const char* field);

// One identity value read over SDO from object 0x1018.
struct identity_value {
  const char* output;   // the output it fills
  const char* what;     // "Vendor value", ...
  const char* mask;     // the mask of the other nibbles of RD_ID_STAT
  int shift;            // the nibble's shift; 0 writes no shift
};

struct device_ctx;

// What a device type puts into the frame.
struct device_kind {
  const char* type;          // "CO_KVQ"
  const char* tag;           // "KVQ": process, piece and comment names
  int dev;                   // CO_DEV_*
  const char* enable_field;  // "CO_KVQ_EN"
  bool slow_process;         // a slow-message process besides the identity one
  bool constant_disable;     // a constant FALSE enable leaves the block without code
  bool identity_initial;     // RD_ID_STAT and the identity outputs start at 0 in tmp_init.c
  const char* id_proc;       // "KVQ_Tx_Rcv_Identity"
  const char* slow_error;    // "Error In Open of Can Open KVQ1 Tmpfile"
  const char* id_error;      // "Error In Open of Can Open KVQc1 Tmpfile"
  const char* first_time;    // "firstTimeKVQ"
  const char* block_word;    // "KVQblock" in the closing comment of the identity part
  std::vector<identity_value> identity;
  // The receive and transmit sections, inside the block's enable test.
  void (*body)(device_ctx&);
};

struct device_ctx {
  ust_block* b = nullptr;
  ust_block* net = nullptr;
  const device_kind* k = nullptr;
  int port = 0;   // CAN port index
  char L = 'A';   // port letter
  int R = 0;      // first receive-buffer row
  int T = 0;      // first transmit row
  int S = 1;      // client SDO channel, from 1
  int P = 0;      // age step: the group's period in whole ms
  out_file* slow = nullptr;   // the port's slow-message body (when the type has one)
  out_file* ident = nullptr;  // the port's identity body

  const char* f(const char* field) const { return device_text(b, field); }
  const char* net_f(const char* field) const { return device_text(net, field); }
  // Message m's fields: "NEW_MSG%d", "MSG%dDRATE", "MSG%dODATA".
  const char* msg(const char* pattern, int m) const;
};

// Fills the block's place on its port: the block and its network, the port
// and its letter, the rows and SDO channel of the packed table word, the
// age step.
void place_device(device_ctx& c, ust_block* b, ust_block* net);

// Runs the whole frame for one device block.
void gen_device(ust_block* b, const device_kind& k);

// ---------------------------------------------------------------- receive skeleton
// Start of the section of device-transmit PDO m (row R + m - 1): in a
// SIMULATE build its PdoReceived forced TRUE, the start values of the
// message's counters in tmp_init.c (after the type's own output values)
// and the comment header.
void rx_section_start(device_ctx& c, int m);
// The start-up values of the message's flag, age and rate; MSG_TO1 for
// message 1, MSG_TO2 and TEMP_I_FLG for message 2 when slow_flags.
void rx_start_values(device_ctx& c, int m, bool slow_flags = true);
// The guarded, locked test of the PdoReceived flag; copy_lines come inside
// the test's braces (the raw-word copies of some types).
void rx_reception_test(device_ctx& c, int m, const std::function<void(out_file&)>& copy_lines = nullptr);
// "   if(NEW_MSGm == TRUE){ // if NEW_DATA == TRUE"
void rx_new_data_open(device_ctx& c, int m);
// The data-rate line and the age reset.
void rx_rate_and_age(device_ctx& c, int m);
// The data-rate line, the age reset and the message's received action:
// MSG_TO1 FALSE for message 1 (unless clear_to1 is false), the message's
// TEMP_I_FLG bit cleared for the others.
void rx_new_data_close(device_ctx& c, int m, bool clear_to1 = true);
// The no-data branch: the age step and, for message 1, MSG_TO1 with the
// reset lines; for a slow message its TEMP_I_FLG bit, then reset_lines.
void rx_no_data(device_ctx& c, int m, const std::function<void(out_file&)>& reset_lines = nullptr);
// The no-data branch of a message with its own time-out setting and
// output (TIMEOUTm, MSG_TOm), as message 1 has.
void rx_no_data_own_timeout(device_ctx& c, int m, const std::function<void(out_file&)>& reset_lines);
// After the last slow message: MSG_TO2 from TEMP_I_FLG & 0x3E (not in
// SIMULATE).
void rx_slow_summary(device_ctx& c);

// ---------------------------------------------------------------- shared codings
// Start-up values of decoded outputs: reals 0.0, booleans FALSE.
struct value_line {
  const char* output;
  bool real;
};
void start_values(device_ctx& c, const std::vector<value_line>& outs);
// The eight bytes of a receive row as two little-endian words (bytes 3..0
// into word_a, 7..4 into word_b), as lines inside the reception test.
std::function<void(out_file&)> raw_word_copies(device_ctx& c, int row, const char* word_a, const char* word_b);
// A status word (16 bits from bytes low, low + 1, or the byte low) into
// tusl1 and its internal under the guard and the lock; the else part takes
// the I/O master's copy.
void read_status_word(device_ctx& c, int row, int low, const char* internal, bool word16);
// A real input to the device as the bits of its single at bytes first..first+3.
void tx_real(out_file& f, device_ctx& c, int row, int first, const char* input);
// A little-endian single from bytes first..first+3 of a receive row into
// tusl1, then through tptr1 into target.
void rx_single(out_file& f, device_ctx& c, int row, int first, const char* target);
// A real to the device as the bits of its single, least significant byte
// first, at bytes first..first+3 of FIFO row `row`, from tusl1.
void tx_single_bytes(out_file& f, device_ctx& c, int row, int first);
// The bit tests "if ((tusl1 & mask) == mask) {  // Set NAME boolean".
struct status_bit {
  unsigned mask;
  const char* output;
};
void status_bit_tests(out_file& f, device_ctx& c, const std::vector<status_bit>& bits);

// A decoded real replaced by its simulated register (SIMULATE only).
void sim_read_real(device_ctx& c, const char* output);
// The TRUE/FALSE test of one bit of tusl1 that sets an output.
void bit_test(out_file& f, const char* mask, const char* value, const char* comment, const char* target);

// Vendor, product code, revision and serial number: sub-indices 1 to 4.
std::vector<identity_value> identity_1018();
// A percent demand in tr1 as 16 bits at bytes 0..1 of FIFO row `row`:
// (percent + 4.1666) x 600 truncated, 65535 above 105 %, 0 below -4.16 %.
void tx_percent_demand(out_file& f, device_ctx& c, int row);
// The command byte in tusl1: 1 for SD, then the other inputs' bits.
void tx_sd_command(out_file& f, device_ctx& c, const std::vector<status_bit>& bits);

// The real-constant name of a value.
const char* rcn(double v);

void reset_device_frame();
