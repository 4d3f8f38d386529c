// The nodes' pieces of the free-running process: the strings of a node sent
// to the partner CPU of a redundant pair, and for a node on a CANopen
// network its SDO processing, SDO slip counter and NMT start and stop.
#include <string>

#include "can/can.h"
#include "canopen/canopen.h"
#include "remote_io/node_frame.h"

namespace {

// Writes, inside the I/O master guard, code that runs only once the node's SDO configuration is
// complete. For each of SW_VER and DEVICE_NM it copies the field into a 40-byte buffer, finds the
// field's slot in mr_c and sends the buffer to the partner CPU in five system messages. The field
// is overwritten from the buffer only when the fifth send returns TRUE.
void string_sync(out_file& f, ust_block* node) {
  const char* cn = node->cname.c_str();
  iomaster_guard_open(f, node);
  f.print("         if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE)\n", cn);
  f.print("         {\n");
  f.print("            int i;\n");
  f.print("            char   pString[40];\n");
  f.print("            int *  vPtr;\n");
  f.print("\n");
  for (const char* field : {"SW_VER", "DEVICE_NM"}) {
    const char* s = fv(node, field);
    // Bounded, and always terminated, whatever the node sent.
    f.print("            strncpy(pString, %s, sizeof(pString) - 1);\n", s);
    f.print("            pString[sizeof(pString) - 1] = 0;\n");
    // The slot is the field's byte offset from mr_c[0] divided by sizeof(STRNG); for example, a
    // field 96 bytes past mr_c[0] with a 32-byte STRNG gives slot 3.
    f.print("            i = ((int)&%s - (int)&mr_c[0]) / sizeof(STRNG);\n", s);
    // The buffer is read as ints, two per message: vPtr[0] to vPtr[9] over the five messages,
    // which covers the 40 bytes when int is four bytes.
    f.print("            vPtr = (int *)pString;\n");
    f.print("            SendSysMessage(RED_MR_C1_UPDATE, (Uint32)i, (int)vPtr[0], (int)vPtr[1]);\n");
    f.print("            SendSysMessage(RED_MR_C2_UPDATE, (Uint32)i, (int)vPtr[2], (int)vPtr[3]);\n");
    f.print("            SendSysMessage(RED_MR_C3_UPDATE, (Uint32)i, (int)vPtr[4], (int)vPtr[5]);\n");
    f.print("            SendSysMessage(RED_MR_C4_UPDATE, (Uint32)i, (int)vPtr[6], (int)vPtr[7]);\n");
    f.print("            if (SendSysMessage(RED_MR_C5_UPDATE, (Uint32)i, (int)vPtr[8], (int)vPtr[9]) == TRUE)\n");
    f.print("            {\n");
    f.print("               strncpy(%s, pString, sizeof(STRNG));\n", s);
    f.print("            }\n");
  }
  f.print("         }\n");
  iomaster_guard_close(f);
}

// The port letter comes from the listing network's CAN port index. The piece writes three blocks:
// SDO processing, the SDO slip counter, and NMT start and stop. While the SDO configuration is
// incomplete, the status's Comm_Error is ORed into COMM_ALM_1 on each pass, so a single error
// during configuration latches the alarm.
void sdo_and_nmt(out_file& f, ust_block* node, ust_block* net, bool cold_junction) {
  const char* cn = node->cname.c_str();
  const char P = can_port_letter(net->can_port_index());
  auto n = [&](const char* field) { return fv(node, field); };
  iomaster_guard_open(f, node);
  f.print("   if (%s == TRUE)\n", fv(net, "INIT_DONE"));
  f.print("   {\n");
  f.print("      Process_CO_J_PLUS_Sdo(CO_J_PLUS_%s, NULL);\n", cn);
  f.print("      if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == FALSE)\n", cn);
  f.print("      {\n");
  f.print("         %s |= ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error;\n", n("COMM_ALM_1"), cn);
  f.print("      }\n");
  f.print("   }\n");
  // The slip counter is updated only on passes where the current SDO is a completion state. With
  // cold_junction set, which only the TC callback passes, the CJ completion also counts.
  f.print("   if ((*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_DIAG_COMPLETE) || \n", cn);
  if (cold_junction) {
    f.print("       (*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_TEMP_COMPLETE) ||\n", cn);
    f.print("       (*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_CJ_COMPLETE  ))\n", cn);
  } else {
    f.print("       (*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_TEMP_COMPLETE))\n", cn);
  }
  f.print("   {\n");
  f.print("      if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error)\n", cn);
  f.print("      {\n");
  f.print("         ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error = FALSE;\n", cn);
  // Each error adds SDO_SLIP_INCREMENT and each clean completion takes off one, stopping at zero.
  // For example, with an increment of 4 and a threshold of 10, three errors in a row reach 12 and
  // raise the alarm.
  f.print("         CoJPlusSDOSlipCount%s_1_1+= SDO_SLIP_INCREMENT;\n", cn);
  f.print("      }\n");
  f.print("      else if (CoJPlusSDOSlipCount%s_1_1 > 0)\n", cn);
  f.print("      {\n");
  f.print("         CoJPlusSDOSlipCount%s_1_1--;\n", cn);
  f.print("      }\n");
  f.print("      if (CoJPlusSDOSlipCount%s_1_1 > MSG_SLIP_THRESH)\n", cn);
  f.print("      {\n");
  // This piece only ever sets the alarm; nothing written here clears it.
  f.print("         %s = TRUE;\n", n("COMM_ALM_1"));
  f.print("      }\n");
  f.print("   }\n");
  // The NMT commands are written to act only while the network's NMT_STATUS equals 0x5.
  f.print("   if (%s == 0x5)\n", fv(net, "NMT_STATUS"));
  f.print("   {\n");
  // OP_TMP_1 makes the go-operational step a one-shot per enable; it is cleared only when ENABLE
  // drops. PRE_TMP_1 records that a pre-operational command is owed once the node is disabled or
  // faulted.
  f.print("      if ((%s == TRUE) && (%s == FALSE))\n", n("ENABLE"), n("OP_TMP_1"));
  f.print("      {\n");
  f.print("         %s = TRUE;\n", n("PRE_TMP_1"));
  f.print("         if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE)\n", cn);
  f.print("         {\n");
  f.print("            if ((%s == FALSE) && (%s == FALSE)) //cfg fault id fault\n", n("CFG_FAULT"), n("ID_FAULT"));
  f.print("            {\n");
  f.print("               if (%s == FALSE)\n", n("COMM_FLT_1"));
  f.print("               {\n");
  f.print("                  CanOpenNodeGoOperational(CANPORT_%c, (uint8)%s_NODE_ID);\n", P, cn);
  f.print("                  %s = TRUE;\n", n("ENABLED_OK"));
  f.print("               }\n");
  f.print("            }\n");
  // OP_TMP_1 is set whether or not the fault checks passed, so a fault that clears later brings no
  // new start until ENABLE goes FALSE and back to TRUE.
  f.print("            %s = TRUE;\n", n("OP_TMP_1"));
  f.print("         }\n");
  f.print("      }\n");
  f.print("      if (%s == FALSE)\n", n("ENABLE"));
  f.print("      {\n");
  f.print("         %s = FALSE;\n", n("OP_TMP_1"));
  f.print("      }\n");
  // When the node is disabled or has a communication fault, it is sent pre-operational once, and
  // ENABLED_OK and PRE_TMP_1 are cleared.
  f.print("      if ((%s == FALSE) || (%s == TRUE))\n", n("ENABLE"), n("COMM_FLT_1"));
  f.print("      {\n");
  f.print("         if (%s == TRUE)\n", n("PRE_TMP_1"));
  f.print("         {\n");
  f.print("            CanOpenNodeGoPreOperational(CANPORT_%c, (uint8)%s_NODE_ID);\n", P, cn);
  f.print("            %s = FALSE;\n", n("ENABLED_OK"));
  f.print("            %s = FALSE;\n", n("PRE_TMP_1"));
  f.print("         }\n");
  f.print("      }\n");
  f.print("   }\n");
  iomaster_guard_close(f);
}

// The five callbacks share this body, and cold_junction is the only difference between them.
void freerun_piece(ust_block* node, void* arg, bool cold_junction) {
  // A model whose node is not generated yet declares no node records.
  const node_model* nm = find_node_model(node->type());
  if (!nm || !nm->channel_type) return;
  out_file& f = *static_cast<out_file*>(arg);
  // The string sync is written for any redundant build, before the listing check and whatever the
  // network kind.
  if (pf_redundant_cpus) string_sync(f, node);
  const std::vector<ust_block*> nets = node_listing_networks(node);
  // When no network lists the node, node_not_in_parent ends the run and does not return.
  if (nets.empty()) node_not_in_parent(node);
  // Only the first listing network decides what is written; a node listed first by a real-time
  // network gets no SDO or NMT piece here.
  if (nets.front()->type() == "RT_CAN_NTW") return;  // the real-time network runs its SDOs
  sdo_and_nmt(f, node, nets.front(), cold_junction);
}

}  // namespace

// The type argument is unused; the TC node is the only one that passes true, for its cold-junction
// completion state.
void gen_remote_node_freerun_rtd(const std::string&, ust_block* node, void* arg) { freerun_piece(node, arg, false); }
void gen_remote_node_freerun_tc(const std::string&, ust_block* node, void* arg) { freerun_piece(node, arg, true); }
void gen_remote_node_freerun_aio(const std::string&, ust_block* node, void* arg) { freerun_piece(node, arg, false); }
void gen_remote_node_freerun_bi(const std::string&, ust_block* node, void* arg) { freerun_piece(node, arg, false); }
void gen_remote_node_freerun_bo(const std::string&, ust_block* node, void* arg) { freerun_piece(node, arg, false); }
