// The Modbus master: the master table, the per-cycle supervision and moves
// of each slave, and the start-up of its ports.
#include <algorithm>
#include <string>
#include <vector>

#include "modbus_fixture.h"

using gen_test::count_of;
using gen_test::has;
using gen_test::rec;
using sio_test::run;

namespace {

// Looks the record up at any depth of repeat groups through modbus_test::value_of, so names such
// as "AR_V_1_3" resolve; a missing name adds a test failure and yields "".
const char* v(ust_block* b, const std::string& name) { return modbus_test::value_of(b, name); }

// Codes a master as a run does: its table first, its rate-group code, then
// its start-up.
void code_master(ust_block* b) {
  // Codes in the order a run does: array declarations, the table, the block's rate-group code,
  // then its start-up. The first test relies on this order because it expects tmp_init.c to begin
  // with the table.
  do_modbus_array_dcl(0);
  gen_mod_tab(block_tree);
  ASSERT_TRUE(sio_block_codegen("MODBUS_M", b, 0));
  gen_modmstr_setup(block_tree);
}

}  // namespace

// Slave 1 has 3 analog reads and slave 2 has 5, so _AR_MM1 holds 3 + 5 = 8 registers: slave 1
// takes indices 0 to 2 and slave 2 starts at master address 3. Each slave owns two status words,
// hence _MM1_STAT[4] and slave 2's status at index 2. AR_M_21 gives slave 2's first read a
// multiplier of 2.0.
TEST(ModbusMaster, TableRowsArraysAndCallWithoutZeph) {
  modbus_test::app a(false);
  a.read(modbus_test::master("MM1", 2, {{"AR_ADD_1", "100"}, {"AR_ADD_2", "200"}, {"AR_M_21", "2.0"}},
                             {{"RPTar1", 3}, {"RPTar2", 5}}));
  ust_block* b = a.block("MM1");
  gen_test::feeds f;
  f.link(rec(b, "PORT_1"), "mr_i[40]");
  code_master(b);

  const std::string init = a.text("tmp_init.c");
  const std::string table = std::string("\nconst struct modtable _MOD_TAB_MM1[] = {\n") +
                            " /*  slave   code status  slave  mastr  count  time */ \n" +
                            " /*   unit                 addr   addr          out */ \n" + "   {&" + v(b, "S_ADD_T_1") +
                            ",   4,&_MM1_STAT[0],  100,    0,    3,&" + v(b, "TO_TEMP_1") +
                            "}, /* READ_REG  - ain  */\n" + "   {&" + v(b, "S_ADD_T_2") +
                            ",   4,&_MM1_STAT[2],  200,    3,    5,&" + v(b, "TO_TEMP_2") +
                            "}, /* READ_REG  - ain  */\n" +
                            "   {  (int *)0xFFFFFFFF, 0xFF,(unsigned int*) 0xFF, 0xFF, 0xFF, 0xFF}  /* End Table "
                            "Marker */\n};\n\n";
  // rfind from position 0 matches only at the start, so this checks that tmp_init.c opens with the
  // whole table, end-of-table row included.
  EXPECT_EQ(init.rfind(table, 0), 0u) << init;
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), "extern  const struct modtable _MOD_TAB_MM1[];\nextern  unsigned int _MM1_STAT[];\n"));
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "unsigned int _MM1_STAT[4];\n"));
  EXPECT_TRUE(has(a.text("tmp_rt_v.c"), "short _AR_MM1[8];\n"));
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "VLBOOLEAN _BW_MM1[1];\nVLBOOLEAN _BR_MM1[1];\nshort _AW_MM1[1];\n"));

  const std::string code = a.code();
  // The cycle code opens by advancing RG_TIME by the rate group, 160.
  EXPECT_EQ(code.rfind(std::string("   ") + v(b, "RG_TIME") + " = " + v(b, "RG_TIME") + " + 160;\n", 0), 0u);
  EXPECT_EQ(count_of(code, "   _BW_MM1[0] = 0;\n"), 1);
  // Slave 1 point 3 sits at index 3 - 1 = 2; slave 2 point 1 sits at 3 + 1 - 1 = 3 and is read
  // with its 2.0 multiplier.
  EXPECT_TRUE(has(code, std::string("      ") + v(b, "AR_V_1_3") + " = REAL_FLOAT(_AR_MM1[2]);\n"));
  EXPECT_TRUE(has(code, std::string("      ") + v(b, "AR_V_2_1") + " = REAL_MUL(RC_2_0,REAL_FLOAT(_AR_MM1[3]));\n"));
  // Writing back runs the other way: the value 0.0 is divided by the multiplier 2.0 and rounded
  // into register 3.
  EXPECT_TRUE(has(code, "      _AR_MM1[3] = REAL_ROUND(REAL_DIV(RC_0_0,RC_2_0));\n"));
  // The last register, index 3 + 5 - 1 = 7, receives a start-up value in tmp_init.c.
  EXPECT_TRUE(has(init, "   _AR_MM1[7] = REAL_ROUND(RC_0_0);\n"));
  EXPECT_TRUE(has(code, std::string("      ") + v(b, "L_ERR_2_2") + " = TRUE;\n"));
  // Off ZEPH no looper code is written and no loopers are counted.
  EXPECT_FALSE(has(code + a.text("tmp_rt_v.c"), "Looper"));
  EXPECT_EQ(modbus_looper_count, 0);
  // Start-up calls modmstr for port 1, fed from mr_i[40], then sets TAB_CYCLE to 500, the 0.5 s
  // SCAN_RATE times 1000, and clears RG_TIME.
  EXPECT_TRUE(has(init, std::string("   modmstr(&mr_i[40],&MM1ASCII_RTU,_MODBUS_READ,_BW_MM1,_BR_MM1,\n") +
                            "           (unsigned short *)_AR_MM1,(unsigned short *)_AW_MM1,(struct modtable *)_MOD_TAB_MM1,\n" +
                            "           &" + v(b, "RG_TIME") + ",&" + v(b, "TAB_CYCLE") + ",TRUE,0,0);\n" + "   " +
                            v(b, "TAB_CYCLE") + " = 500;\n   " + v(b, "RG_TIME") + " = 0;\n"))
      << init;
  // An empty result from compile_check means the written code built.
  EXPECT_EQ(a.g.compile_check(), "");
}

