// The remote I/O channel blocks: the dispatcher, the channel link, the
// fail-to values, the bit picks, and host runs of the output and input code.
#include "can/can_fixture.h"
#include "canopen/devices_fixture.h"
#include "core/app_builder.h"
#include "can/can_network_blocks.h"
#include "remote_io/remote_io.h"

using can_test::block;
using gen_test::has;

namespace {

// A fixture that reads channel and node blocks, gives their fields record slots, and runs the
// remote channel generator on one block at a time.
struct channel_app : gen_fixture {
  // Reads the blocks and gives every value record slots, node records
  // from 1000, channel records from 100 + 100 k.
  void start(const std::string& blocks, const std::vector<std::string>& nodes,
             const std::vector<std::string>& channels) {
    read(blocks);
    for (const auto& n : nodes)
      gen_test::give_slots(block(n), 1000, [](const ust_fld& f) {
        return gen_test::owns_storage(f) || f.tpl->name == "ACTIVE";
      });
    // Channel ranges start 100 apart (100, 200, 300, and so on), so a channel's records stay clear
    // of the next channel's only while it uses fewer than 100 slots.
    int first = 100;
    for (const auto& c : channels) {
      gen_test::give_slots(block(c), first, [](const ust_fld& f) {
        const char t = f.tpl->type_letter();
        // Slots go only to fields whose kind is not 1, that are not RATEGRP, and whose type letter
        // is neither 'C' nor a quote.
        return f.tpl->kind != 1 && f.tpl->name != "RATEGRP" && t != 'C' && t != '"';
      });
      first += 100;
    }
  }
  void gen(const std::string& name) {
    ust_block* b = block(name);
    // A block type the dispatcher does not claim fails the test. Because this is an ASSERT, it
    // also returns from gen at once.
    ASSERT_TRUE(remote_channel_block_codegen(b->type(), b)) << name;
  }
};

std::string node(const std::string& type, const std::string& name, gen_test::values v) {
  return gen_test::template_block(type, name, v);
}

// The same N.X block is passed each time, so only the type string decides. The node types
// JV_RTD_8C and JV_AIO_10C, ADD, and the near-miss JV_RTD_X must all be refused.
TEST(RemoteChannels, DispatcherClaimsExactlyTheSixTypes) {
  gen_fixture g;
  g.read(block("JV_RTD_8C", "N.X"));
  for (const char* t : {"JV_RTD_8C", "ADD", "JV_AIO_10C", "JV_RTD_X"}) EXPECT_FALSE(remote_channel_block_codegen(t, g.block("N.X")));
}

TEST(RemoteChannels, FailToValuesAndPicks) {
  struct row {
    std::string blocks, channel, expected;
    std::vector<std::string> nodes;
  };
  const row rows[] = {
      {node("JV_RTD_8C", "N.R", {{"CH_3", "C.A"}}) + block("JV_RTD", "C.A", {{"UNITS", "\"F\""}}), "C.A",
       " = 1562.000000;   //fail to value\n", {"N.R"}},
      {node("JV_RTD_8C", "N.R", {{"CH_1", "C.A"}}) + block("JV_RTD", "C.A", {{"UNITS", "\"ohms\""}}), "C.A",
       " = 390.480011;   //fail to value\n", {"N.R"}},
      {node("JV_RTD_8C", "N.R", {{"CH_1", "C.A"}}) +
           block("JV_RTD", "C.A", {{"OHM_VAL", "\"200\""}, {"CURVE", "\"a\""}}), "C.A",
       " = 550.000000;   //fail to value\n", {"N.R"}},
      {node("JV_TC_8C", "N.T", {{"CH_2", "C.A"}, {"FAIL_MODE", "\"HIGH\""}}) +
           block("JV_TC", "C.A", {{"TC_TYPE", "\"K\""}, {"UNITS", "\"C\""}}), "C.A",
       " = 1372.000000;   //fail to value\n", {"N.T"}},
      {node("JV_TC_8C", "N.T", {{"CH_2", "C.A"}, {"FAIL_MODE", "\"HIGH\""}}) +
           block("JV_TC", "C.A", {{"TC_TYPE", "\"K\""}, {"UNITS", "\"F\""}}), "C.A",
       " = 2501.599854;   //fail to value\n", {"N.T"}},
      {node("JV_TC_8C", "N.T", {{"CH_2", "C.A"}}) + block("JV_TC", "C.A", {{"TC_TYPE", "\"b\""}, {"UNITS", "\"mV\""}}),
       "C.A", "(REAL_FLOAT(ts1), (1<<20));\n", {"N.T"}},
      {node("JV_BI_16C", "N.B", {{"CH_9", "C.A"}}) + block("JV_BIN", "C.A"), "C.A", " >> 8) & 0x1) ? TRUE: FALSE;\n",
       {"N.B"}},
      {node("JV_BI_16C", "N.B", {{"CH_8", "C.A"}}) + block("JV_BIN", "C.A"), "C.A", " & 0x80) ? TRUE: FALSE;\n",
       {"N.B"}},
      {node("JV_AIO_10C", "N.A", {{"AO_2", "C.A"}}) + block("JV_AO_420", "C.A"), "C.A",
       "    if (IsIOLockSet() == TRUE)\n", {"N.A"}},
      {node("JV_AIO_10C", "N.A", {{"AI_4", "C.A"}}) + block("JV_AI", "C.A", {{"CONF", "\"VOLTAGE\""}}), "C.A",
       "(REAL_FLOAT(tus1), RC_2048_0);\n\n", {"N.A"}},
  };
  // Each row gets a fresh fixture, so no link or slot from an earlier row carries over.
  for (const row& r : rows) {
    channel_app a;
    a.start(r.blocks, r.nodes, {r.channel});
    a.gen(r.channel);
    EXPECT_TRUE(has(a.code(), r.expected)) << r.expected << "\n" << a.code();
    EXPECT_EQ(a.compile_check(), "");
  }
}

TEST(RemoteChannels, LinkTakesTheLastNodeAndRefusesAnUnwiredChannel) {
  {
    channel_app a;
    a.start(node("JV_BI_16C", "N.B1", {{"CH_2", "C.A"}}) + node("JV_BI_16C", "N.B2", {{"CH_5", "C.A"}}) +
                block("JV_BIN", "C.A"),
            {"N.B1", "N.B2"}, {"C.A"});
    a.gen("C.A");
    ust_block* last = nullptr;
    // The callback overwrites last on every visit, so it ends holding the final JV_BI_16C node in
    // walk order.
    for_each_block_of_type(
        block_tree, "JV_BI_16C", [](const std::string&, ust_block* n, void* p) { *static_cast<ust_block**>(p) = n; },
        &last);
    EXPECT_EQ(a.block("C.A")->node, last);
    // The pin follows whichever node is last: 5 when that is N.B2, 2 when it is N.B1.
    EXPECT_EQ(chan_num(a.block("C.A")), last->name == "N.B2" ? 5 : 2);
  }
  {
    channel_app a;
    a.start(block("JV_RTD", "C.A"), {}, {"C.A"});
    testing::internal::CaptureStdout();
    // A channel that no node lists makes the run exit with code 2. The message must open the
    // captured output, and no code is written.
    EXPECT_EQ(gen_fixture::exit_code_of([&] { a.gen("C.A"); }), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("\n\nERROR:  C.A is not wired to a remote I/O node.\n\n", 0), 0u);
    EXPECT_EQ(a.code(), "");
  }
}

// The channels of one run link through one reading of the nodes: each gets
// the first pin its node lists it at, the last node in walk order that
// lists it, and that node's network count at the time it links; a new run
// reads its own nodes again.
TEST(RemoteChannels, ChannelsOfARunLinkToTheirOwnPins) {
  {
    channel_app a;
    a.start(node("JV_AIO_10C", "N.A1", {{"AI_2", "C.X"}, {"AI_5", "C.X"}, {"AI_7", "C.Y"}, {"AO_1", "C.O"}}) +
                node("JV_AIO_10C", "N.A2", {{"AI_3", "C.Y"}, {"AO_2", "C.P"}}) + block("JV_AI", "C.X") +
                block("JV_AI", "C.Y") + block("JV_AO_420", "C.O") + block("JV_AO_420", "C.P"),
            {"N.A1", "N.A2"}, {"C.X", "C.Y", "C.O", "C.P"});
    // The walk order of the JV_AIO_10C nodes decides which node C.Y, listed by both, links to.
    std::vector<ust_block*> walk;
    for_each_block_of_type(
        block_tree, "JV_AIO_10C",
        [](const std::string&, ust_block* n, void* p) { static_cast<std::vector<ust_block*>*>(p)->push_back(n); },
        &walk);
    ASSERT_EQ(walk.size(), 2u);
    ust_block* const n1 = a.block("N.A1");
    ust_block* const n2 = a.block("N.A2");
    // N.A1's network count is set before C.X links, and N.A2's only after, so each channel can
    // take only the count its node has when that channel is generated.
    net_count(n1) = 2;
    a.gen("C.X");
    net_count(n2) = 2;
    for (const char* c : {"C.Y", "C.O", "C.P"}) a.gen(c);
    struct row {
      const char* channel;
      ust_block* node;
      int pin;
    };
    const row rows[] = {
        {"C.X", n1, 2}, {"C.Y", walk.back(), walk.back() == n2 ? 3 : 7}, {"C.O", n1, 9}, {"C.P", n2, 10}};
    for (const row& r : rows) {
      ust_block* c = a.block(r.channel);
      EXPECT_EQ(c->node, r.node) << r.channel;
      EXPECT_EQ(chan_num(c), r.pin) << r.channel;
      EXPECT_EQ(net_count(c), 2) << r.channel;
    }
  }
  // The same names in a new run, listed at other pins.
  for (int pin : {1, 4}) {
    channel_app a;
    a.start(node("JV_RTD_8C", "N.R", {{"CH_" + std::to_string(pin), "C.A"}}) + block("JV_RTD", "C.A"), {"N.R"},
            {"C.A"});
    a.gen("C.A");
    EXPECT_EQ(a.block("C.A")->node, a.block("N.R"));
    EXPECT_EQ(chan_num(a.block("C.A")), pin);
  }
}

TEST(RemoteChannels, SimulatedRegistersPerType) {
  const std::pair<const char*, int> rows[] = {{"JV_RTD", 2}, {"JV_TC", 3},  {"JV_AI", 2},
                                              {"JV_AO_420", 3}, {"JV_BIN", 1}, {"JV_BOUT", 2}};
  const std::pair<const char*, const char*> nodes[] = {{"JV_RTD_8C", "CH_1"}, {"JV_TC_8C", "CH_1"},
                                                       {"JV_AIO_10C", "AI_1"}, {"JV_AIO_10C", "AO_1"},
                                                       {"JV_BI_16C", "CH_1"}, {"JV_BO_16C", "CH_1"}};
  // Each channel type adds its register count to sim_status_reg_count, starting at 4. The low 24
  // bits of its address are 16 times (3 plus that count); for JV_TC, 4 becomes 7 and the address
  // is 16 × 6 = 96.
  for (int i = 0; i < 6; ++i) {
    channel_app a;
    simulate_mode = true;
    a.start(node(nodes[i].first, "N.X", {{nodes[i].second, "C.A"}}) + block(rows[i].first, "C.A"), {"N.X"}, {"C.A"});
    sim_status_reg_count = 4;
    a.gen("C.A");
    EXPECT_EQ(sim_status_reg_count, 4 + rows[i].second) << rows[i].first;
    EXPECT_EQ(static_cast<unsigned>(channel_sim_addr(a.block("C.A"))) & 0xFFFFFFu, 16u * (3 + rows[i].second))
        << rows[i].first;
    // simulate_mode is set before start and cleared after each row, so the other tests run in the
    // target build.
    simulate_mode = false;
  }
}

// The channel code on the host, with its records in the mr_ arrays.
std::string run(channel_app& a, const std::string& body) {
  std::string c = "#include \"coder_runtime.h\"\n#include <stdio.h>\n";
  // Every RC constant is defined as its fixed text, so the channel code compiles on the host.
  for (const auto& n : rc_table()) c += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
  // The mr_ arrays have 2000 entries, which is room for the node slots from 1000 and the channel
  // slots from 100. IsIOLockSet returns io_lock, so the body can switch the lock.
  c += "REAL mr_r[2000]; INTEGER mr_i[2000]; VLBOOLEAN mr_b[2000]; int io_lock;\n"
       "int IsIOLockSet(void) { return io_lock; }\n"
       "static void cycle(void) {\n REAL tr1, tr2, tr3; unsigned short tus1; short ts1;\n" +
       a.code() + "\n}\nint main(void) {\n" + body + "\nreturn 0;\n}\n";
  return co_test::compile_and_run(c);
}

std::string slot(channel_app& a, const std::string& b, const std::string& f) {
  // Returns the record text of a field, such as an mr_ element, which the host program can assign
  // to and print.
  return gen_test::rec(a.block(b), f).value;
}

TEST(RemoteChannels, OutputCurrentOnTheHost) {
  channel_app a;
  a.start(node("JV_AIO_10C", "N.A", {{"AO_1", "C.O"}, {"RDBK_EN", "FALSE"}}) +
              block("JV_AO_420", "C.O", {{"VAL_4", "0.0"}, {"VAL_20", "100.0"}}),
          {"N.A"}, {"C.O"});
  a.gen("C.O");
  // Builds an assignment of one C.O field, for setting up the host program before each cycle.
  auto set = [&](const std::string& f, const std::string& x) { return slot(a, "C.O", f) + " = " + x + ";\n"; };
  const std::string raw = "printf(\"RAW %d\\n\", " + slot(a, "C.O", "RAW") + ");\n";
  const std::string out = run(
      a, set("MIN_CUR", "4.0") + set("MAX_CUR", "20.0") + set("VAL_4", "0.0") + set("VAL_20", "100.0") +
             set("GAIN", "1.0") + set("IN", "50.0") + "cycle();\n" + raw + set("MIN_CUR", "21.0") + "cycle();\n" +
             raw + set("MIN_CUR", "4.0") + "io_lock = 1;\ncycle();\n" + raw);
  // 50 % of 0..100 is 12 mA, 1024 counts per mA; MIN_CUR above MAX_CUR
  // and the I/O lock give 0 mA.
  EXPECT_EQ(out, "RAW 12288\nRAW 0\nRAW 0\n");
}

TEST(RemoteChannels, BinaryInputOfAnInactiveNodeReadsFalse) {
  channel_app a;
  a.start(node("JV_BI_16C", "N.B", {{"CH_3", "C.I"}}) + block("JV_BIN", "C.I"), {"N.B"}, {"C.I"});
  a.gen("C.I");
  // The node's ACTIVE record is shared with the channel code, so switching it between cycles
  // decides what the input reads.
  const std::string active = gen_test::rec(a.block("N.B"), "ACTIVE").value;
  const std::string in = "printf(\"%d\\n\", " + slot(a, "C.I", "JV_BIN") + ");\n";
  // RAW 0x4 sets bit 2, which is the one CH_3 picks. The input therefore reads 1 while the node is
  // active and 0 once it is not, although RAW stays the same.
  const std::string out =
      run(a, slot(a, "C.I", "RAW") + " = 0x4;\n" + active + " = TRUE;\ncycle();\n" + in + active +
                 " = FALSE;\ncycle();\n" + in);
  EXPECT_EQ(out, "1\n0\n");
}

TEST(RemoteChannels, WholeRunCompiles) {
  const std::string body =
      node("JV_RTD_8C", "N.R", {{"NODE_ID", "2"}, {"CH_1", "C.R"}, {"CH_2", "C.S"}}) +
      node("JV_AIO_10C", "N.A", {{"NODE_ID", "3"}, {"AI_1", "C.I"}, {"AO_1", "C.O"}}) +
      node("JV_BI_16C", "N.B", {{"NODE_ID", "4"}, {"CH_12", "C.B"}}) +
      node("JV_BO_16C", "N.O", {{"NODE_ID", "6"}, {"CH_1", "C.Q"}}) +
      node("JV_TC_8C", "N.T", {{"NODE_ID", "7"}, {"CH_1", "C.T"}}) +
      block("JV_RTD", "C.R", {{"LO_SP", "0.0"}, {"HI_SP", "100.0"}, {"LAG_TAU", "0.5"}, {"LATCH_DLY", "100.0"}}) +
      block("JV_RTD", "C.S", {{"LO_SP", "0.0"}, {"HI_SP", "100.0"}, {"RST", "TRUE"}}) +
      block("JV_AI", "C.I", {{"VAL_MIN", "0.0"}, {"VAL_MAX", "100.0"}, {"LO_SP", "0.0"}, {"HI_SP", "100.0"}}) +
      block("JV_AO_420", "C.O", {{"IN", "50.0"}, {"VAL_4", "0.0"}, {"VAL_20", "100.0"}, {"SD", "TRUE"}}) +
      block("JV_BIN", "C.B") + block("JV_BOUT", "C.Q", {{"IN", "TRUE"}}) +
      block("JV_TC", "C.T", {{"TC_TYPE", "\"J\""}, {"LO_SP", "0.0"}, {"HI_SP", "100.0"}, {"LATCH_DLY", "10.0"}}) +
      app::add_1;
  // The nodes on a CANopen port of the main card.
  const std::string network = std::string(app::zeph) +
                              gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
                              can_test::port("CAN.PA", "CAN.CO") +
                              co_test::network("CAN.CO", {"N.R", "N.A", "N.B", "N.O", "N.T"});
  // Both the target build and the simulation build are run, each in its own work folder.
  for (bool sim : {false, true}) {
    e2e::workdir w;
    w.write("app.CDR", app::file(network + body));
    std::vector<std::string> args = {"app", "AUTORUN"};
    if (sim) args.push_back("SIMULATE");
    e2e::result r = w.run(args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(w.compile_generated(), "");
    // The output must not report any C. channel block as unrecognised.
    EXPECT_FALSE(has(r.out, "Unrecognized Block: C.")) << r.out;
  }
}

}  // namespace
