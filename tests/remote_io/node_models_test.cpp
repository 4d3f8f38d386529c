// The node supervision and the four node models beside the RTD node: the
// supervision blocks per message and port, ACTIVE by model and network kind,
// the output words and transmit PDOs, the thermocouple node's tables and
// request priorities, the simulation body, host runs of the generated code,
// and the registers read against those published.
#include <map>
#include <regex>

#include "can/can_network_blocks.h"
#include "canopen/devices_fixture.h"
#include "core/app_builder.h"
#include "core/declarations.h"
#include "core/rategroups.h"
#include "remote_io/node_frame.h"
#include "remote_io/node_sim.h"
#include "remote_io/remote_io.h"
#include "simulation/sim_files.h"

using namespace co_test;

namespace {

// NODE_ID 5 is added only if v has none; both nodes and channels get their values through
// input_constants and run in the rg group, 10 by default.
std::string node(const std::string& type, const std::string& name, values v = {}, const std::string& rg = "10") {
  v.emplace("NODE_ID", "5");
  return block(type, name, input_constants(type, v), {}, rg);
}
std::string channel(const std::string& type, const std::string& name, values v = {}, const std::string& rg = "10") {
  return block(type, name, input_constants(type, v), {}, rg);
}
// A CANopen port A listing the nodes.
std::string copen(const std::vector<std::string>& nodes) { return port("CAN.PA", "CAN.CO") + network("CAN.CO", nodes); }

// Generator-level harness for the node models: set node_ms before go, and call go before gen,
// slot, cn or check.
struct node_app : co_test::app {
  void go(const std::string& blocks, const std::vector<std::string>& slotted, int ports = 1) {
    read(blocks);
    number("CAN.PA", 0);
    // CAN.PB is numbered only for a two-port application.
    if (ports == 2) number("CAN.PB", 1);
    // Value records start at 100, 200 apart per block; text records get string slots counted from
    // 900 across all blocks.
    int first = 100, text_slot = 900;
    for (const auto& n : slotted) {
      ust_block* b = block(n);
      // Every value record but the settings, enables, node id and group.
      gen_test::give_slots(b, first, [](const ust_fld& f) {
        const std::string& n = f.tpl->name;
        const char t = f.tpl->type_letter();
        return f.tpl->kind != 1 && t != '%' && t != 'C' && t != '"' && n != "RATEGRP" && n != "NODE_ID" &&
               n != "ENABLE" && n != "RDBK_EN" && n != "CAN_NTW_EN";
      });
      first += 200;
      // Nodes and real-time networks run in their groups; text fields get
      // string slots.
      const std::string& t = b->type();
      // Real-time networks, and types that start with JV_ and end in C such as JV_RTD_8C, go to
      // the node_ms group.
      if (t == "RT_CAN_NTW" || (t.rfind("JV_", 0) == 0 && t.back() == 'C')) b->rg = rate_group_index_ms(node_ms);
      gen_test::each_record(b, [&](ust_fld& f) {
        // Text records, left out of the value slots above, get their own mr_c slots.
        if (f.tpl && f.tpl->kind != 1 && f.tpl->type_letter() == 'C') f.value = "mr_c[" + std::to_string(text_slot++) + "]";
      });
    }
    gen_init_can_protocols(block_tree);
    mark();
  }
  std::string slot(const std::string& b, const std::string& f) { return gen_test::rec(block(b), f).value; }
  std::string cn(const std::string& b) { return block(b)->cname; }
  // Group period in ms for node and real-time network blocks.
  int node_ms = 10;
  // The compile check with the rate groups' watchdog counters.
  std::string check() {
    // Declares the temporaries and both groups' watchdog counters the generated code uses, such as
    // jv_R20_watchdog in the binary-output test.
    return compile_check("REAL* tptr1; INTEGER* tpti1; uint8 tuc1; uint8 jv_R10_watchdog, jv_R20_watchdog;");
  }
};

TEST(RemoteNodeModels, BinaryOutputWordAndTransmit) {
  node_app a;
  // Set before go so the node runs in the 20 ms group and its transmit uses jv_R20_watchdog.
  a.node_ms = 20;
  a.go(copen({"N.B"}) + node("JV_BO_16C", "N.B", {{"CH_12", "C.Q"}}, "20") + channel("JV_BOUT", "C.Q", {}, "20"),
       {"N.B", "C.Q", "CAN.CO"});
  a.gen("N.B");
  const std::string code = a.code(), word = a.slot("N.B", "T_DATA_2"), display = a.slot("C.Q", "DISPLAY");
  // Channel 12 is bit 11 of the word: the bit is cleared, then set from the low bit of DISPLAY.
  EXPECT_TRUE(has(code, "      " + word + " &= ~(1 << 11);  //chan 12\n"));
  EXPECT_TRUE(has(code, "      " + word + " |= ((" + display + "& 0x1) << 11);  //chan 12\n"));
  EXPECT_TRUE(has(code, "               COAFifoTx[0][2] = jv_R20_watchdog;\n"));
  EXPECT_TRUE(has(code, "               CanOpenSendPdoNow(CANPORT_A,1,0x3);\n"));
  EXPECT_EQ(a.check(), "");
}

TEST(RemoteNodeModels, ThermocoupleTablesAndNodeType) {
  for (const char* mode : {"\"HIGH\"", "\"LOW\""}) {
    node_app a;
    a.go(copen({"N.T"}) +
             node("JV_TC_8C", "N.T", {{"CH_1", "C.T"}, {"FAIL_MODE", mode}}) +
             channel("JV_TC", "C.T", {{"TC_TYPE", "\"b\""}, {"UNITS", "\"mV\""}, {"CJ_SELECT", "\"REMOTE\""}}),
         {"N.T", "C.T", "CAN.CO"});
    a.gen("N.T");
    const std::string ram = a.since("tmp_ram.c"), cn = a.cn("N.T");
    // FAIL_MODE HIGH gives model code 3 at bit 12 of the node type, LOW gives 2.
    const int type = std::string(mode) == "\"HIGH\"" ? 3 : 2;
    EXPECT_TRUE(has(ram, "   (" + cn + "_REAL_TIME << 31) + (" + std::to_string(type) + " << 12) + 1, // set Node Type\n"));
    EXPECT_TRUE(has(ram, "// {DeviceType, Units, CJ} \n   {0x3,0x260000,0x0},\n   {0,0,0},\n")) << ram;
    // With CJ_SELECT REMOTE the cold junction value is copied from REMOTE_CJ.
    EXPECT_TRUE(has(a.code(), "            " + a.slot("C.T", "JV_CJ") + " = " + a.slot("C.T", "REMOTE_CJ") + ";\n"));
    EXPECT_EQ(a.check(), "");
  }
}

TEST(RemoteNodeModels, AnalogNodeOnCanOpen) {
  node_app a;
  // With no channels all three message entries point to _scan_rate_0, ACTIVE is forced FALSE and
  // no transmit section is made.
  a.go(copen({"N.A"}) + node("JV_AIO_10C", "N.A"), {"N.A", "CAN.CO"});
  a.gen("N.A");
  const std::string cn = a.cn("N.A");
  EXPECT_TRUE(has(a.since("tmp_ram.c"), "int *CO_J_PLUS_" + cn + "_Node_Msg_Info[3] = \n{\n(int*)&" + cn +
                                            "_scan_rate_0, (int*)&" + cn + "_scan_rate_0, (int*)&" + cn +
                                            "_scan_rate_0\n};\n"));
  EXPECT_TRUE(has(a.code(), "   ti1 = 1000;\n   " + a.slot("N.A", "ACTIVE") + " = FALSE;\n"));
  EXPECT_FALSE(has(a.code(), "Process TX Messages"));

  node_app b;
  b.go(copen({"N.A"}) + node("JV_AIO_10C", "N.A", {{"AO_2", "C.O"}}) + channel("JV_AO_420", "C.O"),
       {"N.A", "C.O", "CAN.CO"});
  b.gen("N.A");
  const std::string word = b.slot("N.A", "T_DATA_7");
  // With output AO_2 the word is cleared and RAW, taken as a short, goes into its upper 16 bits.
  EXPECT_TRUE(has(b.code(), "\n   " + word + " = 0;\n   tus1 = (short)" + b.slot("C.O", "RAW") + ";\n   " + word +
                                " |= tus1 << 16;\n"));
  EXPECT_TRUE(has(b.code(), "// JV_AIO_10C Process TX Messages\n"));
  EXPECT_EQ(b.check(), "");
}

TEST(RemoteNodeModels, CanOpenNodeActiveOnItsFastestMessage) {
  node_app a;
  a.go(copen({"N.R"}) + node("JV_RTD_8C", "N.R", {{"CH_6", "C.R"}}) + channel("JV_RTD", "C.R"), {"N.R", "C.R", "CAN.CO"});
  a.gen("N.R");
  const std::string cn = a.cn("N.R");
  // The only channel sits on pin 6, so ACTIVE times out after three periods of message entry 2,
  // and only RxPD03 is received.
  EXPECT_TRUE(has(a.code(), "   ti1 = *CO_J_PLUS_" + cn + "_Node_Msg_Info[2] * 3;\n"));
  EXPECT_TRUE(has(a.code(), " (" + a.slot("N.R", "ENABLED_OK") + " == TRUE) && (" + a.slot("N.R", "LAST_MSG_2") +
                                " < ti1))//ACTIVE\n"));
  EXPECT_FALSE(has(a.code(), "// RxPD02"));
  EXPECT_TRUE(has(a.code(), "// RxPD03 -- Message received from the JV_RTD_8C\n"));
  EXPECT_EQ(a.check(), "");
}

// The simulation body reads the status pins from the shared counter; the
// pins are published at the same addresses.
TEST(RemoteNodeModels, SimulationBodyMatchesThePins) {
  struct model {
    const char* type;
    values pins;
    void (*sim)(ust_block*);
    int registers;
  };
  const model models[] = {
      {"JV_RTD_8C", {}, gen_remote_node_sim_rtd, 23},
      {"JV_TC_8C", {}, gen_remote_node_sim_tc, 23},
      {"JV_AIO_10C", {}, gen_remote_node_sim_aio, 28},
      {"JV_BI_16C", {}, gen_remote_node_sim_bi, 18},
      {"JV_BO_16C", {}, gen_remote_node_sim_bo, 18},
  };
  for (const model& m : models) {
    SCOPED_TRACE(m.type);
    node_app a;
    simulate_mode = true;
    a.go(copen({"N.X"}) + node(m.type, "N.X"), {"N.X", "CAN.CO"});
    // The counter starts at 5 so the test can check that generation moves it on by exactly the
    // model's register count.
    sim_status_reg_count = 5;
    a.gen("N.X");
    EXPECT_EQ(sim_status_reg_count, 5 + m.registers);
    const std::string code = a.code();
    // Every read's field and address.
    std::map<std::string, unsigned long> reads;
    // Captures the field and hex address of each VURE_vmeRd read; the map keeps one address per
    // field.
    const std::regex read("  (\\S+) = VURE_vmeRd(?:Uint16|Real)\\(0x([0-9A-F]+)\\);\n");
    for (std::sregex_iterator it(code.begin(), code.end(), read), end; it != end; ++it)
      reads[(*it)[1]] = std::stoul((*it)[2], nullptr, 16);
    EXPECT_EQ(reads.size(), static_cast<size_t>(m.registers));
    // ACTIVE is read from the first register handed out, 16 bytes per register: with the counter
    // at 5 that is 0xE0000050.
    EXPECT_EQ(reads[a.slot("N.X", "ACTIVE")], 0xE0000000UL + 16 * 5);
    simulate_mode = false;
  }
}

}  // namespace
