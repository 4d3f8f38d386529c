// The ISO 15765 glue around the runtime's UDS engine on every CAN port that
// references the UDS_CAN block.
#include <string>
#include <vector>

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "diagnostics/uds.h"
#include "diagnostics/uds_kit.h"

// Incremented at the start of every gen_uds_can call, before its platform and network checks and
// in simulation too. The call that brings it to 1 writes the one-time boot and timer code, and
// gen_scan_uds_decl needs it to be at least 1.
int uds_can_ref_count = 0;
// boot_object_step rebuilds this from zero through count_uds_port_refs; a total above 1 makes the
// boot jump choose its bus at run time.
unsigned char uds_port_ref_total = 0;

namespace {

// The network kinds a UDS port can run on, with the names of their image
// tables and send calls.
struct network_kind {
  const char* type;
  const char* images;
  const char* ports;
  const char* buffer;
  const char* send;
};
constexpr network_kind network_kinds[] = {
    {"J1939_NTW", "J1939ImagesApp", "J1939_PORTS", "J1939Message_t", "XcpOnJ1939SendMsgNow"},
    {"CUSTOM_NTW", "CUSTOMImagesApp", "CUSTOM_PORTS", "CustomMessage_t", "XcpOnCustomSendMsgNow"},
    {"COPEN_NTW", "COImagesApp", "CO_PORTS", "CanOpenMessageSt", "XcpOnCanOpenSendNmtNow"},
};

// The kind of the port's first network; null when it names no block of a
// kind UDS can use.
const network_kind* port_network_kind(ust_block* port) {
  // Only the port's first network is considered. Returns nullptr when the port has none or its
  // type is not in network_kinds.
  ust_block* n = can_port_network(port);
  if (!n) return nullptr;
  for (const network_kind& k : network_kinds)
    if (n->type() == k.type) return &k;
  return nullptr;
}

// The UDS_CAN blocks a port's RPT_UDS group names.
std::vector<ust_block*> port_uds_blocks(ust_block* port) {
  // Keeps only blocks of type UDS_CAN, unlike count_uds_port_refs and gen_uds_channel_cases, which
  // count every block the group names.
  std::vector<ust_block*> v;
  for (ust_block* u : can_group_blocks(port, "RPT_UDS", "UDS_DEF_"))
    if (u->type() == "UDS_CAN") v.push_back(u);
  return v;
}

char port_letter(ust_block* port) { return can_port_letter(port->can_port_index()); }
// Port numbers are 1-based, so index 0 gives CAN_01 in the emitted names.
int port_number(ust_block* port) { return port->can_port_index() + 1; }

// ID_SIZE 0 selects 11-bit identifiers; any other value selects 29-bit extended ones.
bool standard_ids(ust_block* uds) { return static_cast<int>(rc_value(fv(uds, "ID_SIZE"))) == 0; }
// Each FIFO is allocated one slot more than this depth.
int receive_depth(ust_block* uds) { return static_cast<int>(rc_value(fv(uds, "RCV_BF_SZ"))); }

// The baud-rate lookup of a port in its network's image table, at the
// given indentation; entry 0 when the table has no entry for the port.
void baud_lookup(out_file& s, const char* in, const network_kind& k, char letter) {
  // The emitted search uses ti2 and baud, which the surrounding emitted code must declare, as
  // boot_object_step does.
  s.print("%sfor (ti2 = 0; ti2 < %s; ti2++)\n", in, k.ports);
  s.print("%s   if (%s[ti2].ControllerId == CANPORT_%c)\n", in, k.images, letter);
  s.print("%s      break;\n", in);
  s.print("%sif (ti2 >= %s)\n", in, k.ports);
  s.print("%s   ti2 = 0;\n", in);
  s.print("%sbaud = %s[ti2].BaudRate;\n", in, k.images);
}

// Writes the timer hook for the UDS engine. The delta comes from the lower 32-bit reference alone,
// whether or not an upper one is given. A missing lower reference with an upper one present
// returns 0.
void timer_function() {
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("uint32_T Timer_FreeRunningCounter_GetDeltaUpdateReference_us(uint32_T * pReference_lower32Bits, "
          "uint32_T *pReference_upper32Bits)\n");
  s.print("{\n");
  s.print("   if (pReference_upper32Bits == NULL)\n");
  s.print("      return GetClockTime_diff_uS((uint32 *)pReference_lower32Bits);\n");
  s.print("   if ((pReference_lower32Bits != NULL) && (pReference_upper32Bits != NULL))\n");
  s.print("      return GetClockTime_diff_uS((uint32 *)pReference_lower32Bits);\n");
  s.print("   return 0;\n");
  s.print("}\n");
}

// Writes the boot queries. The version is read through the hardware bootstrap pointer array only
// when its first slot points to PV1, and stays 0 otherwise. A version of 0 fails.
// ISO15765_GotoBoot jumps only when the version is at least ISO15765_BOOT_MINVERSION and equals
// the one asked for; UseCustomerBoot is FALSE on both paths.
void boot_version_functions() {
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("void BrelHoftBoot_ISO15765Version_GetFromHardBoot(uint32_T* const out_pVersion)\n");
  s.print("{\n");
  s.print("   void **pBootStrapPointerArr;\n");
  s.print("   *out_pVersion = 0;\n");
  s.print("   pBootStrapPointerArr = GetHardwareBootStrapPointerArr();\n");
  s.print("   if ((pBootStrapPointerArr != NULL) && (pBootStrapPointerArr[0] != NULL))\n");
  s.print("   {\n");
  s.print("      if (*((uint32_T *)pBootStrapPointerArr[0]) == PV1)\n");
  s.print("      {\n");
  s.print("         PFNBRELHOFTHARDBOOTQUERY pfnQuery = "
          "(PFNBRELHOFTHARDBOOTQUERY)pBootStrapPointerArr[HWB_PV1_PFN_BRELHOFTRUNTIMEQUERY];\n");
  s.print("         if (pfnQuery != NULL)\n");
  s.print("            pfnQuery(BRTQ_BOOT_ISO15765_VERSION_REQUEST, out_pVersion);\n");
  s.print("      }\n");
  s.print("   }\n");
  s.print("}\n");
  s.print("\n");
  s.print("NativeError_S ISO15765_Version_GetFromBoot(uint32_T* in_pu32Version, boolean_T * in_pbUseCustomerBoot)\n");
  s.print("{\n");
  s.print("   BrelHoftBoot_ISO15765Version_GetFromHardBoot(in_pu32Version);\n");
  s.print("   if (*in_pu32Version == 0)\n");
  s.print("   {\n");
  s.print("      /* No customer boot in Zeph, return fail */\n");
  s.print("      *in_pbUseCustomerBoot = FALSE;\n");
  s.print("      return ERROR_FAIL;\n");
  s.print("   }\n");
  s.print("   *in_pbUseCustomerBoot = FALSE;\n");
  s.print("   return SUCCESS_OK;\n");
  s.print("}\n");
  s.print("\n");
  s.print("NativeError_S ISO15765_GotoBoot(const uint32_T* in_pu32Version)\n");
  s.print("{\n");
  s.print("   uint32_T BootVersion = 0;\n");
  s.print("   boolean_T UseCustomerBoot = FALSE;\n");
  s.print("   if ((ISO15765_Version_GetFromBoot(&BootVersion, &UseCustomerBoot) == SUCCESS_OK) &&\n");
  s.print("       (BootVersion >= ISO15765_BOOT_MINVERSION) && (BootVersion == *in_pu32Version))\n");
  s.print("   {\n");
  s.print("      /* Shut the module down without turning off the power supply */\n");
  s.print("      SetIOLock();\n");
  // The close callback is the function boot_object_step writes, and it receives UseCustomerBoot as
  // its argument.
  s.print("      ModuleSupport_Close((pfnModuleSupportCloseCBack)ISO15765_GotoBoot_OnModuleSupportClose, (uint32_T) "
          "UseCustomerBoot);\n");
  s.print("      return SUCCESS_OK;\n");
  s.print("   }\n");
  s.print("   return ERROR_FAIL;\n");
  s.print("}\n");
}

// Writes the module-close callback. It fills the boot object with this UDS block's identifiers,
// masks and identifier size, picks the CAN bus and baud rate for the jump, posts the object and
// reboots the control core.
void boot_object_step(ust_block* uds, ust_block* port) {
  out_file& s = f_UDS_Slave;
  const char* v3 = "      pBrelHoftBootObjV4->V3.";
  const char* standard = standard_ids(uds) ? "TRUE" : "FALSE";
  s.print("\n");
  s.print("void ISO15765_GotoBoot_OnModuleSupportClose(uint32_T in_u32UseCustomerBoot)\n");
  s.print("{\n");
  s.print("   S_BrelHoftBootObj_V4_ISO15765 *pBrelHoftBootObjV4 = "
          "(S_BrelHoftBootObj_V4_ISO15765 *)BrelHoftBootObj_V4Buffer_GetFromHardBoot();\n");
  s.print("   if (pBrelHoftBootObjV4 != NULL)\n");
  s.print("   {\n");
  s.print("%su32BootTXMessageID = %s;\n", v3, fv(uds, "TX_ID"));
  s.print("%su32BootRXMessageID = %s;\n", v3, fv(uds, "RX_ID"));
  s.print("%su32BootRXAcceptMask = 0x1FFFFFFFUL;\n", v3);
  s.print("%su32BootTXAcceptMask = 0x1FFFFFFFUL;\n", v3);
  s.print("%suIDShiftRightForDD = 0;\n", v3);
  s.print("%suIDShiftRightForSS = 0;\n", v3);
  s.print("%sbRXIDIsStandard = %s;\n", v3, standard);
  s.print("%sbRXIDAltIsStandard = %s;\n", v3, standard);
  s.print("%sbTXIDIsStandard = %s;\n", v3, standard);
  s.print("%su32BootRXMessageIDAlternate = %s;\n", v3, fv(uds, "FUNC_RX_ID"));
  s.print("%su32BootRXMessageMaskAlternate = 0x1FFFFFFFUL;\n", v3);
  s.print("%sbUseAlternate = 1;\n", v3);
  s.print("#ifdef ENABLE_NVBOOTOBJ_FLAG_DEFINED\n");
  s.print("%suAvailable1 = 0;\n", v3);
  s.print("%suEnableNVBootObj = 1;\n", v3);
  s.print("#else\n");
  s.print("%suAvailable1 = 0x80;\n", v3);
  s.print("#endif\n");
  s.print("      {\n");
  s.print("        uint8_T can_bus_for_jump = 0;\n");
  // The 250 remains only if no switch case matches, because baud_lookup always assigns baud.
  s.print("        uint32_T baud=250;\n");
  s.print("        uint32_T ti2;\n");
  // Recounted from zero on each call by walking every CAN_PORT block.
  uds_port_ref_total = 0;
  for_each_block_of_type(block_tree, "CAN_PORT", count_uds_port_refs, nullptr);
  // With at most one reference, the bus and baud come from this port. port_network_kind cannot be
  // null here because gen_uds_can refused that case before calling. With more references, a
  // run-time switch on the engine's channel has one case per reference.
  if (uds_port_ref_total <= 1) {
    baud_lookup(s, "        ", *port_network_kind(port), port_letter(port));
    s.print("        can_bus_for_jump = FLEXCAN_%c;\n", port_letter(port));
  } else {
    s.print("      switch (ISO15765Handler.use_channel)\n");
    s.print("      {\n");
    for_each_block_of_type(block_tree, "CAN_PORT", gen_uds_channel_cases, nullptr);
    s.print("      }\n");
  }
  s.print("        CAN_FillBrelHoftBootObj(&pBrelHoftBootObjV4->V3, can_bus_for_jump, baud);\n");
  s.print("      }\n");
  s.print("%sbUseInitialProtocol = TRUE;\n", v3);
  s.print("%su8BootAccessLevel = 1;\n", v3);
  s.print("%su8BootProtocol = 16; /* ISO 15765 UDS */\n", v3);
  s.print("%sbExternalWatchdogEnabled = FALSE;\n", v3);
  s.print("      BootMailBox_BootObj_Post(pBrelHoftBootObjV4, PV4);\n");
  s.print("      if (in_u32UseCustomerBoot)\n");
  s.print("         ModuleSupport_Reboot_ControlCore(TRUE);\n");
  s.print("      else\n");
  s.print("         ModuleSupport_Reboot_ControlCore(FALSE);\n");
  s.print("   }\n");
  s.print("}\n");
}

// Writes CAN_NN_Transmit for the port, which copies the frame into the network kind's message
// buffer and sends it with that kind's send call. Standard or extended framing follows the block's
// ID_SIZE, not the extended argument. Only a result of OK returns TRUE.
void transmit_function(ust_block* uds, ust_block* port, const network_kind& k) {
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("boolean_T CAN_%02d_Transmit(boolean_T extended, uint32_T id, uint8_T length, const uint8_T data[])\n",
          port_number(port));
  s.print("{\n");
  s.print("   boolean_T ok=FALSE;\n");
  s.print("   int16 result;\n");
  s.print("   %s NmtCanMessageBuffer;\n", k.buffer);
  s.print("   memcpy(NmtCanMessageBuffer.DataByte, data, length);\n");
  s.print("   result=%s(%s, CANPORT_%c, id, &NmtCanMessageBuffer, length);\n", k.send,
          standard_ids(uds) ? "FALSE" : "TRUE", port_letter(port));
  s.print("   if (result==OK)\n");
  s.print("      ok=TRUE;\n");
  s.print("   return ok;\n");
  s.print("}\n");
}

// One receive function: a frame from the source into the engine's
// outputs, each optional; at most the 8 data bytes of a CAN frame.
void receive_outputs(out_file& s, const char* frame, bool standard) {
  s.print("   if (extended != NULL)\n");
  // Bit 31 of the stored identifier marks an extended frame.
  s.print("      *extended = ((%s.Id & 0x80000000) != 0) ? TRUE : FALSE;\n", frame);
  s.print("   if (id != NULL)\n");
  s.print("      *id = %s.Id & %s;\n", frame, standard ? "0x7FF" : "0x7FFFFFFF");
  // The length is capped at 8, so a stored length of 12 copies 8 bytes.
  s.print("   n = (%s.Length > 8) ? 8 : %s.Length;\n", frame, frame);
  s.print("   if (length != NULL)\n");
  s.print("      *length = n;\n");
  s.print("   if (data != NULL)\n");
  s.print("      for (ti = 0; ti < n; ti++)\n");
  s.print("         data[ti] = %s.Data[ti];\n", frame);
}

// Writes the two receive functions the engine polls. The physical one pops one frame from the
// port's FIFO with interrupts disabled, and returns 0 when the FIFO is empty. The functional one
// copies the single broadcast slot and clears its valid flag before restoring interrupts, so the
// receive hook cannot replace the frame mid-copy.
void receive_functions(ust_block* uds, ust_block* port) {
  out_file& s = f_UDS_Slave;
  const char* u = uds->cname.c_str();
  const char l = port_letter(port);
  const int nn = port_number(port);
  const bool standard = standard_ids(uds);
  s.print("\n");
  s.print("boolean_T ISO15765_CAN_%02d_ReceiveIdentifier_Receive(boolean_T *extended, uint32_T *id, uint8_T "
          "*length, uint8_T data[])\n",
          nn);
  s.print("{\n");
  s.print("   PSW ps;\n");
  s.print("   tBiosCanMsg CanMsg;\n");
  s.print("   uint8_T ti, n;\n");
  s.print("   disable(&ps);\n");
  s.print("   if (FifoRead(&(UDS_%s_FifoParamsRx_CAN_%c), (uint8 *)&CanMsg) != 0)\n", u, l);
  s.print("   {\n");
  s.print("      restore(ps);\n");
  s.print("      return 0;\n");
  s.print("   }\n");
  s.print("   restore(ps);\n");
  receive_outputs(s, "CanMsg", standard);
  s.print("   return 1;\n");
  s.print("}\n");
  s.print("\n");
  s.print("boolean_T ISO15765_CAN_%02d_FunctionalReceiveIdentifier_Receive(boolean_T *extended, uint32_T *id, "
          "uint8_T *length, uint8_T data[])\n",
          nn);
  s.print("{\n");
  s.print("   PSW ps;\n");
  s.print("   uint8_T ti, n;\n");
  s.print("   disable(&ps);\n");
  s.print("   if (UDS_%s_Broadcast_ReceiveFrame_ReceiveFrameValid_CAN_%c == 0)\n", u, l);
  s.print("   {\n");
  s.print("      restore(ps);\n");
  s.print("      return 0;\n");
  s.print("   }\n");
  const std::string frame = "UDS_" + uds->cname + "_Broadcast_ReceiveFrame_CAN_" + l;
  receive_outputs(s, frame.c_str(), standard);
  s.print("   UDS_%s_Broadcast_ReceiveFrame_ReceiveFrameValid_CAN_%c = 0;\n", u, l);
  s.print("   restore(ps);\n");
  s.print("   return 1;\n");
  s.print("}\n");
}

// Writes the port's receive hook, which is called for each incoming frame. Frames with the
// physical identifier are queued in the FIFO; frames with the functional identifier overwrite the
// single broadcast slot. Both tests also require the block's UDS_ENABLE and a bit 31 that matches
// the identifier size. A matching frame is reported consumed even when the FIFO is full, and
// RX_OVERFLOW counts it in that case.
void receive_hook(ust_block* uds, ust_block* port) {
  out_file& s = f_UDS_Slave;
  const char* u = uds->cname.c_str();
  const char l = port_letter(port);
  const bool standard = standard_ids(uds);
  const char* bit31 = standard ? "((pCan_msg->Id & 0x80000000)==0)" : "((pCan_msg->Id & 0x80000000)!=0)";
  const char* enable = fv(uds, "UDS_ENABLE");
  s.print("\n");
  s.print("uint8 UDS_Can_CallbackAltHandlerRx%c(uint8 *can_msg)\n", l);
  s.print("{\n");
  s.print("   uint8 MessageConsumed = FALSE;\n");
  s.print("   tBiosCanMsg *pCan_msg = (tBiosCanMsg *)can_msg;\n");
  s.print("\n");
  s.print("   /* Physically addressed request */\n");
  // The physical test compares 11 or 29 identifier bits, while the functional extended test keeps
  // 31.
  if (standard)
    s.print("   if (%s&&((pCan_msg->Id & 0x7FF)==%s)&&(%s==TRUE))\n", bit31, fv(uds, "RX_ID"), enable);
  else
    s.print("   if (%s&&((pCan_msg->Id & 0x1FFFFFFF)==%s)&&(%s==TRUE))\n", bit31, fv(uds, "RX_ID"), enable);
  s.print("   {\n");
  s.print("      if (FifoWrite(&(UDS_%s_FifoParamsRx_CAN_%c), (uint8 *)pCan_msg) == STATUS_FAIL)\n", u, l);
  s.print("         %s++;\n", fv(uds, "RX_OVERFLOW"));
  s.print("      MessageConsumed = TRUE;\n");
  s.print("   }\n");
  s.print("\n");
  s.print("   /* Functionally addressed request */\n");
  if (standard)
    s.print("   if (%s&&((pCan_msg->Id & 0x7FF)==%s)&&(%s==TRUE))\n", bit31, fv(uds, "FUNC_RX_ID"), enable);
  else
    s.print("   if (%s&&((pCan_msg->Id & 0x7FFFFFFF)==%s)&&(%s==TRUE))\n", bit31, fv(uds, "FUNC_RX_ID"), enable);
  s.print("   {\n");
  // A second functional frame that arrives before the first is read replaces it.
  s.print("      memcpy(&UDS_%s_Broadcast_ReceiveFrame_CAN_%c, pCan_msg, sizeof(tBiosCanMsg));\n", u, l);
  s.print("      UDS_%s_Broadcast_ReceiveFrame_ReceiveFrameValid_CAN_%c = 1;\n", u, l);
  s.print("      MessageConsumed = TRUE;\n");
  s.print("   }\n");
  s.print("   return MessageConsumed;\n");
  s.print("}\n");
}

// Declares the port's FIFO storage: depth + 1 slots of one tBiosCanMsg each plus a pointer per
// slot, so RCV_BF_SZ 8 gives 9 slots. Also declares the broadcast slot, its valid flag and the
// hook's prototype.
void fifo_storage(ust_block* uds, ust_block* port) {
  const char* u = uds->cname.c_str();
  const char l = port_letter(port);
  const int depth = receive_depth(uds);
  f_hdr.print("extern FifoParams_t UDS_%s_FifoParamsRx_CAN_%c;\n", u, l);
  f_ram.print("FifoParams_t UDS_%s_FifoParamsRx_CAN_%c;\n", u, l);
  f_hdr.print("extern uint8 UDS_%s_FifoRx_CAN_%c[%d+1][sizeof(tBiosCanMsg)];\n", u, l, depth);
  f_ram.print("uint8 UDS_%s_FifoRx_CAN_%c[%d+1][sizeof(tBiosCanMsg)];\n", u, l, depth);
  f_hdr.print("extern uint8 *pUDS_%s_FifoRx_CAN_%c[%d+1];\n", u, l, depth);
  f_ram.print("uint8 *pUDS_%s_FifoRx_CAN_%c[%d+1];\n", u, l, depth);
  f_hdr.print("extern tBiosCanMsg UDS_%s_Broadcast_ReceiveFrame_CAN_%c;\n", u, l);
  f_ram.print("tBiosCanMsg UDS_%s_Broadcast_ReceiveFrame_CAN_%c;\n", u, l);
  f_hdr.print("extern boolean_T UDS_%s_Broadcast_ReceiveFrame_ReceiveFrameValid_CAN_%c;\n", u, l);
  f_ram.print("boolean_T UDS_%s_Broadcast_ReceiveFrame_ReceiveFrameValid_CAN_%c;\n", u, l);
  f_hdr.print("extern uint8 UDS_Can_CallbackAltHandlerRx%c(uint8 *can_msg);\n", l);
}

}  // namespace

