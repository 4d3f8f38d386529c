// Statements and process control, device input and output: their C text
// and their errors.
#include <gtest/gtest.h>

#include "spl_harness.h"

namespace {

using spl_test::has_lines;
using spl_test::split_lines;

const char* const decls =
    "VAR I : INTEGER; VAR J : INTEGER; VAR R : REAL; VAR B : BOOLEAN; VAR T1 : TIMER;\n"
    "VAR S : STRING; VAR S10 : STRING[10]; VAR S20 : STRING[20]; VAR CH : CHAR;\n"
    "VAR P1 : PROCESSID; VAR P2 : PROCESSID; VAR A : ARRAY [1..10] OF INTEGER;\n"
    "VAR DI : DIGITALIN; VAR DQ : DIGITALOUT; VAR AQ : ANALOGOUT; VAR D : DEVICENUM; VAR G : DIGITAL;\n"
    "PROCEDURE PR(X : INTEGER; VAR Y : INTEGER); BEGIN END;\n"
    "PROCESS W; BEGIN END;\n"
    "PROCESS WP(N : INTEGER; VAR Q : REAL) REGION(300); BEGIN END;\n";
// The source line of the statement. It is quoted in the VL_ERROR, VL_WARN and BOUNDS calls of the
// run-time check tests. Directives are put in front without a newline, so they do not shift it.
constexpr int statement_line = 10;

// Compiles one statement in the body of a procedure Q (a process with process).
spl_test::outcome compile_statement(spl_test::run& r, const std::string& stmt, bool process = false,
                                    const std::string& directives = "") {
  // The statement is wrapped as "BEGIN <stmt> END;" after the shared declarations, and the whole
  // text is compiled as one VLSPL block.
  return r.compile(directives + decls + (process ? "PROCESS Q;\n" : "PROCEDURE Q;\n") + "BEGIN\n" + stmt + " END;\n");
}

// Arrays indexed from 1 shift down by one, so A[2] becomes A[1]. An INTEGER stored into a REAL is
// wrapped in REAL_FLOAT. A longer string copied into STRING[10] is cut with strncpy and ended at
// index 10. With the default loop delay, each LOOP gets WAIT_TIMER(TC(0,0,0,10)) before ENDLOOP.
// In a WRITE format, the '%' of a literal is doubled, and an INTEGER without width prints as %8d.
TEST(SplStatements, TextOfStatements) {
  const struct {
    const char* stmt;
    std::vector<std::string> lines;
  } cases[] = {
      {"I := 1", {"  I = 1;"}},
      {"R := 1", {"  R = REAL_FLOAT(1);"}},
      {"S := 'A'", {"  CHAR_TO_STRING(S, 'A');"}},
      {"S10 := S20", {"  strncpy(S10, S20, 10), S10[10] = '\\0';"}},
      {"S20 := S10", {"  strcpy(S20, S10);"}},
      {"S := 'Hello'", {"  strcpy(S, \"Hello\");"}},
      {"DQ := ON", {"  DIGOUT(DQ, ON);"}},
      {"AQ := I", {"  ANALOUT(AQ, REAL_FLOAT(I));"}},
      {"P1 := P2", {"  VLPID_COPY(P1,P2);"}},
      {"B := (I > 3) OR NOT B; G := DI", {"  B = ((I > 3) || ! (B));", "  G = DIGIN(DI);"}},
      {"A[2] := A[1] + 1", {"  A[1] = (A[0] + 1);"}},
      {"BEGIN I := 1; J := 2 END", {"  {", "    I = 1;", "    J = 2;", "  }"}},
      {"IF B THEN I := 1 ELSE I := 2", {"  if(B)", "    I = 1;", "  else ", "    I = 2;"}},
      {"IF B THEN DEACTIVATE W",
       {"  if(B)", "  {", "    W__ONEXIT(W_);  /* Deactivate */", "    W_ = -1;", "  }"}},
      {"IF B THEN ELSE I := 2", {"  if(B)", "  {", "  }", "  else ", "    I = 2;"}},
      {"LOOP I := I + 1; IF I > 5 THEN EXITLOOP ENDLOOP",
       {"  LOOP", "    I = (I + 1);", "    if((I > 5))", "      EXITLOOP;", "    WAIT_TIMER(TC(0,0,0,10));",
        "  ENDLOOP"}},
      {"LOOP LOOP EXITLOOP ENDLOOP; EXITLOOP ENDLOOP",
       {"  LOOP", "    LOOP", "      EXITLOOP;", "      WAIT_TIMER(TC(0,0,0,10));", "    ENDLOOP", "    EXITLOOP;"}},
      {"WAIT(I > 5); WAIT(T1); WAIT(TRUE)", {"  WAIT_EXPRESSION((I > 5));", "  WAIT_TIMER(T1);", "}"}},
      {"CRITICAL (2) I := 1", {"  CRITICAL(2);", "    I = 1;", "  ENDCRITICAL(2);"}},
      {"CRITICAL BEGIN END", {"  CRITICAL(0);", "    {", "    }", "  ENDCRITICAL(0);"}},
      {"INITPID(P1); ATTACH(D); RELEASE(D)", {"  INITPID(P1);", "  ATTACH(D);", "  RELEASE(D);"}},
      {"PR(I, J)", {"  PR(I, &J);"}},
      {"ACTIVATE W",
       {"     /* Activate */",
        "  VLOS_ResumeProcess(W_= VLOS_CreateProcess((VLOS_PROCESS)W, REGIONSIZE, _FREERUN_PRIO, \"W\", 0));", ""}},
      {"ACTIVATE P1 AS W",
       {"     /* Activate */", "  P1.ONEXIT= W__ONEXIT,",
        "  VLOS_ResumeProcess(P1.PID= VLOS_CreateProcess((VLOS_PROCESS)W, REGIONSIZE, _FREERUN_PRIO, \"W\", 0));"}},
      {"ACTIVATE WP(I, R)",
       {"     /* Activate */", "  {\t\t/* Allocate and pass a parameter pList struct */",
        "    struct _WPpParam *P = (struct _WPpParam *) VLOS_GetMem(sizeof(struct _WPpParam));", "    P->N = I;",
        "    P->Q = &R;",
        "    VLOS_ResumeProcess(WP_= VLOS_CreateProcess((VLOS_PROCESS)WP, 300, _FREERUN_PRIO, \"WP\", P));", "  }"}},
      {"DEACTIVATE P1", {"  if(ACTIVE(P1.PID)) (*P1.ONEXIT)(P1.PID);  /* Deactivate */", "", "}"}},
      {"READ(D, I, R)", {"  VURE_devGet_int(D, &I),", "  VURE_devGet_real(D, &R);"}},
      {"READ(D, B, G, T1, CH, S10)",
       {"  VURE_devGet_bool(D, &B),", "  VURE_devGet_dig(D, &G),", "  VURE_devGet_wtimer(D, &T1),",
        "  VURE_devGet_char(D, &CH),", "  VURE_devGet_strn(D, S10,10);"}},
      {"READLN(D)", {";"}},
      {"READLN(D, DQ, AQ)", {"  DIGOUT(DQ, VURE_devGet_dig(D) ),", "  ANALOUT(AQ, VURE_devGet_real(D) );"}},
      {"WRITELN(D, 'Count = ', I)",
       {"  {VURE_devOpen(D);", "  VURE_devPrintf(D,", "         \"Count = %8d\\n\",", "         I);",
        "  VURE_devClose(D);}"}},
      {"WRITE(D, 'Load 50%', R:10:3, B, T1, G, S10, CH:3, 'x\"\\':4)",
       {"  VURE_devPrintf(D,", "         \"Load 50%%%10.3f%5B%16t%3K%s  %c%4s\",",
        "         R,B,T1,G,S10,CH,\"x\\\"\\\\\");"}},
      {"WRITELN(D)", {"  {VURE_devOpen(D);", "  VURE_devClose(D);}"}},
  };
  // has_lines requires the expected lines consecutively and in order, anywhere in the generated
  // file.
  for (const auto& c : cases) {
    spl_test::run r;
    auto res = compile_statement(r, c.stmt);
    EXPECT_EQ(res.code, 0) << c.stmt << "\n" << res.out;
    EXPECT_TRUE(has_lines(r.lines("tmp_vlsp.c"), c.lines)) << c.stmt << "\n" << r.vlsp();
  }
}

TEST(SplStatements, RunTimeChecksAndTheirBranches) {
  const std::string line = std::to_string(statement_line);
  const struct {
    const char* stmt;
    std::vector<std::string> lines;
  } cases[] = {
      {"ACTIVATE W",
       {"  if(INACTIVE(W_))    /* Activate */",
        "    VLOS_ResumeProcess(W_= VLOS_CreateProcess((VLOS_PROCESS)W, REGIONSIZE, _FREERUN_PRIO, \"W\", 0));",
        "  else VL_ERROR(\"ACTIVATION Error: Process W is already ACTIVE\", \"Q\", " + line + ");"}},
      {"ACTIVATE P1 AS W",
       {"  if(INACTIVE(P1.PID))    /* Activate */", "    P1.ONEXIT= W__ONEXIT,",
        "    VLOS_ResumeProcess(P1.PID= VLOS_CreateProcess((VLOS_PROCESS)W, REGIONSIZE, _FREERUN_PRIO, \"W\", 0));",
        "  else VL_ERROR(\"ACTIVATION Error: Process P1 is already ACTIVE\", \"Q\", " + line + ");"}},
      {"DEACTIVATE W",
       {"  if(ACTIVE(W_)) W__ONEXIT(W_);  /* Deactivate */",
        "  else VL_WARN(\"DEACTIVATION Error: Inactive Process W\", \"Q\", " + line + ");", "  W_ = -1;"}},
      {"A[I] := 1",
       {"  BOUNDS(I, 1, 10, \"Subscript out of bounds\", \"Q\", " + line + ");", "  A[(I - 1)] = 1;"}},
      {"IF B THEN A[I] := 1 ELSE I := A[2]",
       {"  if(B)", "  {", "    BOUNDS(I, 1, 10, \"Subscript out of bounds\", \"Q\", " + line + ");",
        "    A[(I - 1)] = 1;", "  }", "  else ", "    I = A[1];"}},
      {"CRITICAL (I) J := 1",
       {"  BOUNDS(I, 0, 9, \"Invalid Critical Section selection\", \"Q\", " + line + "),", "  CRITICAL(I);",
        "    J = 1;", "  ENDCRITICAL(I);"}},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    auto res = compile_statement(r, c.stmt, false, "(*$R+*)");
    EXPECT_EQ(res.code, 0) << c.stmt << "\n" << res.out;
    EXPECT_TRUE(has_lines(r.lines("tmp_vlsp.c"), c.lines)) << c.stmt << "\n" << r.vlsp();
  }
}

TEST(SplStatements, ProcessStatesAndShutdownLines) {
  {
    // Every ACTIVATE by name adds the clean-up call to the shutdown code;
    // one by variable does not.
    spl_test::run r;
    // Two of the three statements activate W by name, hence a count of two. The one by variable
    // adds no shutdown call.
    ASSERT_EQ(compile_statement(r, "ACTIVATE W; ACTIVATE P1 AS W; ACTIVATE W").code, 0);
    EXPECT_EQ(spl_test::count_of(r.kill(), "   W__ONEXIT(W_);\n"), 2) << r.kill();
  }
  {
    // A process stops itself by HALT and WAIT(FALSE).
    spl_test::run r;
    ASSERT_EQ(compile_statement(r, "HALT; WAIT(FALSE)", true).code, 0);
    // Both HALT and WAIT(FALSE) become the same two lines, which call Q's own clean-up with
    // getpid().
    EXPECT_EQ(spl_test::count_of(r.vlsp(), "  Q__ONEXIT(getpid());  /* Deactivate */\n  Q_ = -1;"), 2) << r.vlsp();
  }
  {
    // The ONEXIT statement sees the globals only.
    spl_test::run r;
    // The ONEXIT part becomes the separate function Q__ONEXIT. It may use the global I, while the
    // local L stays in the body.
    auto res = r.compile(std::string(decls) + "PROCESS Q; VAR L : INTEGER; BEGIN L := 1 ONEXIT I := 2; END;\n");
    ASSERT_EQ(res.code, 0) << res.out;
    EXPECT_TRUE(has_lines(r.lines("tmp_vlsp.c"),
                          {"  L = 1;", "  Q__ONEXIT(getpid());  /* Deactivate */", "  Q_ = -1;}", "",
                           "void Q__ONEXIT(pid)", "VLOS_PROCESSID pid;", "{", "  I = 2;", "  if (pid != 0)",
                           "     VLOS_KillProcess(pid);", "}"}))
        << r.vlsp();
  }
  {
    spl_test::run r;
    ft_mode = 1;
    ASSERT_EQ(compile_statement(r, "WAIT(B)").code, 0);
    EXPECT_TRUE(e2e::contains(r.vlsp(), "  WAIT_EXPRESSION_FT(B);\n")) << r.vlsp();
  }
  {
    spl_test::run r;
    // Q- removes the delay line, so an empty LOOP is just LOOP and ENDLOOP.
    ASSERT_EQ(compile_statement(r, "LOOP ENDLOOP", false, "(*$Q-*)").code, 0);
    EXPECT_TRUE(has_lines(r.lines("tmp_vlsp.c"), {"  LOOP", "  ENDLOOP"})) << r.vlsp();
  }
  {
    // In simulate mode the device statements keep only their frame.
    spl_test::run r;
    // In simulate mode WRITE keeps only the open and close of the device, READLN leaves an empty
    // ';', and no device reads are generated.
    simulate_mode = true;
    ASSERT_EQ(compile_statement(r, "WRITE(D, I); READ(D, I); READLN(D, J)").code, 0);
    const std::string v = r.vlsp();
    EXPECT_TRUE(has_lines(split_lines(v), {"  {VURE_devOpen(D);", "  VURE_devClose(D);}", ";", "}"})) << v;
    EXPECT_FALSE(e2e::contains(v, "VURE_devGet")) << v;
  }
}

// Forty items, with a newline before every tenth one. The list is split over two printf calls, and
// only the last one ends its format with \n.
TEST(SplStatements, LongWriteListsAreSplit) {
  spl_test::run r;
  std::string stmt = "WRITELN(D";
  // For i = 9, 19, 29 and 39 the item is preceded by ",\n I", so the statement spans five source
  // lines.
  for (int i = 0; i < 40; ++i) stmt += i % 10 == 9 ? ",\n I" : ", I";
  ASSERT_EQ(compile_statement(r, stmt + ")").code, 0);
  const std::string v = r.vlsp();
  EXPECT_EQ(spl_test::count_of(v, "VURE_devPrintf(D,"), 2) << v;
  EXPECT_EQ(spl_test::count_of(v, "\\n\""), 1) << v;
  // Checks that the \n lies after the start of the last printf call, not in the first one.
  const size_t last = v.rfind("VURE_devPrintf");
  EXPECT_NE(v.find("\\n\"", last), std::string::npos) << v;
}

// Each statement must stop the compile with code 3, and the message must appear on a line of its
// own, indented by three blanks. The process flag is false in every case, so HALT and WAIT(FALSE)
// are tested in a procedure.
TEST(SplStatements, ErrorsOfStatements) {
  const struct {
    const char* stmt;
    const char* message;
    bool process;
  } cases[] = {
      {"EXITLOOP", "EXITLOOP only valid inside a LOOP", false},
      {"LOOP ENDLOOP; EXITLOOP", "EXITLOOP only valid inside a LOOP", false},
      {"WAIT(I)", "Boolean or Timer expression required", false},
      {"HALT", "HALT only valid inside a PROCESS", false},
      {"WAIT(FALSE)", "HALT only valid inside a PROCESS", false},
      {"CRITICAL (12) I := 1", "Out of range CRITICAL Section selector", false},
      {"INITPID(I)", "PROCESSID variable required", false},
      {"A := 1", "Array Subscripts required", false},
      {"DI := ON", "Cannot Assign into this variable: its value can only be referenced", false},
      {"I := 1.5", "Incompatible DESTINATION and SOURCE for assignment", false},
      {"S := I", "Incompatible DESTINATION and SOURCE for assignment", false},
      {"ACTIVATE P1", "PROCESS name required", false},
      {"ACTIVATE P1 AS P2", "PROCESS name required", false},
      {"ACTIVATE I", "PROCESS name or PROCESSID variable required", false},
      {"DEACTIVATE 5", "PROCESS name or PROCESSID variable required", false},
      {"IF I THEN I := 1", "Boolean expression required", false},
      {"IF B I := 1", "Missing THEN", false},
      {"BEGIN I := 1", "Missing END", false},
      {"LOOP I := 1", "Missing ENDLOOP", false},
      {"READ(D)", "No Variables in READ Statement List", false},
      {"READ(D, A)", "Must specify Array subscripts", false},
      {"READ(D, DI)", "Cannot Read/Assign this variable: its value can only be referenced", false},
      {"READ(D, P1)", "Cannot Read PROCESSID variable", false},
      {"READ(I, J)", "I/O Device Number required", false},
      {"WRITE(D)", "No Variables in WRITE Statement List", false},
      {"WRITE(D, I:4:1)", "Precision specification only valid for REALS", false},
      {"WRITE(D, P1)", "Cannot WRITE PROCESSID variable", false},
      {"WRITE(D, R: 10)", "Variable name required", false},
      {"WRITE(D, I:10000)", "Field width too large", false},
      {"WRITE(D I)", "Missing ,", false},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    auto res = compile_statement(r, c.stmt, c.process);
    EXPECT_EQ(res.code, 3) << c.stmt << "\n" << res.out;
    EXPECT_TRUE(e2e::contains(res.out, std::string("\n   ") + c.message + "\n")) << c.stmt << "\n" << res.out;
  }
  // The clean-up of a process cannot stop the process again.
  for (const char* onexit : {"HALT", "WAIT(FALSE)", "DEACTIVATE Q"}) {
    spl_test::run r;
    // Each statement stands alone in Q's ONEXIT part. DEACTIVATE Q is rejected with the same
    // message as HALT.
    auto res = r.compile(std::string(decls) + "PROCESS Q; BEGIN ONEXIT " + onexit + " END;\n");
    EXPECT_EQ(res.code, 3) << onexit;
    EXPECT_TRUE(e2e::contains(res.out, "\n   Cannot HALT inside ONEXIT clause\n")) << onexit << "\n" << res.out;
  }
}

TEST(SplStatements, MoeVariablesBoundToOutputsAreReadOnly) {
  // Two name blocks give the fields PUMP1.A_NAME and PUMP2.IN, which MOE variables can be bound
  // to.
  const std::string blocks = app::name_block("A_NAME", "PUMP1", "10", "1.0") +
                             app::name_block("A_NAME", "PUMP2", "10", "VLSPL");
  spl_test::run r;
  auto ok = r.compile(
      "VAR PUMP1.A_NAME : REAL MOE; VAR SP : REAL MOE(PUMP2.IN); VAR X : REAL;\n"
      "PROCEDURE Q; BEGIN X := PUMP1.A_NAME; SP := X * 2.0 END;\n",
      blocks);
  ASSERT_EQ(ok.code, 0) << ok.out;
  // vlsplnam() gives the C name under which a field appears in the generated text.
  const std::string out_name = find_field_ref("PUMP1.A_NAME", nullptr)->vlsplnam();
  const std::string in_name = find_field_ref("PUMP2.IN", nullptr)->vlsplnam();
  EXPECT_TRUE(e2e::contains(r.vlsp(), "  X = " + out_name + ";\n")) << r.vlsp();
  // X * 2.0 becomes REAL_MUL with the constant written as RC_2_0.
  EXPECT_TRUE(e2e::contains(r.vlsp(), "  " + in_name + " = REAL_MUL(X,RC_2_0);\n")) << r.vlsp();
  spl_test::run bad;
  // A separate run, so the failed compile starts without the state of the first one.
  auto res = bad.compile("VAR PUMP1.A_NAME : REAL MOE;\nPROCEDURE Q; BEGIN PUMP1.A_NAME := 1.0 END;\n", blocks);
  EXPECT_EQ(res.code, 3);
  EXPECT_TRUE(e2e::contains(res.out, "   Cannot Assign into this variable: its value can only be referenced\n"))
      << res.out;
}

}  // namespace
