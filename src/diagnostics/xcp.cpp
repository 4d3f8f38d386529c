/*
 * Generates the XCP slave. After the platform and simulation checks, gen_xcp walks the XCP_CAN,
 * XCP_ETH and XCP_SECURITY blocks through their generators, then writes header declarations, RAM
 * definitions and the slave routines into their output files. The global counts read after those
 * walks decide which parts appear: with no sessions nothing more is written, with no security
 * block stub key routines are written, and Ethernet blocks add the IP branches and the transmit
 * queue. Session numbers given to XCP_CAN blocks are kept in a map that xcp_session_number reads
 * back. reset_xcp zeroes all of this and resets the CAN and TCP parts before the next build.
 */
#include "diagnostics/xcp.h"

#include "diagnostics/xcp_kit.h"

#include <map>

#include "core/coder.h"
#include "core/files.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "service/stamped_name.h"

using xcp_kit::framed_error;

// gen_xcp prints these counts right after walking the matching blocks. It derives
// xcp_session_total as the CAN session count plus the TCP session count. reset_xcp sets all of
// them back to 0.
int xcp_can_session_count = 0, xcp_eth_block_count = 0, xcp_tcp_session_count = 0, xcp_security_block_count = 0;
int xcp_session_total = 0, xcp_next_session_number = 0;

