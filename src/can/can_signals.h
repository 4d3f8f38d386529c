// CAN signal blocks: packing transmit signals into a message's data bytes
// and unpacking receive signals from them, at a running cursor.
#pragma once
#include <string>

#include "core/model.h"
#include "core/outfile.h"

// Simulated CAN signal registers handed out so far in a SIMULATE build.
extern int can_sim_address_counter;

// The simulated register address a block carries (a 32-bit word).
inline unsigned long sim_address(ust_block* b) {
  return static_cast<unsigned long>(static_cast<unsigned int>(b->kw[KW_TUNE_MARK]));
}
// Gives a signal block the next simulated register above base, unless it
// has taken one already.
void take_sim_address(ust_block* b, unsigned long base);

// The value text of a WRITE_I's IIN as the packers write it: an empty one
// sends 0, as a WRITE_I of a diagnostic message does.
const char* write_i_input(ust_block* signal);

// Pack one transmit signal block (WRITE_B, WR_BYTE, WRITE_A, WRITE_I) into
// the data bytes "<prefix><letter><table><index><member>[k]" at the cursor
// (byte_index, bit_offset), staging values in the temporary temp.
// Intel order (big_endian 0) or Motorola order (big_endian 1).
void pack_can_signals(ust_block* signal, const std::string& type, const std::string& temp, const std::string& prefix,
                      const std::string& table, const std::string& member, const std::string& index, char letter,
                      int* byte_index, int* bit_offset, int big_endian);
// The TARQO order: a most-significant-bit-first stream.
void pack_can_signals_tarqo(ust_block* signal, const std::string& type, const std::string& temp,
                            const std::string& prefix, const std::string& table, const std::string& member,
                            const std::string& index, char letter, int* byte_index, int* bit_offset);
// Intel order into the plain byte array "<array>[k]"; a block of another
// type writes nothing. Gives the signal its simulated register itself.
void pack_can_signal_bytes(ust_block* signal, const std::string& type, const std::string& temp,
                           const std::string& array, char letter, int* byte_index, int* bit_offset);

// The byte order of a message.
enum class can_order { intel, motorola, tarqo };

// The two receive message blocks write a few lines apart.
enum class read_style { can_read, j1939_msg };

// Unpacks one receive signal block (READ_B, READ_BYTE, READ_A, READ_I) from
// the data bytes "<base>[k]" at the cursor into its outputs; buf_base is
// the receive row without its byte index.
void unpack_can_signal(ust_block* signal, const std::string& temp, const std::string& buf_base, can_order order,
                       bool big_endian, int* byte_index, int* bit_offset, read_style style = read_style::can_read);
// The default values of one receive signal block, set when its message
// times out.
void can_signal_defaults(ust_block* signal, const std::string& temp, read_style style = read_style::can_read);

// The 2-bit state of a WRITE_B into its temporary, at an indentation.
void write_b_state(out_file& f, ust_block* signal, const char* temp, const char* indent);
// Where the closing brace of the error test's "else {" branch stands: with
// the lines inside the branch (CAN_READ and J1939_MSG) or under the
// "else {" (J1939_RDMP).
enum class status_close { inner, outer };
// The output of a READ_I of n bits from its temporary, with the
// not-supported and error tests, at an indentation.
void read_i_status(ust_block* signal, const char* temp, int n, const char* indent, status_close close);

// Width in bits of a transmit (or receive) signal block; ends the run with
// the undefined-channel message for any other type.
int can_write_signal_bits(ust_block* signal);
// The BITS of a READ_I or WRITE_I, refused outside its template range.
int can_integer_bits(ust_block* signal);
int can_read_signal_bits(ust_block* signal);

// Declares "<C name>_TEMP_I" of a receive signal block, once per run.
void declare_read_temp(ust_block* signal, const std::string& temp);

void reset_can_signal_state();
