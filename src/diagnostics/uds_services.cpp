// The UDS service blocks: session control (0x10), ECU reset (0x11),
// security access (0x27) and routine control (0x31). Each writes the
// handler the UDS engine calls, and some their per-cycle code.
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/uds.h"
#include "diagnostics/uds_kit.h"

namespace {

// The service blocks generated so far, by type: each handler is a global
// function of a fixed name.
std::map<std::string, int> service_blocks;

// Outside the simulation build: refuses a second block of the type and
// says whether the block is to be coded.
bool begin_service(ust_block* b) {
  // In the simulation build no block is counted or coded, so a second block of a type is not
  // refused there.
  if (simulate_mode) return false;
  // operator[] starts an unseen type at 0, so the pre-increment gives 1 for the first block and 2
  // or more for any later one. A later one refuses the run through uds_refuse, which does not
  // return.
  if (++service_blocks[b->type()] > 1) {
    const std::string msg = "Error:  Only one " + b->type() + " block is allowed.\n";
    uds_refuse(msg.c_str());
  }
  return true;
}

// A security level of 0 needs no unlocked level.
bool no_security(ust_block* b, const char* level) { return static_cast<int>(rc_value(fv(b, level))) == 0; }

// An input that is the constant FALSE (any letter case).
bool constant_false(ust_block* b, const char* field) {
  // A field the block does not have gives null here, which counts as not constant FALSE.
  const ust_fld* f = find_block_field(b, field);
  // A linked field gets its value at run time, so only an unlinked field's text can be judged.
  // iequals also matches "false" or "False".
  return f && !f->linked() && iequals(f->value, "FALSE");
}

// The records of routine i of a UDS_SVC_31 block.
constexpr int fields_per_routine = 9;
// These are the indices of the nine records in one routine's run. Their order must match the
// layout of the ROUTINES group, since routine_field adds the index to i*9.
enum { RT_ENABLE, RT_ID, RT_DESC, RT_SECURITY, RT_ACTIVE, RT_RESP_REQ, RT_RSLT_RDY, RT_RSLT_DID, RT_OPTIONS };
// Integer division drops a trailing partial run: 20 records give 2 routines, and the last 2
// records are never read.
int routine_count(ust_block* b) { return diag_group(b, "ROUTINES").nsub() / fields_per_routine; }
const ust_fld& routine_field(ust_block* b, int i, int which) {
  // Worked: routine 2's RT_SECURITY is record 2*9+3 = 21. at() throws std::out_of_range when the
  // group is shorter than that.
  return diag_group(b, "ROUTINES").sub.at(static_cast<size_t>(i * fields_per_routine + which));
}
// The pointer is valid only while the field's string is left unchanged.
const char* routine(ust_block* b, int i, int which) { return routine_field(b, i, which).value.c_str(); }

// A routine has a case of the request switch when it has an identifier (the
// value checks let only a routine switched off by a constant go without).
bool has_case(ust_block* b, int i) { return !rtrim(routine(b, i, RT_ID)).empty(); }

// Two routines of one identifier would be two equal case labels.
void refuse_repeated_ids(ust_block* b) {
  // Maps each identifier's normalised text to the index of the first routine that used it.
  std::map<std::string, int> first;
  for (int i = 0, n = routine_count(b); i < n; ++i) {
    // A routine without a case prints no label, so it cannot clash.
    if (!has_case(b, i)) continue;
    const ust_fld& id = routine_field(b, i, RT_ID);
    const auto v = integer_text(id.value);
    // When integer_text yields a value, its decimal text is the key, so two spellings that yield
    // the same integer collide. Otherwise the trimmed text is compared.
    const std::string key = v ? std::to_string(*v) : rtrim(id.value);
    // emplace leaves an existing key untouched, so it->second stays the first routine's index and
    // fresh is false for every repeat.
    const auto [it, fresh] = first.emplace(key, i);
    // The refusal names both the repeated field and the field of the first routine with that key.
    if (!fresh) refuse_field_value(b, id, "is also the identifier of " + routine_field(b, it->second, RT_ID).name);
  }
}

// The SEC_KEY_ entries of a UDS_SVC_27 block: LEVEL_ and ACCESS_ of each.
struct key_entry {
  // Points into the value string of the LEVEL_ record that came before.
  const char* level;
  // Points into the value string of this ACCESS_ record.
  const char* access;
};
std::vector<key_entry> key_entries(ust_block* b) {
  std::vector<key_entry> v;
  // The latest LEVEL_ seen pairs with each ACCESS_ that follows. An ACCESS_ before any LEVEL_ is
  // dropped.
  const char* level = nullptr;
  for (ust_fld& s : diag_group(b, "SEC_KEY_").sub) {
    // rfind with position 0 is a prefix test.
    if (s.name.rfind("LEVEL_", 0) == 0) level = s.value.c_str();
    // Worked: LEVEL_1, ACCESS_1, LEVEL_2, ACCESS_2 give two entries. LEVEL_1, ACCESS_1, ACCESS_X
    // also give two, both with LEVEL_1's value.
    if (s.name.rfind("ACCESS_", 0) == 0 && level) v.push_back({level, s.value.c_str()});
  }
  return v;
}

// The rate group's period in whole milliseconds.
int period_ms(ust_block* b) { return rate_group_table[block_rg(b)].period * static_cast<int>(base_tick); }

// One write of the lock state in EE, with the given value, at the given
// indentation.
void ee_lock_write(out_file& s, const char* in, int value) {
  // The semaphore serialises this write with other EE updates. It is released only after the busy
  // flag and the saved settings are put back, in reverse order.
  s.print("%sVLOS_WaitSemaphore(ee_update_sem, VLOS_NOTIMELIMIT);\n", in);
  s.print("%s_SYS_INFO_EE_BUSY=TRUE;\n", in);
  // The caller's enable and checksum settings are saved, so the write can force its own and
  // restore them afterwards.
  s.print("%ssave_GlobalSerialEEEnable=GlobalSerialEEEnable;\n", in);
  s.print("%ssave_DisableUpdateChecksum=DisableUpdateChecksum;\n", in);
  s.print("%sGlobalSerialEEEnable=TRUE; /* bypass the serial EE enable */\n", in);
  s.print("%sDisableUpdateChecksum=FALSE;\n", in);
  // The value goes through the local is_locked because WriteEEProm takes its address and copies
  // sizeof(int) bytes into EE_uds_locked.
  s.print("%sis_locked=%d;\n", in, value);
  s.print("%sWriteEEProm((char *) &is_locked,   (uint32)&EE_uds_locked,   sizeof(int), EE_PRIMARY);\n", in);
  s.print("%sDisableUpdateChecksum=save_DisableUpdateChecksum;\n", in);
  s.print("%sGlobalSerialEEEnable=save_GlobalSerialEEEnable;\n", in);
  s.print("%s_SYS_INFO_EE_BUSY=FALSE;\n", in);
  s.print("%sVLOS_SignalSemaphore(ee_update_sem);\n", in);
}

// Any generated routine that prints this line must first declare a local int is_locked.
const char* read_lock = "   ReadEEProm((char *) &is_locked,   (uint32)&EE_uds_locked,   sizeof(int), EE_PRIMARY);\n";

// UDS_lockSecurity writes 1 over 0, UDS_initSecurity 0 over anything else.
void lock_routine(const char* name, const char* test, int value) {
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("void %s(void)\n", name);
  s.print("{\n");
  s.print("   int is_locked;\n");
  s.print("   VLBOOLEAN save_GlobalSerialEEEnable;\n");
  s.print("   VLBOOLEAN save_DisableUpdateChecksum;\n");
  // The EE write runs only when the stored word passes the test, so a lock already in the wanted
  // state costs no write.
  s.print("%s", read_lock);
  s.print("   if (%s)\n", test);
  s.print("   {\n");
  ee_lock_write(s, "      ", value);
  s.print("   }\n");
  s.print("}\n");
}

// Writes the lock helpers that the 0x27 handler and its header declarations rely on. In this file
// only gen_uds_svc_27 calls it, so begin_service keeps it to one copy.
void security_routines() {
  lock_routine("UDS_lockSecurity", "is_locked == 0", 1);
  lock_routine("UDS_initSecurity", "is_locked != 0", 0);
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("int UDS_checkSecurity(void)\n");
  s.print("{\n");
  s.print("   int is_locked;\n");
  s.print("%s", read_lock);
  s.print("   return is_locked;\n");
  s.print("}\n");
  s.print("\n");
  s.print("int UDS_SecurityTimer(int Timeout)\n");
  s.print("{\n");
  // The statics keep the timer between calls. is_locked_z holds the lock state seen on an earlier
  // call, so the start branch runs only when the lock changes from 0 to nonzero.
  s.print("   static int is_locked_z = 0;\n");
  s.print("   static uint32 UDS_StatusTimeStamp = 0;\n");
  s.print("   static uint32 UDS_StatusTimeStampdiff_ticks = 0;\n");
  s.print("   static int UDS_Timeout = 0;\n");
  s.print("   static int UDS_Locked_Elapsed_Time = 0;\n");
  s.print("   int is_locked;\n");
  s.print("%s", read_lock);
  s.print("   if ((is_locked_z == 0) && (is_locked != 0))\n");
  s.print("   {\n");
  s.print("      is_locked_z = 1;\n");
  // Timeout is latched at the moment of locking, so a different Timeout on later calls does not
  // change a running count.
  s.print("      UDS_Timeout = Timeout;\n");
  s.print("      UDS_Locked_Elapsed_Time = 0;\n");
  s.print("      UDS_StatusTimeStampdiff_ticks = 0;\n");
  // This first call only sets the timestamp base, and the difference it returns is ignored.
  s.print("      GetClockTime_diff_ticks(&UDS_StatusTimeStamp);\n");
  s.print("   }\n");
  s.print("   if (is_locked_z == 1)\n");
  s.print("   {\n");
  // Ticks accumulate. Each time the sum exceeds 126000000, one unit is counted and that amount is
  // subtracted, so the remainder carries into the next unit.
  s.print("      UDS_StatusTimeStampdiff_ticks += GetClockTime_diff_ticks(&UDS_StatusTimeStamp);\n");
  s.print("      if (UDS_StatusTimeStampdiff_ticks > 126000000)\n");
  s.print("      {\n");
  s.print("         UDS_Locked_Elapsed_Time++;\n");
  s.print("         UDS_StatusTimeStampdiff_ticks -= 126000000;\n");
  s.print("      }\n");
  // The test is strict: with Timeout 3, the lock is released on the call where the count reaches
  // 4.
  s.print("      if (UDS_Locked_Elapsed_Time > UDS_Timeout)\n");
  s.print("      {\n");
  // Clearing is_locked_z makes a later lock start a fresh count. UDS_initSecurity writes 0 to EE,
  // and the attempt count is cleared as well.
  s.print("         is_locked_z = 0;\n");
  s.print("         current_num_attempts=0;\n");
  s.print("         UDS_initSecurity();\n");
  s.print("         UDS_Locked_Elapsed_Time = 0;\n");
  s.print("      }\n");
  s.print("   }\n");
  s.print("   return UDS_Locked_Elapsed_Time;\n");
  s.print("}\n");
}

}  // namespace

