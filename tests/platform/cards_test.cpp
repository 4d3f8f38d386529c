// The card walk of the ZEPH platform block: the card set, the channel and
// card kind of every I/O block on a pin, the I/O-gather counts, the tables
// of the analog and boolean-output groups, and the Ethernet ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform.h"
#include "core/rategroups.h"
#include "gen_fixture.h"
#include "platform/cards.h"
#include "platform/freerun.h"
#include "serial/serial.h"

using gen_test::has;
using gen_test::template_block;

namespace {

// Shorthand for gen_test::template_block: v gives the field values and n gives counts such as RPT,
// and both are empty unless passed.
std::string blk(const std::string& type, const std::string& name, const gen_test::values& v = {},
                const gen_test::counts& n = {}) {
  return template_block(type, name, v, n);
}
// Every RATEGRP value in these tests is a quoted text, so the group goes in with its quote marks;
// a group of 10 becomes the text 10 with a quote mark on each side.
std::string in_group(const std::string& type, const std::string& name, const std::string& rg) {
  return blk(type, name, {{"RATEGRP", "\"" + rg + "\""}});
}

// An AI_INTRVL block in group 10 with INTERVAL 1000 and RPT 2; the fifth-instance refusal below
// stacks five of these.
std::string intrvl(const std::string& name) {
  return blk("AI_INTRVL", name, {{"RATEGRP", "\"10\""}, {"INTERVAL", "1000"}}, {{"RPT", 2}});
}

// A main card with its four groups and pins, an auxiliary and an EID card.
std::string full_platform() {
  // Each card names its groups and each group names its pin blocks by field. The first test
  // expects the pin to fix the channel: AI_2 on P.INT1 gives channel 1, AI_19 on P.AN19 gives 18
  // and TRIG_2 on P.TRIG5 gives 1. The CAN port and its CUSTOM_NTW both sit in group 10.
  return blk("ZEPH", "P.ZEPH", {{"SLOT_1", "P.MAIN"}, {"SLOT_2", "P.AUX"}, {"SLOT_3", "P.EID"}}) +
         blk("ZEPH_MAIN", "P.MAIN",
             {{"ZEPH_B_IN", "P.BIN"}, {"ZEPH_B_OUT", "P.BOUT"}, {"ZEPH_ANALOG", "P.ANA"},
              {"ZEPH_TEMPERATURE", "P.TEMP"}, {"SS_DIG_FILT", "P.MDF"}, {"SS_2", "P.MPU_M"}, {"SS_3", "P.PWM_M"},
              {"STATUS_ZEPH", "P.STAT"}, {"CAN_03", "P.CAN3"}}) +
         blk("ZEPH_AUX", "P.AUX", {{"SS_DIG_FILT", "P.ADF"}, {"SS_1", "P.MPU_A"}}) +
         blk("ZEPH_EID", "P.EID", {{"SS_1", "P.PWM_E"}, {"SS_2", "P.MPU_E"}}) +
         blk("ZEPH_B_IN", "P.BIN", {{"BI_1", "P.BI1"}, {"BI_4", "P.PWM_B"}}) +
         blk("ZEPH_B_OUT", "P.BOUT",
             {{"LS_BO_12", "P.AOPWM"}, {"TRIG_1", "P.TRIG10"}, {"TRIG_2", "P.TRIG5"}, {"STATUS_6_GRN", "P.LED"}}) +
         blk("ZEPH_ANALOG", "P.ANA",
             {{"AI_2", "P.INT1"}, {"AI_3", "P.EGO"}, {"AI_5", "P.INT2"}, {"AI_9", "P.INT3"}, {"AI_19", "P.AN19"},
              {"AO_2", "P.AO2"}, {"UEGO_1", "P.UEGO"}}) +
         blk("ZEPH_TEMPERATURE", "P.TEMP", {{"RTD_TC2", "P.RTD2"}, {"CJ_ZEPH", "P.CJ"}}) +
         in_group("MAIN_SS_DF", "P.MDF", "10") + in_group("AUX_SS_DF", "P.ADF", "10") +
         in_group("AI_MPU_ENG", "P.MPU_M", "10") + in_group("AI_MPU_ENG", "P.MPU_A", "10") +
         in_group("AI_MPU_ENG", "P.MPU_E", "10") + in_group("AI_PWM", "P.PWM_M", "10") +
         in_group("AI_PWM", "P.PWM_E", "20") + in_group("AI_PWM", "P.PWM_B", "20") + in_group("BOOL_IN", "P.BI1", "20") +
         in_group("STATUS_ZEPH", "P.STAT", "160") + in_group("AO_PWM", "P.AOPWM", "40") +
         in_group("TRIG_OUT", "P.TRIG10", "10") + in_group("TRIG_OUT", "P.TRIG5", "5") +
         in_group("BOOL_OUT", "P.LED", "40") +
         blk("AI_INTRVL", "P.INT1", {{"RATEGRP", "\"40\""}, {"INTERVAL", "1000"}}, {{"RPT", 4}}) +
         blk("AI_INTRVL", "P.INT2", {{"RATEGRP", "\"40\""}, {"INTERVAL", "1000"}}, {{"RPT", 2}}) +
         blk("AI_INTRVL", "P.INT3", {{"RATEGRP", "\"40\""}, {"INTERVAL", "1000"}}, {{"RPT", 3}}) +
         in_group("AI_EGO", "P.EGO", "40") + in_group("AN_IN", "P.AN19", "80") + in_group("AO_ZEPH", "P.AO2", "80") +
         in_group("AI_UEGO", "P.UEGO", "80") + in_group("AI_TEMPERATURE", "P.RTD2", "160") +
         in_group("AI_CJ_ZEPH", "P.CJ", "160") +
         blk("CAN_PORT", "P.CAN3", {{"RATEGRP", "\"10\""}, {"CAN_NTW_1", "P.NET"}}) +
         blk("CUSTOM_NTW", "P.NET", {{"RATEGRP", "\"10\""}});
}

// Reads the blocks into a fixture and resets the global platform state before each case, so the
// channels, counts and ports that configure_platform_cards fills come only from this case.
struct card_run {
  gen_fixture g;
  // sim defaults to true, and every case in this file keeps that default, so all of them run as
  // the simulation build.
  card_run(const std::string& blocks, bool sim = true) {
    g.read(blocks);
    simulate_mode = sim;
    // The ZEPH platform flag is set by hand, because the platform walk that sets it in a whole run
    // is not called here.
    pf_zeph = 1;
    init_port_structure();
    reset_platform_state();
    // Zeroes the gather count of every rate group, because the first test asserts an exact count
    // for each group.
    for (auto& grp : rate_group_table) grp.n_gather = 0;
  }
  // Configures the cards of the ZEPH block; the exit code (-1: none) and the console.
  std::pair<int, std::string> configure(const std::string& zeph = "P.ZEPH") {
    ust_block* z = g.block(zeph);
    // -1 stands for a configuration that returned without exiting; an exit replaces it with the
    // exit code.
    int code = -1;
    // The exit catcher sits inside the console capture, so the error text printed before an exit
    // still comes back with the code.
    std::string out = gen_test::console_of([&] { code = gen_fixture::exit_code_of([&] { configure_platform_cards(z); }); });
    return {code, out};
  }
};

}  // namespace

