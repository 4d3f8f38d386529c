// Whole runs of remote I/O applications: node numbers and channel inputs the
// generated C could not use are refused, naming the block and the field;
// inputs the code does not read may stay empty; and the simulation library
// of an application with every node and channel type links.
#include <filesystem>

#include "canopen/devices_fixture.h"
#include "core/app_builder.h"

using namespace co_test;

namespace {

std::string refusal(const std::string& ref, const std::string& text, const std::string& why) {
  return "\n\nERROR:  " + ref + ": '" + text + "' " + why + "\n\n";
}
const char* const empty_why = "is empty: the input needs a link or a value";

std::string node(const std::string& type, const std::string& name, values v) {
  v.emplace("NODE_ID", "5");
  return block(type, name, v);
}
// A ZEPH application with port A carrying a CANopen network that lists the
// node N, and the blocks of body.
std::string node_app(const std::string& body) {
  return ::app::file(std::string(::app::zeph) +
                   gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
                   port("CAN.PA", "CAN.NW") + network("CAN.NW", {"N"}) + body + ::app::add_1);
}

TEST(RemoteFieldRefusals, NodeNumberMustBeAnInteger) {
  for (const char* id : {"", "5.5", "FIVE"}) {
    SCOPED_TRACE(std::string("NODE_ID '") + id + "'");
    e2e::workdir w;
    w.write("app.CDR", node_app(block("JV_BI_16C", "N", {{"NODE_ID", id}})));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(has(r.out, refusal("N.NODE_ID", id, *id ? "is not an integer" : empty_why))) << r.out;
  }
}

TEST(RemoteFieldRefusals, TuneLimitOfTheNodeNumberMustBeANumber) {
  e2e::workdir w;
  w.write("app.CDR", node_app(block("JV_BI_16C", "N", {{"NODE_ID", "*5"}}) +
                              block("I_TUNE", "N.NODE_ID", {{"LO_LIM", "1"}, {"HI_LIM", "TOP"}})));
  const e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(has(r.out, refusal("N.NODE_ID.HI_LIM", "TOP", "is not a number"))) << r.out;
}

// One channel on its node's first pin.
struct channel_case {
  const char* node_type;
  const char* pin;
  const char* channel_type;
  values complete;  // every input the channel's code reads
};
const channel_case channel_cases[] = {
    {"JV_RTD_8C", "CH_1", "JV_RTD", {{"LO_SP", "0.0"}, {"HI_SP", "100.0"}}},
    {"JV_TC_8C", "CH_1", "JV_TC", {{"TC_TYPE", "\"K\""}, {"LO_SP", "0.0"}, {"HI_SP", "900.0"}}},
    {"JV_AIO_10C",
     "AI_1",
     "JV_AI",
     {{"VAL_MIN", "0.0"}, {"VAL_MAX", "100.0"}, {"LO_SP", "5.0"}, {"HI_SP", "95.0"}}},
    {"JV_AIO_10C", "AO_1", "JV_AO_420", {{"IN", "50.0"}, {"VAL_4", "0.0"}, {"VAL_20", "100.0"}}},
    {"JV_BO_16C", "CH_1", "JV_BOUT", {{"IN", "TRUE"}}},
};

TEST(RemoteFieldRefusals, ChannelInputLeftEmptyIsRefused) {
  for (const channel_case& k : channel_cases)
    for (const auto& [field, value] : k.complete) {
      if (field == "TC_TYPE") continue;
      SCOPED_TRACE(std::string(k.channel_type) + "." + field);
      values v = k.complete;
      v[field] = "";
      e2e::workdir w;
      w.write("app.CDR", node_app(node(k.node_type, "N", {{k.pin, "C"}}) + block(k.channel_type, "C", v)));
      const e2e::result r = w.run({"app", "AUTORUN"});
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(has(r.out, refusal("C." + field, "", empty_why))) << r.out;
    }
}

// The set points are read by the latch section only: with the latches off
// (reset and low override constant TRUE) both may stay empty, with only the
// low override on the low one.
TEST(RemoteFieldRefusals, SetPointsOnlyWhereTheLatchesReadThem) {
  {
    e2e::workdir w;
    w.write("app.CDR", node_app(node("JV_RTD_8C", "N", {{"CH_1", "C"}}) +
                                block("JV_RTD", "C", {{"RST", "TRUE"}, {"OVRD", "TRUE"}})));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 0) << r.out;
  }
  {
    e2e::workdir w;
    w.write("app.CDR", node_app(node("JV_TC_8C", "N", {{"CH_1", "C"}}) +
                                block("JV_TC", "C", {{"TC_TYPE", "\"J\""}, {"OVRD", "TRUE"}, {"HI_SP", "700.0"}})));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 0) << r.out;
  }
  e2e::workdir w;
  w.write("app.CDR", node_app(node("JV_TC_8C", "N", {{"CH_1", "C"}}) +
                              block("JV_TC", "C", {{"TC_TYPE", "\"J\""}, {"OVRD", "TRUE"}, {"LO_SP", "0.0"}})));
  const e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(has(r.out, refusal("C.HI_SP", "", empty_why))) << r.out;
}

// Every node type with channels of every kind on a CANopen network: the
// simulation library links against the simulator's channel conversions.
TEST(RemoteSimulationLibrary, EveryNodeAndChannelTypeLinks) {
  std::vector<std::string> nodes;
  std::string body;
  int id = 10;
  for (const channel_case& k : channel_cases) {
    const std::string n = std::string("N.") + k.channel_type, c = std::string("C.") + k.channel_type;
    nodes.push_back(n);
    body += block(k.node_type, n, {{"NODE_ID", std::to_string(id++)}, {k.pin, c}}) + block(k.channel_type, c, k.complete);
  }
  nodes.push_back("N.JV_BIN");
  body += block("JV_BI_16C", "N.JV_BIN", {{"NODE_ID", std::to_string(id)}, {"CH_3", "C.JV_BIN"}}) +
          block("JV_BIN", "C.JV_BIN", {});
  const std::string text = ::app::file(std::string(::app::zeph) +
                                     gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
                                     port("CAN.PA", "CAN.CO") + network("CAN.CO", nodes) + body + ::app::add_1);
  e2e::workdir w;
  w.use_real_host_compilers();
  w.write("app.CDR", text);
  const e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"}, "", "CODER_TOOL_ROOT=" + e2e::quote(BUILT_TOOL_ROOT));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(w / "debug/app.so"));
  const std::string copy = w.read("tmp_copy.cpp");
  for (const char* call : {"   JV_RTD(", "   JV_TC(", "   JV_AI(", "   JV_AO_420(", "   JV_BO(", "   JV_BI("})
    EXPECT_TRUE(has(copy, call)) << call;
}

}  // namespace
