/*
 * Passes the network dispatcher's platform blocks to their generators. Shared-memory producer and
 * consumer blocks go to the sh_mem generators, but only outside simulation. A UDS_CAN block emits
 * C code that sets its SEC_LVL from the currently valid security instance. Two file-scope values
 * make the UDS password prompt run once per run and allow only one UDS_CAN block;
 * reset_network_entries clears both between runs.
 */
#include "platform/network_entries.h"

#include "core/coder.h"
#include "core/files.h"
#include "core/util.h"
#include "platform/sh_mem.h"

namespace {
// Set by the first UDS_CAN block, so a second instance reaches the count check without another
// prompt.
bool uds_password_asked = false;
int uds_can_count = 0;
}  // namespace

void reset_network_entries() {
  uds_password_asked = false;
  uds_can_count = 0;
}

// The simulation build has no shared memory.
void sh_mem_prod_block(ust_block* b) {
  if (!simulate_mode) gen_sh_mem_prod(b);
}

void sh_mem_cons_block(ust_block* b) {
  if (!simulate_mode) gen_sh_mem_cons(b);
}

// SEC_LVL: 0 while no security level is unlocked, else the unlocked
// instance's level / 2 + 1.
void gen_uds_can_security_level(ust_block* b) {
  if (!uds_password_asked) {
    uds_password_asked = true;
    ask_block_password("UDS_CAN", b->name, block_password("UDS_CAN"));
  }
  // The count rises before the check, so a second instance gets 2 and ends the run with exit code
  // 2.
  if (++uds_can_count > 1) {
    con("\n\n\n\n");
    con("Error:  Only one instance of UDS_CAN is allowed.  One instance may be referenced by multiple CAN_PORT "
        "blocks\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
  if (simulate_mode) return;
  ust_fld* level = find_block_field(b, "SEC_LVL");
  const char* sec_lvl = level ? level->value.c_str() : "";
  out_file& c = *f_code;
  // Own braces keep the generated extern declarations local to this piece of code.
  c.print("{\n");
  c.print("   extern uint8_T current_valid_security_idx;\n");
  c.print("   extern const uint8_T not_valid_security_idx;\n");
  c.print("   extern const S_Const_SecurityInstance_T const_security[];\n");
  c.print("   if(current_valid_security_idx<not_valid_security_idx)\n");
  c.print("   {\n");
  c.print("      %s=((const_security[current_valid_security_idx].level/2)+1);\n", sec_lvl);
  c.print("   }\n");
  c.print("   else\n");
  c.print("   {\n");
  c.print("      %s=0;\n", sec_lvl);
  c.print("   }\n");
  c.print("}\n");
}