TEST(PlatformCards, ChannelsCardKindsAndGatherCounts) {
  load_template_table();
  card_run r(full_platform());
  auto [code, out] = r.configure();
  // ASSERT stops the test on a failed configuration, because the channel reads below assume every
  // block was configured.
  ASSERT_EQ(code, -1) << out;
  // Each row gives a block, its expected channel and its card kind. Only the three AI_PWM rows
  // expect a kind other than 0, one for each card that holds the pin: main, EID and boolean-input.
  struct {
    const char* block;
    int channel, kind;
  } cases[] = {
      {"P.MDF", 0, 0},   {"P.MPU_M", 1, 0}, {"P.PWM_M", 2, card_main}, {"P.ADF", 0, 0},   {"P.MPU_A", 4, 0},
      {"P.PWM_E", 6, card_eid}, {"P.MPU_E", 7, 0}, {"P.BI1", 0, 0}, {"P.PWM_B", 3, card_b_in}, {"P.STAT", 0, 0},
      {"P.AOPWM", 19, 0}, {"P.TRIG10", 0, 0}, {"P.TRIG5", 1, 0}, {"P.LED", 11, 0}, {"P.INT1", 1, 0},
      {"P.EGO", 2, 0},   {"P.INT2", 4, 0},  {"P.INT3", 8, 0},  {"P.AN19", 18, 0}, {"P.AO2", 1, 0},
      {"P.UEGO", 0, 0},  {"P.RTD2", 1, 0},  {"P.CJ", 0, 0},    {"P.CAN3", 2, 0},  {"P.NET", 2, 0},
  };
  // The speed-sensor slots number across the cards. SS_2 and SS_3 of the main card give 1 and 2,
  // SS_1 of the auxiliary card gives 4, and SS_1 and SS_2 of the EID card give 6 and 7. On the
  // output card, LS_BO_12 gives 19 and STATUS_6_GRN gives 11.
  for (const auto& c : cases) {
    ust_block* b = r.g.block(c.block);
    EXPECT_EQ(b->channel_number(), c.channel) << c.block;
    EXPECT_EQ(b->card_kind(), c.kind) << c.block;
  }
  // CAN_03 on the main card gives port index 2, and the network the port names takes the same
  // index and chassis.
  for (const char* can : {"P.CAN3", "P.NET"}) {
    EXPECT_EQ(r.g.block(can)->can_port_index(), 2) << can;
    EXPECT_EQ(r.g.block(can)->chassis_number(), 0) << can;
  }
  // Gather counts: the speed filters and the CAN port raise none.
  const int want[10] = {0, 0, 0, 3, 3, 6, 3, 5, 1, 0};  // by group index: _R160 .. _R5
  for (int g = first_timed_group; g <= last_timed_group; ++g)
    EXPECT_EQ(rate_group_table[g].n_gather, want[g]) << rate_group_table[g].name;
  // Index 8 holds group 5, the fastest group with a trigger output, here P.TRIG5.
  EXPECT_EQ(trig_out_max_rg, 8);
  EXPECT_EQ(ai_ego_count, 1);
  // The interval table lists the inputs in channel order 1, 4 and 8. Each filter size is that
  // block's RPT count: 4 for P.INT1, 2 for P.INT2 and 3 for P.INT3.
  ASSERT_EQ(ai_intrvl_table.channel_count, 3);
  EXPECT_EQ((std::vector<int>(ai_intrvl_table.channel.begin(), ai_intrvl_table.channel.begin() + 3)),
            (std::vector<int>{1, 4, 8}));
  EXPECT_EQ((std::vector<int>(ai_intrvl_table.filt_size.begin(), ai_intrvl_table.filt_size.begin() + 3)),
            (std::vector<int>{4, 2, 3}));
}