namespace {

// Session numbers of the XCP_CAN blocks, given out by their session rows.
std::map<const ust_block*, int> session_numbers;
// Set only after gen_xcp passes the platform and simulation checks. xcp_frame_written reports it.
bool gen_xcp_ran = false;

// Written only when no XCP_SECURITY block was counted. The key buffer routine returns 0, the
// unlock returns FALSE and the seed length is set to 0.
void write_security_stubs() {
  f_hdr.print(
      "extern NativeVar_S  XcpApp_GetKeyBuffer( NativeVar_U sessionId, uint8 resource, Xcp_Key_t* XCP_STATE_TYPE * "
      "ppKey, uint8 keyLen );\n");
  out_file& s = f_XCP_Slave;
  s.print("\nNativeVar_S  XcpApp_GetKeyBuffer( NativeVar_U sessionId, uint8 resource, Xcp_Key_t* XCP_STATE_TYPE * ppKey, "
          "uint8 keyLen )\n");
  s.print("{\n");
  s.print("    return 0; /* no XCP_SECURITY block: no key is accepted */\n");
  s.print("}\n\n");
  s.print("NativeVar_S XcpApp_UnlockResource( NativeVar_U sessionId, uint8 resource, uint8 accessLevel, Xcp_StatePtr8 "
          "newAccessLevel  )\n");
  s.print("{\n");
  s.print("    return FALSE;\n");
  s.print("}\n\n");
  s.print("void XcpApp_GetSeed( NativeVar_U sessionId, uint8 resource, Xcp_Seed_t* XCP_STATE_TYPE * ppSeed, "
          "Xcp_StatePtr8 pSeedLen )\n");
  s.print("{\n");
  s.print("    *pSeedLen = (uint8_T)0;\n");
  s.print("}\n\n");
}

void write_slave_identification() {
  f_hdr.print("extern uint8_T SwRevisionTxt[];\n");
  // The A2L-file-name slave id row points at this array, so that row carries the application's
  // stamped name.
  f_ram.print("uint8_T SwRevisionTxt[] = {\"%s\"};\n", app_stamped_name().c_str());
  f_hdr.print("extern uint8_T g_XCPHadwareId[10];\n");
  f_ram.print("/* Filled with the hardware revision by XCPSlaveService_Open */\n");
  f_ram.print("uint8_T g_XCPHadwareId[10];\n");
  f_hdr.print("extern Xcp_SlaveId_t Xcp_SlaveIdStrings[];\n");
  f_hdr.print("extern const uint32_T Xcp_SlaveIdStringEntries;\n");
  f_ram.print("/* The XCP Slave Indentification strings supported for this application */\n");
  f_ram.print("Xcp_SlaveId_t Xcp_SlaveIdStrings[] = \n");
  f_ram.print("{\n");
  // Each row's first field is the length of its data: "Coder XCP Application" has 21 characters,
  // and g_XCPHadwareId is 10 bytes.
  f_ram.print("    { 21, XCP_SLAVEID_ASCII_TEXT, (uint8_T*)\"Coder XCP Application\", 0 },\n");
  f_ram.print("    { 50, XCP_SLAVEID_A2L_FILENAME, SwRevisionTxt, 1 },\n");
  f_ram.print("    { 10, XCP_SLAVEID_DRUMBAX_PLATFORM, g_XCPHadwareId, 0x80 },\n");
  f_ram.print("    INSERT_XCP_SLAVEID_T_NULL_ENTRY()\n");
  f_ram.print("};\n");
  // The sizeof ratio counts every row, the null entry included, so here it is 4.
  f_ram.print("const uint32_T Xcp_SlaveIdStringEntries = (sizeof(Xcp_SlaveIdStrings)/sizeof(Xcp_SlaveIdStrings[0]));\n");
}

void write_boot_jump() {
  out_file& s = f_XCP_Slave;
  f_hdr.print("extern void Xcp_GotoBoot_OnModuleSupportClose(uint32_T in_u32XCPModuleCloseParameter);\n");
  s.print("/*****************************************************************************\n");
  s.print(" * Xcp_GotoBoot_OnModuleSupportClose\n");
  s.print(" * \\brief   Stops app, jumps to Hboot or CustomerBoot, if equiped\n");
  s.print(" *****************************************************************************/\n");
  s.print("void Xcp_GotoBoot_OnModuleSupportClose(uint32_T in_u32XCPModuleCloseParameter)\n");
  s.print("{\n");
  s.print("   S_BrelHoftBootObj_V4_ISO15765* pBrelHoftBootObjV4;\n");
  s.print("   S_XCP_ModuleCloseParameter* pParameter = (S_XCP_ModuleCloseParameter*)&in_u32XCPModuleCloseParameter;\n");
  s.print("   /* S_XCP_ModuleCloseParameter Parameter = (S_XCP_ModuleCloseParameter)in_u32XCPModuleCloseParameter; */\n");
  s.print("   uint8_T uSessionRequestingBoot = pParameter->u8SessionRequestingBoot;\n");
  s.print("   /* boolean_T bUseCustomerBoot = pParameter->bUseCustomerBoot; */\n\n");
  // A session index past the end of Xcp_SessionConfigs returns without locking I/O or rebooting.
  s.print("   if (uSessionRequestingBoot >= _countof(Xcp_SessionConfigs))\n");
  s.print("      return;\n\n");
  s.print("   if (Xcp_SessionConfigs[uSessionRequestingBoot].transportLayerId == XCP_CAN)\n");
  s.print("   {\n");
  s.print("      pBrelHoftBootObjV4 = (S_BrelHoftBootObj_V4_ISO15765*)BrelHoftBootObj_V4Buffer_GetFromHardBoot();\n");
  s.print("      if (pBrelHoftBootObjV4 != NULL)\n");
  s.print("      {\n");
  s.print("         switch (uSessionRequestingBoot)\n");
  s.print("         {\n");
  // Each XCP_CAN block prints its own case inside this switch through gen_xcp_can_boot_cases.
  for_each_block_of_type(block_tree, "XCP_CAN", gen_xcp_can_boot_cases, nullptr);
  s.print("             default:\n");
  s.print("               break;\n");
  s.print("         }\n");
  s.print("#ifdef ENABLE_NVBOOTOBJ_FLAG_DEFINED\n");
  s.print("         pBrelHoftBootObjV4->V3.uAvailable1 = 0;\n");
  s.print("         pBrelHoftBootObjV4->V3.uEnableNVBootObj = 1;\n");
  s.print("#else\n");
  s.print("         pBrelHoftBootObjV4->V3.uAvailable1 = 0x80;\n");
  s.print("#endif\n");
  s.print("         pBrelHoftBootObjV4->V3.bUseInitialProtocol = TRUE;\n");
  s.print("         pBrelHoftBootObjV4->V3.u8BootAccessLevel = 1;\n");
  s.print("         pBrelHoftBootObjV4->V3.u8BootProtocol = 17; /* PROTOCOL_XCP */\n");
  s.print("         pBrelHoftBootObjV4->V3.bExternalWatchdogEnabled = FALSE;\n");
  s.print("         BootMailBox_BootObj_Post(pBrelHoftBootObjV4, PV4);\n");
  s.print("      }\n");
  s.print("   }\n");
  // With Ethernet blocks, an IP branch follows the CAN branch. The bare block after it runs for
  // every in-range session, so whichever branch ran, the I/O is locked and the core rebooted.
  if (xcp_eth_block_count > 0) xcp_write_boot_ip_branch();
  s.print("   {\n");
  s.print("         SetIOLock();\n");
  s.print("         ModuleSupport_Reboot_ControlCore(FALSE);\n");
  s.print("   }\n");
  s.print("}\n\n");
}

void write_program_reset() {
  out_file& s = f_XCP_Slave;
  s.print("/* The XCP slave driver expects this routine to do what the PROGRAM_RESET command\n");
  s.print("   needs; it may reset the device. */\n");
  s.print("Xcp_ProgramState XcpApp_ProgramReset(NativeVar_U sessionId)\n");
  s.print("{\n");
  // Unless a case printed by the block generators sets this to 0 or 1, the routine returns
  // PROGRAM_INVALIDSTATE.
  s.print("   uint8_T current_app_code = PROGRAM_INVALIDSTATE;\n\n");
  s.print("   if (Xcp_SessionConfigs[sessionId].transportLayerId == XCP_CAN)\n");
  s.print("   {\n");
  s.print("      switch (sessionId)\n");
  s.print("      {\n");
  for_each_block_of_type(block_tree, "XCP_CAN", gen_xcp_can_reset_control, nullptr);
  s.print("         default:\n");
  s.print("         break;\n");
  s.print("      }\n");
  s.print("   }\n");
  // The IP branch is printed only when Ethernet blocks were counted, matching write_boot_jump.
  if (xcp_eth_block_count > 0) {
    s.print("   else if (Xcp_SessionConfigs[sessionId].transportLayerId == XCP_IP)\n");
    s.print("   {\n");
    for_each_block_of_type(block_tree, "XCP_ETH", gen_xcp_tcp_reset_control, nullptr);
    s.print("   }\n");
  }
  s.print("   if (current_app_code == 0)\n");
  s.print("      return PROGRAM_FINISHED;\n");
  s.print("   else if (current_app_code == 1)\n");
  s.print("      return PROGRAM_REJECTED;\n");
  s.print("   return PROGRAM_INVALIDSTATE;\n");
  s.print("}\n\n");
}

void write_refresh_timer() {
  out_file& s = f_XCP_Slave;
  // These file-scope statics live in the slave file. XCPSlaveService_Open also sets lastAppTime,
  // so the first poll interval counts from opening.
  s.print("static uint32 lastAppTime=0;\n");
  s.print("static uint32 deltaAppTime_us=0;\n");
  s.print("static NativeVar_S ListeningFileDescriptor=0;\n");
  f_hdr.print("extern void XCPSlaveService_RefreshPeriodicTimer(void);\n");
  s.print("void XCPSlaveService_RefreshPeriodicTimer(void)\n");
  s.print("{\n");
  s.print("    boolean_T bHasCMDPacket = FALSE;\n");
  s.print("    uint8_T msg_data[8];\n");
  s.print("    uint8_T msg_length;\n");
  s.print("    uint32_T msg_id;\n");
  s.print("    uint8_T id_type;\n\n");
  // Each CAN and Ethernet block prints its receive step here, ahead of the poll test that reads
  // bHasCMDPacket.
  for_each_block_of_type(block_tree, "XCP_CAN", gen_xcp_can_receive, nullptr);
  for_each_block_of_type(block_tree, "XCP_ETH", gen_xcp_tcp_receive, nullptr);
  // The timed call runs only when no command packet arrived. Microseconds accumulate until they
  // exceed 1000 times XCP_POLL_INTERVAL, which is 5000 with the interval of 5 defined in gen_xcp.
  // The sum is then reset to 0, so any excess is dropped.
  s.print("    if (bHasCMDPacket == FALSE)\n");
  s.print("    {\n");
  s.print("        deltaAppTime_us += GetClockTime_diff_uS(&lastAppTime);\n");
  s.print("        if (deltaAppTime_us > (1000 * XCP_POLL_INTERVAL))\n");
  s.print("        {\n");
  s.print("            deltaAppTime_us = 0;\n");
  s.print("            Xcp_CmdProcessor();\n");
  s.print("        }\n");
  s.print("    }\n");
  s.print("}\n\n");
}

void write_service_open() {
  out_file& s = f_XCP_Slave;
  f_hdr.print("extern void XCPSlaveService_Open(void);\n");
  s.print("void XCPSlaveService_Open(void)\n");
  s.print("{\n");
  s.print("    /* Valid after ReadModuleConfig(); */\n");
  s.print("    extern E_EcuHwMaj g_eEcuHwMaj;\n");
  s.print("    extern uint8_T g_u8EcuHwMin;\n");
  s.print("    static const uint8_T u8NibbleToASCII[] = \"0123456789ABCDEF\";\n\n");
  s.print("    ReadModuleConfig();\n");
  // Worked: a major of 0x3A and a minor of 0x05 give "0x3A,0x05", nine characters plus the
  // terminator in the 10 bytes.
  s.print("    g_XCPHadwareId[0] = '0';\n");
  s.print("    g_XCPHadwareId[1] = 'x';\n");
  s.print("    g_XCPHadwareId[2] = u8NibbleToASCII[((uint8_T)g_eEcuHwMaj >> 4) & 0x0F];\n");
  s.print("    g_XCPHadwareId[3] = u8NibbleToASCII[(uint8_T)g_eEcuHwMaj & 0x0F];\n");
  s.print("    g_XCPHadwareId[4] = ',';\n");
  s.print("    g_XCPHadwareId[5] = '0';\n");
  s.print("    g_XCPHadwareId[6] = 'x';\n");
  s.print("    g_XCPHadwareId[7] = u8NibbleToASCII[(g_u8EcuHwMin >> 4) & 0x0F];\n");
  s.print("    g_XCPHadwareId[8] = u8NibbleToASCII[g_u8EcuHwMin & 0x0F];\n");
  s.print("    g_XCPHadwareId[9] = 0;\n");
  s.print("    GetClockTime_diff_uS(&lastAppTime);\n");
  s.print("    Xcp_Initialize(); /* 3.1.1 in User Guide */\n");
  // Ethernet blocks print their initialisation after Xcp_Initialize.
  for_each_block_of_type(block_tree, "XCP_ETH", gen_xcp_tcp_init, nullptr);
  s.print("}\n\n");
}

// The queue of packets for the TCP sessions, drained by the service routine.
void write_tcp_transmit_queue() {
  // An entry holds a port, a byte count, and at most one FIFO buffer plus the IP header of data.
  f_hdr.print("typedef struct {\n");
  f_hdr.print("uint16_T port; \n");
  f_hdr.print("uint16_T numBytes;\n");
  f_hdr.print("uint8_T  data[XCP_TCP_FIFO_BUF_SIZE + XCPIP_HEADERSIZE];\n");
  f_hdr.print("}  XCP_IP_Fifo_st;\n");
  xcp_kit::declare("uint8 XCP_IP_FifoTx[XCP_TCP_FIFO_BUF][ sizeof(XCP_IP_Fifo_st) ];\n");
  xcp_kit::declare("uint8 *pXCP_IP_FifoTx[XCP_TCP_FIFO_BUF];\n");
  xcp_kit::declare("FifoParams_t XCP_IP_FifoParamsTx;\n");
  f_hdr.print("extern uint16 XCP_IP_FifoParamsTx_Overflow;\n");
  f_ram.print("uint16 XCP_IP_FifoParamsTx_Overflow=0;\n");
  f_hdr.print("extern void XcpApp_IpTransmit( uint16 port, Xcp_StatePtr8 pBytes, uint16 numBytes );\n");
  out_file& s = f_XCP_Slave;
  s.print("void XcpApp_IpTransmit( uint16 port, Xcp_StatePtr8 pBytes, uint16 numBytes )\n");
  s.print("{\n");
  s.print("   PSW ps;\n");
  s.print("   XCP_IP_Fifo_st XCP_IP_Fifo_entry;\n");
  s.print("   uint16 i;\n\n");
  s.print("   /* at most one element's bytes */\n");
  // Longer packets are clipped, not refused. The clipped count is what is queued and what the
  // callback is given.
  s.print("   if (numBytes > sizeof(XCP_IP_Fifo_entry.data))\n");
  s.print("      numBytes = sizeof(XCP_IP_Fifo_entry.data);\n");
  s.print("   XCP_IP_Fifo_entry.port = port;\n");
  s.print("   XCP_IP_Fifo_entry.numBytes = numBytes;\n");
  s.print("   for (i = 0; i < numBytes; i++)\n");
  s.print("      XCP_IP_Fifo_entry.data[i] = pBytes[i];\n");
  // disable and restore bracket FifoWrite. When the queue is full the entry is dropped and counted
  // in XCP_IP_FifoParamsTx_Overflow.
  s.print("   disable(&ps);\n");
  s.print("   if (FifoWrite(&(XCP_IP_FifoParamsTx), (uint8 *)&XCP_IP_Fifo_entry) == STATUS_FAIL)\n");
  s.print("      XCP_IP_FifoParamsTx_Overflow++;\n");
  s.print("   restore(ps);\n");
  // The callback is called whether or not the write succeeded.
  s.print("   XcpIp_TxCallback( port, numBytes );\n");
  s.print("}\n\n");
}

}  // namespace

