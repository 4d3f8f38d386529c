// End-to-end runs: storage of the outputs, the symbol file, the storage
// arrays, the EE tables and the temporaries of RAM optimisation level 2.
#include <gtest/gtest.h>

#include <regex>

#include "app_builder.h"
#include "e2e.h"

using app::block;
using app::name_block;
using app::rpt_block;
using e2e::workdir;

namespace {

using e2e::contains;

// Made on first use: the template table is not read before a test runs.
const std::string& zeph() {
  // Every call returns the same text, one ZEPH block named CHASSIS with no fields set, which tests
  // put ahead of a body to get the section-placed declarations.
  static const std::string z = block("ZEPH", "CHASSIS", {});
  return z;
}

// Writes app.CDR from the body at the given RAM optimisation level plus an empty app.qelsid, then
// runs the program with args and feeds input as standard input; level 2 callers drop AUTORUN and
// type their answers instead.
e2e::result run_app(workdir& w, const std::string& body, const std::string& ram_opt = "0",
                    const std::vector<std::string>& args = {"app", "AUTORUN"}, const std::string& input = "") {
  w.write("app.CDR", app::file(body, ram_opt));
  w.write("app.qelsid", "");
  return w.run(args, input);
}

// Separator line the generated C files put after sections; tests match on it to pin where a
// section ends.
const char* const star = "/*****************************************************/\n";

}  // namespace

// At level 0 each output gets a mr_r slot, and all ten rate groups are listed from _R1 to _RNone,
// empty ones included.
TEST(StorageRun, SymbolFileListsEveryOutput) {
  workdir w;
  auto r = run_app(w, name_block("A_NAME", "A", "10", "1.0") + name_block("A_NAME", "B", "160", "A.A_NAME"));
  EXPECT_EQ(r.code, e2e::generic_end) << r.out;
  std::string sym = w.read("app.SYM");
  // The date line is a quoted weekday, month, space-padded day, clock time and four-digit year,
  // followed by a blank line.
  EXPECT_TRUE(std::regex_search(sym, std::regex("\nMOE Date - \"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d "
                                                "\\d{4}\"\n\n")))
      << sym;
  std::string groups;
  for (const char* g : {"_R1", "_R5", "_R10", "_R20", "_R40", "_R80", "_R160", "_RLL", "_RVLSPL", "_RNone"}) {
    groups += std::string("# Memory allocations for Rate Group ") + g + "\n";
    // A runs in _R10 and B, which reads A, in _R160, so each of those two group sections holds
    // exactly one line.
    if (std::string(g) == "_R10") groups += "  mr_r[0]    A.A_NAME\n";
    if (std::string(g) == "_R160") groups += "  mr_r[1]    B.A_NAME\n";
    groups += std::string("# End of Memory allocations for Rate Group ") + g + "\n\n";
  }
  EXPECT_TRUE(contains(sym, groups)) << sym;
  // The system-information block (group 0) holds 16 booleans, 14 integers and one string.
  EXPECT_TRUE(contains(sym, "$ Moe value array sizes:\n"
                            "   mr_b count = 16\n"
                            "   mr_r count = 2\n"
                            "   mr_i count = 14\n"
                            "   mr_t count = 0\n"
                            "   mw_b count = 1\n"
                            "   mw_r count = 1\n"
                            "   mw_i count = 1\n"
                            "   mr_c count = 1\n"
                            "# End of MOE value array sizes.\n\n"))
      << sym;
  // The size summary must come after the last group section.
  EXPECT_LT(sym.find("# End of Memory allocations for Rate Group _RNone"), sym.find("$ Moe value array sizes:"));
}

