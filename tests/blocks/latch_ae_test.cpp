// The alarm-and-event latch: its numbering, tables, code and event
// descriptions.
#include <string>

#include "service/latch_ae_events.h"
#include "table_blocks_fixture.h"

using tbt::has;
using tbt::rec;

namespace {

// Sets AE_ENABLE to FALSE because outside simulation an enabled or blank AE_ENABLE stops the run,
// as PlatformErrors shows. RPT sets the number of events.
std::string latch(const std::string& name, tbt::values v, int events = 3) {
  v.emplace("AE_ENABLE", "FALSE");
  return tbt::block("LATCH_AE", name, v, {{"RPT", events}});
}

// Storage of ALM1 from 600: LATCH_AE 600, LOGICAL_OR 601, HORN 602,
// FIRST_ALM 603, LAST_ALRM 604, LAST_FA 605, RST_EDGE 606, ACKN_EDGE 607,
// RST_TIME 608, ACKN_TIME 609, LATCH_R_TM 610, STATE_CNT 611, T_TIME 612,
// then per event SEL_, ALM_NO_, EV_TM_, IN_ALRM_, IN_T_: 613-617, 618-622,
// 623-627.
struct alarm_app : tbt::app {
  tbt::feeds f;
  ust_block* b = nullptr;
  // Reads a single latch named ALM1 and keeps its block for the tests.
  explicit alarm_app(const tbt::values& v, int events = 3) {
    read(latch("ALM1", v, events));
    b = block("ALM1");
  }
  // Links every input shown in EveryInputLinked; only event 1 gets its own time input.
  void link_all() {
    f.link(rec(b, "REAL_TIME"), "mr_t[1]", 'T');
    f.link(rec(b, "RST"), "mr_b[2]", 'B');
    f.link(rec(b, "OVRD"), "mr_b[3]", 'B');
    f.link(rec(b, "ACKN"), "mr_b[4]", 'B');
    f.link(rec(b, "FA_RST"), "mr_b[5]", 'B');
    f.link(rec(b, "IN_1"), "mr_b[10]", 'B');
    // The source output name LOW is what event 2's description falls back to ("SRC.LOW") when it
    // has no comments.
    f.link(rec(b, "IN_2"), "mr_b[11]", 'B', "LOW");
    // With TM_IN_1 linked, event 1's row uses mr_t[12] while the other rows use REAL_TIME mr_t[1].
    f.link(rec(b, "TM_IN_1"), "mr_t[12]", 'T');
  }
};

// Event 1's two comments join with a space into "Pump A" at severity 700. The constant TRUE on
// IN_3 is kept in IN_T_ (627), preset in init and pointed to by row 3.
const tbt::values three_events{{"COM_1_1", "Pump"}, {"COM_2_1", "A"}, {"SEV_1", "700"}, {"IN_3", "TRUE"}};

// While RST is on, each listed alarm whose input has dropped, or all of them when override is on,
// is cleared. The list is then closed up and renumbered: entries {2,0,3} become {2,3} with alarm
// numbers 1 and 2. If none remain, the latch and horn drop and LATCH_R_TM is set 1 microsecond
// after REAL_TIME.
const char* const reset_text =
    "{\n"
    "   struct latchAE *tPtr;\n"
    "\n"
    "   ti2=0;\n"
    "   if (mr_b[2] == FALSE) //RST\n"
    "   {\n"
    "      mr_b[606] = FALSE;//RST_EDGE\n"
    "   }\n"
    "   else if (mr_b[606]==FALSE)//RST_EDGE\n"
    "   {\n"
    "      mr_b[606] = TRUE;//RST_EDGE\n"
    "      mr_t[608] = mr_t[1];//RST_TIME = REAL_TIME\n"
    "      bEventStatusChanged1 = TRUE;\n"
    "   }\n"
    "\n"
    "   if (mr_b[2] != FALSE)//RST\n"
    "   {\n"
    "      for (ti1=0; ti1<mr_i[604]; ti1++)\n"
    "      {\n"
    "         if (ALM1_nIndex[ti1] > 0)\n"
    "         {\n"
    "            tPtr = &(ALM1_lPtr[ALM1_nIndex[ti1]-1]);\n"
    "            if (((*tPtr->in) == FALSE) || (mr_b[3] == TRUE)) //alarm is gone or override is on\n"
    "            {\n"
    "               ti2++;\n"
    "               ALM1_nIndex[ti1]=0;\n"
    "               *(tPtr->inAlarm)          = FALSE;\n"
    "               *(tPtr->selOutput)        = FALSE;\n"
    "               *(tPtr->alarmNum)         = 0;\n"
    "               (*(tPtr->alarmTime)).sec  = 0;\n"
    "               (*(tPtr->alarmTime)).Usec = 0;\n"
    "            }\n"
    "         }\n"
    "      }\n"
    "      mr_i[603] = ALM1_nIndex[0];\n"
    "   }\n"
    "   if (ti2 > 0)  //has any alarms been cleared?\n"
    "   {\n"
    "      ti3=0;\n"
    "      for (ti1=0,ti4=1; ti4<=mr_i[604]; ti1++,ti4++)\n"
    "      {\n"
    "         while(ALM1_nIndex[ti1] == 0)\n"
    "         {\n"
    "            if (ti4 >= mr_i[604])\n"
    "              break;\n"
    "            ALM1_nIndex[ti1] = ALM1_nIndex[ti4];\n"
    "            if (ALM1_nIndex[ti4] != 0)\n"
    "               ALM1_nIndex[ti4] = 0;\n"
    "            else\n"
    "               ti4++;\n"
    "         }\n"
    "         if (ALM1_nIndex[ti1] != 0)\n"
    "         {\n"
    "            ti3++;\n"
    "            tPtr = &(ALM1_lPtr[ALM1_nIndex[ti1]-1]);\n"
    "            *(tPtr->alarmNum) = ti3;\n"
    "         }\n"
    "      }\n"
    "      mr_i[604] = ti3;\n"
    "      if (ti3 == 0)\n"
    "      {\n"
    "         mr_b[600] = FALSE;\n"
    "         mr_b[602] = FALSE;\n"
    "         mr_t[610].sec = mr_t[1].sec;//LATCH_R_TM = REAL_TIME\n"
    "         mr_t[610].Usec = mr_t[1].Usec + 1;//LATCH_R_TM = REAL_TIME\n"
    "         bEventStatusChanged1 = TRUE;\n"
    "      }\n"
    "   }\n"
    "}\n"
    "\n";

// ACKN silences the horn every cycle, and the edge flag makes ACKN_TIME and the status change
// happen only on the first cycle.
const char* const acknowledge_text =
    "if (mr_b[4])\n"
    "   {\n"
    "   mr_b[602] = FALSE;\n"
    "   if (!mr_b[607])//ACKN_EDGE\n"
    "      {\n"
    "      mr_b[607] = TRUE;//ACKN_EDGE\n"
    "      mr_t[609] = mr_t[1];//ACKN_TIME = REAL_TIME\n"
    "      bEventStatusChanged1 = TRUE;\n"
    "      }\n"
    "   }\n"
    "else\n"
    "   {\n"
    "   mr_b[607] = FALSE;//ACKN_EDGE\n"
    "   }\n"
    "\n";

// keeps_list adds the index-list append, which is only needed when a reset can later remove
// entries.
std::string latching_text(bool keeps_list) {
  return std::string(
             "tb1=FALSE;\n"
             "{\n"
             "struct latchAE * dPtr = ALM1_lPtr;\n"
             "   for(ti1=0; ti1<3; ti1++)\n"
             "   {\n"
             "      if ((*(dPtr->in) == TRUE) && (*(dPtr->inAlarm) == FALSE) && (mr_b[3] == FALSE))\n"
             "      {\n"
             "         if (mr_i[604] == 0 || mr_i[605] == 0)\n"
             "            mr_i[603] = ti1+1;\n"
             "         *(dPtr->inAlarm) = *(dPtr->selOutput) = mr_b[600] = mr_b[602] = TRUE;\n"
             "         {\n"
             "            bEventStatusChanged1 = TRUE;\n") +
         (keeps_list ? "            ALM1_nIndex[mr_i[604]] = ti1+1;\n" : "") +
         "            if (ALM1NewRedFlag <= 1)\n"
         "               ALM1NewRedFlag++;\n"
         "         }\n"
         "         *(dPtr->alarmNum) = mr_i[605] = ++mr_i[604];\n"
         "         *(dPtr->alarmTime) = *(dPtr->useTime);\n"
         "      }\n"
         "      else\n"
         "      {\n"
         "         if (*(dPtr->selOutput) == FALSE)\n"
         "         {\n"
         "            *(dPtr->alarmNum)         = 0;\n"
         "            *(dPtr->inAlarm)          = FALSE;\n"
         "            (*(dPtr->alarmTime)).sec  = 0;\n"
         "            (*(dPtr->alarmTime)).Usec = 0;\n"
         "         }\n"
         "      }\n"
         "   if (*(dPtr->in) == TRUE)\n"
         "      tb1=TRUE;\n"
         "   dPtr++;\n"
         "   }\n"
         "}\n"
         "mr_b[601] = tb1;\n"
         "\n"
         "if (bEventStatusChanged1)\n"
         "   {\n"
         "   ++mr_i[611];//STATE_CNT\n"
         "   if (mr_i[611]==0)  ++mr_i[611];//STATE_CNT\n"
         "   }\n";
}

}  // namespace