// Counts the timed rate groups, first_timed_group to last_timed_group inclusive, that hold any
// blocks.
int count_used_rate_groups() {
  int n = 0;
  for (int g = first_timed_group; g <= last_timed_group; ++g)
    if (rate_group_table[g].blocks) ++n;
  return n;
}

void gen_xcp(ust_block* root) {
  if (!pf_xcp) framed_error("Error:  XCP communication is not supported on this platform.\n");
  // In simulation, only a warning is printed, framed by four line ends, and gen_xcp_ran stays
  // false.
  if (simulate_mode) {
    con("\n\n\n\n");
    con("Warning:  XCP communication is not supported in Simulation.\n");
    con("\n\n\n\n");
    return;
  }
  gen_xcp_ran = true;
  // 3-5. The transports and the security block.
  for_each_block_of_type(root, "XCP_CAN", gen_xcp_can_config, nullptr);
  // Each define is printed right after its transport walk, so it carries the count that walk left.
  f_hdr.print("#define XCP_CAN_SESSION_COUNT %d\n", xcp_can_session_count);
  for_each_block_of_type(root, "XCP_ETH", gen_xcp_tcp_config, nullptr);
  f_hdr.print("#define XCP_TCP_SESSION_COUNT %d\n", xcp_tcp_session_count);
  for_each_block_of_type(root, "XCP_SECURITY", gen_xcp_seed_key, nullptr);
  // 6.
  xcp_session_total = xcp_can_session_count + xcp_tcp_session_count;
  // With no sessions, no stubs, tables or routines are written, and gen_scan_xcp_decl also writes
  // nothing.
  if (xcp_session_total == 0) return;
  // 7-8.
  if (xcp_security_block_count == 0) write_security_stubs();
  if (xcp_can_session_count > 0) {
    f_hdr.print("/* Enumeration indicating CAN resource assigned to an XCP CAN connection */\n");
    f_hdr.print("typedef enum\n");
    f_hdr.print("{\n");
    for_each_block_of_type(root, "XCP_CAN", gen_xcp_transport_row, nullptr);
    f_hdr.print("}E_XCP_CAN_Resource;\n");
  }
  // 9.
  f_hdr.print("extern const uint8_T g_u8XCPSessionCount;\n");
  // The session count is built from the two defines printed earlier in the header.
  f_ram.print("const uint8_T g_u8XCPSessionCount = (XCP_CAN_SESSION_COUNT + XCP_TCP_SESSION_COUNT);\n");
  // 10.
  if (xcp_tcp_session_count > 0) {
    f_hdr.print("extern NativeVar_S XCP_IP_ActiveFileDescriptors[XCP_TCP_SESSION_COUNT];\n");
    f_hdr.print("extern uint8_T XCP_IP_PeerIPAddresses[XCP_TCP_SESSION_COUNT][4];\n");
    f_hdr.print("extern uint16_T XCP_IP_PeerIPPorts[XCP_TCP_SESSION_COUNT];\n");
    f_ram.print("/* The mapping of XCP sessions to sockets */\n");
    f_ram.print("NativeVar_S XCP_IP_ActiveFileDescriptors[XCP_TCP_SESSION_COUNT];\n");
    f_ram.print("uint8_T XCP_IP_PeerIPAddresses[XCP_TCP_SESSION_COUNT][4];\n");
    f_ram.print("uint16_T XCP_IP_PeerIPPorts[XCP_TCP_SESSION_COUNT];\n");
  }
  // 11-12.
  write_slave_identification();
  f_hdr.print("#define XCP_POLL_INTERVAL                5           /* Measured in ms */\n");
  // 13-14. The sessions.
  f_hdr.print("extern Xcp_SessionConfig_t Xcp_SessionConfigs[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT];\n");
  f_ram.print("Xcp_SessionConfig_t Xcp_SessionConfigs[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT] =\n");
  f_ram.print("{\n");
  for_each_block_of_type(root, "XCP_CAN", gen_xcp_can_session_cfg, nullptr);
  for_each_block_of_type(root, "XCP_ETH", gen_xcp_tcp_session_cfg, nullptr);
  f_ram.print("};\n");
  f_hdr.print("extern Xcp_Session_t Xcp_Sessions[XCP_CAN_SESSION_COUNT + XCP_TCP_SESSION_COUNT];\n");
  f_ram.print("Xcp_Session_t Xcp_Sessions[XCP_CAN_SESSION_COUNT + XCP_TCP_SESSION_COUNT];\n");
  // 15-19. The routines.
  write_boot_jump();
  write_program_reset();
  write_refresh_timer();
  // The queue depends on the Ethernet block count, not on the TCP session count.
  if (xcp_eth_block_count > 0) write_tcp_transmit_queue();
  write_service_open();
}

