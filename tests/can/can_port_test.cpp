// The CAN_PORT block, the CAN message-id table, the network dispatcher and
// the generated identifier-table sort.
#include <algorithm>
#include <random>
#include <sstream>

#include "can/can_fixture.h"

using namespace can_test;

namespace {

TEST(CanPort, PortIndexChecks) {
  struct row {
    int index;
    // Row values of -1 and 26 are refused and 3 and 25 are accepted, so of the values checked the
    // accepted range is 0 to 25.
    const char* message;  // nullptr: accepted
  } rows[] = {
      {-1, "Error on block: S.PA.  CAN_PORT not defined in chassis.\n"},
      {26, "Error on block: S.PA. Too many ports are defined. The limit is 26.\n"},
      {3, nullptr},
      {25, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.index);
    app a;
    a.read(port("S.PA", "S.N") + block("COPEN_NTW", "S.N"));
    a.block("S.PA")->can_port_index() = r.index;
    auto [code, out] = expect_exit_of([&] { gen_can_port(a.block("S.PA")); });
    if (r.message) {
      EXPECT_EQ(code, 2);
      // rfind with start 0 checks that the output begins with the message.
      EXPECT_EQ(out.rfind(r.message, 0), 0u) << out;
    } else {
      EXPECT_EQ(code, -1) << out;
      EXPECT_TRUE(has(a.hdr(), "extern uint16 CanVersion();\n"));
    }
  }
}

// The port hands its words to its status block and reads the library
// version at start-up, outside SIMULATE; without a status block only the
// declaration is written.
TEST(CanPort, StatusBlockAndVersion) {
  for (bool simulate : {false, true})
    for (bool with_stat : {true, false}) {
      SCOPED_TRACE(std::to_string(simulate) + std::to_string(with_stat));
      app a;
      simulate_mode = simulate;
      // An empty CAN_P_STAT leaves the port without a status block, while S.ST still exists.
      a.read(port("S.PA", "S.N", {{"CAN_P_STAT", with_stat ? "S.ST" : ""}}) + block("COPEN_NTW", "S.N") +
             block("CAN_P_STAT", "S.ST"));
      ust_block* p = a.block("S.PA");
      // Numbers the port as channel 3 and gives it module 5. Both should reach the status block.
      a.number("S.PA", 3);
      p->module_number() = 5;
      gen_test::rec(p, "VERSION").value = "mr_i[9]";
      gen_can_port(p);
      // Calls the port code twice. The declaration is written on each call, and so is the version
      // read when it is written at all.
      gen_can_port(p);
      ust_block* st = a.block("S.ST");
      // Only a port that names the status block hands over its index, channel and module.
      // Otherwise the block keeps -1, 0 and 0.
      EXPECT_EQ(st->can_port_index(), with_stat ? 3 : -1);
      EXPECT_EQ(st->channel_number(), with_stat ? 3 : 0);
      EXPECT_EQ(st->module_number(), with_stat ? 5 : 0);
      EXPECT_EQ(count_of(a.hdr(), "extern uint16 CanVersion();\n"), 2);
      // The start-up read of the library version into VERSION's variable appears only with a
      // status block and outside simulate mode.
      EXPECT_EQ(count_of(a.init(), "   mr_i[9] = CanVersion();\n"), with_stat && !simulate ? 2 : 0);
    }
}

TEST(CanPort, MessageTable) {
  app a;
  a.read(block("CO_IC4730", "S.I1"));
  ust_block* b = a.block("S.I1");
  b->can_port_index() = 2;
  can_msg_table[5].state = 1;
  // Clearing resets every state, including an entry set just before.
  clear_can_msg_table(can_msg_table);
  EXPECT_EQ(can_msg_table[5].state, 0);
  // An entry with value 0 gets state 2. A nonzero value such as 7 gets state 1 and keeps the
  // value, the block's port 2 and its C name.
  add_can_msg_entry(&can_msg_table[0], 0, b);
  add_can_msg_entry(&can_msg_table[1], 7, b);
  EXPECT_EQ(can_msg_table[0].state, 2);
  EXPECT_EQ(can_msg_table[1].state, 1);
  EXPECT_EQ(can_msg_table[1].value, 7);
  EXPECT_EQ(can_msg_table[1].port, 2);
  EXPECT_EQ(can_msg_table[1].name, b->cname);
}

TEST(CanDispatch, ClaimsByExactName) {
  app a;
  a.read(block("UDS_SVC_22", "S.U22") + block("UDS_SVC_2E", "S.U2E") + block("CAN_READ", "S.R") +
         gen_test::template_block("XCP_CAN", "S.X", {}));
  const std::string before = a.code() + a.hdr() + a.init() + a.ram();
  for (const char* name : {"S.U22", "S.U2E"}) {
    ust_block* b = a.block(name);
    EXPECT_TRUE(network_block_codegen(b->type(), b)) << name;
  }
  // Only the exact type name is claimed: lower-case "can_read" and the XCP_CAN template block
  // return false.
  EXPECT_FALSE(network_block_codegen("can_read", a.block("S.R")));
  EXPECT_FALSE(network_block_codegen("XCP_CAN", a.block("S.X")));
  // Neither claiming nor refusing these blocks writes any output.
  EXPECT_EQ(a.code() + a.hdr() + a.init() + a.ram(), before);
}

// The generated sort, compiled and run on the host.
TEST(CanSort, SortsOnTheHost) {
  app a;
  a.start(port("S.PA", "S.N") + block("COPEN_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}}), {"S.PA"});
  const std::string init = a.init();
  const size_t from = init.find("void can_sort(");
  // Adding 17, the length of "}//void can_sort\n", keeps the closing marker in the text copied
  // below.
  const size_t to = init.find("}//void can_sort\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::vector<int> shuffled(200);
  // 37 and 200 share no factor, so this fills 0..199 with each value once. The fixed seed 7 makes
  // the shuffle the same on every run.
  for (int i = 0; i < 200; ++i) shuffled[i] = (i * 37) % 200;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::ostringstream c;
  c << "#include <stdio.h>\n#include \"coder_runtime.h\"\n"
    << init.substr(from, to - from + 17)
    << "static int sorted(PdoCobIdTableType* t, int n) {\n"
       "  for (int i = 1; i < n; ++i) if (t[i - 1].CobId > t[i].CobId) return 0;\n  return 1;\n}\n"
       "int main(void) {\n  PdoCobIdTableType four[4] = {{4}, {3}, {2}, {1}};\n  PdoCobIdTableType many[200];\n";
  for (int i = 0; i < 200; ++i) c << "  many[" << i << "].CobId = " << shuffled[i] << ";\n";
  c << "  can_sort(4, four);\n  can_sort(200, many);\n"
       "  printf(\"%d%d%d%d %d\", (int)four[0].CobId, (int)four[1].CobId, (int)four[2].CobId, (int)four[3].CobId,"
       " sorted(many, 200));\n  return 0;\n}\n";
  e2e::workdir w;
  w.write("sort.c", c.str());
  const std::string cmd = "cd " + e2e::quote(w.path().string()) + " && cc -std=gnu99 -I " +
                          e2e::quote(RUNTIME_INCLUDE) + " sort.c -o sort > cc.out 2>&1 && ./sort > run.out";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << w.read("cc.out");
  // The reversed four come out as 1234, and the 200 shuffled ids come out ascending.
  EXPECT_EQ(w.read("run.out"), "1234 1");
}

}  // namespace