// Every input linked: reset, acknowledge, first-alarm reset and latching are all generated in that
// order.
TEST(LatchAe, EveryInputLinked) {
  alarm_app a(three_events);
  a.link_all();
  tbt::outcome o = tbt::run([&] { tbt::gen(a.b); });
  EXPECT_EQ(o.code, -1) << o.out;
  // The first enabled latch gets number 1, which also names bEventStatusChanged1.
  EXPECT_EQ(latch_ae_number(a.b), 1);
  EXPECT_EQ(a.g.code(), std::string("   bEventStatusChanged1 = FALSE;\n") + reset_text + acknowledge_text +
                            "if (mr_b[5])\n   {\n   mr_i[605] = 0;\n   mr_i[603] = 0;\n   }\n" + latching_text(true));
  EXPECT_EQ(a.text("tmp_hdr.h"),
            "extern VLBOOLEAN bEventStatusChanged1;\nextern int ALM1NewRedFlag;\nextern short *ALM1_nIndex;\n"
            "extern short ALM1_nIndexT[];\nextern struct latchAE ALM1_lPtr[];\n");
  // Rows follow the header's order; row 3's input points at its own IN_T_ storage because IN_3 is
  // a constant.
  EXPECT_EQ(a.text("tmp_ram.c"),
            "VLBOOLEAN bEventStatusChanged1;\nint ALM1NewRedFlag;\nshort  *ALM1_nIndex=&ALM1_nIndexT[2];\n"
            "struct latchAE ALM1_lPtr[] = \n   {\n"
            "//    IN,       IN_ALRM,     SEL,        ALM_NO,    TIME,       RPT_TIME,    MESSAGE\n"
            "   {&mr_b[10], &mr_b[616], &mr_b[613], &mr_i[614], &mr_t[615], &mr_t[12], \"ALM1.SEL_1,Pump A,,700\"},\n"
            "   {&mr_b[11], &mr_b[621], &mr_b[618], &mr_i[619], &mr_t[620], &mr_t[1], \"ALM1.SEL_2,SRC.LOW,,500\"},\n"
            "   {&mr_b[627], &mr_b[626], &mr_b[623], &mr_i[624], &mr_t[625], &mr_t[1], \"\"},\n"
            "   };\n");
  // The index array holds events + 4 shorts (3 + 4 = 7), and ALM1_nIndex starts 2 entries in.
  EXPECT_EQ(a.text("tmp_rt_v.c"), "short  ALM1_nIndexT[7];\n");
  // T_TIME is zeroed and the constant input preset before the first cycle.
  EXPECT_EQ(a.text("tmp_init.c"), "   mr_t[612].sec = mr_t[612].Usec = 0;\n   mr_b[627] = TRUE;\n");
  EXPECT_EQ(a.compile_check(), "");
}

