// Export of the DEBUG globals to the debug service rows.
#include <gtest/gtest.h>

#include "service/dbug_tables.h"
#include "spl_harness.h"

namespace {

using spl_test::has_lines;
using spl_test::split_lines;

// The header rows written so far.
std::string header_rows() {
  out_file& f = dbug_hdr_scratch();
  // Flushed before reading, so rows still buffered for the scratch file are included.
  f.flush();
  return e2e::read_file(f.path());
}

// Compiles the globals, then exports them with `rows` service rows already
// written; returns the console of the export.
std::string exported(spl_test::run& r, const std::string& globals, int rows = 0) {
  auto res = r.compile(globals + "\nPROCEDURE P; BEGIN END;\n");
  EXPECT_EQ(res.code, 0) << res.out;
  // Tables are reset and the header scratch opened before any row is written. The `rows` dummy 'I'
  // rows shift the indices of the exported rows.
  reset_dbug_tables();
  EXPECT_TRUE(open_dbug_hdr_scratch());
  for (int i = 0; i < rows; ++i) write_dbug_var_entry('I', 'W', ' ', 0, "x", "x", ",", "");
  // Only the export's console is captured, for warnings such as a prompt that is too long.
  testing::internal::CaptureStdout();
  declare_spl_globals();
  return testing::internal::GetCapturedStdout();
}

// Exported rows are grouped by type in the order BOOLEAN, INTEGER, REAL, STRING, TIMER, and within
// a group by name ignoring case, so Alpha, beta, zeta. With two rows written first, B is row 2,
// the three integers are rows 3 to 5, R is 6, S is 7 and T is 8. These are the spans in the header
// rows, and the count is 9. A string row points at its first char and uses 'C'.
TEST(SplExport, ScalarsInNameOrderUnderTheirHeaders) {
  spl_test::run r;
  exported(r,
           "VAR zeta : INTEGER DEBUG; VAR Alpha : INTEGER DEBUG; VAR beta : INTEGER DEBUG;\n"
           "VAR T : TIMER DEBUG; VAR S : STRING[8] DEBUG; VAR R : REAL DEBUG; VAR B : BOOLEAN DEBUG;\n"
           "VAR D : DIGITAL DEBUG; VAR C : CHAR DEBUG; VAR N : DEVICENUM DEBUG; VAR PI : PROCESSID DEBUG;\n"
           "VAR PLAIN : INTEGER;",
           2);
  const auto serv = split_lines(r.text("tmp_serv.c"));
  EXPECT_TRUE(has_lines(serv, {
                                  " {'B',' ',0,(ADDRESS)&B, \"B\", \"\"},",
                                  " {'I',' ',0,(ADDRESS)&Alpha, \"Alpha\", \"\"},",
                                  " {'I',' ',0,(ADDRESS)&beta, \"beta\", \"\"},",
                                  " {'I',' ',0,(ADDRESS)&zeta, \"zeta\", \"\"},",
                                  " {'A',' ',0,(ADDRESS)&R, \"R\", \"\"},",
                                  " {'C',' ',0,(ADDRESS)&S[0], \"S\", \"\"},",
                                  " {'T',' ',0,(ADDRESS)&T, \"T\", \"\"},",
                              }))
      << r.text("tmp_serv.c");
  EXPECT_TRUE(has_lines(split_lines(header_rows()), {
                                                        " {2,2, \"_VLSPL_BOOL\"},",
                                                        " {3,5, \"_VLSPL_INT\"},",
                                                        " {6,6, \"_VLSPL_REAL\"},",
                                                        " {7,7, \"_VLSPL_STR\"},",
                                                        " {8,8, \"_VLSPL_TMR\"},",
                                                    }))
      << header_rows();
  EXPECT_EQ(get_dbug_var_count(), 9);
  const auto hdr = split_lines(r.text("tmp_hdr.h"));
  EXPECT_TRUE(has_lines(hdr, {"extern VLBOOLEAN B;", "extern INTEGER Alpha;", "extern INTEGER beta;",
                              "extern INTEGER zeta;", "extern REAL R;", "extern char S[];",
                              "extern struct time_event T;"}))
      << r.text("tmp_hdr.h");
  // DIGITAL, CHAR, DEVICENUM and PROCESSID globals, and globals without DEBUG, are not exported.
  for (const char* absent : {"PLAIN", "extern DIGITAL", "&C,", "&N,", "&PI,"})
    EXPECT_FALSE(e2e::contains(r.text("tmp_serv.c") + r.text("tmp_hdr.h"), absent)) << absent;
}

// An array gives one row per element, prompted with the declared index and addressed with the
// zero-based one, so A.[1] is &A[0]. A string array points at each element's first char. Arrays of
// arrays and arrays of DIGITAL give no rows, and all arrays share one header row running to
// _LAST_DBUG_HDR_INDEX.
TEST(SplExport, ArraysRowPerElement) {
  spl_test::run r;
  exported(r,
           "VAR A : ARRAY [1..3] OF REAL DEBUG; VAR M : ARRAY [1..2] OF ARRAY [1..2] OF INTEGER DEBUG;\n"
           "VAR N : ARRAY [0..1] OF STRING[10] DEBUG; VAR G : ARRAY [1..2] OF DIGITAL DEBUG;");
  EXPECT_TRUE(has_lines(split_lines(r.text("tmp_serv.c")), {
                                                               " {'A',' ',0,(ADDRESS)&A[0], \"A.[1]\", \"\"},",
                                                               " {'A',' ',0,(ADDRESS)&A[1], \"A.[2]\", \"\"},",
                                                               " {'A',' ',0,(ADDRESS)&A[2], \"A.[3]\", \"\"},",
                                                               " {'C',' ',0,(ADDRESS)&N[0][0], \"N.[0]\", \"\"},",
                                                               " {'C',' ',0,(ADDRESS)&N[1][0], \"N.[1]\", \"\"},",
                                                           }))
      << r.text("tmp_serv.c");
  EXPECT_EQ(header_rows(), " {0, _LAST_DBUG_HDR_INDEX, \"_VLSPL_ARRAY\"},\n");
  EXPECT_TRUE(has_lines(split_lines(r.text("tmp_hdr.h")), {"extern REAL A[];", "extern char N[][11];"}))
      << r.text("tmp_hdr.h");
  EXPECT_FALSE(e2e::contains(r.text("tmp_serv.c"), "M.[")) << r.text("tmp_serv.c");
  EXPECT_FALSE(e2e::contains(r.text("tmp_serv.c"), "G.[")) << r.text("tmp_serv.c");

  // Arrays that are all skipped, and no DEBUG globals, write nothing at all.
  for (const char* globals : {"VAR M : ARRAY [1..2] OF ARRAY [1..2] OF INTEGER DEBUG;", "VAR X : INTEGER;"}) {
    spl_test::run q;
    exported(q, globals);
    EXPECT_EQ(q.text("tmp_serv.c"), "") << globals;
    EXPECT_EQ(header_rows(), "") << globals;
    EXPECT_EQ(get_dbug_var_count(), 0);
  }
}

TEST(SplExport, PromptsAreCutForTheServiceTool) {
  spl_test::run r;
  // The name alone has 29 characters, so the element prompt with .[1] appended is too long. The
  // warning is printed, and the quoted prompt in the service file is cut back to the bare name.
  const std::string out = exported(r, "VAR ABCDEFGHIJKLMNOPQRSTUVWXYZ012 : ARRAY [1..2] OF INTEGER DEBUG;");
  EXPECT_TRUE(e2e::contains(out, "WARNING! Service prompt string too long.\n")) << out;
  EXPECT_TRUE(e2e::contains(r.text("tmp_serv.c"), "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012\"")) << r.text("tmp_serv.c");
}

}  // namespace