// Writes the session-control handler and Trigger_Session_Timeout into the UDS slave file. It also
// writes the per-cycle session outputs and the delayed jump to boot into the cycle code.
void gen_uds_svc_10(ust_block* b) {
  if (!begin_service(b)) return;
  // Only a constant FALSE enable silences the warning, since the programming session can then
  // never be entered. A linked enable still warns.
  if (no_security(b, "PROGRAM_SECURITY") && !constant_false(b, "PROGRAM_ENABLE"))
    con("Warning:  %s: the programming session needs no security.\n", b->name.c_str());
  // The handler's switch and the cycle code's switch both compare against these values.
  f_hdr.print("    #define UDS_DEFAULT_SESSION  1\n");
  f_hdr.print("    #define UDS_PROGRAM_SESSION  2\n");
  f_hdr.print("    #define UDS_EXTENDED_SESSION 3\n");
  f_hdr.print("     #define UDS_JUMP_TO_BOOT_DELAY_MS 100\n");

  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("void UDS_Session_Start(uint8_T session_request)\n");
  s.print("{\n");
  s.print("   uint8_T resp=0;\n");
  s.print("   uint32_T BootVersion=0;\n");
  s.print("   boolean_T UseCustomerBoot=FALSE;\n");
  s.print("   switch (session_request)\n");
  s.print("   {\n");
  s.print("      case UDS_DEFAULT_SESSION:\n");
  s.print("         resp=0;\n");
  s.print("         break;\n");
  s.print("      case UDS_PROGRAM_SESSION:\n");
  // The boot version is read first, so the BootVersion==0 branch can refuse a loader without UDS.
  s.print("         ISO15765_Version_GetFromBoot(&BootVersion, &UseCustomerBoot);\n");
  // The order sets which negative code wins: a security denial first, then a FALSE enable, then a
  // loader without UDS.
  s.print("         if (Security_Active_Check(%s) == FALSE)\n", fv(b, "PROGRAM_SECURITY"));
  s.print("            resp=E_ISO15765_NEG_RESPCODE_SECURITY_ACCESS_DENIED;\n");
  s.print("         else if (%s==FALSE)\n", fv(b, "PROGRAM_ENABLE"));
  s.print("            resp=E_ISO15765_NEG_RESPCODE_COND_NOT_CORRECT;\n");
  s.print("         else if (BootVersion==0) /* the boot loader has no UDS */\n");
  s.print("            resp=E_ISO15765_NEG_RESPCODE_SUB_FUNC_NOT_SUPPORTED;\n");
  s.print("         else\n");
  s.print("         {\n");
  // Pending plus session_id 2 makes the next cycle see UDS_PROGRAM_SESSION, which latches the jump
  // to boot.
  s.print("            resp=E_ISO15765_NEG_RESPCODE_RESPONSE_PENDING;\n");
  s.print("            ISO15765Handler.session_id=2;\n");
  s.print("         }\n");
  s.print("         break;\n");
  s.print("      case UDS_EXTENDED_SESSION:\n");
  s.print("         if (Security_Active_Check(%s) == FALSE)\n", fv(b, "EXTENDED_SECURITY"));
  s.print("            resp=E_ISO15765_NEG_RESPCODE_SECURITY_ACCESS_DENIED;\n");
  s.print("         else if (%s==FALSE)\n", fv(b, "EXTENDED_ENABLE"));
  s.print("            resp=E_ISO15765_NEG_RESPCODE_COND_NOT_CORRECT;\n");
  s.print("         else\n");
  s.print("            resp=0;\n");
  s.print("         break;\n");
  // An unknown session leaves resp at 0.
  s.print("      default:\n");
  s.print("         break;\n");
  s.print("   }\n");
  s.print("   ISO15765_Session_Start_Response_Set(resp);\n");
  s.print("}\n");
  s.print("\n");
  s.print("void Trigger_Session_Timeout(uint8_T last_session)\n");
  s.print("{\n");
  s.print("   %s=last_session;\n", fv(b, "LAST_ACTIVE_TO"));
  // Each UDS_SVC_31 block prints its routines' flag clearing into this body through
  // gen_uds_reset_flags. With no such block, the body holds only the assignment above.
  for_each_block_of_type(block_tree, "UDS_SVC_31", gen_uds_reset_flags, nullptr);
  s.print("}\n");

  const char* def = fv(b, "DEFAULT_ACTIVE");
  const char* prog = fv(b, "PROGRAM_ACTIVE");
  const char* ext = fv(b, "EXTENDED_ACTIVE");
  const char* last = fv(b, "LAST_ACTIVE_TO");
  out_file& c = *f_code;
  // For a known session, each cycle sets exactly one of the three active outputs TRUE. Any other
  // value sets all three FALSE. Entering the program or extended session clears the last-timeout
  // output.
  c.print("switch (ISO15765Handler.session_id)\n");
  c.print("{\n");
  c.print("   case UDS_DEFAULT_SESSION:\n");
  c.print("      %s=TRUE;\n      %s=FALSE;\n      %s=FALSE;\n", def, prog, ext);
  c.print("      break;\n");
  c.print("   case UDS_PROGRAM_SESSION:\n");
  c.print("      %s=0;\n", last);
  c.print("      %s=TRUE;\n      %s=FALSE;\n      %s=FALSE;\n", prog, def, ext);
  c.print("      break;\n");
  c.print("   case UDS_EXTENDED_SESSION:\n");
  c.print("      %s=0;\n", last);
  c.print("      %s=TRUE;\n      %s=FALSE;\n      %s=FALSE;\n", ext, def, prog);
  c.print("      break;\n");
  c.print("   default:\n");
  c.print("      %s=FALSE;\n      %s=FALSE;\n      %s=FALSE;\n", def, prog, ext);
  c.print("      break;\n");
  c.print("}\n");
  // This block makes the statics below local to this generated code.
  c.print("{\n");
  c.print("   static uint16 JumpToBootDelay=0;\n");
  c.print("   static boolean_T JumpToBootLatch=FALSE;\n");
  // The latch keeps the jump pending even if the program-active output later falls.
  c.print("   if (%s==TRUE)\n", prog);
  c.print("      JumpToBootLatch=TRUE;\n");
  c.print("   if (JumpToBootLatch==TRUE)\n");
  c.print("   {\n");
  // Worked: with a step of 10, the delay reads 0, 10, … 100 on the first eleven latched cycles and
  // 110 on the twelfth, which is the first to pass the test.
  c.print("      if (JumpToBootDelay > UDS_JUMP_TO_BOOT_DELAY_MS)\n");
  c.print("      {\n");
  c.print("         uint32_T BootVersion=0;\n");
  c.print("         boolean_T UseCustomerBoot=FALSE;\n");
  c.print("         ISO15765_Version_GetFromBoot(&BootVersion, &UseCustomerBoot);\n");
  c.print("         ISO15765_GotoBoot(&BootVersion);\n");
  c.print("      }\n");
  // The step is the rate group's period times base_tick, as period_ms computes it.
  c.print("      JumpToBootDelay+=%d;\n", period_ms(b));
  c.print("   }\n");
  c.print("}\n");
}

