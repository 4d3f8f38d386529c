/*
 * Maps ZEPH I/O and system block type names to their generators in io_blocks, and holds the
 * one-shot freerun thread request. platform_block_codegen looks up the type and runs the matching
 * generator on the block.
 */
#include "platform/platform.h"

#include <unordered_map>

#include "core/platform.h"
#include "platform/io_blocks.h"

int freerun_thread_request = 0;

// The ZEPH product's I/O and system blocks, by type name.
bool platform_block_codegen(const std::string& type, ust_block* b) {
  // Built on the first call; MANCAL_AI and MANCAL_AO share gen_mancal.
  static const std::unordered_map<std::string, void (*)(ust_block*)> generators = {
      {"BOOL_IN", gen_bool_in},
      {"AI_PWM", gen_ai_pwm},
      {"AI_MPU_ENG", gen_ai_mpu_eng},
      {"BO_W_STS", gen_bo_w_sts},
      {"AN_IN", gen_an_in},
      {"BOOL_OUT", gen_bool_out},
      {"STATUS_ZEPH", gen_status_zeph},
      {"SPI_RD", gen_spi_rd},
      {"SPI_WR", gen_spi_wr},
      {"ZEPH_FPGA", gen_zeph_fpga},
      {"AO_PWM", gen_ao_pwm},
      {"AO_PWM_FLT", gen_ao_pwm_flt},
      {"AO_ZEPH", gen_ao_zeph},
      {"TRIG_OUT", gen_trig_out},
      {"AI_INTRVL", gen_ai_intrvl},
      {"AI_EGO", gen_ai_ego},
      {"MANCAL_AI", gen_mancal},
      {"MANCAL_AO", gen_mancal},
      {"AI_UEGO", gen_ai_uego},
      {"AI_CJ_ZEPH", gen_ai_cj_zeph},
      {"AI_TEMPERATURE", gen_ai_temperature},
      {"ZEPH_TEMP_HIST", gen_zeph_temp_hist},
      {"FPGA_RET_HIST", gen_fpga_ret_hist},
      {"AUX_SS_DF", gen_aux_ss_df},
      {"MAIN_SS_DF", gen_main_ss_df},
  };
  auto it = generators.find(type);
  // False tells the caller the type has no generator here and the block was left untouched.
  if (it == generators.end()) return false;
  it->second(b);
  return true;
}
