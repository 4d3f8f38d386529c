// UDS over CAN: whole runs with ports that reference the UDS_CAN block, the
// port pieces and refusals in-process, and the service handlers run on the
// host against a stub engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "can/can_fixture.h"
#include "can/can_host.h"
#include "core/app_builder.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "diagnostics/uds.h"
#include "e2e.h"

using can_test::block;
using can_test::port;
using gen_test::count_of;
using gen_test::has;
using gen_test::values;

namespace {

// ---------------------------------------------------------------- whole runs

const char* const password = "QEX_WIBQEX_WIB\n";

// The main block's CAN_nn fields name the ports, e.g. {"CAN_01", "CAN.PA"} puts CAN.PA on the
// first channel.
std::string main_card(const values& ports) { return gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", ports); }

// A J1939 network on its own port, the port naming the UDS handler.
std::string uds_port(const std::string& p, const std::string& net, const std::string& uds = "S.UDS") {
  // The network is enabled with node 17, and the port's UDS_DEF_1 names the handler block, S.UDS
  // unless another is given.
  return port(p, net, {{"UDS_DEF_1", uds}}) + block("J1939_NTW", net, {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}});
}

std::string uds_block(values v = {}) { return block("UDS_CAN", "S.UDS", std::move(v)); }

// The run's result and the generated files read after it; the files are read even when the run
// fails, so each test checks r.code before them.
struct run_files {
  e2e::result r;
  std::string hdr, ram, init, vlsp, blk, ld;
};

// The template table is loaded before the application is written as platform prefix, body and
// add_1; the tool then runs with the arguments app and AUTORUN and the password text.
run_files run_app(e2e::workdir& w, const std::string& body) {
  load_template_table();
  w.write("app.CDR", app::file(std::string(app::zeph) + body + app::add_1));
  // The editor's UDS descriptions, required with a UDS server.
  w.write("app.qelCODUds", "<?xml version=\"1.0\"?>\n<Uds/>\n");
  w.write("app.qelODXUds", "<?xml version=\"1.0\"?>\n<Odx/>\n");
  run_files f;
  f.r = w.run({"app", "AUTORUN"}, password);
  f.hdr = w.read("tmp_hdr.h");
  f.ram = w.read("tmp_ram.c");
  f.init = w.read("tmp_init.c");
  f.vlsp = w.read("tmp_vlsp.c");
  f.blk = w.read("tmp_blk.c");
  f.ld = w.read("ld");
  return f;
}

// With one UDS port the jump to the boot loader sets FLEXCAN_A directly, with no switch over the
// channel, and the receive FIFO holds RCV_BF_SZ + 1 frames, here 2049.
TEST(UdsE2e, OnePortJumpsWithoutAChannelSwitch) {
  e2e::workdir w;
  const std::string body = main_card({{"CAN_01", "CAN.PA"}}) + uds_port("CAN.PA", "CAN.J") +
                           uds_block({{"RCV_BF_SZ", "2048"}}) + block("UDS_SVC_27", "S.S27");
  run_files f = run_app(w, body);
  ASSERT_EQ(f.r.code, 0) << f.r.out;
  EXPECT_EQ(count_of(f.ld, "Coder_Services_ISO15765.o\n"), 1);
  EXPECT_EQ(count_of(f.vlsp, "can_bus_for_jump = FLEXCAN_"), 1);
  EXPECT_TRUE(has(f.vlsp, "        can_bus_for_jump = FLEXCAN_A;\n"));
  EXPECT_FALSE(has(f.vlsp, "switch (ISO15765Handler.use_channel)"));
  EXPECT_TRUE(has(f.vlsp, "J1939ImagesApp[ti2].ControllerId == CANPORT_A"));
  // The FIFO of 2048 + 1 frames, its start-up and the hook in the port's handler.
  EXPECT_TRUE(has(f.ram, "_FifoRx_CAN_A[2048+1][sizeof(tBiosCanMsg)];\n"));
  EXPECT_TRUE(has(f.hdr, "_FifoRx_CAN_A[2048+1];\n"));
  EXPECT_TRUE(has(f.init, "_FifoParamsRx_CAN_A.FifoSize   = 2048+1;\n"));
  EXPECT_TRUE(has(f.init, "      FifoOpen(&(UDS_S_UDS"));
  EXPECT_TRUE(has(f.init, "      MessageConsumed |= UDS_Can_CallbackAltHandlerRxA(can_msg);\n"));
  // The FIFO start-up must come after the CAN protocols start; if init_can_protocols were absent
  // its find would give npos, the largest value, and the comparison would fail.
  EXPECT_LT(f.init.find("      init_can_protocols();\n"), f.init.find("      FifoInit(&(UDS_S_UDS"));
  // 29-bit identifiers by default; the per-port functions.
  EXPECT_TRUE(has(f.vlsp, "((pCan_msg->Id & 0x1FFFFFFF)==416943089)"));
  EXPECT_TRUE(has(f.vlsp, "((pCan_msg->Id & 0x7FFFFFFF)==417018865)"));
  EXPECT_TRUE(has(f.vlsp, "boolean_T ISO15765_CAN_01_ReceiveIdentifier_Receive("));
  EXPECT_TRUE(has(f.vlsp, "boolean_T ISO15765_CAN_01_FunctionalReceiveIdentifier_Receive("));
  EXPECT_TRUE(has(f.vlsp, "result=XcpOnJ1939SendMsgNow(TRUE, CANPORT_A, id, &NmtCanMessageBuffer, length);\n"));
  // The scan process, started once; the new application starts unlocked.
  EXPECT_EQ(count_of(f.init, "VLOS_ResumeProcess(_scan_UDSPid=VLOS_CreateProcess((VLOS_PROCESS)scan_UDS,"), 1);
  EXPECT_TRUE(has(f.vlsp, "VLOS_PROCESS scan_UDS()\n"));
  // The search for UDS_initSecurity starts at the ee_init function, so a call written anywhere
  // before it does not count.
  const size_t ee_init = f.init.find("void Coder_New_App_ee_init()");
  ASSERT_NE(ee_init, std::string::npos);
  EXPECT_NE(f.init.find("UDS_initSecurity();", ee_init), std::string::npos);
}

// Two ports on different network types: the pieces written once per application appear once, the
// jump switches on ISO15765Handler.use_channel with one case per port, and each port gets its own
// transmit function and receive callback. ID_SIZE 0 selects 11-bit identifiers.
TEST(UdsE2e, TwoPortsShareTheOnceOnlyPiecesAndSwitchOnTheChannel) {
  e2e::workdir w;
  const std::string body = main_card({{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}}) + uds_port("CAN.PA", "CAN.J") +
                           port("CAN.PB", "CAN.CU", {{"UDS_DEF_1", "S.UDS"}}) +
                           block("CUSTOM_NTW", "CAN.CU", {{"CAN_NTW_EN", "TRUE"}}) + uds_block({{"ID_SIZE", "0"}});
  run_files f = run_app(w, body);
  ASSERT_EQ(f.r.code, 0) << f.r.out;
  EXPECT_EQ(count_of(f.ld, "Coder_Services_ISO15765.o"), 1);
  EXPECT_EQ(count_of(f.hdr, "#define ISO15765_BOOT_MINVERSION       100\n"), 1);
  EXPECT_EQ(count_of(f.vlsp, "uint32_T Timer_FreeRunningCounter_GetDeltaUpdateReference_us("), 1);
  EXPECT_EQ(count_of(f.vlsp, "void ISO15765_GotoBoot_OnModuleSupportClose("), 1);
  // The cases and the second port's controller check are searched from the switch onward, so they
  // only count when they come after it.
  const size_t sw = f.vlsp.find("      switch (ISO15765Handler.use_channel)\n");
  ASSERT_NE(sw, std::string::npos);
  const size_t a = f.vlsp.find("        case E_ISO15765_CHANNEL_CAN_01:\n           can_bus_for_jump = FLEXCAN_A;\n", sw);
  const size_t b = f.vlsp.find("        case E_ISO15765_CHANNEL_CAN_02:\n           can_bus_for_jump = FLEXCAN_B;\n", sw);
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  EXPECT_NE(f.vlsp.find("CUSTOMImagesApp[ti2].ControllerId == CANPORT_B", sw), std::string::npos);
  for (const char* per_port : {"boolean_T CAN_01_Transmit(", "boolean_T CAN_02_Transmit(",
                               "uint8 UDS_Can_CallbackAltHandlerRxA(", "uint8 UDS_Can_CallbackAltHandlerRxB("})
    EXPECT_EQ(count_of(f.vlsp, per_port), 1) << per_port;
  // 11-bit identifiers: a clear bit 31, the 0x7FF masks, standard boot flags.
  EXPECT_TRUE(has(f.vlsp, "((pCan_msg->Id & 0x80000000)==0)&&((pCan_msg->Id & 0x7FF)==416943089)"));
  EXPECT_TRUE(has(f.vlsp, "bRXIDIsStandard = TRUE;\n"));
  EXPECT_TRUE(has(f.vlsp, "result=XcpOnCustomSendMsgNow(FALSE, CANPORT_B, id, &NmtCanMessageBuffer, length);\n"));
}

// All four service blocks, with two routines of identifiers 258 and 259, build and each handler is
// written once. The same body then runs with SIMULATE, which must write no UDS code, print neither
// security warning and not refuse UDS_CAN.
TEST(UdsE2e, AllFourServiceBlocksCompileAndNoUdsCodeInSimulation) {
  const std::string body =
      main_card({{"CAN_01", "CAN.PA"}}) + uds_port("CAN.PA", "CAN.J") + uds_block() + block("UDS_SVC_10", "S.S10") +
      block("UDS_SVC_11", "S.S11") + block("UDS_SVC_27", "S.S27") + block("UDS_SVC_22", "S.S22") +
      gen_test::template_block("UDS_SVC_31", "S.S31",
                               {{"RATEGRP", "\"10\""}, {"ID_1", "258"}, {"ID_2", "259"}, {"RSLT_DID_2", "12"}},
                               {{"ROUTINES", 2}});
  {
    e2e::workdir w;
    run_files f = run_app(w, body);
    ASSERT_EQ(f.r.code, 0) << f.r.out;
    for (const char* handler : {"void UDS_Session_Start(uint8_T session_request)\n",
                                "void Trigger_Session_Timeout(uint8_T last_session)\n",
                                "void UDS_ResetRequest(uint8_T reset_type)\n",
                                "void UDS_Service0x27(uint8_T security_level, uint8_T * access_rec, uint8_T access_rec_len)\n",
                                "void UDS_RoutineControl(uint16_T id_request, uint8_T control_type)\n",
                                "int UDS_SecurityTimer(int Timeout)\n"})
      EXPECT_EQ(count_of(f.vlsp, handler), 1) << handler;
    EXPECT_TRUE(has(f.vlsp, "         case 258:\n"));
    EXPECT_TRUE(has(f.blk, "      JumpToBootDelay+=10;\n"));
    EXPECT_TRUE(has(f.hdr, "   extern int EE_uds_locked __attribute__ ((section (\"uds_lockedSection\")));\n"));
    // The two service warnings of security level 0.
    EXPECT_TRUE(has(f.r.out, "Warning:  S.S10: the programming session needs no security.\n")) << f.r.out;
    EXPECT_TRUE(has(f.r.out, "Warning:  S.S11: the ECU reset needs no security.\n"));
  }
  // The simulated run gets a fresh work directory, so no file left by the first run can satisfy
  // its checks.
  e2e::workdir w;
  w.write("app.CDR", app::file(std::string(app::zeph) + body + app::add_1));
  e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"}, password);
  EXPECT_FALSE(has(r.out, "UDS_CAN is not supported")) << r.out;
  EXPECT_FALSE(has(r.out, "needs no security"));
  EXPECT_FALSE(has(w.read("tmp_vlsp.c"), "UDS_")) << r.out;
  EXPECT_FALSE(has(w.read("tmp_hdr.h"), "UDS_"));
}

// Each body must exit with code 2 and print its message: a second service 10 block, a second
// service 31 block, and a port whose network is a real-time one.
TEST(UdsE2e, Refusals) {
  struct refusal {
    const char* name;
    std::string body;
    const char* message;
  };
  const std::string port_a = main_card({{"CAN_01", "CAN.PA"}}) + uds_port("CAN.PA", "CAN.J") + uds_block();
  const std::vector<refusal> cases = {
      {"second session control block", port_a + block("UDS_SVC_10", "S.A") + block("UDS_SVC_10", "S.B"),
       "\n\n\n\nError:  Only one UDS_SVC_10 block is allowed.\n\n\n\n\n"},
      {"second routine control block",
       port_a + block("UDS_SVC_31", "S.A", {{"ID_1", "1"}}) + block("UDS_SVC_31", "S.B", {{"ID_1", "1"}}),
       "\n\n\n\nError:  Only one UDS_SVC_31 block is allowed.\n\n\n\n\n"},
      {"port on a real-time network",
       main_card({{"CAN_01", "CAN.PA"}}) + port("CAN.PA", "CAN.RT", {{"UDS_DEF_1", "S.UDS"}}) +
           block("RT_CAN_NTW", "CAN.RT") + uds_block(),
       "\n\n\n\nError:  CAN port must have a network defined when UDS is defined.\n\n\n\n"},
  };
  for (const refusal& c : cases) {
    e2e::workdir w;
    run_files f = run_app(w, c.body);
    EXPECT_EQ(f.r.code, 2) << c.name << "\n" << f.r.out;
    EXPECT_TRUE(has(f.r.out, c.message)) << c.name << "\n" << f.r.out;
  }
}

// ---------------------------------------------------------------- in-process

// The CAN start-up with the UDS pieces of the driver open.
struct uds_app : can_host::wired_app {
  e2e::workdir pieces;
  // UDS support is turned on and the UDS, ld and EE-init pieces are opened in the work directory
  // so the generators can write to them; the destructor closes all three.
  uds_app() {
    pf_uds = 1;
    f_UDS_Slave.open((pieces.path() / "uds").string(), "w+");
    f_ld.open((pieces.path() / "ld").string(), "w+");
    f_Coder_New_App_ee_init.open((pieces.path() / "ee_init").string(), "w+");
  }
  ~uds_app() {
    f_UDS_Slave.close();
    f_ld.close();
    f_Coder_New_App_ee_init.close();
  }
  std::string slave() {
    // The flush comes first so the file holds everything written so far.
    f_UDS_Slave.flush();
    return e2e::read_file(f_UDS_Slave.path());
  }
};

// The routine table is a switch over the request's identifier: every
// routine written has a case label of its own. A block written with no
// routines (its count line 0, one placeholder entry after it) writes none;
// a routine switched off by a constant needs no identifier; an enabled one
// without an identifier, or two routines of one identifier, are refused.
TEST(UdsE2e, RoutineTableCasesAreDistinctIdentifiers) {
  const std::string port_a = main_card({{"CAN_01", "CAN.PA"}}) + uds_port("CAN.PA", "CAN.J") + uds_block();
  // Each routine block gets RATEGRP "10" added to its fields and n entries in its ROUTINES count.
  auto routines = [](const values& v, int n) {
    values all = v;
    all.emplace("RATEGRP", "\"10\"");
    return gen_test::template_block("UDS_SVC_31", "S.S31", all, {{"ROUTINES", n}});
  };
  // The editor's form of no routines: the count line gives 0 (the first
  // count line of the block; the option list's comes later).
  std::string none = routines({}, 1);
  // The first "\n1\n" is the routine count line; the replace length 3 covers both newlines and the
  // digit, leaving the entry that follows under a count of 0.
  const size_t count_line = none.find("\n1\n");
  ASSERT_NE(count_line, std::string::npos) << none;
  none.replace(count_line, 3, "\n0\n");
  const struct {
    const char* name;
    std::string block;
    std::vector<std::string> cases;  // the case labels written, in order
    const char* message;             // a refusal instead
  } cases[] = {
      {"no routines", none, {}, nullptr},
      {"a routine switched off without an identifier",
       routines({{"ENABLE_1", "FALSE"}, {"ID_2", "258"}}, 2), {"258"}, nullptr},
      {"two routines", routines({{"ID_1", "0x10"}, {"ID_2", "258"}}, 2), {"16", "258"}, nullptr},
      {"an enabled routine without an identifier", routines({{"ID_2", "258"}}, 2), {},
       "\n\nERROR:  S.S31.ID_1: '' is empty: an enabled routine needs its identifier\n\n"},
      {"a tunable enable", routines({{"ENABLE_1", "*FALSE"}}, 1), {},
       "\n\nERROR:  S.S31.ID_1: '' is empty: an enabled routine needs its identifier\n\n"},
      {"one identifier twice", routines({{"ID_1", "258"}, {"ID_2", "0258"}}, 2), {},
       "\n\nERROR:  S.S31.ID_2: '258' is also the identifier of ID_1\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::workdir w;
    run_files f = run_app(w, port_a + c.block);
    // A refused case must also stop before the build step, shown by the missing build message.
    if (c.message) {
      EXPECT_EQ(f.r.code, 2) << f.r.out;
      EXPECT_TRUE(has(f.r.out, c.message)) << f.r.out;
      EXPECT_FALSE(has(f.r.out, "Building the generated application")) << f.r.out;
      continue;
    }
    ASSERT_EQ(f.r.code, 0) << f.r.out;
    const size_t from = f.vlsp.find("void UDS_RoutineControl(");
    ASSERT_NE(from, std::string::npos);
    // The handler text runs up to the first line that holds only a closing brace, the end of the
    // function.
    const std::string handler = f.vlsp.substr(from, f.vlsp.find("\n}\n", from) - from);
    std::vector<std::string> labels;
    // The nine-space indent picks the request switch's own labels, not those of a nested switch.
    const std::string label = "\n         case ";  // the request switch's own cases
    for (size_t at = handler.find(label); at != std::string::npos; at = handler.find(label, at + 1))
      labels.push_back(handler.substr(at + label.size(), handler.find(':', at) - at - label.size()));
    EXPECT_EQ(labels, c.cases) << handler;
    // Any identifier not in the table is answered with request out of range.
    EXPECT_TRUE(has(handler, "         default:\n            resp=E_ISO15765_NEG_RESPCODE_REQ_OUT_OF_RANGE;\n"));
  }
}

TEST(UdsCan, ChannelCaseOfAPortWithoutANetworkIsRefused) {
  uds_app a;
  a.setup(uds_port("CAN.PA", "CAN.J") + port("CAN.PB", "CAN.NONE", {{"UDS_DEF_1", "S.UDS"}}) + uds_block(),
          {"CAN.PA", "CAN.PB"});
  // CAN.PB's network CAN.NONE is not among the blocks set up, so that port's channel case has no
  // network and the generator exits with code 2.
  auto [code, out] = can_test::expect_exit_of([&] { gen_uds_can(a.block("S.UDS"), a.block("CAN.PA")); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "\n\n\n\nError:  CAN port must have a network defined when it references a UDS handler.\n\n\n\n"))
      << out;
}

TEST(UdsCan, NoUdsFlagIsRefusedEvenInSimulation) {
  for (bool sim : {false, true}) {
    uds_app a;
    a.setup(uds_port("CAN.PA", "CAN.J") + uds_block(), {"CAN.PA"});
    // pf_uds is cleared after setup, so only the generator sees it cleared; simulate_mode is reset
    // before the expectations. Both modes are refused, and each fresh app has counted the
    // reference once.
    pf_uds = 0;
    simulate_mode = sim;
    auto [code, out] = can_test::expect_exit_of([&] { gen_uds_can(a.block("S.UDS"), a.block("CAN.PA")); });
    simulate_mode = false;
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\nError:  UDS_CAN is not supported on this platform.\n\n\n\n")) << out;
    EXPECT_EQ(uds_can_ref_count, 1);
  }
}

TEST(UdsCan, ReceivePathOnTheHost) {
  uds_app a;
  a.setup(uds_port("CAN.PA", "CAN.J") + uds_block(), {"CAN.PA"});  // the port tables write the receive path
  // A FIFO of two frames.
  const std::string fifo =
      "static tBiosCanMsg q[4]; static int qn;\n"
      "int FifoWrite(FifoParams_t* p, unsigned char* e) { (void)p; if (qn == 2) return STATUS_FAIL; "
      "memcpy(&q[qn++], e, sizeof(tBiosCanMsg)); return 0; }\n"
      "int FifoRead(FifoParams_t* p, unsigned char* e) { (void)p; if (!qn) return 1; memcpy(e, &q[0], "
      "sizeof(tBiosCanMsg)); --qn; memmove(&q[0], &q[1], sizeof(tBiosCanMsg) * qn); return 0; }\n";
  const std::string overflow = a.out("S.UDS", "RX_OVERFLOW");
  const std::string body =
      "  tBiosCanMsg m; uint8_T d[64]; uint8_T len = 0; uint32_T id = 0; boolean_T ext = 0; int i;\n"
      "  memset(&m, 0, sizeof m); memset(d, 0xEE, sizeof d);\n"
      "  m.Id = 0x80000000u | 416943089u; m.Length = 200;\n"
      "  for (i = 0; i < 8; i++) m.Data[i] = (unsigned char)(i + 1);\n"
      "  for (i = 0; i < 3; i++) printf(\"%d\", UDS_Can_CallbackAltHandlerRxA((uint8*)&m));\n"
      "  printf(\" overflow %d\\n\", " + overflow + ");\n"
      "  printf(\"rx %d\", ISO15765_CAN_01_ReceiveIdentifier_Receive(&ext, &id, &len, d));\n"
      "  printf(\" len %d ext %d id %u last %d after %d\\n\", len, ext, id, d[7], d[8]);\n"
      "  printf(\"rx %d\", ISO15765_CAN_01_ReceiveIdentifier_Receive(0, 0, 0, 0));\n"
      "  printf(\" %d\\n\", ISO15765_CAN_01_ReceiveIdentifier_Receive(0, 0, 0, 0));\n"
      "  m.Id = 0x80000000u | 417018865u; m.Length = 3;\n"
      "  printf(\"%d\", UDS_Can_CallbackAltHandlerRxA((uint8*)&m));\n"
      "  printf(\" fn %d\", ISO15765_CAN_01_FunctionalReceiveIdentifier_Receive(0, 0, &len, d));\n"
      "  printf(\" len %d again %d\\n\", len, ISO15765_CAN_01_FunctionalReceiveIdentifier_Receive(0, 0, 0, 0));\n"
      "  m.Id = 0x123;\n"
      "  printf(\"other %d\\n\", UDS_Can_CallbackAltHandlerRxA((uint8*)&m));\n";
  // All three frames report 1 (consumed), the third raising RX_OVERFLOW. The first read yields 8
  // data bytes although Length is 200, so d[8] keeps 0xEE = 238; ext is 1 from bit 31 and the id
  // comes back without that bit. The second read takes the other queued frame with null outputs
  // and the third finds the FIFO empty. A functional frame of length 3 reads once; id 0x123
  // matches neither identifier and is not consumed.
  const std::string out = can_host::run(fifo + a.hdr() + a.ram() + a.slave(), body);
  EXPECT_EQ(out,
            "111 overflow 1\n"
            "rx 1 len 8 ext 1 id 416943089 last 8 after 238\n"
            "rx 1 0\n"
            "1 fn 1 len 3 again 0\n"
            "other 0\n");
}

// The stub engine of the host runs: every response setter records the
// code, level 0 and the levels in unlocked[] pass the security check, the
// boot loader reports boot_version, the EE lock is a plain word.
const char* const stub_engine =
    "static int resp = -1, jumps, ee_lock; static uint32_T boot_version = 150; static int unlocked[16];\n"
    "void ISO15765_Session_Start_Response_Set(uint8_T r) { resp = r; }\n"
    "void ISO15765_Reset_Response_Set(uint8_T r) { resp = r; }\n"
    "void ISO15765_Service0x27_SeedResponse_Set(uint8_T r) { resp = r; }\n"
    "void ISO15765_Routine_Control_Response_Set(uint8_T r) { resp = r; }\n"
    "boolean_T Security_Active_Check(uint8_T l) { return l == 0 || unlocked[l]; }\n"
    "S_ISO15765_Instance ISO15765Handler; uint8_T current_num_attempts;\n"
    "uint8_T current_valid_security_idx = 3; const uint8_T not_valid_security_idx = 3;\n"
    "const S_Const_SecurityInstance_T const_security[3] = {{1}, {3}, {5}};\n"
    "NativeError_S ISO15765_Version_GetFromBoot(uint32_T* v, boolean_T* c) { *v = boot_version; *c = 0; "
    "return boot_version ? SUCCESS_OK : ERROR_FAIL; }\n"
    "NativeError_S ISO15765_GotoBoot(const uint32_T* v) { (void)v; jumps++; return SUCCESS_OK; }\n"
    "void ReadEEProm(char* d, uint32 a, int n, int w) { (void)a; (void)w; memcpy(d, &ee_lock, n); }\n"
    "void WriteEEProm(char* s, uint32 a, int n, int w) { (void)a; (void)w; memcpy(&ee_lock, s, n); }\n"
    "VLOS_SEMAPHORE ee_update_sem; VLBOOLEAN _SYS_INFO_EE_BUSY, GlobalSerialEEEnable, DisableUpdateChecksum;\n"
    "void VLOS_WaitSemaphore(VLOS_SEMAPHORE s, int t) { (void)s; (void)t; }\n"
    "void VLOS_SignalSemaphore(VLOS_SEMAPHORE s) { (void)s; }\n"
    "unsigned int GetClockTime_diff_ticks(uint32* last) { (void)last; return 126000001u; }\n";

TEST(UdsServices, HandlersOnTheHostWithAStubEngine) {
  uds_app a;
  // Service 27 gets two key entries, service 11 needs level 3 for a reset, and service 31 gets
  // routines 258 and 259.
  a.setup(block("UDS_SVC_10", "S.S10") + block("UDS_SVC_11", "S.S11", {{"RESET_SECURITY", "3"}}) +
              gen_test::template_block("UDS_SVC_27", "S.S27", {{"RATEGRP", "\"10\""}, {"LEVEL_2", "2"}},
                                       {{"SEC_KEY_", 2}}) +
              gen_test::template_block("UDS_SVC_31", "S.S31",
                                       {{"RATEGRP", "\"10\""}, {"ID_1", "258"}, {"ID_2", "259"}, {"RSLT_DID_2", "12"}},
                                       {{"ROUTINES", 2}}),
          {});
  // Codegen runs per block type with stdout captured for the security warnings; S.S11 has
  // RESET_SECURITY 3, so only S.S10 warns.
  testing::internal::CaptureStdout();
  for (const char* b : {"S.S10", "S.S11", "S.S27", "S.S31"}) {
    ust_block* blk = a.block(b);
    if (blk->type() == "UDS_SVC_10") gen_uds_svc_10(blk);
    if (blk->type() == "UDS_SVC_11") gen_uds_svc_11(blk);
    if (blk->type() == "UDS_SVC_27") gen_uds_svc_27(blk);
    if (blk->type() == "UDS_SVC_31") gen_uds_svc_31(blk);
  }
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(console, "Warning:  S.S10: the programming session needs no security.\n"));
  EXPECT_FALSE(has(console, "ECU reset needs no security"));
  // The task body is the generated code with the locals it needs, so each task() call is one pass
  // of the blocks.
  const std::string task = "void task(void) {\n" + std::string(can_host::task_locals) + a.code() + "}\n";
  auto o = [&](const char* blk, const char* f) { return a.out(blk, f); };
  // Responses print in hex. Reset type 2 is refused (0x12) with no request; type 1 needs level 3
  // and gets 0x33 until unlocked[3] is set, then 0 with RESET_REQUEST 1. Routine 258 results 0;
  // 259 starts with ACTIVE_2 1, and its result is pending (0x22) with RESP_REQ_2 1; control type 9
  // gives 0x12 and unknown 999 gives 0x31. The session timeout records 3 and clears both routine
  // outputs.
  const std::string body =
      "  int i, first = 0;\n"
      // ECU reset.
      "  UDS_ResetRequest(2); printf(\"reset2 %x " "%d\\n\", resp, " + o("S.S11", "RESET_REQUEST") + ");\n"
      "  UDS_ResetRequest(1); printf(\"reset1 locked %x %d\\n\", resp, " + o("S.S11", "RESET_REQUEST") + ");\n"
      "  unlocked[3] = 1; UDS_ResetRequest(1); printf(\"reset1 %x %d\\n\", resp, " + o("S.S11", "RESET_REQUEST") + ");\n"
      // Routine control.
      "  UDS_RoutineControl(258, E_ISO15765_ROUTINE_CONT_RESULT); printf(\"r258 result %x\\n\", resp);\n"
      "  UDS_RoutineControl(259, E_ISO15765_ROUTINE_CONT_START); printf(\"r259 start %x %d\\n\", resp, " +
      o("S.S31", "ACTIVE_2") + ");\n"
      "  UDS_RoutineControl(259, E_ISO15765_ROUTINE_CONT_RESULT); printf(\"r259 result %x %d\\n\", resp, " +
      o("S.S31", "RESP_REQ_2") + ");\n"
      "  UDS_RoutineControl(259, 9); printf(\"r259 type9 %x\\n\", resp);\n"
      "  UDS_RoutineControl(999, E_ISO15765_ROUTINE_CONT_START); printf(\"r999 %x\\n\", resp);\n"
      "  Trigger_Session_Timeout(3); printf(\"timeout %d %d %d\\n\", " + o("S.S10", "LAST_ACTIVE_TO") + ", " +
      o("S.S31", "ACTIVE_2") + ", " + o("S.S31", "RESP_REQ_2") + ");\n"
      // Security access.
      "  ee_lock = 1; UDS_Service0x27(1, 0, 0); printf(\"seed locked %x\", resp);\n"
      "  current_num_attempts = 2; UDS_Service0x27(1, 0, 0); printf(\" %x\\n\", resp);\n"
      "  ee_lock = 0; current_num_attempts = 3; UDS_Service0x27(1, 0, 0); printf(\"seed max %x lock %d\\n\", resp, "
      "ee_lock);\n"
      "  for (i = 0; i < 4; i++) UDS_SecurityTimer(2);\n"
      "  printf(\"timer lock %d attempts %d\\n\", ee_lock, current_num_attempts);\n"
      "  UDS_Service0x27(1, 0, 0); printf(\"seed %x\\n\", resp);\n"
      "  current_valid_security_idx = 1; task();\n"
      "  printf(\"request %d access %d %d\\n\", " + o("S.S27", "REQUEST") + ", " + o("S.S27", "ACCESS_1") + ", " +
      o("S.S27", "ACCESS_2") + ");\n"
      "  task(); printf(\"request %d\\n\", " + o("S.S27", "REQUEST") + ");\n"
      // Session control and the jump to the boot loader.
      "  boot_version = 0; UDS_Session_Start(2); printf(\"session2 noboot %x\\n\", resp);\n"
      "  boot_version = 150; UDS_Session_Start(2); printf(\"session2 %x id %d\\n\", resp, ISO15765Handler.session_id);\n"
      "  for (i = 1; i <= 20 && !first; i++) { task(); if (jumps) first = i; }\n"
      "  printf(\"program %d jump at cycle %d\\n\", " + o("S.S10", "PROGRAM_ACTIVE") + ", first);\n";
  const std::string out = can_host::run(std::string(stub_engine) + a.hdr() + a.ram() + a.slave() + task, body);
  // With the EE lock set the seed gets 0x37, then 0x36 at two attempts; three attempts give 0x36
  // and write the lock. After four timer calls, each clock difference 126000001 ticks, lock and
  // attempts are 0 and the seed answers 0. Valid index 1 makes one pass raise REQUEST and
  // ACCESS_2, and the next drops REQUEST. Session 2 is refused (0x12) with boot version 0,
  // otherwise pending (0x78) with session_id 2. On failure the slave piece and the code are
  // printed.
  EXPECT_EQ(out,
            "reset2 12 0\n"
            "reset1 locked 33 0\n"
            "reset1 0 1\n"
            "r258 result 0\n"
            "r259 start 0 1\n"
            "r259 result 22 1\n"
            "r259 type9 12\n"
            "r999 31\n"
            "timeout 3 0 0\n"
            "seed locked 37 36\n"
            "seed max 36 lock 1\n"
            "timer lock 0 attempts 0\n"
            "seed 0\n"
            "request 1 access 0 1\n"
            "request 0\n"
            "session2 noboot 12\n"
            "session2 78 id 2\n"
            // 10 ms cycles: the first check that sees more than 100 ms.
            "program 1 jump at cycle 12\n")
      << a.slave() << a.code();
  // The EE-init piece must hold the security start-up line and nothing else.
  f_Coder_New_App_ee_init.flush();
  EXPECT_EQ(e2e::read_file(f_Coder_New_App_ee_init.path()), "   UDS_initSecurity();\n");
}

}  // namespace