TEST(PlatformCards, CardSets) {
  load_template_table();
  // The card blocks are the same in every case; only the slots of the ZEPH block change.
  const std::string aux = blk("ZEPH_AUX", "P.AUX") + blk("ZEPH_AUX", "P.AUX2") + blk("ZEPH_MAIN", "P.MAIN");
  // A main card in slot 1 or slot 2 is accepted, alone or with one auxiliary card. Two auxiliary
  // cards are refused, with or without a main card.
  struct {
    std::vector<std::pair<std::string, std::string>> slots;
    bool ok;
  } cases[] = {
      {{{"SLOT_1", "P.MAIN"}}, true},
      {{{"SLOT_2", "P.MAIN"}}, true},
      {{{"SLOT_1", "P.MAIN"}, {"SLOT_2", "P.AUX"}}, true},
      {{{"SLOT_2", "P.AUX"}, {"SLOT_3", "P.AUX2"}}, false},
      {{{"SLOT_1", "P.MAIN"}, {"SLOT_2", "P.AUX"}, {"SLOT_3", "P.AUX2"}}, false},
  };
  for (const auto& c : cases) {
    // Builds the slot fields and a trace of them, such as "SLOT_1=P.MAIN SLOT_2=P.AUX ", so a
    // failure names its case.
    gen_test::values v;
    std::string trace;
    for (const auto& [slot, card] : c.slots) {
      v[slot] = card;
      trace += slot + "=" + card + " ";
    }
    SCOPED_TRACE(trace);
    card_run r(blk("ZEPH", "P.ZEPH", v) + aux);
    auto [code, out] = r.configure();
    if (c.ok) {
      EXPECT_EQ(code, -1) << out;
    } else {
      EXPECT_EQ(code, 2);
      // rfind from position 0 can only match at the start, so the output must begin with the
      // refusal and the list of accepted sets.
      EXPECT_EQ(out.rfind("ERROR: Invlaid ZEPH HW configuration\nAcceptable configurations include:\nMain only\n"
                          "Main + Eid\nMain + Aux\nMain + Aux + Eid\n",
                          0),
                0u)
          << out;
    }
  }
}