// Called by for_each_block_of_type while Trigger_Session_Timeout is written, so it prints into the
// same body. The type and user pointer go unused, and routines without an identifier are cleared
// too.
void gen_uds_reset_flags(const std::string&, ust_block* b, void*) {
  for (int i = 0, n = routine_count(b); i < n; ++i) {
    f_UDS_Slave.print("   %s=FALSE;\n", routine(b, i, RT_ACTIVE));
    f_UDS_Slave.print("   %s=FALSE;\n", routine(b, i, RT_RESP_REQ));
  }
}

void gen_uds_svc_11(ust_block* b) {
  if (!begin_service(b)) return;
  if (no_security(b, "RESET_SECURITY") && !constant_false(b, "RESET_PERM"))
    con("Warning:  %s: the ECU reset needs no security.\n", b->name.c_str());
  // Every refusal sets this output FALSE, so a failed request also drops an earlier accepted one.
  const char* request = fv(b, "RESET_REQUEST");
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("void UDS_ResetRequest(uint8_T reset_type)\n");
  s.print("{\n");
  s.print("   uint8_T resp=0;\n");
  // The checks run in order: sub-function, then security, then permission. The first failure
  // decides the code.
  s.print("   if (reset_type != 1) /* hard reset only */\n");
  s.print("   {\n");
  s.print("      resp=E_ISO15765_NEG_RESPCODE_SUB_FUNC_NOT_SUPPORTED;\n");
  s.print("      %s=FALSE;\n", request);
  s.print("   }\n");
  s.print("   else if (Security_Active_Check(%s) == FALSE)\n", fv(b, "RESET_SECURITY"));
  s.print("   {\n");
  s.print("      resp=E_ISO15765_NEG_RESPCODE_SECURITY_ACCESS_DENIED;\n");
  s.print("      %s=FALSE;\n", request);
  s.print("   }\n");
  s.print("   else if (%s==FALSE)\n", fv(b, "RESET_PERM"));
  s.print("   {\n");
  s.print("      /* application not in a state to allow a reset */\n");
  s.print("      resp=E_ISO15765_NEG_RESPCODE_COND_NOT_CORRECT;\n");
  s.print("      %s=FALSE;\n", request);
  s.print("   }\n");
  s.print("   else\n");
  s.print("   {\n");
  s.print("      resp=0;\n");
  s.print("      %s=TRUE;\n", request);
  s.print("   }\n");
  s.print("   ISO15765_Reset_Response_Set(resp);\n");
  s.print("}\n");
}