// On ZEPH each slave on each port in use gets one looper index; with port 2 in use the indices
// alternate, port 1 taking 0 and 2 and port 2 taking 1 and 3, for a count of 4 instead of 2.
TEST(ModbusMaster, ZephLooperIndicesByPortCount) {
  struct row {
    bool port2;
    std::vector<int> port1, port2_loopers;
    std::string calls;
  };
  const std::vector<row> rows = {
      {false, {0, 1}, {}, "TRUE,1,0);\n"},
      {true, {0, 2}, {1, 3}, "TRUE,2,0);\n"},
  };
  for (const row& r : rows) {
    modbus_test::app a(true);
    a.read(modbus_test::master("MM1", 2, {{"USE_PORT_2", r.port2 ? "TRUE" : "FALSE"}, {"BR_ADD_1", "0"}, {"BR_ADD_2", "8"}}));
    ust_block* b = a.block("MM1");
    gen_test::feeds f;
    f.link(rec(b, "PORT_1"), "mr_i[40]");
    if (r.port2) f.link(rec(b, "PORT_2"), "mr_i[41]");
    code_master(b);
    const std::string code = a.code();
    // Each looper index must be compared exactly once against its own port's last looper.
    for (int k : r.port1) EXPECT_EQ(count_of(code, "   if (ModbusLooper[" + std::to_string(k) + "] == _MM1_Last_Looper1)\n"), 1) << k;
    for (int k : r.port2_loopers)
      EXPECT_EQ(count_of(code, "   if (ModbusLooper[" + std::to_string(k) + "] == _MM1_Last_Looper2)\n"), 1) << k;
    EXPECT_EQ(modbus_looper_count, r.port2 ? 4 : 2);
    const std::string init = a.text("tmp_init.c");
    EXPECT_TRUE(has(init, "          (int *)&_MM1_STAT[0],           &" + std::string(v(b, "RG_TIME")) + ",&" +
                              v(b, "TAB_CYCLE") + "," + r.calls));
    // Port 2's modmstr call appears in the start-up only when USE_PORT_2 is TRUE.
    EXPECT_EQ(has(init, "           (int *)&_MM1_STAT[1],           &" + std::string(v(b, "RG_TIME")) + ",&" +
                            v(b, "TAB_CYCLE") + ",FALSE,3,0);\n"),
              r.port2);
    // Slave 2's binary reads start at slave address 8 from BR_ADD_2, at master address 1 after
    // slave 1's single point, with count 1; on ZEPH each row also carries pointers to the slave's
    // IP parts and port.
    EXPECT_TRUE(has(init, std::string("   {&") + v(b, "S_ADD_T_2") + ",   2,&_MM1_STAT[2],    8,    1,    1,&" +
                              v(b, "TO_TEMP_2") +
                              ",(int *)&MM1_IP_12,(int *)&MM1_IP_22,(int *)&MM1_IP_32,(int *)&MM1_IP_42,"
                              "(int *)&MM1_S_PORT_2,1}, /* READ_DIG */\n"))
        << init;
    // Port 1 counts half the period and trips above twice the time-out.
    EXPECT_TRUE(has(code, "      _MM1_Timer1 = REAL_ADD(_MM1_Timer1," + rclookup(0.08) + ");\n"
                          "      if (REAL_GTR(_MM1_Timer1, REAL_MUL(" + v(b, "TIMEOUT_1") + ",RC_2_0)))\n"));
    // Port 2 adds the whole 0.16 s period each cycle and trips at its time-out itself, not at
    // twice it.
    EXPECT_EQ(has(code, "      _MM1_Timer2 = REAL_ADD(_MM1_Timer2," + rclookup(0.16) + ");\n"
                        "      if (REAL_GTR(_MM1_Timer2," + std::string(v(b, "TIMEOUT_2")) + "))\n"),
              r.port2);
    EXPECT_EQ(a.g.compile_check(), "") << r.port2;
  }
}

