// XCP over CAN: the session frame, the transport tables of each XCP_CAN
// block, its receive path and code, and the seed and key routines.
#include <gtest/gtest.h>

#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "diagnostics/xcp.h"
#include "gen_fixture.h"

namespace {

using e2e::contains;
using gen_test::console_of;
using gen_test::count_of;
using gen_test::template_block;

// Two CAN ports, A with X.ONE and B with X.TWO, each on a J1939 network.
class xcp_fixture : public testing::Test, public gen_fixture {
 public:
  // Opens the XCP slave file and turns on the XCP and ZEPH flags before each test, as the security
  // fixture does.
  void SetUp() override {
    f_XCP_Slave.open(app_basename + "_xcp.c", "w+");
    pf_xcp = 1;
    pf_zeph = 1;
  }
  void TearDown() override {
    // Tests point rate-group entries at rg_node objects on their own stack. Clearing every entry
    // stops later tests from following those dangling pointers.
    for (int g = 0; g < num_rate_groups; ++g) rate_group_table[g].blocks = nullptr;
    f_XCP_Slave.close();
  }

  // Builds two CAN ports: P.A on the J1939 network with X.ONE, and P.B on the custom network with
  // X.TWO. Extra blocks can be appended through more.
  void read_app(const gen_test::values& one, const gen_test::values& two, const std::string& more = "") {
    gen_test::values a = one, b = two;
    read(template_block("J1939_NTW", "N.J", {{"RATEGRP", "\"10\""}}) +
         template_block("CUSTOM_NTW", "N.C", {{"RATEGRP", "\"10\""}}) +
         template_block("CAN_PORT", "P.A", {{"RATEGRP", "\"10\""}, {"CAN_NTW_1", "N.J"}, {"XCP_DEF_1", "X.ONE"}}) +
         template_block("CAN_PORT", "P.B", {{"RATEGRP", "\"10\""}, {"CAN_NTW_1", "N.C"}, {"XCP_DEF_1", "X.TWO"}}) +
         template_block("XCP_CAN", "X.ONE", a) + template_block("XCP_CAN", "X.TWO", b) + more);
    // Port indices are set by hand, so P.A sends on CANPORT_A and P.B on CANPORT_B, as the send
    // calls checked below show.
    block("P.A")->can_port_index() = 0;
    block("P.B")->can_port_index() = 1;
    // Each XCP block gets a separate slot range, 600 and 700, so their storage does not overlap.
    gen_test::give_slots(block("X.ONE"), 600, gen_test::owns_storage);
    gen_test::give_slots(block("X.TWO"), 700, gen_test::owns_storage);
  }
  // Compiles the declarations, the tables, the start-up and handler lines
  // and the routines; "" when they compile.
  std::string compile_xcp() {
    // Wraps the generated text with stubs for the arrays and per-network image tables it refers
    // to. The start-up lines go inside a handler that provides can_msg and MessageConsumed. The
    // block code goes inside a task that provides the ti1 and ti2 loop counters.
    const std::string c = "#include \"coder_runtime.h\"\n#include <string.h>\n"
                          "INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000];\n"
                          "#define J1939_PORTS 1\n#define CUSTOM_PORTS 1\n"
                          "J1939Image_t J1939ImagesApp[1]; CustomImage_t CUSTOMImagesApp[1];\n" +
                          file("tmp_hdr.h") + "\n" + file("tmp_ram.c") +
                          "\nvoid handler(uint8* can_msg) {\n uint8 MessageConsumed = 0;\n" + file("tmp_init.c") +
                          "\n}\n" + slave() + "\nvoid task(void) {\n INTEGER ti1, ti2;\n" + code() + "\n}\n";
    const std::string src = app_basename + "_check.c";
    e2e::write_file(src, c);
    // Only a syntax check is done. A call to a routine that has no declaration is made an error,
    // so a missing or misnamed routine fails the check.
    const std::string cmd = "cc -std=gnu99 -fsyntax-only -Werror=implicit-function-declaration -Wno-unused -I " +
                            e2e::quote(RUNTIME_INCLUDE) + " " + e2e::quote(src) + " > " + e2e::quote(src + ".out") +
                            " 2>&1";
    return std::system(cmd.c_str()) == 0 ? "" : e2e::read_file(src + ".out");
  }
  // Flushes the slave file before reading it by name, for the same reason as in the security
  // fixture.
  std::string slave() {
    std::fflush(f_XCP_Slave.fp());
    return e2e::read_file(app_basename + "_xcp.c");
  }
};

}  // namespace