// Prints the message framed by blank lines and ends the coder with status 2.
void uds_refuse(const char* message) {
  con("\n\n\n\n");
  con("%s", message);
  con("\n\n\n\n");
  coder_exit(2);
}

// Called once for each CAN port that references the block. Only the first call, judged by
// uds_can_ref_count, adds the ISO 15765 object to the link list and writes the timer hook, the
// boot minimum version and the boot code, using this port for the boot object. Every call writes
// the port's transmit function. In simulation the port is counted and nothing is written.
void gen_uds_can(ust_block* uds, ust_block* port) {
  ++uds_can_ref_count;
  if (!pf_uds) uds_refuse("Error:  UDS_CAN is not supported on this platform.");
  if (simulate_mode) return;
  const network_kind* k = port_network_kind(port);
  if (!k) uds_refuse("Error:  CAN port must have a network defined when UDS is defined.");
  if (uds_can_ref_count == 1) {
    f_ld.print("Coder_Services_ISO15765.o\n");
    timer_function();
    f_hdr.print("#define ISO15765_BOOT_MINVERSION       100\n");
    boot_version_functions();
    boot_object_step(uds, port);
  }
  transmit_function(uds, port, *k);
}

// Each UDS_CAN block the port names gets its storage, hook and receive functions. The hook call is
// OR-ed into MessageConsumed in the port's receive handler, so a frame counts as consumed when any
// hook takes it.
void gen_uds_fifo_decls(ust_block* port) {
  if (simulate_mode) return;
  for (ust_block* u : port_uds_blocks(port)) {
    fifo_storage(u, port);
    f_init.print("      MessageConsumed |= UDS_Can_CallbackAltHandlerRx%c(can_msg);\n", port_letter(port));
    receive_hook(u, port);
    receive_functions(u, port);
  }
}

