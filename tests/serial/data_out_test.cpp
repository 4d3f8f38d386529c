// DATA_OUT, MESSAGEOUT and LL_VALUES: the output processes, their port
// choice and print calls, the rate-group hand-shake and the refusals.
#include <string>
#include <vector>

#include "modbus_fixture.h"

using gen_test::count_of;
using gen_test::has;
using gen_test::rec;
using sio_test::run;

namespace {

// Looks up the named record of block b with rec and returns its value text; the tests splice these
// values into expected output as the variable names the generator used.
const char* v(ust_block* b, const std::string& name) { return rec(b, name).value.c_str(); }

// A DATA_OUT of group 10 with analog labels and one boolean entry.
std::string data_out(const std::vector<std::string>& labels, sio_test::values extra = {}) {
  // Inside this function v names the map and hides the helper above. The base fields fix rate
  // group 10, a constant TRUE CTRL, a constant FALSE RST, from-port 2 and to-port 3, and one
  // boolean entry labelled "ok".
  sio_test::values v = {{"RATEGRP", "\"10\""}, {"CTRL", "TRUE"}, {"RST", "FALSE"}, {"F_PORT", "2"},
                        {"T_PORT", "3"}, {"B_STR_1", "\"ok\""}, {"B_IN_1", "TRUE"}};
  // Each label i fills the pair A_STR_(i+1) and A_IN_(i+1), with every analog input set to the
  // constant 1.5. Two labels, for example, set A_STR_1, A_IN_1, A_STR_2 and A_IN_2.
  for (size_t i = 0; i < labels.size(); ++i) {
    v["A_STR_" + std::to_string(i + 1)] = labels[i];
    v["A_IN_" + std::to_string(i + 1)] = "1.5";
  }
  // Extra entries are applied after the base ones, so a caller can override any of them or add
  // fields such as B_ENABLE or PORT_SEL.
  for (auto& [k, x] : extra) v[k] = x;
  // RPTa repeats the analog entries once per label; RPTb repeats the single boolean entry.
  return gen_test::template_block("DATA_OUT", "DOUT", v, {{"RPTa", static_cast<int>(labels.size())}, {"RPTb", 1}});
}

// Every emitted print call starts with this text. The tests append the format string, its closing
// quote and the arguments to it.
const char* const call = "         VURE_devPrintf(ti1,\"";

}  // namespace

