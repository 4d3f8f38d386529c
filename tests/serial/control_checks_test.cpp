// CheckTTYControlPrams and CheckSIOControlPrams: one chain per main-card
// serial port, and on ZEPH the system-information requests.
#include <string>

#include "core/app_builder.h"
#include "serial_fixture.h"

using sio_test::count_of;
using sio_test::has;
using sio_test::rec;
using sio_test::run;

namespace {

// The chain of a SIO_PORT whose setting inputs are the constants 11..21
// (P_FLUSH first) and whose shadows and RAW have storage from 600 on.
std::string expected_chain(const std::string& raw, int board) {
  // Index 0 is the flush control, written only in the chain's opening if; the loop reads indexes
  // 1..10, so controls[i] pairs with the constant 10 + i that serial_port gives the i-th setting.
  const char* controls[] = {"TCFLUSH", "TCBAUD", "TCBITS", "TCSTOP", "TCPARITY", "TCMODE", "TCFLOW", "TCECHO",
                            "TCENDLINE", "TCIGNCR", "TCDRIVER"};
  const std::string b = std::to_string(board);
  // Shadows: T_BAUD .. T_DRIVER are mr_i[604..613] and T_FLUSH is mr_b[614].
  std::string s = "   if ((FALSE != mr_b[614]) && (Board == " + b + "))\n      {\n      if(FALSE == TRUE)\n" +
                  "         VURE_devControl(" + raw + ",TCFLUSH,0,0);\n      mr_b[614] = FALSE;\n      }\n";
  // Each setting i gets the constant 10 + i and the shadow mr_i[603 + i]; for i = 1 that is
  // TCBAUD, 11 and mr_i[604]. The first setting stores its shadow before the call and the others
  // call first, and the expected text has to keep that order because the test compares it whole.
  for (int i = 1; i <= 10; ++i) {
    const std::string x = std::to_string(10 + i), t = "mr_i[" + std::to_string(603 + i) + "]";
    const std::string call = "      VURE_devControl(" + raw + "," + controls[i] + "," + x + ",0);\n";
    const std::string keep = "      " + t + " = " + x + ";\n";
    s += "   else if ((" + x + " != " + t + ") && (Board == " + b + "))\n      {\n" +
         (i == 1 ? keep + call : call + keep) + "      }\n";
  }
  // Each chain holds one "(Board == n)" test for the flush and one for each of the ten settings,
  // so it holds 11 in all.
  return s;
}

// Builds the SIO_PORT text whose constants match expected_chain. P_FLUSH is FALSE and the ten
// settings get 11..20 in the same order as expected_chain's controls.
std::string serial_port(const std::string& name, const std::string& status) {
  sio_test::values v = {{"P_FLUSH", "FALSE"}};
  const char* settings[] = {"BAUD", "BITS", "STOP", "PARITY", "MODE", "FLOW", "ECHO", "ENDLINE", "IGNCR", "DRIVER"};
  // For example, i = 0 gives BAUD the value 11 and i = 9 gives DRIVER the value 20.
  for (int i = 0; i < 10; ++i) v[settings[i]] = std::to_string(11 + i);
  v["STATUS"] = status;
  return sio_test::port_block("SIO_PORT", name, v);
}

// The text expected after the port chains on ZEPH. It is compared byte for byte, so the spacing
// and the blank line inside the else must stay as they are.
const char* const sys_info_requests =
    "   if ((_SYS_INFO_UPDATE_EE == TRUE) || (UpdateEeOneshot == TRUE))\n"
    "   {\n"
    "      if ((_sysinfoUpdateEEtmp == FALSE)|| (UpdateEeOneshot == TRUE))\n"
    "      {\n"
    "         update_ee();\n"
    "         _sysinfoUpdateEEtmp = TRUE;\n"
    "      }\n"
    "   }\n"
    "   else\n"
    "   {\n"
    "      _sysinfoUpdateEEtmp = FALSE;\n\n"
    "   }\n"
    "   if (_SYS_INFO_LOCK_IO == TRUE)\n"
    "   {\n"
    "      if ((sysinfoLockIotmp == FALSE)&&(_SYS_INFO_LOCK_PER== TRUE))\n"
    "      {\n"
    "         SetIOLock();\n"
    "         sysinfoLockIotmp = TRUE;\n"
    "      }\n"
    "   }\n"
    "   else\n"
    "   {\n"
    "      if ((sysinfoLockIotmp == TRUE)&&(_SYS_INFO_LOCK_PER== TRUE))\n"
    "         RestartControl();\n"
    "      sysinfoLockIotmp = FALSE;\n"
    "   }\n";

}  // namespace