TEST(StorageRun, ArraysAndEeTablesWithAndWithoutZeph) {
  // The same two-output app is built without and with ZEPH; shared expectations come first, then
  // each variant's own declarations.
  for (bool on_zeph : {false, true}) {
    workdir w;
    auto r = run_app(w, (on_zeph ? zeph() : "") + name_block("A_NAME", "A", "10", "1.0") +
                            name_block("A_NAME", "B", "10", "A.A_NAME"));
    std::string hdr = w.read("tmp_hdr.h"), ram = w.read("tmp_ram.c"), rtv = w.read("tmp_rt_v.c"),
                init = w.read("tmp_init.c"), ee = w.read("tmp_ee.c");
    SCOPED_TRACE(on_zeph ? "ZEPH" : "no ZEPH");
    EXPECT_TRUE(contains(ee, std::string(star) + "\nconst char uvAppName[] = {\"app\"};\n\n")) << ee;
    EXPECT_TRUE(contains(hdr, "extern const char uvAppName[];\n"));
    // The MOEDATE row, index 5, is the last init row before the -1 terminator, and init_blk_ram
    // starts right after the separator.
    EXPECT_TRUE(contains(init, " {5,(char *)&_uvMOEDATE[0], (char *)&_eeMOEDATE[0], (char *)NULL},\n"
                               " {-1, (char *)NULL, (char *)NULL, (char *)NULL}\n};\n" +
                                   std::string(star) + "\n\n\nvoid init_blk_ram(void)\n{\n   _SYS_INFO_S_PWD = FALSE;\n"))
        << init;
    EXPECT_TRUE(contains(init, "   _SYS_INFO_TS_CLOCK_7.sec = 0;\n   _SYS_INFO_TS_CLOCK_7.Usec = 0;\n"));
    // The count 2 matches the two real outputs A and B.
    EXPECT_TRUE(contains(init, "   init_REAL_mem(mr_r, 2, RC_0_0);\n"));
    EXPECT_TRUE(contains(init, "   zero_mem((char *)mr_b, sizeof(VLBOOLEAN)*NUM_mr_b);\n"));
    // mr_t holds no entries, so it is never zeroed, yet the header and the rt_v file still declare
    // it with one element.
    EXPECT_FALSE(contains(init, "(char *)mr_t"));
    EXPECT_TRUE(contains(hdr, "extern REAL    mr_r[];\n"));
    EXPECT_TRUE(contains(hdr, "extern struct time_event    mr_t[1];\n"));
    EXPECT_TRUE(contains(rtv, "struct time_event mr_t[1];\n"));
    EXPECT_TRUE(contains(hdr, "#define _SIZE_EETAB  2\n#define _SIZE_CALTAB  2\n\n"));
    if (!on_zeph) {
      EXPECT_TRUE(contains(hdr, "extern int NUM_mr_r;\n"));
      EXPECT_TRUE(contains(ram, "int NUM_mr_r=2;\n"));
      EXPECT_TRUE(contains(rtv, "REAL mr_r[2];\n"));
      EXPECT_TRUE(contains(rtv, "VLBOOLEAN mr_b[16];\n"));
      EXPECT_TRUE(contains(rtv, "const char _uvMOEDATE[] =\n   {\n   \""));
      EXPECT_TRUE(contains(ee, "char _eeMOEDATE[28]={0};\n\n" + std::string(star) + "\n"));
      // Without tunables the EE real table still holds one zero row, and the string table one
      // empty string.
      EXPECT_TRUE(contains(ee, "REAL _eeREAL[_NUM_EEREAL] = {0};\n\nconst REAL _uvREAL[_NUM_EEREAL] = {\n"
                               "  RC(       0.0, 0x00000000)\n};\n" +
                                   std::string(star) + "\n"))
          << ee;
      EXPECT_TRUE(contains(ee, "STRNG _eeSTRNG[_NUM_EESTRNG] = {\"\"};\n\nconst STRNG _uvSTRNG[_NUM_EESTRNG] = {\n"
                               "  \"\"\n};\n"))
          << ee;
      EXPECT_TRUE(contains(hdr, "#define _NUM_EEREAL  1\n#define _NUM_CALREAL  0\nextern REAL _eeREAL[_NUM_EEREAL];\n"
                                "const extern REAL _uvREAL[_NUM_EEREAL];\n\n"))
          << hdr;
      EXPECT_TRUE(contains(hdr, "extern  const struct  _meminititem _eeinittab[_SIZE_EETAB];\n\n"
                                "extern  char _eeMOEDATE[];\nextern  const char _uvMOEDATE[];\n\n"));
    } else {
      // With ZEPH the counts become const, arrays move into named sections, mr_b is aligned to
      // 0x200, the user-value table is sized by EE plus CAL rows, and no _eeinittab is declared.
      EXPECT_TRUE(contains(hdr, "extern const int NUM_mr_r;\n"));
      EXPECT_TRUE(contains(ram, "const int NUM_mr_r=2;\n"));
      EXPECT_TRUE(contains(rtv, "REAL mr_r[2] __attribute__ ((section (\".mr_section\")));\n"));
      EXPECT_TRUE(contains(rtv, "VLBOOLEAN mr_b[16] __attribute__ ((section (\".mr_section\")))  __attribute__  "
                                "((aligned (0x200))) ;\n"))
          << rtv;
      EXPECT_TRUE(contains(ee, "char _eeMOEDATE[28] __attribute__ ((section (\"eeSection\"))) ={0};\n" +
                                   std::string(star) + "\n"));
      EXPECT_TRUE(contains(ee, "REAL _eeREAL[_NUM_EEREAL] __attribute__ ((section (\"eeSection\")))= {0};\n\n"
                               "const REAL _uvREAL[_NUM_EEREAL+_NUM_CALREAL]  __attribute__ ((section "
                               "(\"eeUvSection\"))) = {\n  RC(       0.0, 0x00000000)\n};\n"))
          << ee;
      EXPECT_TRUE(contains(hdr, "#define _NUM_EEREAL  1\nextern const int _NumEEREAL;\nextern const int _NumCALREAL;\n"
                                "#define _NUM_CALREAL  0\n"
                                "extern REAL _eeREAL[_NUM_EEREAL] __attribute__ ((section (\"eeSection\")));\n"
                                "const extern REAL _uvREAL[_NUM_EEREAL+_NUM_CALREAL];\n\n"))
          << hdr;
      EXPECT_TRUE(contains(ram, "const int _NumEEREAL = 1;\nconst int _NumCALREAL = 0;\n"));
      EXPECT_FALSE(contains(hdr, "_eeinittab[_SIZE_EETAB]"));
    }
  }
}