// X.ONE has two DAQ lists of three ODTs and asks for a 100-byte receive buffer. X.TWO asks for 20
// bytes and uses different identifier types for receive and transmit.
TEST_F(xcp_fixture, SessionsTablesAndStubs) {
  read_app({{"DAQ_COUNT", "2"}, {"ODT_COUNT", "3"}, {"RCV_BF_SZ", "100"}},
           {{"RCV_BF_SZ", "20"}, {"RX_ID_TYPE", "0"}, {"TX_ID_TYPE", "1"}});
  // Rate groups 10 and 160 each hold one block. Two timed groups are therefore in use, and each
  // session gets numEvents 2.
  rg_node n10{block("N.J"), nullptr, nullptr}, n160{block("N.C"), nullptr, nullptr};
  rate_group_table[rate_group_index_ms(10)].blocks = &n10;
  rate_group_table[rate_group_index_ms(160)].blocks = &n160;
  const std::string console = console_of([] { gen_xcp(block_tree); });
  const std::string x1 = block("X.ONE")->cname, x2 = block("X.TWO")->cname;
  const std::string hdr = file("tmp_hdr.h"), ram = file("tmp_ram.c"), s = slave();
  EXPECT_TRUE(contains(hdr, "#define XCP_CAN_SESSION_COUNT 2\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP_TCP_SESSION_COUNT 0\n"));
  // Session numbers follow the order of the block walk: X.ONE is 0 and X.TWO is 1.
  EXPECT_EQ(xcp_session_total, 2);
  EXPECT_EQ(xcp_session_number(block("X.ONE")), 0);
  EXPECT_EQ(xcp_session_number(block("X.TWO")), 1);
  // The figures fit 2 DAQ lists × 3 ODTs × 7 entries = 42. The second list starts at PID 3 and
  // entry 21, that is 3 × 7.
  EXPECT_TRUE(contains(ram, "Xcp_OdtEntryAddr_t    Xcp" + x1 + "_OdtEntryAddrs[ 42 ];\n"));
  EXPECT_TRUE(contains(ram, "Xcp_DaqStates[ 2 ];\n") || contains(ram, "Xcp" + x1 + "_DaqStates[ 2 ];\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP" + x1 + "_NUM_CHANNELS 5\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP" + x1 + "_CAN_DAQ1_START       (XCP" + x1 + "_CAN_DAQ0_END  + 1)\n"));
  for (const char* row : {"/* firstPid */            0,", "/* firstPid */            3,",
                          "/* idxDaqStart */         0,", "/* idxDaqStart */         21,"})
    EXPECT_TRUE(contains(ram, row)) << row;
  // X.ONE's 100 becomes 43 on CAN, while X.TWO's 20 is kept. Over TCP, 100 stays 100, as checked
  // further down.
  EXPECT_EQ(count_of(ram, "        /* maxBlockSize */          43,\n"), 1);
  EXPECT_EQ(count_of(ram, "        /* maxBlockSize */          20,\n"), 1);
  EXPECT_EQ(count_of(ram, "        /* numEvents */             2,\n"), 2);
  // Neither session has security, so both are left unprotected, and exactly two session warnings
  // are printed.
  EXPECT_EQ(count_of(ram, "        /* defResourceProtection */ 0,\n"), 2);
  EXPECT_EQ(count_of(console, "Warning:  XCP session "), 2) << console;
  EXPECT_TRUE(contains(console, "Warning:  XCP session 1 of X.TWO is not protected.\n")) << console;
  EXPECT_TRUE(contains(hdr, "typedef enum\n{\n    XCP_Transport_" + x1 + ",\n    XCP_Transport_" + x2 +
                                ",\n}E_XCP_CAN_Resource;\n"));
  // The command row follows RX_ID_TYPE, the others TX_ID_TYPE.
  EXPECT_TRUE(contains(ram, "XCPCAN_INVALID_MSGOBJID,\n        /* msgIdExtended */ FALSE\n"));
  // With no security block, the seed routine reports a zero-length seed.
  EXPECT_TRUE(contains(s, "    *pSeedLen = (uint8_T)0;\n"));
  // The send routine is chosen by the port's network type, and the port letter comes from the port
  // index.
  EXPECT_TRUE(contains(s, "XcpOnJ1939SendMsgNow(TRUE, CANPORT_A, pChannelCfg->msgId, &NmtCanMessageBuffer, bufferLen);"));
  EXPECT_TRUE(contains(s, "XcpOnCustomSendMsgNow(TRUE, CANPORT_B, pChannelCfg->msgId, &NmtCanMessageBuffer, bufferLen);"));
  EXPECT_TRUE(contains(s, "         case 1:\n         if ("));
  EXPECT_TRUE(contains(s, "             case 1:\n"));
  EXPECT_TRUE(contains(s, "CAN_FillBrelHoftBootObj(&pBrelHoftBootObjV4->V3, FLEXCAN_B, baud);"));
  EXPECT_TRUE(contains(ram, "uint8_T SwRevisionTxt[] = {\""));
  // The block's code reads its session number back.
  gen_xcp_can(block("X.TWO"));
  // The block code tests the connection flag through the session number, 1 for X.TWO.
  EXPECT_TRUE(contains(code(), " if(Xcp_Sessions[1].isConnected)\n"));
  // Each FIFO declaration is given its port letter. Only X.ONE's FIFO initialisation is added
  // before the compile check.
  char a = 'A', b = 'B';
  gen_xcp_fifo_decls("XCP_CAN", block("X.ONE"), &a);
  gen_xcp_fifo_decls("XCP_CAN", block("X.TWO"), &b);
  gen_xcp_fifo_init("XCP_CAN", block("X.ONE"), nullptr);
  EXPECT_EQ(compile_xcp(), "");
}