// No REAL_TIME link, so none of the time-stamp steps are generated.
TEST(LatchAe, WithoutClockOrResetList) {
  alarm_app a({{"RST", "TRUE"}, {"ACKN", "true"}, {"IN_1", "FALSE"}}, 1);
  a.f.link(rec(a.b, "B_ENABLE"), "mr_b[9]", 'B');
  tbt::outcome o = tbt::run([&] { tbt::gen(a.b); });
  EXPECT_EQ(o.code, -1) << o.out;
  std::string code = a.g.code();
  EXPECT_EQ(code.rfind("if (mr_b[9] == TRUE)  {\n   bEventStatusChanged1 = FALSE;\n{\n", 0), 0u) << code;
  // The last 7 characters close the reset block and then the enable wrapper.
  EXPECT_EQ(code.substr(code.size() - 7), "   }\n}\n") << "the enable wrapper closes the block";
  EXPECT_TRUE(has(code, "   if (TRUE != FALSE)//RST\n")) << "a constant TRUE reset is coded";
  EXPECT_FALSE(has(code, "//RST_TIME")) << "no reset event without a clock";
  EXPECT_FALSE(has(code, "LATCH_R_TM")) << "no all-cleared event without a clock";
  EXPECT_TRUE(has(code, "if (TRUE)\n   {\n   mr_b[602] = FALSE;\n   if (!mr_b[607])//ACKN_EDGE\n      {\n"
                        "      mr_b[607] = TRUE;//ACKN_EDGE\n      }\n"))
      << code;
  EXPECT_FALSE(has(code, "ACKN_TIME"));
  EXPECT_FALSE(has(code, "if (FALSE)")) << "no first-alarm reset for a constant FALSE";
  EXPECT_TRUE(has(code, "            ALM1_nIndex[mr_i[604]] = ti1+1;\n"));
  // IN_1 is constant FALSE, so row 1 reads IN_T_ at 617, and without a clock its time is T_TIME at
  // 612.
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "   {&mr_b[617], &mr_b[616], &mr_b[613], &mr_i[614], &mr_t[615], &mr_t[612], \"\"},\n"))
      << "without a clock the rows point at T_TIME";
}

