// Whole runs over service values the generated C could not hold as written:
// refused before the build, naming the block, the field and the text, or
// written so that every generated file compiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_builder.h"
#include "e2e.h"

namespace {

using e2e::contains;
using e2e::workdir;

// The system-information block with a FLASH_OPT level (RAM_OPT 0).
std::string sys_info_flash(int flash_opt) {
  return "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
         "\"PLANT1\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n0\n" +
         std::to_string(flash_opt) + "\n50\n0.0\n";
}

std::string app_file(const std::string& body, int flash_opt = 0, bool zeph = false) {
  return std::string(app::header) + sys_info_flash(flash_opt) + (zeph ? app::zeph : "") + body + "\n";
}

const std::string rg10 = "\"10\"";

size_t count_of(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The refusal of a field value, as every refusal reads.
std::string refusal(const std::string& field, const std::string& text, const std::string& why) {
  return "\n\nERROR:  " + field + ": '" + text + "' " + why + "\n\n";
}

}  // namespace

// The security table keeps a password in a 32-bit word: a longer number
// would become another one, and the operator's password would never match.
// A refusal names block and field, never the password.
TEST(ServiceValuesRun, PasswordsAWordCannotHoldAreRefused) {
  const std::string digits150(150, '7');
  struct {
    std::string text;    // PWD_VAL as written
    std::string why;     // the refusal, "" when the run goes on
    std::string row;     // the security row of a run that goes on
  } cases[] = {
      {digits150, "does not fit a 32-bit integer", ""},
      {"4294967296", "does not fit a 32-bit integer", ""},
      {"3e10", "does not fit a 32-bit integer", ""},
      {"12ab", "is not an integer", ""},
      {"\"4321\"", "", "   {1, 4321},\n"},
      {"4294967295", "", "   {1, 4294967295},\n"},
      {"0123", "", "   {1, 123},\n"},  // what the operator types, not octal 83
      {"-2147483648", "", "   {1, -2147483648},\n"},
      {"1000+234", "", "   {1, 1000+234},\n"},  // an expression is the compiler's to judge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    workdir w;
    w.write("app.CDR", app_file(app::block("PASSWORD", "S.P1", {{"PWD_LEVEL", "1"}, {"PWD_VAL", c.text}}) +
                                app::add_1));
    const auto r = w.run({"app", "AUTORUN"});
    if (!c.why.empty()) {
      EXPECT_EQ(r.code, 2);
      EXPECT_TRUE(contains(r.out, "\n\nERROR:  S.P1.PWD_VAL: the password " + c.why + "\n\n")) << r.out;
      EXPECT_FALSE(contains(r.out, c.text)) << r.out;
      EXPECT_FALSE(contains(r.out, "Invalid chassis")) << "refused before the build";
    } else {
      EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
      const std::string init = w.read("tmp_init.c");
      EXPECT_TRUE(contains(init, "struct SecurityInfo locSecurity[] = \n   {\n" + c.row + "   {-1,-1},\n")) << init;
    }
  }
}

// A serial port of the service link with its address left empty and a
// constant port number: the ControlID suffix reads 0 and the port goes into
// a variable whose address the link initialisation takes.
TEST(ServiceValuesRun, ServiceLinkSerialPortWithEmptyAddressAndConstantPort) {
  workdir w;
  w.write("app.CDR", app_file(app::block("QUILLANE", "S.QL", {{"RATEGRP", rg10}},
                                         {{{"SER_PORT_", "1"}, {"SER_ADDR_", ""}}}),
                              0, true));
  const auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string init = w.read("tmp_init.c"), ram = w.read("tmp_ram.c");
  EXPECT_TRUE(contains(init, "if (strcmp(ram_ControlID, DFLT_CONTROL_ID) == 0)\n   {\n   inttoasc(0,buff,10);\n"))
      << init;
  EXPECT_FALSE(contains(init, "inttoasc(,")) << init;
  const size_t at = ram.find("_SER_PORT_1 = 1;\n");
  ASSERT_NE(at, std::string::npos) << ram;
  const std::string var = ram.substr(ram.rfind(' ', at) + 1, at - ram.rfind(' ', at) - 1) + "_SER_PORT_1";
  EXPECT_TRUE(contains(init, "   QuillaneInitSerialPort(&" + var + ", &")) << init;
  EXPECT_TRUE(contains(w.read("tmp_hdr.h"), "extern INTEGER " + var + ";\n"));
}

// The debug row of an addressed input (the IP_ADDRESS value) takes its
// address: a constant gets a variable of its block, defined once though
// the plain walk and a quick service header (enabled by nobody, so listed
// only for the debug tables) both list it. Simulation and a target with
// debug tables (FLASH_OPT 4) build their applications.
TEST(ServiceValuesRun, ConstantIpAddressRowsTakeTheAddressOfAVariable) {
  const std::string blocks =
      app::block("IP_ADDRESS", "S.IP", {{"RATEGRP", rg10}, {"IP_ADDRESS", "16909060"}}) +
      app::block("QSERV_HDR", "Q.H", {{"PROMPT", "\"Net\""}, {"ENBL", "FALSE"}},
                 {{{"PROMPT_", "\"Address\""}, {"VAR_", "S.IP.IP_ADDRESS"}}}) +
      app::block("QUICKSERV", "Q.L", {{"RD_SEC", "3"}, {"WR_SEC", "4"}}, {{{"HDR_", "Q.H"}}});
  for (const bool sim : {true, false}) {
    SCOPED_TRACE(sim ? "SIMULATE" : "ZEPH, FLASH_OPT 4");
    workdir w;
    w.write("app.CDR", app_file(blocks, 4, !sim));
    e2e::result r;
    if (sim) {
      w.use_real_host_compilers();
      r = w.run({"app", "AUTORUN", "SIMULATE"}, "", "CODER_TOOL_ROOT=" BUILT_TOOL_ROOT);
    } else {
      r = w.run({"app", "AUTORUN"});
    }
    ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    if (sim) {
      EXPECT_TRUE(contains(r.out, "/debug/app.so:  The primary DLL program\n")) << r.out;
    }
    const std::string ram = w.read("tmp_ram.c"), serv = w.read("tmp_serv.c");
    const size_t at = ram.find("_IP_ADDRESS = 16909060;\n");
    ASSERT_NE(at, std::string::npos) << ram;
    const std::string var = ram.substr(ram.rfind(' ', at) + 1, at - ram.rfind(' ', at) - 1) + "_IP_ADDRESS";
    EXPECT_EQ(count_of(ram, var + " = 16909060;\n"), 1u);
    EXPECT_EQ(count_of(w.read("tmp_hdr.h"), "extern INTEGER " + var + ";\n"), 1u);
    // The block's own row and the quick header's row.
    EXPECT_EQ(count_of(serv, " {'U',' ',0,(ADDRESS)&" + var + ", \""), 2u) << serv;
    EXPECT_TRUE(contains(serv, " {'U',' ',0,(ADDRESS)&" + var + ", \"Address\", \"\"},\n")) << serv;
    EXPECT_FALSE(contains(serv, "&16909060"));
  }
}

// The limits of an integer tune reach its rows as written: a number the row
// would keep as another number, or a real, is refused; blank limits (0)
// compile, in the rows and in a sampling SAMP_ITUNE.
TEST(ServiceValuesRun, TuneLimitsTheRowsCannotHoldAreRefused) {
  struct {
    std::string lo, hi;
    std::string field, text, why;
  } refused[] = {
      {"0", "30000000000", "T.V.IN.HI_LIM", "30000000000", "does not fit a 32-bit integer"},
      {"-2147483649", "10", "T.V.IN.LO_LIM", "-2147483649", "does not fit a 32-bit integer"},
      {"0", "3e10", "T.V.IN.HI_LIM", "3e10", "is not an integer"},
      {"1.5", "10", "T.V.IN.LO_LIM", "1.5", "is not an integer"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.field + " " + c.text);
    workdir w;
    w.write("app.CDR", app_file(app::name_block("I_NAME", "T.V", "10", "*7") +
                                app::block("I_TUNE", "T.V.IN", {{"LO_LIM", c.lo}, {"HI_LIM", c.hi}})));
    const auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.out, refusal(c.field, c.text, c.why))) << r.out;
  }
}