// X.ONE uses a 15-entry receive buffer. X.TWO uses standard identifiers and a 2048-entry buffer.
TEST_F(xcp_fixture, ReceivePathOfAPort) {
  read_app({{"RCV_BF_SZ", "15"}}, {{"RX_ID_TYPE", "0"}, {"RCV_BF_SZ", "2048"}});
  gen_xcp(block_tree);
  // clear() drops what gen_xcp wrote, so the counts below see only the FIFO declarations.
  clear();
  char letter = 'B';
  gen_xcp_fifo_decls("XCP_CAN", block("X.ONE"), &letter);
  gen_xcp_fifo_decls("XCP_CAN", block("X.TWO"), &letter);
  const std::string x2 = block("X.TWO")->cname;
  const std::string init = file("tmp_init.c"), s = slave();
  // Both blocks are declared with letter B, but exactly one handler line is expected in the
  // start-up text.
  EXPECT_EQ(count_of(init, "XCP_Can_CallbackAltHandlerRx"), 1);
  EXPECT_TRUE(contains(init, "      MessageConsumed |= XCP_Can_CallbackAltHandlerRxB(can_msg);\n"));
  // Standard-identifier receive: the message is accepted only with bit 31 clear, and the
  // identifier is compared under the 11-bit mask.
  EXPECT_TRUE(contains(s, "   (!(pCan_msg->Id & 0x80000000))&&\n   (((pCan_msg->Id & 0x7FF) & "));
  // The FIFO arrays have one row more than RCV_BF_SZ, here 2048 + 1. The FIFO size at
  // initialisation is likewise 15 + 1.
  EXPECT_TRUE(contains(file("tmp_ram.c"), "uint8 XCP_" + x2 + "_FifoRx[2048+1][sizeof(tBiosCanMsg)];\n"));
  // The copied data length is clipped to at most 8 bytes.
  EXPECT_TRUE(contains(s, "      n = (pMsg->Length > 8) ? 8 : pMsg->Length;\n"));
  clear();
  gen_xcp_fifo_init("XCP_CAN", block("X.ONE"), nullptr);
  EXPECT_TRUE(contains(file("tmp_init.c"), "_FifoParamsRx.FifoSize   = 15+1;\n"));
}