TEST(PlatformCards, RefusalsOfTheGroups) {
  load_template_table();
  // Every case starts from a ZEPH block with the main card in slot 1 and adds the card's groups
  // and the blocks on them.
  const std::string zeph = blk("ZEPH", "P.ZEPH", {{"SLOT_1", "P.MAIN"}});
  // Each case must exit with code 2 and print its message somewhere in the output: a PWM output on
  // a high-side pin or a status light, a fifth interval input, or a CAN port whose network field
  // names no block.
  struct {
    const char* name;
    std::string blocks;
    std::string message;
  } cases[] = {
      {"AO_PWM on a high-side pin",
       blk("ZEPH_MAIN", "P.MAIN", {{"ZEPH_B_OUT", "P.BOUT"}}) + blk("ZEPH_B_OUT", "P.BOUT", {{"HS_BO_8", "P.A"}}) +
           in_group("AO_PWM", "P.A", "10"),
       "ERROR: AO_PWM block only allowed on LS_B0_1 through LS_BO_12\n"},
      {"AO_PWM_FLT on a status light",
       blk("ZEPH_MAIN", "P.MAIN", {{"ZEPH_B_OUT", "P.BOUT"}}) +
           blk("ZEPH_B_OUT", "P.BOUT", {{"STATUS_1_RED", "P.A"}}) + in_group("AO_PWM_FLT", "P.A", "10"),
       "ERROR: AO_PWM_FLT block only allowed on LS_B0_1 through LS_BO_12\n"},
      {"a fifth AI_INTRVL",
       blk("ZEPH_MAIN", "P.MAIN", {{"ZEPH_ANALOG", "P.ANA"}}) +
           blk("ZEPH_ANALOG", "P.ANA",
               {{"AI_1", "P.I1"}, {"AI_2", "P.I2"}, {"AI_3", "P.I3"}, {"AI_4", "P.I4"}, {"AI_5", "P.I5"}}) +
           intrvl("P.I1") + intrvl("P.I2") + intrvl("P.I3") + intrvl("P.I4") + intrvl("P.I5"),
       "\n\nERROR: This platform is limited to four instances of AI_INTRVL.\n\n"},
      {"a CAN port whose network is missing",
       blk("ZEPH_MAIN", "P.MAIN", {{"CAN_01", "P.CAN"}}) +
           blk("CAN_PORT", "P.CAN", {{"RATEGRP", "\"10\""}, {"CAN_NTW_1", "P.NONE"}}),
       "ERROR:  Block P.CAN: CAN_NTW_1 names no block (\"P.NONE\").\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The simulation build refuses them too.
    card_run r(zeph + c.blocks);
    auto [code, out] = r.configure();
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, c.message)) << out;
  }
}

