// The control identity code of the SYS_INFO block, by platform.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "gen_fixture.h"
#include "run/codegen.h"

namespace {
const char* const kSysInfo =
    "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
    "\"PLANT1\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n0\n0\n50\n0.0\n";

// The opening of the EEPROM check that both ZEPH cases expect; the target case also calls
// UpdateSerialEECheckSumInit inside it, and the simulation case does not.
const char* const kCheck =
    "   if((Test_Lock==0)&&(AllRgExecutedwMMM == TRUE))\n"
    "   {\n"
    "      ReadEEProm((char *) mr_c[1],(uint32)&ee_ControlID, 28, EE_PRIMARY);\n"
    "      if (strcmp(mr_c[0],mr_c[1]) != 0)\n"
    "      {\n"
    "        WriteEEProm((char *) mr_c[0],   (uint32)&ee_ControlID,   (MAX_NV_ID_LEN+1), EE_PRIMARY);\n";
}  // namespace

TEST(ControlIdentity, LinkedIdentityByPlatform) {
  // On the ZEPH target the whole function goes to tmp_vlsp.c and no inline code is made; in a ZEPH
  // simulation tmp_vlsp.c gets a function with an empty body and the check is made inline;
  // elsewhere tmp_vlsp.c gets nothing and the inline code copies the name and sends an event.
  struct {
    bool zeph, sim;
    std::string vlsp, code;
  } cases[] = {
      {true, false,
       std::string("void ProcessControlID() \n{\n  static uint8 Test_Lock=0;\n   extern void UpdateSerialEECheckSumInit();\n"
                   "   //Process the SYSINFO CTRL_ID variable\n") +
           kCheck + "        UpdateSerialEECheckSumInit();\n      }\n      Test_Lock=1;\n   }\n}\n",
       ""},
      {true, true,
       "void ProcessControlID() \n{\n  static uint8 Test_Lock=0;\n   extern void UpdateSerialEECheckSumInit();\n"
       "   //Process the SYSINFO CTRL_ID variable\n}\n",
       std::string("{\n  static uint8 Test_Lock=0;\n   extern void UpdateSerialEECheckSum();\n"
                   "   //Process the SYSINFO CTRL_ID variable\n") +
           kCheck + "      }\n      Test_Lock=1;\n   }\n}\n"},
      {false, false, "",
       "//Process the SYSINFO CTRL_ID variable\n//Process the SYSINFO CTRL_ID variable\n"
       "   if (strcmp(mr_c[0],mr_c[1]) != 0)\n   {\n      strcpy(mr_c[1],mr_c[0]);\n"
       "      SendAppEvent(RA_SET_REDUNDANTCONTROLNAME, mr_c[0]);\n"
       "      WriteNVString(ee_ControlID,mr_c[0],strlen(mr_c[0]));\n   }\n"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh fixture, so one case's file and code text do not carry into the next.
    gen_fixture g;
    g.read(kSysInfo);
    ust_block* b = g.block("_MASTER._SYS_INFO");
    ust_fld name_out;
    // CTRL_ID is linked so it reads as mr_c[0], and ID_TMP is set to mr_c[1], the two strings the
    // expected code compares.
    gen_fixture::link(*find_field(b->flds, "CTRL_ID"), name_out, "mr_c[0]");
    find_field(b->flds, "ID_TMP")->value = "mr_c[1]";
    pf_zeph = c.zeph;
    simulate_mode = c.sim;
    gen_process_control_id("SYS_INFO", b, nullptr);
    EXPECT_EQ(g.file("tmp_vlsp.c"), c.vlsp) << c.zeph << c.sim;
    EXPECT_EQ(g.code(), c.code) << c.zeph << c.sim;
    // pf_zeph and simulate_mode are globals, so they are reset before the next case and the next
    // test.
    pf_zeph = 0;
    simulate_mode = false;
  }
}