// An unlinked, constant FALSE RST removes the reset code and with it the need to keep the index
// list.
TEST(LatchAe, ConstantFalseResetKeepsNoList) {
  alarm_app a({{"IN_1", "TRUE"}}, 1);
  EXPECT_EQ(tbt::run([&] { tbt::gen(a.b); }).code, -1);
  std::string code = a.g.code();
  EXPECT_FALSE(has(code, "//RST"));
  EXPECT_FALSE(has(code, "_nIndex[")) << "the index list is not kept";
  EXPECT_FALSE(has(code, "ACKN_EDGE"));
  std::string expected = latching_text(false);
  // One event gives ti1<1, and the constant FALSE override is written as a literal.
  expected.replace(expected.find("ti1<3;"), 6, "ti1<1;");
  expected.replace(expected.find("(mr_b[3] == FALSE)"), 18, "(FALSE == FALSE)");
  EXPECT_EQ(code, "   bEventStatusChanged1 = FALSE;\n" + expected);
  // 1 event + 4 = 5 shorts, even though the list is not used.
  EXPECT_EQ(a.text("tmp_rt_v.c"), "short  ALM1_nIndexT[5];\n");
  EXPECT_EQ(a.compile_check(), "");
}

// Numbering skips disabled blocks, and under simulation the state arrays go into a named section
// and are zeroed in init.
TEST(LatchAe, SimulationStateAndNumbering) {
  tbt::app a;
  // tbt::block is used directly, so AE_ENABLE keeps its default; with LOG_FILE TRUE this is only
  // allowed under simulation.
  a.read(tbt::block("LATCH_AE", "ALM1", {{"IN_1", "TRUE"}}) +
         tbt::block("LATCH_AE", "ALM2", {{"B_ENABLE", "FALSE"}, {"IN_1", "TRUE"}}) +
         tbt::block("LATCH_AE", "ALM3", {{"IN_1", "TRUE"}, {"LOG_FILE", "TRUE"}}));
  simulate_mode = true;
  ust_block* b1 = a.block("ALM1");
  ust_block* b2 = a.block("ALM2", 700);
  ust_block* b3 = a.block("ALM3", 800);
  tbt::outcome o = tbt::run([&] {
    tbt::gen(b1);
    tbt::gen(b2);
    tbt::gen(b3);
  });
  EXPECT_EQ(o.code, -1) << "AE_ENABLE and LOG_FILE are allowed in the simulation: " << o.out;
  EXPECT_EQ(latch_ae_number(b1), 1);
  // ALM3 takes number 2, so its flag is bEventStatusChanged2.
  EXPECT_EQ(latch_ae_number(b2), 0) << "a disabled block is not numbered";
  EXPECT_EQ(latch_ae_number(b3), 2);
  EXPECT_FALSE(has(a.g.code(), "ALM2"));
  EXPECT_EQ(a.text("tmp_rt_v.c"),
            "#pragma bss_seg(\".StateData\");\nshort  ALM1_nIndexT[5];\n#pragma bss_seg();\n"
            "#pragma bss_seg(\".StateData\");\nshort  ALM3_nIndexT[5];\n#pragma bss_seg();\n");
  std::string init = a.text("tmp_init.c");
  EXPECT_TRUE(has(init, "   zero_mem((char *)ALM1_nIndexT, sizeof(short)*5);\n")) << init;
  EXPECT_TRUE(has(init, "   zero_mem((char *)ALM3_nIndexT, sizeof(short)*5);\n")) << init;
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "VLBOOLEAN bEventStatusChanged2;\n"));
  EXPECT_EQ(a.compile_check(), "");
}

