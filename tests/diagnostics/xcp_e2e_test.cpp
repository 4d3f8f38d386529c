// Whole runs with XCP sessions on two CAN ports of the ZEPH main card and on
// the Ethernet adapter: the session counts, one DAQ event per timed group in
// use, and generated C that compiles.
#include "can/can_fixture.h"
#include "core/app_builder.h"

namespace {

using can_test::block;
using can_test::count_of;
using can_test::has;
using can_test::port;
using gen_test::template_block;

std::string xcp_app(int tcp_sessions, const gen_test::values& can_x1 = {}, const gen_test::values& eth_x = {}) {
  gen_test::values eth = {{"RATEGRP", "\"160\""}};
  eth.insert(eth_x.begin(), eth_x.end());
  return app::file(std::string(app::zeph) +
                   template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}}) +
                   port("CAN.PA", "CAN.J", {{"XCP_DEF_1", "CAN.X1"}}) +
                   block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}) +
                   port("CAN.PB", "CAN.CU", {{"XCP_DEF_1", "CAN.X2"}}) +
                   block("CUSTOM_NTW", "CAN.CU", {{"CAN_NTW_EN", "TRUE"}}) + template_block("XCP_CAN", "CAN.X1", can_x1) +
                   template_block("XCP_CAN", "CAN.X2", {{"RX_ID_TYPE", "0"}}) +
                   (tcp_sessions > 0
                        ? template_block("XCP_ETH", "ETH.X", eth, {{"RPT", tcp_sessions}})
                        : std::string()) +
                   app::add_1);
}

TEST(XcpE2e, CanAndTcpSessionsWithTheirEvents) {
  e2e::workdir w;
  w.write("app.CDR", xcp_app(3));
  w.write("app.qela2l", "/begin PROJECT\n/end PROJECT\n");  // the editor's A2L, required with XCP
  const e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string hdr = w.read("tmp_hdr.h"), ram = w.read("tmp_ram.c"), vlsp = w.read("tmp_vlsp.c");
  EXPECT_TRUE(has(hdr, "#include \"xcpsupport.h\""));
  EXPECT_TRUE(has(hdr, "#define XCP_CAN_SESSION_COUNT 2\n"));
  EXPECT_TRUE(has(hdr, "#define XCP_TCP_SESSION_COUNT 3\n"));
  EXPECT_EQ(count_of(ram, "        /* numEvents */             2,\n"), 5);
  // The timed groups in use are _R10 and _R160: one event each, fastest first.
  std::string tasks;
  for (const char* f : {"tmp_rt.c", "tmp_blk.c", "tmp_vlsp.c"}) tasks += w.read(f);
  const size_t r10 = tasks.find("_R10_TASK(void *pParam)"), r160 = tasks.find("_R160_TASK(void *pParam)");
  ASSERT_NE(r10, std::string::npos);
  ASSERT_NE(r160, std::string::npos);
  EXPECT_NE(tasks.find("   Xcp_Event( 0, 0 );\n", r10), std::string::npos);
  EXPECT_NE(tasks.find("   Xcp_Event( 1, 0 );\n", r160), std::string::npos);
  EXPECT_EQ(count_of(tasks, "   Xcp_Event( "), 2);
  EXPECT_TRUE(has(vlsp, "void XCPSlaveService_Open(void)\n"));
  EXPECT_TRUE(has(vlsp, "XcpApp_IpTransmit"));
  EXPECT_TRUE(has(w.read("tmp_init.c"), "scan_XCP"));
}

// The counts and sizes that dimension the transport's arrays: a negative one
// cannot be declared, and one above the protocol's limit overflows them.
TEST(XcpE2e, TableSizesBeyondTheirLimitsAreRefused) {
  const struct {
    bool eth;
    const char* field;
    const char* value;
    std::string why;
  } cases[] = {
      {true, "MAX_CTO", "-1", "is a negative count"},
      {true, "ODT_SIGNALS", "256", "is outside the range (1 255)"},
      {true, "RCV_BF_SZ", "2147483647", "is outside the range (0 1023)"},
      {true, "DAQ_COUNT", "-1", "is a negative count"},
      {false, "DAQ_COUNT", "2147483647", "is outside the range (1 252)"},
      {false, "ODT_COUNT", "-1", "is a negative count"},
      {false, "RCV_BF_SZ", "254", "is outside the range (1 253)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    e2e::workdir w;
    const gen_test::values v = {{c.field, c.value}};
    w.write("app.CDR", c.eth ? xcp_app(1, {}, v) : xcp_app(1, v));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    const std::string block = c.eth ? "ETH.X" : "CAN.X1";
    EXPECT_TRUE(has(r.out, "\n\nERROR:  " + block + "." + c.field + ": '" + c.value + "' " + c.why + "\n")) << r.out;
  }
}

TEST(XcpE2e, SimulationWarnsOnceAndGeneratesNoXcp) {
  e2e::workdir w;
  w.write("app.CDR", xcp_app(1));
  const e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"});
  EXPECT_EQ(count_of(r.out, "Warning:  XCP communication is not supported in Simulation.\n"), 1) << r.out;
  EXPECT_FALSE(has(r.out, "Error:  XCP")) << r.out;
  EXPECT_FALSE(has(w.read("tmp_hdr.h"), "XCP_CAN_SESSION_COUNT"));
  EXPECT_FALSE(has(w.read("tmp_vlsp.c"), "XCPSlaveService"));
}


// Without a ZEPH main card no XCP frame is written: the block's code refuses.
TEST(XcpE2e, EthernetSessionsWithoutZephAreRefused) {
  e2e::workdir w;
  w.write("app.CDR", app::file(template_block("XCP_ETH", "ETH.X", {{"RATEGRP", "\"160\""}}) + app::add_1));
  const e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(has(r.out, "\n\n\n\nError:  XCP_ETH is not supported on this platform.\n\n\n\n")) << r.out;
}

}  // namespace
