// Declarations, routine headings and the C frame of routines, compiled as
// whole source files through the sequence pass.
#include <gtest/gtest.h>

#include "core/nt_cpu_standin.h"
#include "spl_harness.h"

namespace {

using spl_test::has_lines;
using spl_test::split_lines;

// Each case compiles one declaration followed by an empty procedure and expects its C lines in
// tmp_vlsp.c. Sizes come from the bounds. A string of length n takes n + 1 chars, so STRING[10]
// gives 11, STRING(5) gives 6 and a plain STRING gives 81. An array lo..hi takes hi - lo + 1
// elements, so [-3..3] gives 7 and [5..5] gives 1. BOOLEAN maps to VLBOOLEAN, ANALOG to REAL,
// DEVICENUM to INTEGER and TIMER to struct time_event, and a TYPE name is replaced by its
// definition.
TEST(SplDeclarations, VariablesAndTheirCDeclarations) {
  const struct {
    const char* decl;
    // The expected C lines in order. An empty string stands for an empty output line, so a case
    // ending in "" also requires a blank line after the last declaration.
    std::vector<std::string> lines;
  } cases[] = {
      {"VAR X : INTEGER;", {"INTEGER     X;", ""}},
      {"VAR A : ARRAY [1..3] OF STRING[10];", {"char        A[3][11];"}},
      {"VAR S : STRING;", {"char        S[81];"}},
      {"VAR S : STRING(5); VAR C : CHAR;", {"char        S[6];", "char        C;"}},
      {"VAR A : ARRAY [-3..3] OF REAL;", {"REAL        A[7];"}},
      {"VAR A : ARRAY [5..5] OF INTEGER;", {"INTEGER     A[1];"}},
      {"VAR A : ARRAY [1 : 5] OF INTEGER;", {"INTEGER     A[5];"}},
      {"VAR A : ARRAY [1..3, 0..4] OF TIMER;", {"struct time_event       A[3][5];"}},
      {"VAR A : ARRAY [1..2] OF ARRAY [1..3] OF BOOLEAN;", {"VLBOOLEAN     A[2][3];"}},
      {"TYPE V = ARRAY [1..4] OF BOOLEAN; VAR W : V;", {"VLBOOLEAN     W[4];", ""}},
      {"VAR X : ANALOG; VAR D : DEVICENUM; VAR G : DIGITAL;", {"REAL        X;", "INTEGER     D;", "DIGITAL     G;"}},
      {"VAR X : DIGITALIN; VAR Y : ANALOGOUT EXTERN;", {"DIGITALIN   X;", "ANALOGOUT   Y;"}},
      {"VAR PI : PROCESSID; VAR T : TIMER DEBUG;", {"VL_PROCESS  PI;", "struct time_event       T;"}},
      {"VAR X : INTEGER; TYPE T = REAL; VAR Y : T;", {"INTEGER     X;", "REAL        Y;", ""}},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    // The appended procedure gives the program a routine after the declarations.
    auto res = r.compile(std::string(c.decl) + "\nPROCEDURE P; BEGIN END;\n");
    EXPECT_EQ(res.code, 0) << c.decl << "\n" << res.out;
    // Extras such as DEBUG and EXTERN leave the C declaration unchanged; TIMER DEBUG still gives
    // struct time_event T.
    EXPECT_TRUE(has_lines(r.lines("tmp_vlsp.c"), c.lines)) << c.decl << "\n" << r.vlsp();
  }
}

// Every program here must fail with exit code 3 and print its message on a line of its own,
// indented by three spaces. It must also leave tmp_vlsp.c ending with the invalid-code marker.
// When near is set, the NEAR TOKEN line must come directly before the message.
TEST(SplDeclarations, ErrorsOfDeclarationsAndHeadings) {
  const struct {
    const char* program;
    const char* message;
    const char* near;  // the token the report names, "" when not checked
  } cases[] = {
      {"VAR X : INTEGER; VAR x : REAL;", "Name already declared", "x"},
      {"VAR X.Y : INTEGER;", "Invalid VLSPL variable name: '.' not allowed", "X.Y"},
      {"VAR T : FOO;", "Type definition required", "FOO"},
      {"TYPE V ARRAY [1..2] OF REAL;", "Missing =", "ARRAY"},
      {"VAR A : ARRAY [5..4] OF INTEGER;", "Array Lower bound must be less than Upper bound", ""},
      {"VAR A : ARRAY [1 5] OF INTEGER;", "Both  [lower .. upper] bounds must be specified", "5."},
      {"VAR A : ARRAY [1:5] OF INTEGER;", "Missing int const", ""},
      {"VAR A : ARRAY [1..2000000000, 1..2] OF INTEGER;", "Array too large", ""},
      {"VAR S : STRING(128);", "Strings are limited to MAXSTRNLEN characters maximum", ""},
      {"VAR S : STRING[0];", "Strings are limited to MAXSTRNLEN characters maximum", ""},
      {"VAR M : REAL MOE(1);", "Invalid Alternative MOE Block-Name", "1."},
      {"VAR M : REAL MOE;", "Cannot locate MOE BlockName", "M"},
      {"VAR X : INTEGER", "Missing ;", "PROCEDURE"},
      {"PROCEDURE Q; VAR T : TIMER DEBUG; BEGIN END;", "'DEBUG' declaration invalid for local variable", "T"},
      {"PROCEDURE Q; VAR T : INTEGER MOE; BEGIN END;", "'MOE' declaration invalid for local variable", "T"},
      {"PROCESS P(A : INTEGER; VAR B : REAL) MAIN; BEGIN END;", "The VLSPL MAIN Process cannot have Parameters", ""},
      {"PROCESS Q REGION(150); BEGIN END;", "Region Specification too small", ""},
      {"PROCESS Q REGION(40000); BEGIN END;", "Region Specification too large", ""},
      {"PROCESS Q PRIORITY(3); BEGIN END;", "PRIORITY specification not allowed", ""},
      {"PROCESS Q(VAR S : STRING); BEGIN END;", "PROCESS parameters require simple data types", ""},
      {"FUNCTION F : STRING; BEGIN END;", "FUNCTION must return simple data type value", ""},
      {"PROCEDURE 5; BEGIN END;", "PROCEDURE Name required", "5."},
      {"VAR X : INTEGER; FUNCTION X : INTEGER; BEGIN END;", "FUNCTION Name required", "X"},
      {"PROCEDURE Q(VAR : INTEGER); BEGIN END;", "Formal parameter name required", ":"},
      {"PROCEDURE Q(A : INTEGER; A : REAL); BEGIN END;", "Formal parameter name required", "A"},
      {"PROCEDURE Q(A : ARRAY [1..2] OF INTEGER); BEGIN END;", "VALUE parameter requires simple data types", ""},
      {"PROCEDURE Q.R; BEGIN END;", "Invalid VLSPL variable name: '.' not allowed", "Q.R"},
      {"PROCEDURE Q; BEGIN END; PROCEDURE Q; BEGIN END;", "Routine body has already been defined for 'Q'.", ""},
      {"BEGIN END;", "ROUTINE Declaration required", "BEGIN"},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    std::string program = c.program;
    // Programs with no routine heading and no BEGIN get an empty procedure appended, so the
    // declaration is the only error; "PROCE" matches both PROCEDURE and PROCESS. For "VAR X :
    // INTEGER" the appended heading is the token after the missing semicolon, hence the near token
    // PROCEDURE. "BEGIN END;" is left as it is and reports ROUTINE Declaration required at BEGIN.
    if (program.find("PROCE") == std::string::npos && program.find("FUNCTION") == std::string::npos &&
        !program.empty() && program.find("BEGIN") == std::string::npos)
      program += "\nPROCEDURE P; BEGIN END;";
    auto res = r.compile(program + "\n");
    EXPECT_EQ(res.code, 3) << c.program << "\n" << res.out;
    EXPECT_TRUE(e2e::contains(res.out, std::string("\n   ") + c.message + "\n")) << c.program << "\n" << res.out;
    // An empty near string skips the token check; *c.near is its first character.
    if (*c.near) {
      EXPECT_TRUE(e2e::contains(res.out, std::string("NEAR TOKEN '") + c.near + "' <<***\n   " + c.message))
          << c.program << "\n" << res.out;
    }
    EXPECT_TRUE(r.vlsp().ends_with("*** ERROR *** in VLSPL COMPILATION *** INVALID CODE GENERATED")) << c.program;
  }
}

// Four blocks are made for the compile to bind against. Declarations without a message must
// compile and bind without any C storage of their own; the others must fail with exit code 3 and
// print the message. A binding is named either by the variable itself, as in PUMP1.A_NAME, or by
// MOE(...) naming a block or a block.field.
TEST(SplDeclarations, MoeVariablesAreBoundToBlockFields) {
  const std::string blocks = app::name_block("A_NAME", "PUMP1", "10", "1.0") +
                             app::name_block("A_NAME", "PUMP2", "10", "VLSPL") +
                             app::name_block("A_NAME", "PUMP3", "10", "*2.0") +
                             app::name_block("I_NAME", "COUNT", "10", "3");
  const struct {
    const char* decl;
    const char* message;  // "" for none
  } cases[] = {
      {"VAR PUMP1.A_NAME : REAL MOE;", ""},
      {"VAR SP : ANALOGIN MOE (PUMP2.IN);", ""},
      {"VAR N : INTEGER EXTERN MOE(COUNT) EXTERN;", ""},
      {"VAR D : DEVICENUM MOE(COUNT.I_NAME);", ""},
      {"VAR K : INTEGER MOE(PUMP1.A_NAME);", "Incompatible MOE-Block output type"},
      {"VAR S : STRING MOE(PUMP1);", "Incompatible MOE-Block output type"},
      {"VAR T : REAL MOE(PUMP3.IN);", "Invalid MOE Field Name (not VLSPL type)"},
      // A constant input cannot be assigned either.
      {"VAR C : REAL MOE(PUMP1.IN);", "Invalid MOE Field Name (not VLSPL type)"},
      {"VAR PUMP9.A_NAME : REAL MOE;", "Cannot locate MOE BlockName"},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    auto res = r.compile(std::string(c.decl) + "\nPROCEDURE P; BEGIN END;\n", blocks);
    if (*c.message) {
      EXPECT_EQ(res.code, 3) << c.decl;
      EXPECT_TRUE(e2e::contains(res.out, c.message)) << c.decl << "\n" << res.out;
      // Failed compiles skip the output checks below.
      continue;
    }
    EXPECT_EQ(res.code, 0) << c.decl << "\n" << res.out;
    // The field's storage is declared by the storage passes, not here.
    const auto lines = r.lines("tmp_vlsp.c");
    // These two checks run for every successful case: no REAL SP line may be written, and the name
    // PUMP1 must not appear anywhere in tmp_vlsp.c.
    EXPECT_FALSE(has_lines(lines, {"REAL        SP;"})) << r.vlsp();
    EXPECT_FALSE(e2e::contains(r.vlsp(), "PUMP1")) << r.vlsp();
  }
  // The binding's C name is the field's access name.
  spl_test::run r;
  // A separate compile whose symbols stay in spl_global_scope after it returns, so they can be
  // looked up here. The first one is found as "pump1.a_name" even though it was declared in upper
  // case, matching the rule that X and x are the same name.
  r.compile("VAR PUMP1.A_NAME : REAL MOE; VAR SP : REAL MOE(PUMP2.IN);\nPROCEDURE P; BEGIN END;\n", blocks);
  spl_symbol* out = spl_find(spl_global_scope, "pump1.a_name");
  spl_symbol* in = spl_find(spl_global_scope, "SP");
  ASSERT_TRUE(out && in);
  EXPECT_EQ(out->cname, find_field_ref("PUMP1.A_NAME", nullptr)->vlsplnam());
  // The two bindings differ in access: the variable named as the block's output field gets
  // ACC_INPUT, and the one bound to PUMP2.IN gets ACC_FREE.
  EXPECT_EQ(out->type->access, ACC_INPUT);
  EXPECT_EQ(in->cname, find_field_ref("PUMP2.IN", nullptr)->vlsplnam());
  EXPECT_EQ(in->type->access, ACC_FREE);
  EXPECT_TRUE(out->moe && in->moe);
}

// F shows the frame of a function. A value parameter is declared as is, a VAR REAL becomes a
// pointer, a VAR STRING[4] becomes an array of 5 chars, and the result lives in the local _F that
// is returned. The FORWARD P and the EXTERN G give extern prototypes, and the count of one shows
// that P's later body adds no second prototype.
TEST(SplRoutines, FramesOfProceduresAndFunctions) {
  spl_test::run r;
  auto res = r.compile(
      "FUNCTION F(A : INTEGER; VAR B : REAL; VAR S : STRING[4]) : INTEGER;\n"
      "VAR L : REAL;\n"
      "BEGIN END;\n"
      "PROCEDURE P; FORWARD;\n"
      "FUNCTION G : BOOLEAN; EXTERN;\n"
      "PROCEDURE P; BEGIN END;\n");
  ASSERT_EQ(res.code, 0) << res.out;
  const auto v = r.lines("tmp_vlsp.c");
  EXPECT_TRUE(has_lines(v, {"/*............... F ...............*/", "FUNCTION  INTEGER    F(A, B, S)",
                            "INTEGER     A;", "REAL       *B;", "char        S[5];", "{", "  INTEGER    _F;",
                            "  REAL        L;", "", "  return(_F);", "}", ""}))
      << r.vlsp();
  EXPECT_TRUE(has_lines(v, {"extern PROCEDURE  P();", ""})) << r.vlsp();
  EXPECT_TRUE(has_lines(v, {"extern FUNCTION   VLBOOLEAN    G();", ""})) << r.vlsp();
  EXPECT_TRUE(has_lines(v, {"/*............... P ...............*/", "PROCEDURE P()", "{", "}"})) << r.vlsp();
  EXPECT_EQ(spl_test::count_of(r.vlsp(), "extern PROCEDURE"), 1);
}

// The same two processes are compiled in four modes: 0 with no flag, 1 with simulate_mode, 2 with
// ft_mode and 3 with pf_nt_cpu. In every mode WORKER reads its parameters from struct
// _WORKERpParam and frees that block. It also gets an ONEXIT routine that kills the given pid when
// it is non-zero, and the struct and the ONEXIT prototype go to the header.
TEST(SplRoutines, ProcessFramesAndTheSchedulerEntry) {
  const char* const program =
      "PROCESS WORKER(N : INTEGER; VAR R : REAL) REGION(400); BEGIN END;\n"
      "PROCESS TOP MAIN; BEGIN ONEXIT ; END;\n";
  for (int mode = 0; mode < 4; ++mode) {
    spl_test::run r;
    // All three flags are assigned on each pass, so a mode never inherits the previous mode's
    // flag, and after mode 3 all of them are off.
    simulate_mode = mode == 1;
    ft_mode = mode == 2;
    pf_nt_cpu = mode == 3;
    auto res = r.compile(program);
    pf_nt_cpu = 0;
    ASSERT_EQ(res.code, 0) << res.out;
    const std::string vt = r.vlsp();
    const auto v = split_lines(vt);
    const auto h = split_lines(r.hdr());
    const auto k = split_lines(r.kill());
    // The parameter block of a process with parameters.
    EXPECT_TRUE(has_lines(v, {"VLOS_PROCESS   WORKER(void *pParam)", "{",
                              "/**--- Extract VLSPL Parameters from PROCESS Parameter List ---**/",
                              "  INTEGER     N = ((struct _WORKERpParam *) pParam)->N;",
                              "  REAL       *R = ((struct _WORKERpParam *) pParam)->R;", "",
                              "     /* Now, Release the parameter block */",
                              "  VLOS_FreeMem(pParam, sizeof(struct _WORKERpParam));",
                              "/**--------------  End of PROCESS Parameter List --------------**/", "", "}", "",
                              "void WORKER__ONEXIT(pid)", "VLOS_PROCESSID pid;", "{", "  if (pid != 0)",
                              "     VLOS_KillProcess(pid);", "}", ""}))
        << vt;
    EXPECT_TRUE(has_lines(h, {"/* Declare struct for VLSPL Process \"WORKER\" parameter list */",
                              "struct _WORKERpParam {", "  INTEGER     N;", "  REAL       *R;", "};", "", "",
                              "extern void WORKER__ONEXIT(VLOS_PROCESSID);"}))
        << r.hdr();
    // The MAIN process waits for the application's start-up, and an ONEXIT
    // part deactivates the process at the end of its body.
    const char* wait = mode == 3 ? "  VLOS_OpenAndWaitEvent(APPINITED_EVENTNAME, VLOS_NOTIMELIMIT);"
                                 : "  VLOS_WaitSemaphore(app_inited,VLOS_NOTIMELIMIT);";
    const char* heading = mode == 1 ? "__declspec( dllexport ) VLOS_PROCESS   _VL_MAIN(void *pParam)"
                                    : "VLOS_PROCESS   TOP(void *pParam)";
    EXPECT_TRUE(has_lines(v, {heading, "{", wait, "  TOP__ONEXIT(getpid());  /* Deactivate */",
                              "  TOP_ = -1;}", "", "void TOP__ONEXIT(pid)"}))
        << vt;
    EXPECT_TRUE(has_lines(v, {"/**************** TOP ****************/", "VLOS_PROCESSID TOP_;"})) << vt;
    // In simulate mode the MAIN process is the exported _VL_MAIN itself, so no scheduler and no
    // kill text are written. The checks below apply to modes 0, 2 and 3.
    if (mode == 1) {
      EXPECT_FALSE(e2e::contains(vt, "vl_sched")) << vt;
      EXPECT_TRUE(k.empty()) << r.kill();
      continue;
    }
    // _VL_MAIN creates and resumes vl_sched, which creates and resumes TOP and keeps its id in
    // TOP_. Mode 2 adds a loop calling vlspl_fr() after that, before return(0).
    std::vector<std::string> sched = {"VLOS_PROCESSID vl_sched_;",
                                      "VLOS_PROCESS   TOP(void *pParam);",
                                      "VLOS_PROCESS   vl_sched(void *pParam);",
                                      "",
                                      "void _VL_MAIN()",
                                      "   {",
                                      "   VLOS_ResumeProcess(vl_sched_=VLOS_CreateProcess((VLOS_PROCESS)vl_sched,"
                                      "REGIONSIZE,_FREERUN_PRIO, \"vl_sched\", 0));",
                                      "   }",
                                      "",
                                      "VLOS_PROCESS   vl_sched(void *pParam)",
                                      "{",
                                      "     /* Activate */",
                                      "  VLOS_ResumeProcess(TOP_= VLOS_CreateProcess((VLOS_PROCESS)TOP, REGIONSIZE, "
                                      "_FREERUN_PRIO, \"TOP\", 0));",
                                      ""};
    if (mode == 2) sched.insert(sched.end(), {"   LOOP", "      vlspl_fr();", "   ENDLOOP"});
    sched.insert(sched.end(), {"return(0);", "}", "", "VLOS_PROCESS   TOP(void *pParam)"});
    EXPECT_TRUE(has_lines(v, sched)) << vt;
    // The kill text stops the scheduler only when its id is non-zero, and then calls TOP's ONEXIT
    // with TOP_.
    EXPECT_TRUE(has_lines(k, {"   if (vl_sched_ != 0)", "   {", "      VLOS_KillProcess(vl_sched_);", "   }",
                              "   TOP__ONEXIT(TOP_);"}))
        << r.kill();
    EXPECT_TRUE(has_lines(h, {"extern VLOS_PROCESSID vl_sched_;"})) << r.hdr();
    EXPECT_TRUE(has_lines(h, {"extern VLOS_PROCESSID TOP_;", "extern VLOS_PROCESS TOP(void *);"})) << r.hdr();
  }
}

TEST(SplRoutines, ProcessPrototypesAndRoutineSkipping) {
  spl_test::run r;
  auto res = r.compile("PROCESS W; FORWARD;\nPROCESS W; BEGIN END;\n");
  ASSERT_EQ(res.code, 0) << res.out;
  // A FORWARD process yields extern declarations of its id variable W_, its ONEXIT routine and its
  // entry.
  EXPECT_TRUE(has_lines(r.lines("tmp_vlsp.c"), {"extern VLOS_PROCESSID W_;", "extern void W__ONEXIT(VLOS_PROCESSID);",
                                                "extern VLOS_PROCESS    W(void *pParam);", ""}))
      << r.vlsp();
  // After a misplaced token the compiler goes on at the next routine.
  spl_test::run bad;
  // The misplaced statement gives one error; P and P2 are compiled after it without further
  // reports, so the count stays at 1.
  auto err = bad.compile("X := 1;\nPROCEDURE P; BEGIN END;\nPROCEDURE P2; BEGIN END;\n");
  EXPECT_EQ(err.code, 3);
  EXPECT_EQ(spl_error_count, 1) << err.out;
  EXPECT_TRUE(e2e::contains(err.out, "   1 ERRORS Detected.\n")) << err.out;
}

}  // namespace