// Reads xcp_session_total, so it must run after gen_xcp. Only then is the scan process declared
// and created in init.
void gen_scan_xcp_decl() {
  if (xcp_session_total < 1) return;
  f_hdr.print("extern VLOS_PROCESSID _scan_XCPPid;\n");
  f_hdr.print("extern VLOS_PROCESS scan_XCP();\n");
  f_ram.print("VLOS_PROCESSID _scan_XCPPid;\n");
  f_init.print("   VLOS_ResumeProcess(_scan_XCPPid=VLOS_CreateProcess((VLOS_PROCESS)scan_XCP,REGIONSIZE*3,prio_RESYNC,"
               "\"scan_XCP\",0));\n");
}

// Gives -1 for a block that was never given a number.
int xcp_session_number(const ust_block* b) {
  auto it = session_numbers.find(b);
  return it == session_numbers.end() ? -1 : it->second;
}

// A later call for the same block replaces its number.
void xcp_set_session_number(const ust_block* b, int n) { session_numbers[b] = n; }
bool xcp_frame_written() { return gen_xcp_ran; }

// Returns every count, the session map and the ran flag to their starting state, then resets the
// CAN and TCP generators.
void reset_xcp() {
  xcp_can_session_count = xcp_eth_block_count = xcp_tcp_session_count = xcp_security_block_count = 0;
  xcp_session_total = xcp_next_session_number = 0;
  session_numbers.clear();
  gen_xcp_ran = false;
  reset_xcp_can();
  reset_xcp_tcp();
}
