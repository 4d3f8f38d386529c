// Simulated registers and variables, and the rows of the simulator's signal
// tables. Each writer puts one item's lines into every simulation file, so
// that all of them list the same items in one order.
#pragma once
#include <cstdint>
#include <string>

#include "core/model.h"

// Access of a simulated register: read by the program, written by it, both.
enum { SIM_READ = 1, SIM_WRITE = 2, SIM_READ_WRITE = 3 };

// The register "wx<A>": declarations, allocation, switch cases by access,
// snapshot lines and the memory-name row.
void dcl_sim_register(uint32_t address, int access);
// An array of count words at address, reached through its pointer only.
void dcl_sim_register_array(uint32_t address, int count);
// One signal-table row with its copy line. access SIM_READ: an input row and
// "*copy_var = <float>" in RetrieveInputData; SIM_WRITE: an output row and
// the float copy_var sent by SendOutputData.
void add_sim_table_entry(const std::string& copy_var, int access, uint32_t address, int sub_index,
                         const ust_block* block, const std::string& default_text, const std::string& text,
                         int seq_no, const std::string& pin, bool is_boolean);
// A float (int) simulation variable named "<prefix>_<pin>"; its name is
// handed back in name_out.
void dcl_sim_real_var(const std::string& prefix, const std::string& pin, std::string& name_out);
void dcl_sim_int_var(const std::string& prefix, const std::string& pin, std::string& name_out);

// The simulated register address of a block (its per-kind word).
inline uint32_t sim_addr(const ust_block* b) { return static_cast<uint32_t>(b->kw[KW_TUNE_MARK]); }
inline void set_sim_addr(ust_block* b, uint32_t a) { b->kw[KW_TUNE_MARK] = static_cast<int>(a); }