// The constants of the period are made only where the text names them: half
// the period, 2.0 and 0.0 by port 1's supervision (ZEPH), the period by
// port 2's, each after the time-out factor 1000.
TEST(ModbusMaster, SupervisionConstantsOnlyWhereWritten) {
  struct row {
    bool zeph, port2;
    std::vector<const char*> made;  // in order of creation
    std::vector<const char*> absent;
  };
  const std::vector<row> rows = {
      {false, false, {"RC_1000_0"}, {"RC_0_02", "RC_0_04"}},
      {false, true, {"RC_1000_0"}, {"RC_0_02", "RC_0_04"}},
      {true, false, {"RC_1000_0", "RC_0_02", "RC_2_0"}, {"RC_0_04"}},
      {true, true, {"RC_1000_0", "RC_0_02", "RC_2_0", "RC_0_04"}, {}},
  };
  for (const row& r : rows) {
    modbus_test::app a(r.zeph);
    // RATEGRP "40" gives a 40 ms period, so half the period is 0.02 and the period 0.04, the names
    // looked for below. PORT_2 is fed in every row, even when USE_PORT_2 is FALSE.
    a.read(modbus_test::master("MM1", 2, {{"RATEGRP", "\"40\""}, {"USE_PORT_2", r.port2 ? "TRUE" : "FALSE"}}));
    ust_block* b = a.block("MM1");
    gen_test::feeds f;
    f.link(rec(b, "PORT_1"), "mr_i[40]");
    f.link(rec(b, "PORT_2"), "mr_i[41]");
    // The names present before coding are kept so that the difference after gen_modbus_m yields
    // just the constants it made, in the table's order.
    std::vector<std::string> before;
    for (const auto& n : rc_table()) before.push_back(n.name);
    gen_modbus_m(b);
    std::vector<std::string> made;
    for (const auto& n : rc_table())
      if (std::find(before.begin(), before.end(), n.name) == before.end()) made.push_back(n.name);
    EXPECT_EQ(made, std::vector<std::string>(r.made.begin(), r.made.end())) << r.zeph << r.port2;
    // A constant that was not made must not be named in the code either.
    for (const char* n : r.absent) EXPECT_FALSE(has(a.code(), n)) << n;
  }
}

// A tuned scan rate: the scan period starts from the value given, not from
// the text of its storage.
TEST(ModbusMaster, TunedScanRateSetsTheScanPeriod) {
  modbus_test::app a(false);
  a.read(modbus_test::master("MM1", 1, {{"SCAN_RATE", "0.25"}}));
  ust_block* b = a.block("MM1");
  gen_test::feeds f;
  f.link(rec(b, "PORT_1"), "mr_i[40]");
  // SCAN_RATE is made tunable in mr_r[90]; TAB_CYCLE must still come out as 0.25 x 1000 = 250 from
  // the given value.
  sio_test::make_tunable(rec(b, "SCAN_RATE"), "mr_r[90]");
  // Only the start-up is coded; neither the table nor the rate-group code is needed for TAB_CYCLE.
  gen_modmstr_setup(block_tree);
  EXPECT_TRUE(has(a.text("tmp_init.c"), std::string("   ") + v(b, "TAB_CYCLE") + " = 250;\n")) << a.text("tmp_init.c");
}

