// The end-of-pass mapping of the application's I/O to simulated registers.
#pragma once

#include <cstdint>
#include <string>

#include "core/model.h"

// Maps the simulation I/O blocks to registers and signal-table rows.
void sim_map_io();
// The exported getters and the free-time function of the library.
void gen_sim_exports();

// Numbering of the simulation I/O blocks (block code, then their registers).
void sim_map_blocks(ust_block* b);
void gen_asim_in_registers(ust_block* b);
void gen_asim_out_registers(ust_block* b);
void gen_bsim_in_registers(ust_block* b);
void gen_bsim_out_registers(ust_block* b);
void reset_sim_blocks();

// The field-bus masters of the timed rate groups, from _R1 to _R160, with
// the I/O blocks they list.
void sim_map_fbus_blocks();
bool sim_map_fbus_block(const std::string& type, ust_block* b);
void sim_map_fbus_master(ust_block* m);
void sim_map_fbus_bi(ust_block* b);
void sim_map_fbus_bo(ust_block* b);
void sim_map_fbus_ai(ust_block* b);
void sim_map_fbus_ao(ust_block* b);
void sim_map_fbus_aio(ust_block* b);
void reset_fbus_sim();

// The ZEPH platform: the walk and the channel mappers.
void sim_map_platform_io(ust_block* node);
void sim_map_zeph_platform(ust_block* platform);
void sim_map_main_card(ust_block* card);
void sim_map_eid_card(ust_block* card);
void sim_map_aux_card(ust_block* card);
void sim_map_bool_in_board(ust_block* board);
void sim_map_bool_out_board(ust_block* board);
void sim_map_analog_board(ust_block* board);
void sim_map_temperature_board(ust_block* board);
// A CAN port: its networks' status values and message signals, its status block.
void sim_map_can_port(ust_block* port);
void sim_map_j1939_network(ust_block* n);
void sim_map_custom_network(ust_block* n);
void sim_map_canopen_network(ust_block* n);
void sim_map_rt_can_network(ust_block* n);
// Forgets the blocks mapped (a fresh run).
void reset_can_sim();
// The forms of a CAN value: one register, or a two-word value whose high
// word is at R and low word at R + 2; inputs are supplied by the simulator.
enum class can_form {
  word_in,           // one register, read by the program
  analog_in,         // a real in two registers
  int_in,            // an integer in two registers
  j1939_in,          // a J1939 gas-valve value in two registers
  word_out,          // one register, read and written
  written_word_out,  // one register, written only
  analog_out,
  int_out,
  j1939_out,
};
// The simulator's view of an output: as written, times 100 or over 1000.
enum class can_scale { none, times_100, per_1000 };
// Declares the value's registers, its signal-table row (type column
// "<type>_<pin>" when pin is not empty) and its copy line.
void sim_map_can_value(can_form form, uint32_t r, const ust_block* b, const char* pin, const char* text, bool boolean,
                       can_scale scale = can_scale::none);
// A message or device block's enable (its second field): linked to an
// output, or the text TRUE.
bool sim_block_enabled(const ust_block* b);
// The CAN devices: their values at the registers their generators took.
void sim_map_co_kvq(ust_block* b);
void sim_map_co_wxj(ust_block* b);
void sim_map_co_zmr(ust_block* b);
void sim_map_co_morvix(ust_block* b);
void sim_map_j1939_morvix(ust_block* b);
void sim_map_ai_mpu_eng(uint32_t a, ust_block* b, const std::string& card_fault);
void sim_map_bool_in(uint32_t a, int ch, ust_block* b);
void sim_map_ai_pwm(uint32_t a, int ch, ust_block* b);
void sim_map_ao_pwm(uint32_t a, int ch, ust_block* b);
void sim_map_bool_out(uint32_t a, int ch, ust_block* b);
void sim_map_bo_w_sts(uint32_t a, int ch, ust_block* b);
void sim_map_an_in(uint32_t a, int ch, ust_block* b);
void sim_map_ai_intrvl(ust_block* b, uint32_t a);
void sim_map_ai_ego(ust_block* b, uint32_t a);
void sim_map_ai_uego(uint32_t a, int u, ust_block* b);
void sim_map_status_zeph(ust_block* b, int k);
void sim_map_ao_zeph(uint32_t a, int n, ust_block* b);
void sim_map_ai_temperature(ust_block* b, uint32_t a);
void sim_map_ai_cj_zeph(ust_block* b, uint32_t a);