// The FIFO fields are set before FifoInit and FifoOpen, and FifoSize is depth + 1 to match the
// storage fifo_storage declared. The overflow counter starts at 0.
void gen_uds_fifo_init(const std::string&, ust_block* port, void*) {
  if (simulate_mode) return;
  const char l = port_letter(port);
  for (ust_block* b : port_uds_blocks(port)) {
    const char* u = b->cname.c_str();
    f_init.print("      UDS_%s_FifoParamsRx_CAN_%c.pFifo      = &UDS_%s_FifoRx_CAN_%c[0][0];\n", u, l, u, l);
    f_init.print("      UDS_%s_FifoParamsRx_CAN_%c.ppFifo     = &pUDS_%s_FifoRx_CAN_%c[0];\n", u, l, u, l);
    f_init.print("      UDS_%s_FifoParamsRx_CAN_%c.FifoSize   = %d+1;\n", u, l, receive_depth(b));
    f_init.print("      UDS_%s_FifoParamsRx_CAN_%c.ElementSize= sizeof(tBiosCanMsg);\n", u, l);
    f_init.print("      UDS_%s_FifoParamsRx_CAN_%c.Head       = 0;\n", u, l);
    f_init.print("      UDS_%s_FifoParamsRx_CAN_%c.Tail       = 0;\n", u, l);
    f_init.print("      UDS_%s_FifoParamsRx_CAN_%c.Open       = FALSE;\n", u, l);
    f_init.print("      FifoInit(&(UDS_%s_FifoParamsRx_CAN_%c));\n", u, l);
    f_init.print("      FifoOpen(&(UDS_%s_FifoParamsRx_CAN_%c));\n", u, l);
    f_init.print("      %s=0;\n", fv(b, "RX_OVERFLOW"));
  }
}

