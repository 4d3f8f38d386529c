// A compiled sequence program run on the host: its C is built with the
// runtime's sequence header and a host version of the process calls, and a
// driver checks the values the program computes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/rc.h"
#include "spl_harness.h"

namespace {

// Each statement yields a value the driver prints, chosen so it can be traced by hand. 7 / 2 * 2
// gives 6 because the integer division yields 3 first, while 7 / 2.0 + 1 gives 4.50. CMP collects
// 1, 10 and 100 from the three true conditions, 111 in all; the second holds because SLONG is
// still empty when it is compared. T1 is one second, and adding TC 0:1 makes T2 61 seconds. W,
// waiting on the GO it has just set FALSE, is still active after ACTIVATE, so the first IF takes
// DEACTIVATE, running the ONEXIT once, and the second IF sets BRANCH to 1.
const char* const program =
    "VAR I1 : INTEGER; VAR I2 : INTEGER; VAR I3 : INTEGER; VAR X1 : REAL; VAR X2 : REAL; VAR P2 : REAL;\n"
    "VAR CMP : INTEGER; VAR N : INTEGER; VAR FR : INTEGER; VAR CLEANED : INTEGER; VAR BRANCH : INTEGER;\n"
    "VAR GO : BOOLEAN; VAR T1 : TIMER; VAR T2 : TIMER; VAR S5 : STRING[5]; VAR SLONG : STRING[20];\n"
    "VAR A : ARRAY [1..3] OF INTEGER;\n"
    "FUNCTION TWICE(X : INTEGER) : INTEGER; BEGIN TWICE := X * 2 END;\n"
    "PROCEDURE BUMP(VAR K : INTEGER; STEP : INTEGER); BEGIN K := K + STEP END;\n"
    "PROCESS W; BEGIN GO := FALSE; WAIT(GO) ONEXIT CLEANED := CLEANED + 1 END;\n"
    "PROCESS TOP MAIN;\n"
    "BEGIN\n"
    "  I1 := 2 + 3 * 4; I2 := -2 * 3 + 1; I3 := 7 / 2 * 2;\n"
    "  X1 := 7 / 2.0 + 1; X2 := I1 / 4.0; P2 := 2 ** 3;\n"
    "  T1 := TC 0:0:1; T2 := T1 + TC 0:1;\n"
    "  CMP := 0;\n"
    "  IF (3 < 4) AND (2.5 <= 3) AND NOT (I1 = 15) THEN CMP := CMP + 1;\n"
    "  IF ('abc' < 'abd') AND (SLONG = \"\") THEN CMP := CMP + 10;\n"
    "  IF (T1 < T2) OR (1 > 2) THEN CMP := CMP + 100;\n"
    "  IF (1 > 2) OR FALSE THEN CMP := CMP + 1000;\n"
    "  N := 0;\n"
    "  LOOP N := N + 1; A[2] := N; IF N >= 5 THEN EXITLOOP ENDLOOP;\n"
    "  BUMP(N, 10);\n"
    "  FR := TWICE(21);\n"
    "  SLONG := 'truncated text'; S5 := SLONG;\n"
    "  ACTIVATE W;\n"
    "  IF ACTIVE(W) THEN DEACTIVATE W ELSE BRANCH := 99;\n"
    "  IF ACTIVE(W) THEN BRANCH := 2 ELSE BRANCH := 1\n"
    "END;\n";

// Host definitions of what rt/sequence.h declares, written before the
// generated declarations.
const char* const host_header = R"(#ifndef SPL_HOST_H
#define SPL_HOST_H
#include <stdint.h>
typedef float REAL;
typedef int INTEGER;
typedef unsigned char VLBOOLEAN;
struct time_event { long sec; long Usec; };
typedef int VLOS_PROCESSID;
typedef intptr_t VLOS_PROCESS;
typedef int VLOS_SEMAPHORE;
#define TRUE 1
#define FALSE 0
#define REAL_ADD(a, b) ((REAL)((a) + (b)))
#define REAL_SUB(a, b) ((REAL)((a) - (b)))
#define REAL_MUL(a, b) ((REAL)((a) * (b)))
#define REAL_DIV(a, b) ((REAL)((a) / (b)))
#define REAL_NEG(a) ((REAL)(-(a)))
#define REAL_LES(a, b) ((a) < (b))
#define REAL_LEQ(a, b) ((a) <= (b))
#define REAL_GTR(a, b) ((a) > (b))
#define REAL_GEQ(a, b) ((a) >= (b))
#define REAL_NEQ(a, b) ((a) != (b))
#define REAL_EQU(a, b) ((a) == (b))
#define REAL_FLOAT(i) ((REAL)(i))
#define RC(f, q) ((REAL)(f))
#include "rt/sequence.h"
VLOS_PROCESSID VLOS_CreateProcess(VLOS_PROCESS fn, int region, int prio, const char* name, void* arg);
void VLOS_ResumeProcess(VLOS_PROCESSID pid);
void VLOS_KillProcess(VLOS_PROCESSID pid);
extern VLOS_SEMAPHORE app_inited;
)";