TEST(PlatformCards, EthernetPortsAndTheirChecks) {
  load_template_table();
  // Builds a ZEPH_ETH_CFG with fixed address fields, one UDP_P block per s_ports entry in ETHER_1,
  // ETHER_2 and so on, and an optional TCP_P after them. RPT is the number of ports, so two UDP
  // ports and a TCP port give RPT 3.
  auto eth_app = [](const std::vector<std::string>& s_ports, bool tcp) {
    gen_test::values v = {{"IP_ADDR1", "192"}, {"IP_ADDR2", "168"}, {"IP_ADDR3", "1"}, {"IP_ADDR4", "10"},
                          {"SUBNET1", "255"},  {"SUBNET2", "255"},  {"SUBNET3", "255"}, {"SUBNET4", "0"},
                          {"GW_ADDR1", "192"}, {"GW_ADDR2", "168"}, {"GW_ADDR3", "1"},  {"GW_ADDR4", "1"},
                          {"USE_DHCP", "FALSE"}};
    std::string ports;
    int k = 0;
    for (const auto& s : s_ports) {
      ++k;
      const std::string name = "P.U" + std::to_string(k);
      v["ETHER_" + std::to_string(k)] = name;
      ports += blk("UDP_P", name, {{"S_PORT", s}});
    }
    if (tcp) {
      // The pre-increment puts the TCP port in the slot after the last UDP port.
      v["ETHER_" + std::to_string(++k)] = "P.T1";
      ports += blk("TCP_P", "P.T1");
    }
    return blk("ZEPH", "P.ZEPH", {{"SLOT_1", "P.MAIN"}}) + blk("ZEPH_MAIN", "P.MAIN", {{"ZEPH_ETH_CFG", "P.ETH"}}) +
           blk("ZEPH_ETH_CFG", "P.ETH", v, {{"RPT", k}}) + ports;
  };
  {
    // The second port is written in hex, 0x1389, and is expected back as 5001.
    card_run r(eth_app({"\"65535\"", "\"0x1389\""}, false));
    auto [code, out] = r.configure();
    ASSERT_EQ(code, -1) << out;
    EXPECT_TRUE(has(r.g.file("tmp_init.c"),
                    "void Ethernet5553Init()\n{\n   EthernetInit(192,168,1,10,255,255,255,0,192,168,1,1,FALSE);\n"));
    const std::string ram = r.g.file("tmp_ram.c");
    // Without a TCP_P block, all three TCP module port variables stay 0.
    EXPECT_TRUE(has(ram, "int TCPModPort = 0;\nint TCPModPortB = 0;\nint TCPModPortC = 0;\n")) << ram;
    // Ports: SNTP and the two UDP ports after the service placeholder.
    EXPECT_EQ(r.g.block("P.U1")->net_table_index(), r.g.block("P.ETH")->net_table_index() + 1);
    std::vector<int> numbers;
    // Walks the port list and keeps the channel of each entry of kind 106. The expectation shows
    // these hold the port numbers: 123 first, then the UDP ports in ETHER order.
    for (port_struct* p = port_list_head; p; p = p->next)
      if (p->kind == 106) numbers.push_back(p->channel);
    EXPECT_EQ(numbers, (std::vector<int>{123, 65535, 5001}));
  }
  {
    card_run r(eth_app({"\"5001\""}, true));
    auto [code, out] = r.configure();
    ASSERT_EQ(code, -1) << out;
    const int tcp = r.g.block("P.T1")->net_table_index();
    // The TCP port variable holds the TCP_P block's net table index plus one, so the value 0 must
    // be gone.
    EXPECT_TRUE(has(r.g.file("tmp_ram.c"), "int TCPModPort = " + std::to_string(tcp + 1) + ";\n"));
    EXPECT_FALSE(has(r.g.file("tmp_ram.c"), "int TCPModPort = 0;\n"));
  }
  struct {
    std::vector<std::string> s_ports;
    int code;
    const char* message;
  } refusals[] = {
      {{"\"5000\""}, 2, "ERROR: UDP_P block in P.U1.S_PORT not valid.\n      Port number must be between 5001 and 65535\n"},
      {{"\"6000\"", "\"6000\""}, 2, "     -->P.U2 --and-- P.U1 both use Port Number \"6000\"\n"},
      {{"\"5001\"", "\"5002\"", "\"\""}, 4, "WARNING:  UDP_P PORT# should be between 5001 and \n"},
  };
  for (const auto& c : refusals) {
    // The trace shows the last port, the one each case turns on.
    SCOPED_TRACE(c.s_ports.back());
    card_run r(eth_app(c.s_ports, false));
    auto [code, out] = r.configure();
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(has(out, c.message)) << out;
  }
}