TEST(StorageRun, RamOptimisationLevel2UsesAndReusesTemporaries) {
  workdir w;
  // Each ADD is read only by the next MULTIPLY in the same group, so at level 2 every link of a
  // chain can live in a temporary.
  auto r = run_app(w,
                   zeph() + rpt_block("ADD", "A1", "10", {"1.0", "2.0"}) + rpt_block("MULTIPLY", "M1", "10", {"A1.ADD", "2.0"}) +
                       rpt_block("ADD", "A2", "10", {"M1.MULTIPLY", "1.0"}) +
                       rpt_block("MULTIPLY", "M2", "10", {"A2.ADD", "2.0"}) + rpt_block("ADD", "A3", "10", {"1.0", "2.0"}) +
                       rpt_block("MULTIPLY", "M3", "10", {"A3.ADD", "2.0"}),
                   "2", {"app"}, "Y\n\n");
  EXPECT_TRUE(contains(r.out, "EQEL level 2 is enabled\n")) << r.out;
  std::string sym = w.read("app.SYM");
  // Execution order A1 M1 A2 A3 M2 M3: a slot is taken again once its reader is placed.
  EXPECT_TRUE(contains(sym, "# Memory allocations for Rate Group _R10\n"
                            "  temp_r_R10[0] A1.ADD\n"
                            "  temp_r_R10[1] M1.MULTIPLY\n"
                            "  temp_r_R10[0] A2.ADD\n"
                            "  temp_r_R10[1] A3.ADD\n"
                            "  trDummy    M2.MULTIPLY\n"
                            "  trDummy    M3.MULTIPLY\n"
                            "# End of Memory allocations for Rate Group _R10\n"))
      << sym;
  // No output needs permanent real storage: the chains live in temporaries and the unread M2 and
  // M3 get trDummy.
  EXPECT_TRUE(contains(sym, "   mr_r count = 0\n")) << sym;
}

TEST(StorageRun, TooManyTemporaries) {
  // names_and_sum(n) makes n outputs all read by one ADD, so n temporaries are live at once; 1000
  // fit and one more must fail.
  for (int n : {1000, 1001}) {
    workdir w;
    auto r = run_app(w, zeph() + app::names_and_sum(n), "2", {"app"}, "Y\n\n");
    const bool error = contains(r.out, "\n\n\nERROR:  E-QEL ouput of Temporary Buffer Space\n\n\n");
    if (n == 1000) {
      EXPECT_FALSE(error) << r.out;
      // The last of the 1000 outputs takes slot 999, the top of the buffer.
      EXPECT_TRUE(contains(w.read("app.SYM"), "  temp_r_R10[999] S0999.A_NAME\n"));
    } else {
      // Overflow ends the run with exit code 2 and leaves no scratch file behind.
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(error) << r.out;
      EXPECT_TRUE(w.scratch_files().empty());
    }
  }
}
