// Block types no target supports: ETHNETSTAT and SECURE end the run; the
// Ethernet status monitor's shutdown routine is still defined.
#include <gtest/gtest.h>

#include "dynamics_fixture.h"
#include "service/service.h"

namespace {

using dynfx::block;

// Builds the ETHNETSTAT block text through dynfx::block with four field values, the last two left
// empty.
std::string ethnetstat(const std::string& name) {
  return block("ETHNETSTAT", name, 12, {"\"160\"", "TRUE", "", ""});
}

// Builds a SECURE block whose value list carries END_REPEAT markers between its groups; the layout
// is passed to dynfx::block as it stands.
std::string secure(const std::string& name) {
  return block("SECURE", name, 13,
               {"\"key.c\"", "\"seed.c\"", "\"key\"", "\"seed\"", "1", "0.0", "END_REPEAT", "1", "0", "END_REPEAT",
                "1", "FALSE", "END_REPEAT", "1", "\"\"", "END_REPEAT", "", ""});
}

}  // namespace

TEST(EthernetStatus, EveryBlockEndsTheRunBeforeWritingAnything) {
  // Every target is tried, so the refusal does not depend on which target is set.
  for (auto t : {dynfx::generic, dynfx::simulation, dynfx::zeph}) {
    dynfx::run_switches sw;
    gen_fixture g;
    dynfx::read(g, ethnetstat("PANEL.ETH1"));
    // The target is set after the block is read and before its generator runs.
    dynfx::set_target(t);
    ust_block* b = g.block("PANEL.ETH1");
    testing::internal::CaptureStdout();
    // exit_code_of runs the generator and returns the code the run ended with; 2 is the refusal
    // code these tests expect.
    EXPECT_EQ(gen_fixture::exit_code_of([&] { control_block_codegen("ETHNETSTAT", b); }), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the message, leading blank lines included.
    EXPECT_EQ(out.rfind("\n\n\n\nERROR:  The ETHNETSTAT block -- PANEL.ETH1-- \n"
                        "        must be connected to one of the CPU's \"ESTATPx\" inputs.\n"
                        "        Connect the ETHNETSTAT to the CPU in the QEL and re-run the Coder.\n",
                        0),
              0u)
        << out;
    // The refusal must come before any lookup of the block's parent reports a missing one.
    EXPECT_EQ(out.find("block has no parent"), std::string::npos);
    // An empty result means no generated file received any text before the run ended.
    EXPECT_EQ(dynfx::all_files(g), "");
  }
}

TEST(EthernetStatus, ShutdownRoutineIsDefinedEmpty) {
  dynfx::run_switches sw;
  gen_fixture g;
  gen_kill_ethernet_monitor();
  EXPECT_EQ(g.file("tmp_hdr.h"), "extern void KillEthernetStatusMonitorProcess(void);\n");
  EXPECT_EQ(g.file("tmp_init.c"),
            "\n\n"
            "/****************************************************/\n"
            "void KillEthernetStatusMonitorProcess(void)\n"
            "{\n"
            "}\n"
            "\n\n");
  // Only the header and tmp_init.c receive text; the cycle code and the other files stay empty.
  EXPECT_EQ(g.code() + g.file("tmp_rtx.c") + g.file("tmp_serv.c"), "");
  // The definition lands at file scope of tmp_init.c; it compiles there.
  const std::string hdr = g.file("tmp_hdr.h"), init = g.file("tmp_init.c");
  // The fixture is cleared and the header and definition are printed back into f_hdr together, so
  // compile_check sees the declaration followed by the definition.
  g.clear();
  f_hdr.print("%s", (hdr + init).c_str());
  EXPECT_EQ(g.compile_check(), "");
}

TEST(DownloadSecurity, ServiceEndPassRefusesTheFirstBlock) {
  dynfx::run_switches sw;
  gen_fixture g;
  // The two SECURE blocks are read in reverse name order, with a LAG between them, so the expected
  // name comes from the walk and not from the names.
  dynfx::read(g, secure("B.SEC2") + secure("A.SEC1") + block("LAG", "L1", 8, {"\"10\"", "TRUE", "0.5", "1.0"}));
  // The walk's order decides which block is named.
  std::string first;
  // Keeps only the first SECURE block visited: once the string holds a name, later visits leave it
  // as it is.
  for_each_block_of_type(
      block_tree, "SECURE",
      [](const std::string&, ust_block* b, void* arg) {
        auto* s = static_cast<std::string*>(arg);
        if (s->empty()) *s = b->name;
      },
      &first);
  // Without this check an empty walk would let the message match an empty block name.
  ASSERT_FALSE(first.empty());
  testing::internal::CaptureStdout();
  EXPECT_EQ(gen_fixture::exit_code_of([] { blk_serv(0); }), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("\n\n\n\nError:  SECURE block -" + first + "- not supported in this platform.\n\n\n\n\n", 0), 0u)
      << out;
  EXPECT_EQ(dynfx::all_files(g), "");
}

TEST(DownloadSecurity, ApplicationWithoutTheBlockPassesTheWalk) {
  dynfx::run_switches sw;
  gen_fixture g;
  dynfx::read(g, block("LAG", "L1", 8, {"\"10\"", "TRUE", "0.5", "1.0"}));
  testing::internal::CaptureStdout();
  // -1 means the service pass returned without ending the run.
  EXPECT_EQ(gen_fixture::exit_code_of([] { blk_serv(0); }), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