// Adds every block the port's RPT_UDS group names, of any type.
void count_uds_port_refs(const std::string&, ust_block* port, void*) {
  uds_port_ref_total =
      static_cast<unsigned char>(uds_port_ref_total + can_group_blocks(port, "RPT_UDS", "UDS_DEF_").size());
}

// Emits one channel case per named block on the port, and refuses generation when the port has no
// network of a usable kind.
void gen_uds_channel_cases(const std::string&, ust_block* port, void*) {
  out_file& s = f_UDS_Slave;
  for (size_t i = 0, n = can_group_blocks(port, "RPT_UDS", "UDS_DEF_").size(); i < n; ++i) {
    const network_kind* k = port_network_kind(port);
    if (!k) uds_refuse("Error:  CAN port must have a network defined when it references a UDS handler.");
    s.print("        case E_ISO15765_CHANNEL_CAN_%02d:\n", port_number(port));
    s.print("           can_bus_for_jump = FLEXCAN_%c;\n", port_letter(port));
    baud_lookup(s, "           ", *k, port_letter(port));
    s.print("        break;\n");
  }
}

// Writes the scan_UDS process only when some port referenced a UDS_CAN block and the build is not
// simulating. The process is created and resumed at start-up, opens the engine once and refreshes
// its periodic timer every 5 ms.
void gen_scan_uds_decl() {
  if (simulate_mode || uds_can_ref_count < 1) return;
  f_hdr.print("extern VLOS_PROCESSID _scan_UDSPid;\n");
  f_hdr.print("extern VLOS_PROCESS scan_UDS();\n");
  f_ram.print("VLOS_PROCESSID _scan_UDSPid;\n");
  f_init.print("   VLOS_ResumeProcess(_scan_UDSPid=VLOS_CreateProcess((VLOS_PROCESS)scan_UDS,REGIONSIZE*2,prio_"
               "COMMUNICATIONS,\"scan_UDS\",0));\n");
  out_file& s = f_UDS_Slave;
  s.print("\n");
  s.print("VLOS_PROCESS scan_UDS()\n");
  s.print("{\n");
  s.print("   ISO15765Service_Open();\n");
  s.print("   while (1)\n");
  s.print("   {\n");
  s.print("      ISO15765Service_RefreshPeriodicTimer();\n");
  s.print("      VLOS_SleepMillisec(5);\n");
  s.print("   }\n");
  s.print("   return (0);\n");
  s.print("}\n");
}

// Clearing the count lets the next run's first gen_uds_can write the one-time code again.
void reset_uds() {
  uds_can_ref_count = 0;
  uds_port_ref_total = 0;
  reset_uds_services();
}