TEST(ControlChecks, ZephBoardChainsThenSystemInformationRequests) {
  // The true flag is the one this file's ZEPH tests pass.
  sio_test::app a(true);
  // STATUS "2" is what the main-card set-up gives its serial ports; the
  // third SIO_PORT is not one of them, the MOD_PORT gets no chain.
  a.read(app::sys_info() + serial_port("COM_A", "2") + serial_port("COM_B", "2") + serial_port("COM_C", "") +
         sio_test::port_block("MOD_PORT", "MOD_A", {{"BAUD", "9600"}, {"STATUS", "2"}}));
  // Gives _MASTER._SYS_INFO storage so that its RG_SLIP record has the value the expected text
  // reads at the end.
  a.block("_MASTER._SYS_INFO", 100);
  // STATUS is set again on the read blocks; the empty status keeps COM_C out. The net table index
  // 1 is the Board number both expected chains test.
  for (const char* n : {"COM_A", "COM_B", "COM_C"}) {
    ust_block* b = a.block(n);
    rec(b, "STATUS").value = n == std::string("COM_C") ? "" : "2";
    b->net_table_index() = 1;
  }
  rec(a.block("MOD_A"), "STATUS").value = "2";
  // The RAW values become the first argument of every VURE_devControl call in their port's chain.
  rec(a.g.block("COM_A"), "RAW").value = "4";
  rec(a.g.block("COM_B"), "RAW").value = "5";

  // A code of -1 marks a generator that returned normally, whereas the refusals in these tests
  // give 2.
  auto o = run([] { gen_check_control_prams(); });
  ASSERT_EQ(o.code, -1) << o.out;
  const std::string init = a.text("tmp_init.c");
  // The TTY function stays empty. The SIO function holds COM_A's chain, then COM_B's, then the
  // system-information requests, and ends with the RG_SLIP copy.
  EXPECT_EQ(init, "void CheckTTYControlPrams(void)\n   {\n   }\n"
                  "void CheckSIOControlPrams(int Board)\n   {\n" +
                      expected_chain("4", 1) + expected_chain("5", 1) + sys_info_requests + "   " +
                      rec(a.g.block("_MASTER._SYS_INFO"), "RG_SLIP").value + " = _SYS_INFO_RG_SLIP;\n\n   }\n");
  // Two chains of 11 board tests each give 22.
  EXPECT_EQ(count_of(init, "(Board == 1)"), 22);
  // The header declares both check functions and the two request flags; tmp_ram.c defines those
  // flags and starts them at 0.
  EXPECT_EQ(a.text("tmp_hdr.h"),
            "extern void CheckTTYControlPrams(void);\nextern void CheckSIOControlPrams(int);\n"
            "extern VLBOOLEAN _sysinfoUpdateEEtmp;\nextern VLBOOLEAN sysinfoLockIotmp;\n");
  EXPECT_EQ(a.text("tmp_ram.c"), "VLBOOLEAN _sysinfoUpdateEEtmp = 0;\nVLBOOLEAN sysinfoLockIotmp = 0;\n");
}

// Without the system-information block, the ZEPH generator stops with exit code 2 and names the
// missing block.
TEST(ControlChecks, ZephWithoutSystemInformationBlockIsRefused) {
  sio_test::app a(true);
  a.read(serial_port("COM_A", "2"));
  auto o = run([] { gen_check_control_prams(); });
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "ERROR:  Block _MASTER._SYS_INFO is missing for CheckSIOControlPrams.\n");
}