// Each case must stop with exit code 2 and print its message exactly.
TEST(LatchAe, PlatformErrors) {
  struct {
    const char* what;
    tbt::values v;
    int dummies;
    std::string message;
  } cases[] = {
      {"alarms and events left enabled", {{"AE_ENABLE", ""}}, 0,
       "\n\n\n\nError:  OPC Alarms and Events functionality is not supported in this platform.\n"
       "        ALM1.AE_ENABLE must be set FALSE.\n\n\n\n\n"},
      {"an event log", {{"AE_ENABLE", "FALSE"}, {"LOG_FILE", "TRUE"}}, 0,
       "Error in block: ALM1.  LOG_FILE is not supported on platforms without file systems.\n"},
      {"disabled under EQEL", {{"AE_ENABLE", "FALSE"}, {"B_ENABLE", "FALSE"}}, 1,
       "Error on block: ALM1.  Do not use B_ENABLE constant FALSE with EQEL.\n"},
  };
  // Built with tbt::block, so AE_ENABLE is only what the case gives; a blank value counts as
  // enabled.
  for (const auto& c : cases) {
    tbt::app a;
    a.read(tbt::block("LATCH_AE", "ALM1", c.v));
    ust_block* b = a.block("ALM1");
    // Only the EQEL case sets this to 1; there a constant FALSE B_ENABLE is an error, not a skip.
    ram_opt_dummies = c.dummies;
    tbt::outcome o = tbt::run([&] { tbt::gen(b); });
    EXPECT_EQ(o.code, 2) << c.what;
    EXPECT_EQ(o.out, c.message) << c.what;
  }
}

// The description uses both comments joined by COM_SEP (default one space), or one of them alone,
// or else the linked source's name, or else the input's own name. A zero SEV_2 falls back to
// BASE_SEV, and when both are zero the severity is 500.
TEST(LatchAeEvents, DescriptionsAndSeverities) {
  struct {
    const char* what;
    tbt::values v;
    bool linked;
    std::string line;
  } cases[] = {
      {"both comments", {{"COM_1_2", "Low"}, {"COM_2_2", "oil"}, {"COM_SEP", "\" - \""}}, true,
       "ALM1.SEL_2,Low - oil,,500"},
      {"the default separator", {{"COM_1_2", "Low"}, {"COM_2_2", "oil"}}, true, "ALM1.SEL_2,Low oil,,500"},
      {"the second comment alone", {{"COM_2_2", "oil"}, {"SEV_2", "10"}}, true, "ALM1.SEL_2,oil,,10"},
      {"the first comment alone", {{"COM_1_2", "Low"}, {"BASE_SEV", "20"}}, true, "ALM1.SEL_2,Low,,20"},
      {"the feeding output", {{"SEV_2", "0"}, {"BASE_SEV", "0"}}, true, "ALM1.SEL_2,SRC.PRESS,,500"},
      {"the input itself", {{"IN_2", "FALSE"}}, false, "ALM1.SEL_2,ALM1.IN_2,,500"},
  };
  for (const auto& c : cases) {
    tbt::app a;
    a.read(latch("ALM1", c.v, 2));
    ust_block* b = a.block("ALM1");
    tbt::feeds f;
    if (c.linked) f.link(rec(b, "IN_2"), "mr_b[3]", 'B', "PRESS");
    std::string line;
    // Index 1 is the second event, as every expected line is SEL_2.
    tbt::outcome o = tbt::run([&] { line = latch_ae_event_line(b->flds.at(25).sub, 1, b->flds, b); });
    EXPECT_EQ(o.code, -1) << c.what << o.out;
    EXPECT_EQ(line, c.line) << c.what;
  }
}

// 80 characters pass and 81 stop the run, with the length shown in the message.
TEST(LatchAeEvents, DescriptionsOver80CharactersStopTheRun) {
  for (int length : {80, 81}) {
    tbt::app a;
    std::string text(static_cast<size_t>(length), 'd');
    a.read(latch("ALM1", {{"COM_1_1", text}, {"IN_1", "TRUE"}}, 1));
    ust_block* b = a.block("ALM1");
    tbt::feeds f;
    f.link(rec(b, "IN_1"), "mr_b[3]", 'B');
    tbt::outcome o = tbt::run([&] { tbt::gen(b); });
    if (length == 80) {
      EXPECT_EQ(o.code, -1) << o.out;
      continue;
    }
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "\n\n\n\nERROR:  LATCH_AE Event descriptions may not exceed 80 characters in length \n\n"
                     "        \"" + text + "\"\n        is too long (81 characters)\n\n\n\n\n");
  }
}