// In simulation the table has four rows per slave, so slave 2's rows start at index 4: coils at 4,
// binary reads at 5, analog reads at 6. ModMstrSetup takes one entry per slave and port, port 1's
// first: [0] and [1] are slaves 1 and 2 on port 1, [2] and [3] on port 2, giving 2 x 2 = 4 setups
// and 2 port instances.
TEST(ModbusMaster, SimulationRowsForBothPorts) {
  modbus_test::app a(false);
  simulate_mode = true;
  a.read(modbus_test::master("MM1", 2, {{"USE_PORT_2", "true"}, {"BR_ADD_1", "10"}}, {{"RPTbr1", 2}}));
  ust_block* b = a.block("MM1");
  gen_test::feeds f;
  f.link(rec(b, "PORT_1"), "mr_i[40]");
  f.link(rec(b, "PORT_2"), "mr_i[41]");
  code_master(b);
  const std::string init = a.text("tmp_init.c");
  // Seven rows carry zero slave address, master address and count; slave 1's binary reads, with
  // BR_ADD_1 10 and two points, are not among them.
  EXPECT_EQ(count_of(init, ",    0,    0,    0,&"), 7);
  EXPECT_TRUE(has(init, std::string("   {&") + v(b, "S_ADD_T_1") + ",   2,&_MM1_STAT[0],   10,    0,    2,&"));
  EXPECT_TRUE(has(init, std::string("   {&") + v(b, "S_ADD_T_2") + ",  16,&_MM1_STAT[2],    0,    0,    0,&" +
                            v(b, "TO_TEMP_2") + "}, /* WRITE_REG - aout */\n"));
  EXPECT_TRUE(has(init, "   ModMstrSetup[0].dout=_BW_MM1;\n"));
  EXPECT_TRUE(has(init, "   ModMstrSetup[1].dout=_BW_MM1 + _MOD_TAB_MM1[4].m_address;\n"
                        "   ModMstrSetup[1].dout_offset=_MOD_TAB_MM1[4].s_address;\n"
                        "   ModMstrSetup[1].dout_length=_MOD_TAB_MM1[4].count;\n"
                        "   ModMstrSetup[1].din=_BR_MM1 + _MOD_TAB_MM1[5].m_address;\n"));
  EXPECT_TRUE(has(init, "   ModMstrSetup[1].din_length = _MOD_TAB_MM1[5].count;\n"));
  EXPECT_TRUE(has(init, "   ModMstrSetup[1].status = _MOD_TAB_MM1[4].status;\n"));
  // A slave's second status word serves port 2, so setup 2 points at status[1] of row 0 and setup
  // 3 at status[1] of row 4.
  EXPECT_TRUE(has(init, "   ModMstrSetup[2].status = &(_MOD_TAB_MM1[0].status[1]);\n"));
  EXPECT_TRUE(has(init, "   ModMstrSetup[3].status = &(_MOD_TAB_MM1[4].status[1]);\n"));
  // Setup 3 is slave 2 on the second port: portNumber 1 counts ports from 0, and repeatNumber 1
  // counts slaves from 0 out of totalRepeats 2.
  EXPECT_TRUE(has(init, std::string("   ModMstrSetup[3].cycle = * &") + v(b, "TAB_CYCLE") + ";\n   ModMstrSetup[3].timer = * &" +
                            v(b, "RG_TIME") + ";\n   ModMstrSetup[3].timeout = 5000;\n"
                            "   ModMstrSetup[3].s_unit = _MOD_TAB_MM1[4].unit;\n"
                            "   strncpy(ModMstrSetup[3].identifier,\"MM1 (Slave 2)\",51);\n"
                            "   Modbus_BR_code[3] = _MOD_TAB_MM1[5].code;\n"
                            "   Modbus_AR_code[3] = _MOD_TAB_MM1[6].code;\n"
                            "   strncpy(ModMstrData[3].name, \"MM1\" ,51);\n"
                            "   ModMstrData[3].baseMasterNumber = 2;\n"
                            "   ModMstrData[3].portNumber = 1;\n"
                            "   ModMstrData[3].totalRepeats = 2;\n"
                            "   ModMstrData[3].repeatNumber = 1;\n"
                            "   ModMstrData[3].onlyRepeat = FALSE;\n"))
      << init;
  EXPECT_TRUE(has(init, "   ModMstrData[1].portNumber = 0;\n   ModMstrData[1].repeatNumber = 1;\n"
                        "   ModMstrData[1].totalRepeats = 2;\n"));
  // In simulation the setup tables are filled and modmstr is not called.
  EXPECT_FALSE(has(init, "modmstr("));
  EXPECT_EQ(modbus_master_setup_count, 4);
  EXPECT_EQ(modbus_port_instances, 2);
  // The extra text declares the simulator's tables so that the written start-up builds.
  EXPECT_EQ(a.g.compile_check("struct _ModMstrSetup ModMstrSetup[200]; struct _ModMstrData ModMstrData[200];\n"
                              "int Modbus_AR_code[200], Modbus_BR_code[200];"),
            "");
}