TEST(DataOut, PrintCallsSplitByLabelLength) {
  modbus_test::app a(false);
  // Eight labels of 5 characters, quotes included: 7 entries (140), then 1.
  a.read(data_out(std::vector<std::string>(8, "\"abc\""), {{"PORT_SEL", "TRUE"}}));
  ust_block* b = a.block("DOUT");
  // The assertion stops the test here if generation fails, because every later check reads text
  // that generation writes.
  ASSERT_TRUE(sio_block_codegen("DATA_OUT", b, 0));
  const std::string vlsp = a.text("tmp_vlsp.c");
  // Builds the expected first call: seven %s%f pairs, each followed by the argument pair "abc" and
  // that entry's T_A_j variable.
  std::string first = call, first_args;
  for (int j = 1; j <= 7; ++j) {
    first += "%s%f\\n";
    first_args += std::string(",\"abc\",") + v(b, "T_A_" + std::to_string(j));
  }
  // After the seven-entry call, the eighth analog gets a call of its own. The boolean gets a third
  // call using %B, and devClose follows the last call.
  EXPECT_TRUE(has(vlsp, first + "\"" + first_args + ");\n" + call + "%s%f\\n\",\"abc\"," + v(b, "T_A_8") + ");\n" + call +
                             "%s%B\\n\",\"ok\"," + v(b, "T_B_1") + ");\n         VURE_devClose(ti1);\n"))
      << vlsp;
  // PORT_SEL constant TRUE: always T_PORT, and no copy of the selection.
  EXPECT_TRUE(has(vlsp, "   VLOS_SleepMillisec(100);\n   ti1 = " + std::string(v(b, "T_PORT")) + ";\n   if("));
  const std::string code = a.code();
  // With PORT_SEL constant, the block's code never names P_TEMP.
  EXPECT_FALSE(has(code, v(b, "P_TEMP")));
  // rfind with a start position of 0 acts as a starts-with check: the block code must open with
  // the guard on CTRL and OK_TO_OUT.
  EXPECT_EQ(code.rfind(std::string("if(") + v(b, "CTRL") + " && " + v(b, "OK_TO_OUT") + ")\n   {\n", 0), 0u) << code;
  // The init file creates DOUT as a free-running process and resumes it, and the header declares
  // its entry function.
  EXPECT_TRUE(has(a.text("tmp_init.c"),
                  " VLOS_ResumeProcess(VLOS_CreateProcess((VLOS_PROCESS)DOUT,REGIONSIZE,_FREERUN_PRIO,\"DOUT\",0));\n"));
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), "\nextern VLOS_PROCESS   DOUT(void *pParam);\n"));
  // An empty result from compile_check is the pass condition for compiling the generated text.
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(DataOut, LongFirstLabelLeavesTheFirstCallEmpty) {
  modbus_test::app a(false);
  // The label is 135 x characters plus two quotes, 137 characters in all.
  const std::string long_label = "\"" + std::string(135, 'x') + "\"";  // 137 characters
  a.read(data_out({long_label, "\"y\"", long_label}));
  ust_block* b = a.block("DOUT");
  // Calls gen_data_out directly instead of going through sio_block_codegen.
  gen_data_out(b);
  const std::string vlsp = a.text("tmp_vlsp.c");
  // Expected output: an empty first call, then a call holding the first long label and "y", then a
  // call holding only the third label.
  EXPECT_TRUE(has(vlsp, std::string(call) + "\");\n" + call + "%s%f\\n%s%f\\n\"," + long_label + "," + v(b, "T_A_1") +
                            ",\"y\"," + v(b, "T_A_2") + ");\n" + call + "%s%f\\n\"," + long_label + "," +
                            v(b, "T_A_3") + ");\n"))
      << vlsp;
}