// XCP_SECURITY names N.J, a network block rather than a security block, so gen_xcp must exit with
// code 2.
TEST_F(xcp_fixture, SecurityFieldNamingNoSecurityBlockEndsTheRun) {
  read_app({{"XCP_SECURITY", "N.J"}}, {});
  int code = -1;
  const std::string console = console_of([&] { code = exit_code_of([] { gen_xcp(block_tree); }); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(contains(console, "The XCP_SECURITY input on X.ONE must reference an XCP_SECURITY block")) << console;
}

// The port has no CAN_NTW_1. Generation must stop with code 2 before writing any XCP frame.
TEST_F(xcp_fixture, PortWithoutNetworkEndsTheRun) {
  read(template_block("CAN_PORT", "P.A", {{"RATEGRP", "\"10\""}, {"XCP_DEF_1", "X.ONE"}}) +
       template_block("XCP_CAN", "X.ONE", {}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(exit_code_of([] { gen_xcp(block_tree); }), 2);
  EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(),
                       "\n\n\n\nError:  CAN port must have a network defined when XCP is defined.\n\n\n\n"));
}

// Two CAN sessions and a three-instance XCP_ETH: the TCP sessions follow the
// CAN ones, each with its socket slot and transport record, and the whole
// text with the block's code compiles.
TEST_F(xcp_fixture, TcpSessionsFollowTheCanSessions) {
  // RPT 3 makes three XCP_ETH instances. Each has 2 DAQ lists, 3 ODTs and 4 signals per ODT, and
  // listens on port 13401.
  read_app({}, {},
           template_block("XCP_ETH", "X.ETH",
                          {{"RATEGRP", "\"160\""}, {"DAQ_COUNT", "2"}, {"ODT_COUNT", "3"}, {"ODT_SIGNALS", "4"},
                           {"RCV_BF_SZ", "100"}, {"XCP_PORT", "13401"}},
                          {{"RPT", 3}}));
  // The TCP block gets its own slot range, 800, apart from the CAN blocks.
  gen_test::give_slots(block("X.ETH"), 800, gen_test::owns_storage);
  // The 10 ms group holds N.J and the 160 ms group holds X.ETH, so again each session has two
  // events.
  rg_node n10{block("N.J"), nullptr, nullptr}, n160{block("X.ETH"), nullptr, nullptr};
  rate_group_table[rate_group_index_ms(10)].blocks = &n10;
  rate_group_table[rate_group_index_ms(160)].blocks = &n160;
  gen_xcp(block_tree);
  const std::string x = block("X.ETH")->cname;
  const std::string hdr = file("tmp_hdr.h"), ram = file("tmp_ram.c"), s = slave();
  EXPECT_TRUE(contains(hdr, "#define XCP_CAN_SESSION_COUNT 2\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP_TCP_SESSION_COUNT 3\n"));
  // There are 2 CAN sessions plus 3 TCP sessions, giving five session rows, each with two events.
  EXPECT_EQ(xcp_session_total, 5);
  EXPECT_EQ(count_of(ram, "        /* pTransportCfg */"), 5);
  EXPECT_EQ(count_of(ram, "        /* numEvents */             2,\n"), 5);
  for (int i = 0; i < 3; ++i) {
    const std::string xs = x + "_" + std::to_string(i);
    // TCP instance i is session 2 + i, after the CAN sessions. Its socket port field is the
    // instance's own zero-based index i.
    EXPECT_EQ(xcp_tcp_session_number(i), 2 + i);
    EXPECT_TRUE(contains(ram, "&Xcp" + xs + "_SessionCfg,\n"));
    EXPECT_TRUE(contains(ram, "XcpIp_SessionCfg_t Xcp" + xs + "_SessionCfg =\n{\n    /* pChannelCfgs */       Xcp" + xs +
                                  "_ChannelCfgs,\n    /* pChannel */           Xcp" + xs + "_Channels,\n    /* port */    "
                                  "           " + std::to_string(i) + ", /* zero based session index */\n"));
  }
  // The CAN rows come first, in walker order.
  EXPECT_LT(ram.find("&Xcp" + block("X.TWO")->cname + "_SessionCfg,"), ram.find("&Xcp" + x + "_0_SessionCfg,"));
  // Only the three TCP rows carry these values: no command handler, ODT entries of up to 127, the
  // IP transport, and the block size 100 kept as given.
  EXPECT_EQ(count_of(ram, "        /* pCmdProc */        NULL,\n"), 3);
  EXPECT_EQ(count_of(ram, "        /* maxOdtEntryLen */  127, \n"), 3);
  EXPECT_EQ(count_of(ram, "        /* transportLayerId */XCP_IP,\n"), 3);
  EXPECT_EQ(count_of(ram, "        /* maxBlockSize */          100,\n"), 3);  // no cap over TCP
  // 24 entries = 2 DAQ lists × 3 ODTs × 4 signals.
  EXPECT_EQ(count_of(ram, "        /* totOdtEntries */         24,\n"), 3);
  // D = 2, O = 3, N = 4.
  EXPECT_TRUE(contains(ram, "Xcp_OdtEntryAddr_t    Xcp" + x + "_2_OdtEntryAddrs[ 24 ];\n"));
  // The second DAQ list starts at entry 12 = 3 ODTs × 4 entries.
  EXPECT_TRUE(contains(ram, "        /* idxDaqStart */         12,\n        /* numOdtEntriesPerOdt */ 4,\n"));
  EXPECT_TRUE(contains(hdr, "* DAQ data structures for " + x + " session 1\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP" + x + "_1_NUM_CHANNELS 5\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP" + x + "_1_RX_CMD_NUMBUF        100\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP" + x + "_1_DAQ1_NUMBUF (3)\n"));
  // 2 DAQ lists × 3 sessions × 16 elements give 96 FIFO elements.
  EXPECT_TRUE(contains(hdr, "#define XCP_TCP_FIFO_BUF 96\n"));  // 2 x 3 x 16
  EXPECT_TRUE(contains(ram, "    { /* DAQ1 channel */\n"));
  EXPECT_TRUE(contains(ram, "/* The mapping of XCP sessions to sockets */\n"));
  // A boot request from a TCP session is handled separately. It takes its local port from the
  // XCP_PORT_T record.
  EXPECT_TRUE(contains(s, "      else if (Xcp_SessionConfigs[uSessionRequestingBoot].transportLayerId == XCP_IP)\n"));
  EXPECT_TRUE(contains(s, "            TempBootObjV5.u16LocalIpPort = " + gen_test::rec(block("X.ETH"), "XCP_PORT_T").value +
                              ";\n"));
  EXPECT_TRUE(contains(s, "void XcpApp_IpTransmit( uint16 port, Xcp_StatePtr8 pBytes, uint16 numBytes )\n"));
  // The listening socket is bound to XCP_PORT on any local address.
  EXPECT_TRUE(contains(s, "       address.sin_port = htons(13401);\n"));
  EXPECT_TRUE(contains(s, "       address.sin_addr.s_addr = INADDR_ANY;\n"));
  EXPECT_TRUE(contains(s, "   else if (Xcp_SessionConfigs[sessionId].transportLayerId == XCP_IP)\n"));
  // The IP handling block appears once, not once per session.
  EXPECT_EQ(count_of(s, "   /* IP connections and receive traffic handling */\n"), 1);
  gen_xcp_eth(block("X.ETH"));
  const std::string c = code();
  // The third instance reads socket slot 2 and session 4, that is 2 + 2.
  EXPECT_TRUE(contains(c, "  if(XCP_IP_ActiveFileDescriptors[2]>-1)\n"));
  EXPECT_TRUE(contains(c, "=Xcp_Sessions[4].accessLevel;\n"));
  EXPECT_TRUE(contains(c, "=XCP_IP_PeerIPPorts[2];\n"));
  // The DAQ-running count loops over the 2 lists once for each of the three instances.
  EXPECT_EQ(count_of(c, "  for(ti1=0;ti1 < (2);ti1++)\n"), 3);
  EXPECT_TRUE(contains(c, "     if(Xcp" + x + "_2_DaqStates[ti1].daqListMode & XCP_DAQLISTMODE_RUNNING){ti2++;};\n"));
  char a = 'A', b = 'B';
  gen_xcp_fifo_decls("XCP_CAN", block("X.ONE"), &a);
  gen_xcp_fifo_decls("XCP_CAN", block("X.TWO"), &b);
  EXPECT_EQ(compile_xcp(), "");
}

// The transmit queue holds D x S x 16 elements of the larger of MAX_CTO and
// MAX_DTO bytes, at most 65535 bytes in all.
TEST(XcpTcp, TransmitQueueSize) {
  // Each case gives the sessions, DAQ lists, MAX_CTO and MAX_DTO. Elements = DAQ × sessions × 16,
  // each of the larger of CTO and DTO bytes. For example, 10 × 2 × 16 = 320 elements at 255 bytes
  // is 81600 and is refused. At 204 bytes it is 65280 and is accepted. 16 × 4096 = 65536 is
  // refused, while 16 × 4095 = 65520 is accepted.
  struct {
    int sessions, daq, cto, dto;
    const char* size_line;  // nullptr: refused
  } cases[] = {{1, 1, 255, 255, "#define XCP_TCP_FIFO_BUF 16\n#define XCP_TCP_FIFO_BUF_SIZE 255\n"},
               {10, 2, 255, 255, nullptr},
               {10, 2, 204, 204, "#define XCP_TCP_FIFO_BUF 320\n#define XCP_TCP_FIFO_BUF_SIZE 204\n"},
               {1, 1, 8, 4096, nullptr},
               {1, 1, 8, 4095, "#define XCP_TCP_FIFO_BUF 16\n#define XCP_TCP_FIFO_BUF_SIZE 4095\n"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.sessions) + " sessions, DTO " + std::to_string(k.dto));
    // A fresh fixture per case keeps one case's output and session count out of the next.
    gen_fixture g;
    g.read(template_block("XCP_ETH", "X.ETH",
                          {{"RATEGRP", "\"160\""},
                           {"DAQ_COUNT", std::to_string(k.daq)},
                           {"MAX_CTO", std::to_string(k.cto)},
                           {"MAX_DTO", std::to_string(k.dto)}},
                          {{"RPT", k.sessions}}));
    int code = -1;
    const std::string console =
        console_of([&] { code = gen_fixture::exit_code_of([&] { gen_xcp_tcp_config("XCP_ETH", g.block("X.ETH"), nullptr); }); });
    if (k.size_line) {
      // A code still at -1 means generation returned without exiting.
      EXPECT_EQ(code, -1) << console;
      EXPECT_TRUE(contains(g.file("tmp_hdr.h"), k.size_line)) << g.file("tmp_hdr.h");
      EXPECT_EQ(xcp_tcp_session_count, k.sessions);
    } else {
      EXPECT_EQ(code, 2);
      EXPECT_TRUE(contains(console,
                           "\n\n\n\nError:  EXP_ETH fifo size is too big. Reduce MAX_CT0, MAX_DTO and or number of ETH "
                           "sessions.\n\n\n\n"))
          << console;
    }
  }
}

// The refusals of XCP over TCP: each ends the run with exit code 2.
TEST(XcpTcp, Refusals) {
  // Each case picks which blocks to read, whether the ZEPH flag is on, and whether the frame
  // (gen_xcp) or the block code (gen_xcp_eth) is run.
  const gen_test::values rg = {{"RATEGRP", "\"160\""}};
  const std::string eth = template_block("XCP_ETH", "X.ETH", rg);
  struct {
    const char* what;
    std::string blocks;
    bool zeph, frame;
    const char* message;
  } cases[] = {
      {"two XCP_ETH", eth + template_block("XCP_ETH", "X.ETH2", rg), true, true,
       "\n\n\n\nError:  Only 1 XCP_ETH definitions are allowed on this platform.\n\n\n\n"},
      {"no ZEPH", eth, false, true, "\n\n\n\nError:  Ethernet adapter needs to be defined for this platform.\n\n\n\n"},
      {"block code without the frame", eth, true, false,
       "\n\n\n\nError:  XCP_ETH is not supported on this platform.\n\n\n\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    gen_fixture g;
    g.read(k.blocks);
    // The flags are set after read and before generation. The second case turns ZEPH off to reach
    // the adapter message.
    pf_xcp = 1;
    pf_zeph = k.zeph;
    f_XCP_Slave.open(app_basename + "_xcp.c", "w+");
    int code = -1;
    const std::string console = console_of([&] {
      code = gen_fixture::exit_code_of([&] {
        // With frame false, the block code runs without gen_xcp having run first, which must give
        // the platform refusal.
        if (k.frame)
          gen_xcp(block_tree);
        else
          gen_xcp_eth(g.block("X.ETH"));
      });
    });
    f_XCP_Slave.close();
    // Both flags are reset after each case, so cases and later tests start with them off.
    pf_xcp = pf_zeph = 0;
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(contains(console, k.message)) << console;
  }
}
