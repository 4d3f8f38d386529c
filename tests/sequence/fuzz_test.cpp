// Cut and mutated programs: every compile ends normally or with exit code 3,
// never by a crash or a hang.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "spl_harness.h"

namespace {

const char* const seeds[] = {
    "(*$L+,R+*) VAR I : INTEGER; VAR R : REAL; VAR B : BOOLEAN; VAR S : STRING[12]; VAR T : TIMER;\n"
    "VAR A : ARRAY [1..4, 0..2] OF REAL; VAR PI : PROCESSID; VAR D : DEVICENUM; VAR C : CHAR;\n"
    "TYPE LIST = ARRAY [0..2] OF INTEGER;\n"
    "FUNCTION F(X : REAL; VAR L : LIST) : INTEGER; VAR K : INTEGER;\n"
    "BEGIN K := L[1] + TRUNC(X * 2.5); F := K ** 2 END;\n"
    "PROCEDURE P(VAR S2 : STRING[12]); FORWARD;\n"
    "PROCEDURE P(VAR S2 : STRING[12]); BEGIN S2 := 'A'; S2[2] := 'b' END;\n"
    "PROCESS WORKER(N : INTEGER; VAR Q : REAL) REGION(500);\n"
    "BEGIN LOOP IF N > 3 THEN EXITLOOP ELSE N := N + 1; WAIT(TC 0:0:1) ENDLOOP;\n"
    "  Q := Q / N ONEXIT WRITELN(D, 'done ', N:4, Q:8:2) END;\n"
    "PROCESS TOP MAIN;\n"
    "BEGIN I := 2 + 3 * 4; R := -I / 2.0; B := (I > 3) AND NOT (R < 1.0) OR (S = 'x');\n"
    "  ACTIVATE WORKER(I, R); ACTIVATE PI AS WORKER(1, R); WAIT(B); WAIT(SYSCLOCK > T);\n"
    "  CRITICAL (2) BEGIN A[I, 1] := ROUND(R); C := CHR(ORD('a') + 1) END;\n"
    "  READ(D, I, R); READLN(D); INITPID(PI); ATTACH(D); RELEASE(D);\n"
    "  P(S); WRITE(D, S:4, C, B, T, I:3, R:6:1);\n"
    "  IF ACTIVE(WORKER) THEN DEACTIVATE WORKER; DEACTIVATE PI; HALT\n"
    "END;\n",
    "VAR X : INTEGER MOE; VAR Y.Z : REAL DEBUG; TYPE T = STRING(20);\n"
    "PROCEDURE Q(A : INTEGER; VAR B : T); BEGIN B := \"text\" ; A := 1:30 END;\n"
    "FUNCTION G : BOOLEAN; EXTERN;\n"
    "PROCESS M MAIN PRIORITY(3) REGION(100); VAR L : ARRAY [5..4] OF CHAR;\n"
    "BEGIN BEGIN END; ; Q(1, L); WRITE(X, 'Load 50%', L[5]:3) END;\n",
    "PROCESS A; BEGIN LOOP (* open comment\n ENDLOOP END",
};

// Returns one of seven edits of s, chosen by rng() % 7. An empty input becomes "PROCESS", which
// also keeps every later rng() % s.size() from dividing by zero. pos lies in [0, size). For
// example, kind 0 with pos 10 keeps only the first ten characters.
std::string mutate(std::string s, std::mt19937& rng) {
  if (s.empty()) return "PROCESS";
  const int kind = static_cast<int>(rng() % 7);
  const size_t pos = rng() % s.size();
  switch (kind) {
    case 0: return s.substr(0, pos);  // cut
    case 1:                           // flipped bytes
      // Four times, a random byte has one random bit XORed. This can turn plain text into NUL,
      // control or high bytes.
      for (int i = 0; i < 4; ++i) s[rng() % s.size()] ^= static_cast<char>(1 << (rng() % 8));
      return s;
    case 2: {  // a dropped word
      // Searches from pos for the next blank, ';' or newline. If there is none, everything from
      // pos to the end is erased. If pos already stands on such a delimiter, end equals pos and
      // nothing is dropped.
      size_t end = s.find_first_of(" ;\n", pos);
      return s.erase(pos, end == std::string::npos ? std::string::npos : end - pos);
    }
    case 3: {  // non-ASCII, control and NUL bytes
      // The list has seven elements and no terminator, so sizeof bytes is 7 and every element can
      // be picked.
      const char bytes[] = {'\0', '\t', '\x80', '\xff', '\x1b', '{', '\''};
      return s.insert(pos, 1, bytes[rng() % sizeof bytes]);
    }
    // Inserts 20 to 219 'N's, well past the 32-character identifier limit checked in the scanner
    // tests.
    case 4: return s.insert(pos, std::string(20 + rng() % 200, 'N'));  // a long name
    // Inserts 0 to 399 copies of one opening bracket. With a count of 0 the program is unchanged.
    case 5: return s.insert(pos, std::string(rng() % 400, rng() % 2 ? '(' : '['));  // deep nesting
    default: {  // a copied piece somewhere else
      // Copies up to 59 characters from a random start. substr stops at the end of the string, so
      // a start near the end copies less.
      const size_t from = rng() % s.size();
      return s.insert(pos, s.substr(from, rng() % 60));
    }
  }
}

TEST(SplFuzz, MutatedProgramsEndNormallyOrWithCode3) {
  spl_test::run r;
  // The file starts empty and the block is read once. Each iteration only rewrites the file's text
  // at the same path and reruns the pass.
  const std::string path = r.source("fuzz.spl", "");
  r.read(spl_test::vlspl_block("SEQ", {path}));
  // A fixed seed makes the 3000 programs the same on every run, so a reported failure can be
  // reproduced.
  std::mt19937 rng(20261212);
  // The console goes to /dev/null while the programs are compiled.
  std::fflush(stdout);
  // A copy of the console descriptor is kept so it can be put back after the loop. The fflush
  // before it sends text already buffered to the real console.
  const int saved = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(null_fd, 0);
  dup2(null_fd, STDOUT_FILENO);
  int bad = 0, failed = 0;
  std::string first_bad;
  for (int i = 0; i < 3000; ++i) {
    // i % 3 cycles through the three seeds.
    std::string program = seeds[i % (sizeof seeds / sizeof seeds[0])];
    // One to three mutations are stacked on each seed.
    const int rounds = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < rounds; ++k) program = mutate(program, rng);
    e2e::write_file(path, program);
    spl_reset();
    try {
      // The pass is called directly instead of through r.pass(), because stdout already goes to
      // /dev/null and is not captured.
      for_each_block_of_type(block_tree, "VLSPL", spl_block_pass, nullptr);
    } catch (const coder_exit_exception& e) {
      // Any exit code other than 3 counts as bad, and the first such program is kept for the
      // failure message. A crash or hang cannot be counted here: it ends or stalls the test
      // itself.
      if (e.code != 3) {
        ++bad;
        if (first_bad.empty()) first_bad = "exit " + std::to_string(e.code) + " for:\n" + program;
      } else {
        ++failed;
      }
    }
  }
  // Flushing before the restore sends the compiles' buffered output to /dev/null rather than to
  // the console.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(null_fd);
  EXPECT_EQ(bad, 0) << first_bad;
  EXPECT_GT(failed, 100);  // the mutations do reach the error paths
}

}  // namespace