TEST(ServiceValuesRun, BlankIntegerTuneLimitsCompile) {
  // T.R: integers; T.S: blank limits, also read by a sampling SAMP_ITUNE.
  const std::string blocks =
      app::name_block("I_NAME", "T.R", "10", "*7") +
      app::block("I_TUNE", "T.R.IN", {{"LO_LIM", "-15"}, {"HI_LIM", "1000"}}) +
      app::name_block("B_NAME", "T.B", "10", "TRUE") +
      app::block("SAMP_ITUNE", "T.S", {{"RATEGRP", rg10}, {"B_ENABLE", "TRUE"}, {"IN", "3"}, {"TUNE", "*5"},
                                       {"LO_LIM", "0"}, {"HI_LIM", "100"}, {"SAMPLE", "T.B.B_NAME"}}) +
      app::block("I_TUNE", "T.S.TUNE", {{"LO_LIM", ""}, {"HI_LIM", ""}});
  for (const bool sim : {false, true}) {
    SCOPED_TRACE(sim ? "SIMULATE" : "generic");
    workdir w;
    w.write("app.CDR", app_file(blocks, 4));
    std::vector<std::string> args{"app", "AUTORUN"};
    if (sim) args.push_back("SIMULATE");
    const auto r = w.run(args);
    if (sim) {
      EXPECT_EQ(r.code, 0) << r.out;
    } else {
      EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
    }
    const std::string init = w.read("tmp_init.c"), blk = w.read("tmp_blk.c");
    EXPECT_TRUE(contains(init, "],   -15,   1000}")) << init;
    EXPECT_TRUE(contains(init, "],   0,   0}")) << init;
    EXPECT_TRUE(contains(blk, "      if (ti1 > 0)\n         ti1 = 0;\n      else if (ti1 < 0)\n")) << blk;
  }
}
