// User-block references and the generated debug-table access.
#include <gtest/gtest.h>

#include "core/coder.h"
#include "core/files.h"
#include "core/reader.h"
#include "core/userblock.h"
#include "e2e.h"
#include "pass_harness.h"
#include "run/driver.h"

namespace {

// Sets the application's user-block tables for one test and forgets them after.
struct userblock_tables {
  // Resets the run state, turns autorun on, installs the names and mappings with counts equal to
  // their sizes, and sets the SID namespace mode. The destructor resets again, so no later test
  // sees these tables.
  userblock_tables(std::vector<std::string> names, std::vector<std::string> mappings, int sid_mode = 2) {
    reset_run();
    autorun_mode = true;
    userblock_names = std::move(names);
    userblock_mappings = std::move(mappings);
    num_userblock_names = static_cast<int>(userblock_names.size());
    num_userblock_mappings = static_cast<int>(userblock_mappings.size());
    sid_namespace_mode = sid_mode;
  }
  ~userblock_tables() { reset_run(); }
};

}  // namespace

TEST(UserBlock, ResolvesReferences) {
  userblock_tables t({"SHEET1.UB_A", "SHEET1.UB_B"}, {"PLANT.REAL.NAME _ub2.PID_3.OUT", "SHEET1.UB_A.X.Y _ub1.X.Y"});
  struct {
    const char* reference;
    const char* name;
  } cases[] = {
      {"_ub2.PID_3.OUT", "PLANT.REAL.NAME"},  // the mapping wins over the numbered translation
      {"_ub1.X.Y", "SHEET1.UB_A.X.Y"},
      {"_ub2.PID_4.OUT", "SHEET1.UB_B.PID_4.OUT"},
      {"_ub1.LAG_1", "SHEET1.UB_A.LAG_1"},
      {"SHEET1.ADD_1.ADD", "SHEET1.ADD_1.ADD"},  // not a user-block reference
      {"x_ub1.Y", "x_ub1.Y"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_userblock_name(c.reference), c.name) << c.reference;
}

// With no tables, even a bare _ub is returned as it stands instead of ending the run.
TEST(UserBlock, WithoutTablesReferencesStayAsTheyAre) {
  userblock_tables t({}, {});
  EXPECT_EQ(resolve_userblock_name("_ub2.PID_3.OUT"), "_ub2.PID_3.OUT");
  EXPECT_EQ(resolve_userblock_name("_ub"), "_ub");
}

// An index past the two names, a zero, negative, non-numeric or overflowing index, and a reference
// with no dotted part all end the run. Each must end with code 2, and the output must begin with
// the invalid-reference message quoting the text.
TEST(UserBlock, InvalidReferencesEndTheRun) {
  userblock_tables t({"SHEET1.UB_A", "SHEET1.UB_B"}, {"PLANT.REAL.NAME _ub2.PID_3.OUT"});
  for (const char* ref : {"_ub3.X", "_ub", "_ub0.X", "_ub-1.X", "_ubA.X", "_ub2", "_ub99999999999999999999.X"}) {
    auto [code, out] = expect_exit([&] { resolve_userblock_name(ref); });
    EXPECT_EQ(code, 2) << ref;
    EXPECT_EQ(out.rfind(std::string("\n\n\nERROR:  Invalid Userblock name reference:  \"") + ref + "\"\n", 0), 0u)
        << out;
    EXPECT_NE(out.find("ERROR:  Coder Error Exit Number = 2"), std::string::npos);
  }
}

namespace {

// Opens tmp_blk.c, tmp_hdr.h and tmp_init.c in a fresh folder.
struct debug_files {
  // Opens the three global output streams in a fresh folder. read closes all of them first so
  // their buffered text reaches disk. After the first read they stay closed, so all generation
  // must come before it.
  e2e::workdir w;
  debug_files() {
    f_blk.open((w / "tmp_blk.c").string());
    f_hdr.open((w / "tmp_hdr.h").string());
    f_init.open((w / "tmp_init.c").string());
  }
  ~debug_files() {
    f_blk.close();
    f_hdr.close();
    f_init.close();
  }
  std::string read(const char* name) {
    f_blk.close();
    f_hdr.close();
    f_init.close();
    return w.read(name);
  }
};

// Compiles the generated parseCatBlkFld with its tables and runs it on names;
// returns one line per name: the result, szCat and szBlkFld.
std::string run_parse(debug_files& d, const std::vector<std::string>& names) {
  std::string blk = d.read("tmp_blk.c");
  std::string parse = blk.substr(0, blk.find("int get_dbug_address"));
  std::string c = "#include <stdio.h>\n#include <string.h>\n#define TRUE 1\n#define FALSE 0\n"
                  "#define VURE_sprintf sprintf\n" +
                  d.w.read("tmp_init.c") + parse +
                  "int main(int argc, char** argv)\n{\n"
                  "   int k;\n"
                  "   for (k = 1; k < argc; k++)\n"
                  "      {\n"
                  "      char szCat[64], szBlkFld[128];\n"
                  "      memset(szCat, 'x', sizeof szCat);\n"
                  "      memset(szBlkFld, 'x', sizeof szBlkFld);\n"
                  "      int r = parseCatBlkFld(argv[k], szCat, szBlkFld);\n"
                  "      printf(\"%d|%.64s|%.128s\\n\", r, r ? szCat : \"\", r ? szBlkFld : \"\");\n"
                  "      }\n"
                  "   return 0;\n}\n";
  d.w.write("parse.c", c);
  std::string exe = (d.w / "parse").string();
  std::string cmd = "cc -std=gnu99 -Wall -Werror -Wno-unused-variable -fsanitize=address,undefined -o " + e2e::quote(exe) + " " +
                    e2e::quote((d.w / "parse.c").string()) + " > " + e2e::quote((d.w / "cc.out").string()) +
                    " 2>&1";
  // A compile failure comes back as text with the compiler output and the source, so the caller's
  // equality check shows the reason.
  if (std::system(cmd.c_str()) != 0) return "compile failed:\n" + d.w.read("cc.out") + "\n" + c;
  cmd = "ASAN_OPTIONS=detect_leaks=0 " + e2e::quote(exe);
  for (const auto& n : names) cmd += " " + e2e::quote(n);
  cmd += " > " + e2e::quote((d.w / "run.out").string()) + " 2>&1";
  int status = std::system(cmd.c_str());
  // A nonzero status, such as a sanitizer abort, is appended so that it shows as a mismatch.
  return d.w.read("run.out") + (status != 0 ? "exit status " + std::to_string(status) : "");
}

}  // namespace

// The second call must add nothing, which the exact header comparison proves. The parse results
// trace both lookups: PLANT.REAL.NAME is mapped to _ub2 with PID_3.OUT, and a name prefix gives
// _ubN with the rest. A 63-character category and a 127-character field fit with their
// terminators; one character more in either returns 0.
TEST(UserBlock, DebugTableAccessWithUserBlocks) {
  userblock_tables t({"SHEET1.UB_A", "SHEET1.\"Q\\B"}, {"PLANT.REAL.NAME _ub2.PID_3.OUT"});
  debug_files d;
  gen_debug_table_access();
  gen_debug_table_access();  // once per run
  std::string hdr = d.read("tmp_hdr.h");
  EXPECT_EQ(hdr,
            "extern int numUserBlockNames;\nextern char* UserBlockNames[2];\n\n"
            "extern int numUserBlockOutputMappings;\nextern char* UserBlockOutputMappings[1];\n\n");
  // Names from the application are escaped as C string literals.
  EXPECT_EQ(d.read("tmp_init.c"),
            "int numUserBlockNames = 2;\nchar* UserBlockNames[] =\n{\n   \"SHEET1.UB_A\",\n   \"SHEET1.\\\"Q\\\\B\"\n};\n\n"
            "int numUserBlockOutputMappings = 1;\nchar* UserBlockOutputMappings[] =\n{\n"
            "   \"PLANT.REAL.NAME _ub2.PID_3.OUT\"\n};\n\n");
  std::string blk = d.read("tmp_blk.c");
  EXPECT_EQ(blk.rfind("int parseCatBlkFld(char* szFullName, char* szCat, char* szBlkFld)\n{\n   int i,j;\n"
                      "   int nameLength;\n\n   //first check if a Userblock output field name mapping is required...\n",
                      0),
            0u)
      << blk;
  EXPECT_NE(blk.find("   //now check if a Userblock member block name mapping is required...\n"), std::string::npos);
  EXPECT_NE(blk.find("         VURE_sprintf(szCat, \"_ub%d\", i+1);\n"), std::string::npos);
  EXPECT_NE(blk.find("int get_dbug_address(char* szFullName, char* pvar_type, BOOL write, INTEGER** paddress, "
                     "char** prg_name)\n{\n"),
            std::string::npos);
  // The file must end with this text, so get_dbug_address is its last function.
  const std::string tail = "   return NOT_FOUND;\n}\n/****************************************************/\n";
  ASSERT_GE(blk.size(), tail.size());
  EXPECT_EQ(blk.substr(blk.size() - tail.size()), tail);

  std::string long_cat(70, 'C'), long_fld(140, 'F');
  std::string out = run_parse(d, {"SHEET1.UB_A.LAG_1.OUT", "PLANT.REAL.NAME", "SHEET1.\"Q\\B.X", "ADD_1.ADD", "NOPOINT",
                                  ".X", "A.", long_cat + ".X", "A." + long_fld, "SHEET1.UB_A." + long_fld,
                                  std::string(63, 'C') + "." + std::string(127, 'F'), std::string(64, 'C') + ".F",
                                  "C." + std::string(128, 'F')});
  EXPECT_EQ(out,
            "1|_ub1|LAG_1.OUT\n"
            "1|_ub2|PID_3.OUT\n"
            "1|_ub2|X\n"
            "1|ADD_1|ADD\n"
            "0||\n"
            "0||\n"
            "0||\n"
            "0||\n"
            "0||\n"
            "0||\n"
            "1|" + std::string(63, 'C') + "|" + std::string(127, 'F') + "\n"  // the longest that fit
            "0||\n"
            "0||\n");
}

// Mode 1 with a name, and mode 2 with none, both generate no user-block tables or code. The parse
// then splits at the first dot, so SHEET1.UB_A.LAG_1.OUT gives SHEET1 and UB_A.LAG_1.OUT, and a
// name with no dot returns 0.
TEST(UserBlock, DebugTableAccessSplitsOnlyWithoutUserBlocks) {
  for (int mode : {1, 2}) {
    userblock_tables t(mode == 1 ? std::vector<std::string>{"SHEET1.UB_A"} : std::vector<std::string>{}, {}, mode);
    debug_files d;
    gen_debug_table_access();
    EXPECT_EQ(d.read("tmp_hdr.h"), "");
    EXPECT_EQ(d.read("tmp_init.c"), "");
    std::string blk = d.read("tmp_blk.c");
    EXPECT_EQ(blk.find("Userblock"), std::string::npos);
    std::string out = run_parse(d, {"SHEET1.UB_A.LAG_1.OUT", "ADD_1.ADD", "X", std::string(64, 'C') + ".F",
                                    std::string(63, 'C') + "." + std::string(127, 'F'), "C." + std::string(128, 'F')});
    EXPECT_EQ(out, "1|SHEET1|UB_A.LAG_1.OUT\n1|ADD_1|ADD\n0||\n0||\n1|" + std::string(63, 'C') + "|" +
                       std::string(127, 'F') + "\n0||\n");
  }
}