TEST(ModbusMaster, Refusals) {
  struct row {
    const char* what;
    bool zeph, simulate;
    const char* use2;
    const char* port2;  // PORT_2's feed
    int instances_before;
    int code;
    std::string out;
  };
  const std::string head = "\n\n\n\n\n\nError in MODBUS_M block MM1 - ";
  // The same feed on both ports is refused only while port 2 is in use. Under ZEPH simulation 20
  // earlier instances put the next one over the limit of 20, while 19 pass; off ZEPH the limit is
  // 200. With 19 before, using port 2 does not push the count past 20.
  const std::vector<row> rows = {
      {"same port", false, false, "True", "mr_i[40]", 0, 2, head + "PORT_1 and PORT_2 cannot come from the same block."},
      {"same port, one in use", false, false, "FALSE", "mr_i[40]", 0, -1, ""},
      {"21st instance", true, true, "FALSE", "mr_i[41]", 20, 2, head + "Modbus Master exceeded 20 port instances\n"},
      {"20th instance", true, true, "FALSE", "mr_i[41]", 19, -1, ""},
      {"port 2 is not limited", true, true, "TRUE", "mr_i[41]", 19, -1, ""},
      {"201st instance", false, true, "FALSE", "mr_i[41]", 200, 2, head + "Modbus Master exceeded 200 port instances\n"},
  };
  for (const row& r : rows) {
    modbus_test::app a(r.zeph);
    simulate_mode = r.simulate;
    a.read(modbus_test::master("MM1", 1, {{"USE_PORT_2", r.use2}}));
    ust_block* b = a.block("MM1");
    gen_test::feeds f;
    f.link(rec(b, "PORT_1"), "mr_i[40]");
    f.link(rec(b, "PORT_2"), r.port2);
    // Sets how many port instances earlier blocks have taken before this block's start-up runs.
    modbus_port_instances = r.instances_before;
    auto o = run([] { gen_modmstr_setup(block_tree); });
    EXPECT_EQ(o.code, r.code) << r.what;
    EXPECT_EQ(o.out, r.out) << r.what;
  }

  // A linked RXTX_DLY on a master draws the platform warning and ends coding with exit code 4.
  modbus_test::app a(false);
  a.read(modbus_test::master("MM1", 1));
  ust_block* b = a.block("MM1");
  gen_test::feeds f;
  f.link(rec(b, "PORT_1"), "mr_i[40]");
  f.link(rec(b, "RXTX_DLY"), "mr_i[50]");
  auto o = run([&] { gen_modbus_m(b); });
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.out, "\n\n\n\nWARNING RXTX_DLY on MODBUS_M block -MM1- is not supported in this platform.\n");
}

TEST(ModbusMaster, StatusWordDecodedOnTheHost) {
  struct row {
    int status;
    const char* expected;  // L_ERR_1_, E_ERR_1_, E_NUM_1_
  };
  // Each row puts a status word into slave 1's first status entry, runs one cycle on the host and
  // prints L_ERR, E_ERR and E_NUM: 23 gives a link error only, 5 an error numbered 5, and 0
  // nothing.
  for (const row& r : std::vector<row>{{23, "1 0 0"}, {5, "0 1 5"}, {0, "0 0 0"}}) {
    modbus_test::app a(false);
    a.read(modbus_test::master("MM1", 1, {{"BR_ADD_1", "0"}}));
    ust_block* b = a.block("MM1");
    gen_test::feeds f;
    f.link(rec(b, "PORT_1"), "mr_i[40]");
    // Only the table and the rate-group code are made, because host_run builds from the
    // declarations and the cycle code, not from the start-up.
    gen_mod_tab(block_tree);
    gen_modbus_m(b);
    const std::string out = modbus_test::host_run(
        a, "_" + b->cname + "_STAT[0] = " + std::to_string(r.status) + ";\ncycle();\nprintf(\"%d %d %d\", " + v(b, "L_ERR_1_1") +
               ", " + v(b, "E_ERR_1_1") + ", " + v(b, "E_NUM_1_1") + ");");
    EXPECT_EQ(out, r.expected) << r.status;
  }
}
