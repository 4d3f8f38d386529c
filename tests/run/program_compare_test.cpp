// The comparison of two runs' programs (program_compare.h) on small
// programs of the shapes the coder writes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "program_compare.h"

namespace {

using namespace program_compare;

// The comparison on small programs of the shapes the coder writes: it
// flags a constant the tunable's text turned into 0, its slot or another
// storage, and passes what a sound tunable does with the value. The "*V"
// program's .SYM names mr_i[14] as the tunable.
TEST(EquivalenceComparison, FlagsAConstantTheTunableChangedAndPassesItsStorage) {
  struct row {
    const char* what;
    std::map<std::string, std::string> v, t;
    bool same;
  };
  const row rows[] = {
      {"a buffer size read as 0",
       {{"tmp_hdr.h", "#define CANA_MAX_IN              (  15\\\n   + 2)\n"}},
       {{"tmp_hdr.h", "#define CANA_MAX_IN              (  0\\\n   + 2)\n"}},
       false},
      {"a number read as the slot",
       {{"tmp_vlsp.c", "   Buff[0] = (uint8)100;\n"}},
       {{"tmp_vlsp.c", "   Buff[0] = (uint8)14;\n"}},
       false},
      {"a constant that became another storage",
       {{"tmp_blk.c", "if (mr_i[3] >= 1000)  // OLD >= TIMEOUT\n"}},
       {{"tmp_blk.c", "if (mr_i[3] >= mr_i[4])  // OLD >= TIMEOUT\n"}},
       false},
      {"a constant that lost its operator's sign",
       {{"tmp_blk.c", "   mr_r[2] = REAL_SUB(mr_r[1], 5);\n   x = a - 5;\n"}},
       {{"tmp_blk.c", "   mr_r[2] = REAL_SUB(mr_r[1], mr_i[14]);\n   x = a + mr_i[14];\n"}},
       false},
      {"a fixed branch of a run-time switch that is not V's",
       {{"tmp_init.c", "  InitSpeedInput(0, 60, 16, 5);\n"}},
       {{"tmp_init.c", "  if (mr_i[14] == 1) {\n    InitSpeedInput(0, 60, 8, 5);\n  }\n"}},
       false},
      {"the comparison reads the storage; slots shift and counts grow",
       {{"tmp_blk.c", "if (mr_i[3] >= 1000)\n   mr_i[14] = 0;\n"}, {"tmp_ram.c", "const int NUM_mr_i=22;\n"}},
       {{"tmp_blk.c", "if (mr_i[3] >= mr_i[14])\n   mr_i[15] = 0;\n"}, {"tmp_ram.c", "const int NUM_mr_i=23;\n"}},
       true},
      {"a negative constant",
       {{"tmp_blk.c", "   x = -5;\n"}},
       {{"tmp_blk.c", "   x = mr_i[14];\n"}},
       true},
      {"a run-time switch around V's set-up",
       {{"tmp_init.c", "  mr_i[2]=1;\n  InitSpeedInput(0, 60, 16, 5,FALSE,1);\n"}},
       {{"tmp_init.c",
         "  mr_i[2]=mr_i[14];\n  if(mr_i[14] == 1) {\n    InitSpeedInput(0, 60, 16, 5, FALSE, 1);\n    }\n"
         "  else {\n    InitSpeedInput(0, 60, 8, 5, FALSE, 1);\n    }\n"}},
       true},
      {"a named constant the runtime record pointed at",
       {{"tmp_ram.c", "const int EM_zero = 0;\nconst int EMpend5 = 5;\n{(int*)&EMpend5,  (int*)&EM_zero},\n"}},
       {{"tmp_ram.c", "const int EM_zero = 0;\n{(int*)&mr_i[14], (int*)&EM_zero},\n"}},
       true},
      {"a temporary that held the constant",
       {{"tmp_blk.c", "   tr1 = RC_0_0; // DEF\n   tp = (INTEGER*)&tr1;\n   x = tr1;\n"}},
       {{"tmp_blk.c", "   tp = (INTEGER*)&mr_i[14];\n   x = tr1;\n"}},
       true},
      {"a start-up assignment the tunable moves into the cycle",
       {{"tmp_rtx.c", "P_vars.k1 = &mr_r[1];\nP_vars.thresh     = RC_0_0;\n"}, {"tmp_blk.c", "P_vars.fback = mr_r[5];\n"}},
       {{"tmp_rtx.c", "P_vars.k1 = &mr_r[2];\n"}, {"tmp_blk.c", "P_vars.thresh     = mr_i[14];\nP_vars.fback = mr_r[6];\n"}},
       true},
      {"a sum V folded into one constant",
       {{"tmp_hdr.h", "#define RC_2_5          RC(       2.5, 0x00028000)\n"},
        {"tmp_blk.c", "   if (REAL_GEQ(RC_1_0,RC_2_5))\n      {\n      mr_b[0] = TRUE;\n      }\n"}},
       {{"tmp_hdr.h", ""},
        {"tmp_blk.c",
         "if (REAL_GEQ(mr_i[14],RC_0_0))\n   {\n   if (REAL_GEQ(RC_1_0,\n       REAL_ADD(RC_2_0,mr_i[14])))\n"
         "      {\n      mr_b[0] = TRUE;\n      }\n   }\n"}},
       true},
  };
  for (const row& r : rows) {
    program v{r.v, ""}, t{r.t, "  mr_i[14]    S.NET.RCV_BF_SZ\n"};
    const std::string d = program_difference(v, t);
    EXPECT_EQ(d.empty(), r.same) << r.what << ":\n" << d;
  }
}

// A tunable that starts FALSE may be the program for TRUE that reads it,
// not one that ignores it.
TEST(EquivalenceComparison, TunableFalseMayKeepWhatTheConstantDrops) {
  const program off{{{"tmp_blk.c", "mr_b[3] = FALSE;\n"}}, ""};
  const program on{{{"tmp_blk.c", "Manager();\nmr_b[3] = TRUE;\n"}}, ""};
  const program read{{{"tmp_blk.c", "if (mr_b[0] == TRUE) {\nManager();\n}\nmr_b[4] = mr_b[0];\n"}},
                     "  mr_b[0]    S.M.ENABLE\n"};
  const program ignored{{{"tmp_blk.c", "Manager();\nmr_b[4] = TRUE;\n"}}, "  mr_b[0]    S.M.ENABLE\n"};
  EXPECT_EQ(tunable_difference(off, read, "FALSE", [&] { return std::optional<program>(on); }), "");
  EXPECT_NE(tunable_difference(off, ignored, "FALSE", [&] { return std::optional<program>(on); }), "");
  // One that starts TRUE and codes as FALSE does (read as 0) is judged
  // against TRUE alone.
  const program as_false{{{"tmp_blk.c", "mr_b[4] = FALSE;\n"}}, "  mr_b[0]    S.M.ENABLE\n"};
  EXPECT_NE(tunable_difference(on, as_false, "TRUE", [&] { return std::optional<program>(off); }), "");
}

// Respelled runs compare file by file, the time stamps in names and texts
// and the embedded description's stream aside.
TEST(EquivalenceComparison, FilesDifferOnlyBeyondTheirStamps) {
  const std::map<std::string, std::string> v{{"tmp_blk.c", as_compared("tmp_blk.c", "/* Dec 14, 2026  06:08:56 */\nx = 1;\n")},
                                             {without_stamps("app 2026-12-14 06.08.56.sid"), "sid"}};
  EXPECT_EQ(file_difference(v, {{"tmp_blk.c", "/* Jan 12, 2027  10:00:01 */\nx = 1;\n"}, {"app 2027-01-12 10.00.01.sid", "sid"}}), "");
  const std::string d = file_difference(v, {{"tmp_blk.c", "/* Dec 14, 2026  06:08:56 */\nx = 2;\n"}, {"app 2026-12-14 06.08.56.sid", "sid"}});
  EXPECT_NE(d.find("tmp_blk.c differs"), std::string::npos) << d;
  EXPECT_NE(file_difference(v, {{"tmp_blk.c", "/* Dec 14, 2026  06:08:56 */\nx = 1;\n"}}).find("written for V alone"), std::string::npos);
}

}  // namespace