TEST(DataOut, EnableAndPortSelection) {
  // One case: the B_ENABLE text, whether B_ENABLE and PORT_SEL are linked, the ram_opt_dummies
  // setting, the expected exit code, and whether any text is written.
  struct row {
    const char* enable;
    bool linked_enable, linked_sel, dummies;
    int code;
    bool written;
  };
  // A constant FALSE enable writes nothing and gives no message. Lowercase false with dummies set
  // exits with 2 and the EQEL message. An empty enable with both inputs linked writes guarded
  // code.
  const std::vector<row> rows = {
      {"FALSE", false, false, false, -1, false},
      {"false", false, false, true, 2, false},
      {"", true, true, true, -1, true},
  };
  for (const row& r : rows) {
    modbus_test::app a(false);
    // ram_opt_dummies is global. It is cleared right after the run so later cases and tests start
    // from 0.
    ram_opt_dummies = r.dummies ? 1 : 0;
    a.read(data_out({"\"a\""}, {{"B_ENABLE", r.enable}}));
    ust_block* b = a.block("DOUT");
    gen_test::feeds f;
    if (r.linked_enable) f.link(rec(b, "B_ENABLE"), "mr_b[90]");
    if (r.linked_sel) f.link(rec(b, "PORT_SEL"), "mr_b[91]");
    auto o = run([&] { gen_data_out(b); });
    ram_opt_dummies = 0;
    EXPECT_EQ(o.code, r.code) << r.enable;
    EXPECT_EQ(o.out, r.code == 2 ? "Error on block: DOUT.  Do not use B_ENABLE constant FALSE with EQEL.\n" : "");
    // All four outputs are joined, so written means at least one of them is non-empty.
    const std::string all = a.text("tmp_vlsp.c") + a.text("tmp_init.c") + a.text("tmp_hdr.h") + a.code();
    EXPECT_EQ(!all.empty(), r.written) << r.enable;
    if (!r.written) continue;
    const std::string code = a.code();
    // With both inputs linked, the code starts by testing the enable's memory and copies the port
    // selection into P_TEMP, unlike the constant case above.
    EXPECT_EQ(code.rfind(std::string("if (mr_b[90] == TRUE)  {\n") + v(b, "P_TEMP") + " = mr_b[91];\n", 0), 0u) << code;
    EXPECT_EQ(code.substr(code.size() - 2), "}\n");
    // The process then sends to T_PORT when P_TEMP is true and to F_PORT otherwise.
    EXPECT_TRUE(has(a.text("tmp_vlsp.c"), std::string("   if (") + v(b, "P_TEMP") + ")\n      ti1 = " + v(b, "T_PORT") +
                                              ";\n   else\n      ti1 = " + v(b, "F_PORT") + ";\n"));
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

TEST(MessageOut, ProcessWritesEachArmedString) {
  modbus_test::app a(false);
  a.read(gen_test::template_block("MESSAGEOUT", "MOUT",
                                  {{"RATEGRP", "\"20\""}, {"F_PORT", "2"}, {"T_PORT", "3"}, {"STR_1", "\"Hi there\""},
                                   {"STR_2", "\"two\""}, {"RST_2", "TRUE"}, {"STR_3", "\"3\""}, {"RST_3", "FALSE"}},
                                  {{"RPT", 3}}));
  ust_block* b = a.block("MOUT");
  gen_test::feeds f;
  f.link(rec(b, "RST_1"), "mr_b[80]");
  // CTRL_1 to CTRL_3 are linked to mr_b[81], mr_b[82] and mr_b[83], built by appending j to
  // "mr_b[8".
  for (int j = 1; j <= 3; ++j) f.link(rec(b, "CTRL_" + std::to_string(j)), "mr_b[8" + std::to_string(j) + "]");
  ASSERT_TRUE(sio_block_codegen("MESSAGEOUT", b, 0));
  const std::string vlsp = a.text("tmp_vlsp.c");
  // ok1 is string 1's armed flag and t1 its reset-seen flag.
  const std::string ok1 = v(b, "OK_RST_1"), t1 = v(b, "RST_T_1");
  // String 1 is written only while its control is set and its flag is armed, and writing disarms
  // it. While the reset is held, t1 is set. Once the reset drops with t1 set, t1 clears and the
  // flag is re-armed. The length 8 is that of Hi there.
  EXPECT_TRUE(has(vlsp, "   VLOS_SleepMillisec(100);\n      ti1 = " + std::string(v(b, "F_PORT")) + ";\n   if(" +
                            v(b, "CTRL_D_1") + " && " + ok1 +
                            ")\n      {\n      VURE_devOpen(ti1);\n      VURE_devWrite (ti1,\"Hi there\",8);\n"
                            "      VURE_devClose(ti1);\n      " +
                            ok1 + " = FALSE;\n      }\n   if(" + v(b, "RST_D_1") + ")\n      {\n      " + t1 +
                            " = TRUE;\n      }\n   else\n      {\n      if(" + t1 + ")\n         {\n         " + t1 +
                            " = FALSE;\n         " + ok1 + " = TRUE;\n         }\n      }\n"))
      << vlsp;
  // A constant TRUE reset only keeps its memory set; a constant FALSE adds nothing.
  EXPECT_TRUE(has(vlsp, std::string("      VURE_devWrite (ti1,\"two\",3);\n      VURE_devClose(ti1);\n      ") +
                            v(b, "OK_RST_2") + " = FALSE;\n      }\n      " + v(b, "RST_T_2") + " = TRUE;\n   if("));
  // String 3's section closes the process body. Its constant FALSE reset adds no reset code.
  EXPECT_TRUE(has(vlsp, std::string(v(b, "OK_RST_3")) + " = FALSE;\n      }\n   }\n}\n"));
  // Each cycle, the block code clears P_TEMP and then copies every reset and control value, either
  // from its linked memory or as its constant.
  EXPECT_EQ(a.code(), std::string(v(b, "P_TEMP")) + " = FALSE;\n" + v(b, "RST_D_1") + " = mr_b[80];\n" +
                          v(b, "CTRL_D_1") + " = mr_b[81];\n" + v(b, "RST_D_2") + " = TRUE;\n" + v(b, "CTRL_D_2") +
                          " = mr_b[82];\n" + v(b, "RST_D_3") + " = FALSE;\n" + v(b, "CTRL_D_3") + " = mr_b[83];\n");
  // The kill step only acts on a non-zero process handle. That handle is stored when the process
  // is created.
  EXPECT_EQ(a.text("f_kill"), "   if (_MOUTmess != 0)\n      VLOS_KillProcess(_MOUTmess);\n");
  EXPECT_TRUE(has(a.text("tmp_init.c"), "  VLOS_ResumeProcess(_MOUTmess=VLOS_CreateProcess((VLOS_PROCESS)MOUT,"));
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(DataOut, RefusedOnZephCommentedInSimulation) {
  for (const char* type : {"DATA_OUT", "MESSAGEOUT"}) {
    for (bool zeph : {true, false}) {
      modbus_test::app a(zeph);
      // Each type runs once on ZEPH without simulation and once off ZEPH in simulation.
      simulate_mode = !zeph;
      a.read(gen_test::template_block(type, "OUT1",
                                      {{"RATEGRP", "\"10\""}, {"B_ENABLE", "TRUE"}, {"CTRL", "TRUE"}, {"RST", "FALSE"},
                                       {"F_PORT", "2"}, {"A_IN_1", "1.5"}, {"B_IN_1", "TRUE"}, {"CTRL_1", "TRUE"},
                                       {"RST_1", "FALSE"}}));
      ust_block* b = a.block("OUT1");
      auto o = run([&] { sio_block_codegen(type, b, 0); });
      if (zeph) {
        EXPECT_EQ(o.code, 2) << type;
        EXPECT_EQ(o.out, std::string("\n\n\n\nError:  ") + type + " block -OUT1- not supported in this platform.\n\n\n\n\n");
        continue;
      }
      EXPECT_EQ(o.code, -1) << type;
      EXPECT_TRUE(has(a.text("tmp_init.c"), std::string("   //Don't create ") + type + " for simulation: OUT1\n"));
      // Only MESSAGEOUT still writes its kill line in simulation.
      EXPECT_EQ(has(a.text("f_kill"), "VLOS_KillProcess(_OUT1mess);"), std::string(type) == "MESSAGEOUT");
    }
  }
}

TEST(LlValues, ClaimedWithoutTextAndOnlyOneAllowed) {
  modbus_test::app a(false);
  // The blocks carry only a name, which is enough for both calls below.
  ust_block one, two;
  one.name = "LL1";
  two.name = "LL2";
  EXPECT_TRUE(sio_block_codegen("LL_VALUES", &one, 0));
  EXPECT_EQ(a.text("tmp_init.c") + a.text("tmp_vlsp.c") + a.code(), "");
  int count = 0;
  // Both calls share count. The first LL_VALUES passes with no exit, and the second exits with
  // code 2.
  auto first = run([&] { count_ll_values("LL_VALUES", &one, &count); });
  EXPECT_EQ(first.code, -1);
  auto second = run([&] { count_ll_values("LL_VALUES", &two, &count); });
  EXPECT_EQ(second.code, 2);
  EXPECT_EQ(second.out,
            "\n\n\n\n\n\nERROR:  Only one \"LL_VALUES\" block is allowed in an Application\n"
            "        Please remove one of the LL_VALUES block and run the coder again.\n\n\n\n\n\n\n\n");
}
