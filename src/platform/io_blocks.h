// The generators of the ZEPH product's own I/O and system blocks, and what
// they share. Hardware reads and writes go into the rate group's I/O-gather
// function (f_iogather), the block's per-cycle code into f_code.
#pragma once
#include <string>

#include "core/model.h"
#include "core/outfile.h"

namespace platform_io {

// Whether an input is linked to an output.
bool linked(ust_block* b, const char* field);
// The constant name of a real value.
const char* rc(double v);

// How a block's B_ENABLE governs it: linked or run-time tunable, the
// constant TRUE, or any other constant (switched off). With refuse set a
// switched-off block under dummy optimisation ends the run (exit 2).
enum class enable_kind { varies, always, off };
enable_kind enable_of(ust_block* b, bool refuse);

// "/* %s was input during I/O gathering */" for an output.
void gathered(const char* output);

}  // namespace platform_io

// Inputs.
void gen_mancal(ust_block* b);
void gen_ai_intrvl(ust_block* b);
void gen_ai_ego(ust_block* b);
void gen_an_in(ust_block* b);
void gen_bool_in(ust_block* b);
void gen_ai_pwm(ust_block* b);
void gen_ai_mpu_eng(ust_block* b);
void gen_ai_uego(ust_block* b);
void gen_ai_temperature(ust_block* b);
void gen_ai_cj_zeph(ust_block* b);
// Outputs.
void gen_trig_out(ust_block* b);
void gen_ao_pwm(ust_block* b);
void gen_ao_pwm_flt(ust_block* b);
void gen_bo_w_sts(ust_block* b);
void gen_bool_out(ust_block* b);
void gen_ao_zeph(ust_block* b);
// System blocks.
void gen_status_zeph(ust_block* b);
void gen_zeph_fpga(ust_block* b);
void gen_spi_rd(ust_block* b);
void gen_spi_wr(ust_block* b);
void gen_zeph_temp_hist(ust_block* b);
void gen_fpga_ret_hist(ust_block* b);
void gen_aux_ss_df(ust_block* b);
void gen_main_ss_df(ust_block* b);

// Forgets the first-block marks and running indices of a run.
void reset_platform_io();
void reset_platform_io_speed();
void reset_platform_io_outputs();