// Writes the security-access declarations and seed handler, then the lock helpers, then the cycle
// code for the request pulse and the per-level access outputs.
void gen_uds_svc_27(ust_block* b) {
  if (!begin_service(b)) return;
  // The lock word sits in its own section. f_ram defines it and f_hdr declares it with the same
  // attribute.
  f_ram.print("   int EE_uds_locked __attribute__ ((section (\"uds_lockedSection\")));\n");
  f_hdr.print("   extern int EE_uds_locked __attribute__ ((section (\"uds_lockedSection\")));\n");
  f_ram.print("   uint8 UDS_Security_Request = FALSE;\n");
  f_ram.print("   uint8 UDS_Temp_security = FALSE;\n");
  f_hdr.print("   uint8 UDS_Security_Request;\n");
  f_hdr.print("   uint8 UDS_Temp_security;\n");
  f_hdr.print("extern void UDS_lockSecurity(void);\n");
  f_hdr.print("extern void UDS_initSecurity(void);\n");
  f_hdr.print("extern int UDS_checkSecurity(void);\n");
  f_hdr.print("extern int UDS_SecurityTimer(int Timeout);\n");
  f_hdr.print("extern uint8_T current_valid_security_idx;\n");
  f_hdr.print("extern const uint8_T not_valid_security_idx;\n");
  f_hdr.print("extern const S_Const_SecurityInstance_T const_security[];\n");
  // The EE init step calls UDS_initSecurity, which writes 0 over any nonzero stored lock.
  f_Coder_New_App_ee_init.print("   UDS_initSecurity();\n");

  const char* attempts = fv(b, "ATTEMPTS");
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("void UDS_Service0x27(uint8_T security_level, uint8_T * access_rec, uint8_T access_rec_len)\n");
  s.print("{\n");
  s.print("   uint8_T resp=0;\n");
  s.print("   UDS_Security_Request=TRUE;\n");
  // While the EE lock is set and the temporary flag is clear, the answer depends only on the
  // attempt count, and the later checks are not reached.
  s.print("   if ((UDS_checkSecurity()!=0)&&(UDS_Temp_security==FALSE))\n");
  s.print("   {\n");
  s.print("      if (current_num_attempts==0)\n");
  s.print("         resp=0x37; /* required time delay not expired */\n");
  s.print("      else\n");
  s.print("         resp=E_ISO15765_NEG_RESPCODE_INVALID_KEY_MAX_ATTEMPTS; /* number of attempts exceeded */\n");
  s.print("   }\n");
  // An ATTEMPTS value of 0 switches the limit off. Otherwise, reaching it stores the lock; with
  // ATTEMPTS 3 and a count of 3, later requests then meet the branch above.
  s.print("   else if ((%s!=0)&&(current_num_attempts>=%s))\n", attempts, attempts);
  s.print("   {\n");
  s.print("      resp=E_ISO15765_NEG_RESPCODE_INVALID_KEY_MAX_ATTEMPTS;\n");
  s.print("      UDS_lockSecurity();\n");
  s.print("   }\n");
  s.print("   else if (%s==FALSE) /* service disabled */\n", fv(b, "ENABLE"));
  s.print("      resp=E_ISO15765_NEG_RESPCODE_SERVICE_NOT_SUPPORTED;\n");
  s.print("   else\n");
  s.print("      resp=0;\n");
  s.print("   ISO15765_Service0x27_SeedResponse_Set(resp);\n");
  s.print("}\n");
  security_routines();

  const char* request = fv(b, "REQUEST");
  out_file& c = *f_code;
  // REQUEST lasts one cycle: a TRUE from the last cycle is cleared first, and a flag set by
  // UDS_Service0x27 since then raises it for this cycle only.
  c.print("if (%s==TRUE)\n", request);
  c.print("   %s=FALSE;\n", request);
  c.print("if (UDS_Security_Request==TRUE)\n");
  c.print("{\n");
  c.print("   UDS_Security_Request=FALSE;\n");
  c.print("   %s=TRUE;\n", request);
  c.print("}\n");
  // ti1 is the valid security entry's level, or 0 when the index is not below
  // not_valid_security_idx.
  c.print("if (current_valid_security_idx<not_valid_security_idx)\n");
  c.print("   ti1=const_security[current_valid_security_idx].level;\n");
  c.print("else\n");
  c.print("   ti1=0;\n");
  for (const key_entry& k : key_entries(b)) {
    c.print("if (ti1==0)\n");
    c.print("   %s=FALSE;\n", k.access);
    // Integer division pairs levels: a ti1 of 2 or 3 gives 2, so only entries whose LEVEL_ is 2
    // get access. A ti1 of 1 gives 1.
    c.print("else if (%s==((ti1/2)+1))\n", k.level);
    c.print("   %s=TRUE;\n", k.access);
    c.print("else\n");
    c.print("   %s=FALSE;\n", k.access);
  }
}