// The host process model: resuming runs a process until it ends, is killed
// or waits; timer waits return at once.
const char* const host_driver = R"(#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
VLOS_SEMAPHORE app_inited;
extern INTEGER I1, I2, I3, CMP, N, FR, CLEANED, BRANCH, A[];
extern REAL X1, X2, P2;
extern struct time_event T1, T2;
extern char S5[];
struct proc { VLOS_PROCESS fn; void* arg; int state; jmp_buf* back; };
static struct proc procs[16];
static int nprocs = 0, running[16], depth = 0;
enum { READY = 1, PARKED = 2, DEAD = 3 };
VLOS_PROCESSID VLOS_CreateProcess(VLOS_PROCESS fn, int region, int prio, const char* name, void* arg) {
  (void)region; (void)prio; (void)name;
  procs[++nprocs].fn = fn; procs[nprocs].arg = arg; procs[nprocs].state = READY;
  return nprocs;
}
void VLOS_ResumeProcess(VLOS_PROCESSID pid) {
  jmp_buf back;
  if (procs[pid].state != READY) return;
  procs[pid].back = &back;
  running[++depth] = pid;
  if (setjmp(back) == 0) ((VLOS_PROCESS (*)(void*))procs[pid].fn)(procs[pid].arg);
  if (procs[pid].state == READY) procs[pid].state = DEAD;
  --depth;
}
void VLOS_KillProcess(VLOS_PROCESSID pid) {
  if (pid <= 0 || pid > nprocs) return;
  int was_running = depth > 0 && running[depth] == pid;
  procs[pid].state = DEAD;
  if (was_running) longjmp(*procs[pid].back, 1);
}
void VL_Yield(void) { procs[running[depth]].state = PARKED; longjmp(*procs[running[depth]].back, 1); }
VLOS_PROCESSID getpid(void) { return running[depth]; }
int VL_IsActive(VLOS_PROCESSID pid) { return pid > 0 && pid <= nprocs && procs[pid].state != DEAD; }
void VLOS_WaitSemaphore(VLOS_SEMAPHORE s, int t) { (void)s; (void)t; }
void* VLOS_GetMem(int size) { return malloc(size); }
void VLOS_FreeMem(void* p, int size) { (void)size; free(p); }
void VL_WaitTimer(struct time_event t) { (void)t; }
struct time_event TC(int h, int m, int s, int ms) {
  struct time_event t; long total = ((long)h * 3600 + m * 60 + s) * 1000L + ms;
  t.sec = total / 1000; t.Usec = (total % 1000) * 1000; return t;
}
static long us(struct time_event t) { return t.sec * 1000000L + t.Usec; }
struct time_event timer_add(struct time_event a, struct time_event b) {
  struct time_event t; long v = us(a) + us(b); t.sec = v / 1000000L; t.Usec = v % 1000000L; return t;
}
int TIMER_LES(struct time_event a, struct time_event b) { return us(a) < us(b); }
void _VL_MAIN(void);
int main(void) {
  _VL_MAIN();
  printf("%d %d %d %.2f %.2f %.2f %d %d %d %d %s %d %d %d %d %ld %ld\n", I1, I2, I3, X1, X2, P2, CMP, N, FR, CLEANED,
         S5, BRANCH, A[1], W_, VL_IsActive(TOP_), T2.sec, T1.Usec);
  return 0;
}
)";

// Compiles the program with the tool, builds its C together with host.h and driver.c, runs the
// result and compares the one printed line with values worked out by hand.
TEST(SplBehaviour, CompiledProgramComputesItsValues) {
  // The run keeps its own working directory, in which the later steps write, build and run.
  spl_test::run r;
  // source returns the path of the written file, which the SEQ block then names.
  const std::string path = r.source("prog.spl", program);
  r.read(spl_test::vlspl_block("SEQ", {path}));
  r.truncate_outputs();  // only the sequence program's text
  // pass runs the tool; a nonzero code means the program was refused, and the tool's output is
  // shown.
  auto res = r.pass();
  ASSERT_EQ(res.code, 0) << res.out;
  r.lines("tmp_vlsp.c");  // closes the outputs
  std::string constants;  // the real constants the program uses
  // Under host_header, RC(value, 0) becomes a plain REAL cast, so only the value reaches the
  // compiled program and the second argument is dropped.
  for (const auto& c : rc_table()) constants += "#define " + c.name + " RC(" + std::to_string(c.value) + ", 0)\n";
  // host_header leaves its include guard open, so the constants are placed inside it and the
  // #endif is appended after them.
  e2e::write_file(r.dir() / "host.h", std::string(host_header) + constants + "#endif\n");
  e2e::write_file(r.dir() / "driver.c", host_driver);
  // Quoted because the directory is pasted into shell commands.
  const std::string dir = e2e::quote(r.dir().string());
  // The -include order puts host.h before tmp_hdr.h, so REAL, the REAL_ macros and the time and
  // process types exist before the generated declarations use them; -lm links the math library and
  // -w hides warnings from the generated C.
  const std::string build = "cd " + dir + " && cc -std=gnu99 -w -I . -I " + e2e::quote(RUNTIME_INCLUDE) +
                            " -include host.h -include tmp_hdr.h tmp_vlsp.c driver.c -lm -o prog > cc.out 2>&1";
  // A failed build shows the compiler's output followed by the generated sequence C.
  ASSERT_EQ(std::system(build.c_str()), 0) << e2e::read_file(r.dir() / "cc.out") << "\n" << r.vlsp();
  // Both stdout and stderr go to run.out, which is shown if the program exits nonzero and is
  // otherwise compared below.
  ASSERT_EQ(std::system(("cd " + dir + " && ./prog > run.out 2>&1").c_str()), 0)
      << e2e::read_file(r.dir() / "run.out");
  // 2 + 3 * 4, -2 * 3 + 1, 7 / 2 * 2, 7 / 2.0 + 1, 14 / 4.0, 2 ** 3;
  // the comparisons; the LOOP left at 5 and the VAR parameter adding 10; the
  // function result; the string cut to 5; the ONEXIT statement run once, by
  // DEACTIVATE inside a branch, whose process is then inactive (-1).
  EXPECT_EQ(e2e::read_file(r.dir() / "run.out"), "14 -5 6 4.50 3.50 8.00 111 15 42 1 trunc 1 5 -1 0 61 0\n")
      << r.vlsp();
}

}  // namespace