void gen_uds_svc_31(ust_block* b) {
  if (!begin_service(b)) return;
  // Repeats are refused before anything is printed, since two equal case labels would not compile.
  refuse_repeated_ids(b);
  const int n = routine_count(b);
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("void UDS_RoutineControl(uint16_T id_request, uint8_T control_type)\n");
  s.print("{\n");
  s.print("   uint8_T resp=0;\n");
  // The service-wide enable and security are checked before the switch, so a disabled or locked
  // service reaches no routine.
  s.print("   if (%s==FALSE)\n", fv(b, "ROUTINE_ENABLE"));
  s.print("      resp=E_ISO15765_NEG_RESPCODE_SERVICE_NOT_SUPPORTED;\n");
  s.print("   else if (Security_Active_Check(%s) == FALSE)\n", fv(b, "ROUTINE_SECURITY"));
  s.print("      resp=E_ISO15765_NEG_RESPCODE_SECURITY_ACCESS_DENIED;\n");
  s.print("   else\n");
  s.print("   {\n");
  s.print("      switch (id_request)\n");
  s.print("      {\n");
  // A routine without an identifier gets no case and falls to the out-of-range default, but it
  // still gets its cycle code below.
  for (int i = 0; i < n; ++i) {
    if (!has_case(b, i)) continue;
    s.print("         case %s:\n", routine(b, i, RT_ID));
    s.print("            if (%s==FALSE)\n", routine(b, i, RT_ENABLE));
    s.print("               resp=E_ISO15765_NEG_RESPCODE_REQ_OUT_OF_RANGE;\n");
    s.print("            else if (Security_Active_Check(%s) == FALSE)\n", routine(b, i, RT_SECURITY));
    s.print("               resp=E_ISO15765_NEG_RESPCODE_SECURITY_ACCESS_DENIED;\n");
    s.print("            else\n");
    s.print("            {\n");
    s.print("               switch (control_type)\n");
    s.print("               {\n");
    s.print("                  case E_ISO15765_ROUTINE_CONT_START:\n");
    s.print("                     %s=TRUE;\n", routine(b, i, RT_ACTIVE));
    s.print("                     break;\n");
    s.print("                  case E_ISO15765_ROUTINE_CONT_STOP:\n");
    s.print("                     %s=FALSE;\n", routine(b, i, RT_ACTIVE));
    s.print("                     break;\n");
    s.print("                  case E_ISO15765_ROUTINE_CONT_RESULT:\n");
    // A result is given when it is ready or when RSLT_DID is -1. Otherwise RESP_REQ is raised and
    // the answer is conditions not correct.
    s.print("                     if ((%s==TRUE)||(%s==-1))\n", routine(b, i, RT_RSLT_RDY), routine(b, i, RT_RSLT_DID));
    s.print("                     {\n");
    s.print("                        %s=FALSE;\n", routine(b, i, RT_RESP_REQ));
    s.print("                        resp=0;\n");
    s.print("                     }\n");
    s.print("                     else\n");
    s.print("                     {\n");
    s.print("                        %s=TRUE;\n", routine(b, i, RT_RESP_REQ));
    s.print("                        resp=E_ISO15765_NEG_RESPCODE_COND_NOT_CORRECT;\n");
    s.print("                     }\n");
    s.print("                     break;\n");
    s.print("                  default:\n");
    s.print("                     resp=E_ISO15765_NEG_RESPCODE_SUB_FUNC_NOT_SUPPORTED;\n");
    s.print("                     break;\n");
    s.print("               }\n");
    s.print("            }\n");
    s.print("            break;\n");
  }
  s.print("         default:\n");
  s.print("            resp=E_ISO15765_NEG_RESPCODE_REQ_OUT_OF_RANGE;\n");
  s.print("            break;\n");
  s.print("      }\n");
  s.print("   }\n");
  s.print("   ISO15765_Routine_Control_Response_Set(resp);\n");
  s.print("}\n");

  out_file& c = *f_code;
  // Each cycle, a disabled routine's active and response-request outputs are forced FALSE,
  // including routines without a case.
  for (int i = 0; i < n; ++i) {
    c.print("if (%s==FALSE)\n", routine(b, i, RT_ENABLE));
    c.print("{\n");
    c.print("   %s=FALSE;\n", routine(b, i, RT_ACTIVE));
    c.print("   %s=FALSE;\n", routine(b, i, RT_RESP_REQ));
    c.print("}\n");
  }
}

// Clears the per-type counts, so a later build allows one block of each type again.
void reset_uds_services() { service_blocks.clear(); }
