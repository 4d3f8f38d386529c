// The driver's glue pieces in process: what other families write into them
// lands where it belongs, and every piece lives only as long as it should.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

#include "blocks/curves.h"
#include "blocks/egd.h"
#include "core/host.h"
#include "core/passes.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "gen_fixture.h"
#include "run/glue.h"

namespace {

using e2e::contains;

// A glue run with its scratch files in a folder of its own.
struct glue_run {
  gen_fixture g;
  e2e::workdir scratch;
  std::string saved_tmp;
  bool had_tmp;
  glue_run(bool zeph, bool sim) : saved_tmp(host::get_env("TMP")), had_tmp(host::has_env("TMP")) {
    host::set_env("TMP", (scratch / "tmp").string());
    pf_zeph = zeph ? 1 : 0;
    simulate_mode = sim;
  }
  ~glue_run() {
    remove_all_tmpfiles();
    reset_egd_counts();
    reset_curve_state();
    if (had_tmp)
      host::set_env("TMP", saved_tmp);
    else
      host::unset_env("TMP");
  }
  size_t pieces() const { return scratch.scratch_files().size(); }
  // The steps of the pass up to code generation.
  void before_codegen() {
    open_glue_group1();
    open_glue_group2();
    write_direct_declarations();
    glue_after_ioaddressing();
    glue_before_codegen();
  }
};

}  // namespace

TEST(GluePieces, LiveFromTheirOpeningToTheirRemoval) {
  for (bool sim : {false, true}) {
    SCOPED_TRACE(sim ? "SIMULATE" : "control");
    glue_run r(false, sim);
    open_glue_group1();
    // f_kill, f_ACur, six receive pieces, WS, Init, Rt_Ntw, six gather pieces,
    // twelve RTN pieces, the EE init, XCP and UDS pieces.
    EXPECT_EQ(r.pieces(), 32u);
    open_glue_group2();
    EXPECT_EQ(r.pieces(), sim ? 49u : 48u);
    write_direct_declarations();
    glue_after_ioaddressing();  // ConvertToSlot, resync and init_mods are merged; sio_control is opened
    EXPECT_EQ(r.pieces(), sim ? 47u : 46u);
    glue_before_codegen();      // act_corr_tabs is opened
    EXPECT_EQ(r.pieces(), sim ? 48u : 47u);
    glue_after_codegen();
    // Left to the application-system frame: f_kill, WS, the twelve RTN pieces,
    // the two shared-memory pieces and TCPMods.
    EXPECT_EQ(r.pieces(), 17u);
    glue_after_application_system();
    EXPECT_EQ(r.pieces(), 13u);
    remove_glue_pieces();
    EXPECT_EQ(r.pieces(), 0u);
  }
}

TEST(GluePieces, WhatOtherFamiliesWriteIsMerged) {
  glue_run r(false, false);
  r.before_codegen();
  f_Co_J_Plus_Rt_Ntw.print("   RtCanPreOp(1);\n");
  f_Coder_New_App_ee_init.print("   copy_curve();\n");
  f_XCP_Slave.print("void xcp_slave(void) {}\n");
  f_UDS_Slave.print("void uds_slave(void) {}\n");
  f_sio_control.print("   port_control(port);\n");
  f_special_case.print("void UpdateSpecialCaseValues(void)\n{\n   load_can();\n");
  special_case_fn_open = 1;
  f_io_startup.print("   start_io();\n");
  f_UpdateEventEE.print("      update_event_copy();\n");  // used only on ZEPH
  f_Co_J_Plus_Rg_10.print("never merged here\n");
  f_ACur.print("   {(REAL *)&T_CXtab, (REAL *)&T_CXtab, &H, 4},\n");
  adapt_curve_count = 1;
  egd_consumer_count = 2;
  egd_producer_count = 3;
  glue_after_codegen();
  std::string init = r.g.file("tmp_init.c"), vlsp = r.g.file("tmp_vlsp.c"), ram = r.g.file("tmp_ram.c"),
              hdr = r.g.file("tmp_hdr.h");
  EXPECT_TRUE(contains(init, "   };\n\n   start_io();\n")) << init;
  EXPECT_TRUE(contains(init,
                       "void AllRtCanNtwGoPreOperational(void)\n{\n   RtCanPreOp(1);\n}\n"
                       "\nvoid Coder_New_App_ee_init()\n{\n  int ti1;\n   copy_curve();\n  \n}\n\n"
                       "void sio_control(int port)\n   {\n   VLOS_SleepMillisec(100);\n   port_control(port);\n   }\n"
                       "void UpdateSpecialCaseValues(void)\n{\n   load_can();\n}\n\n"
                       "void reset_io_modules(void)\n   {\n   }\n"))
      << init;
  EXPECT_FALSE(contains(init, "never merged"));
  EXPECT_TRUE(contains(vlsp, "void UpdateEventEE()\n   {\n   }\n\nvoid xcp_slave(void) {}\nvoid uds_slave(void) {}\n"))
      << vlsp;
  EXPECT_FALSE(contains(vlsp, "update_event_copy"));
  // The consumer array has room for the consumer master after the ports.
  EXPECT_TRUE(contains(hdr, "extern VLOS_PROCESSID _EGDConsumerID[3];\nextern VLOS_PROCESSID _EGDProducerID[3];\n"));
  EXPECT_TRUE(contains(ram,
                       "VLOS_PROCESSID _EGDConsumerID[3];\nVLOS_PROCESSID _EGDProducerID[3];\n"
                       "int NumPerAdaptCurve = 1;\nVLBOOLEAN using_data_log;\n"))
      << ram;
  EXPECT_FALSE(contains(ram, "AdaptCurPer"));  // kept only on ZEPH or in simulation
}

TEST(GluePieces, ZephAndSimulationVariants) {
  {
    glue_run r(true, false);
    r.before_codegen();
    f_UpdateEventEE.print("      update_event_copy();\n");
    glue_after_codegen();
    EXPECT_TRUE(contains(r.g.file("tmp_vlsp.c"),
                         "void UpdateEventEE()\n   {\n      int TempCnt;\n      DisableUpdateChecksum = TRUE;\n"
                         "      update_event_copy();\n      DisableUpdateChecksum = FALSE;\n   }\n\n"));
    EXPECT_TRUE(contains(r.g.file("tmp_ram.c"), "VLOS_PROCESSID _EGDConsumerID[1];\nVLOS_PROCESSID _EGDProducerID[1];\n"));
  }
  {
    glue_run r(false, true);
    r.before_codegen();
    f_calCurvesSim.print("   T_CXtab[0] = RC_1_0;\n");
    f_ACur.print("   {(REAL *)&T_CXtab, (REAL *)&T_CXtab, &H, 4},\n");
    adapt_curve_count = 1;
    egd_consumer_count = 1;
    egd_producer_count = 2;
    glue_after_codegen();
    std::string ram = r.g.file("tmp_ram.c");
    EXPECT_TRUE(contains(r.g.file("tmp_init.c"), "void init_calCurves()\n   {\n   T_CXtab[0] = RC_1_0;\n   }\n"));
    EXPECT_TRUE(contains(ram,
                         "VLOS_PROCESSID _EGDConsumerID[2]={0};\nVLOS_PROCESSID _EGDProducerID[2]={0};\n"
                         "const struct AcurPersistant AdaptCurPer[] = \n   {\n"
                         "   {(REAL *)&T_CXtab, (REAL *)&T_CXtab, &H, 4},\n"
                         "   {(REAL *)-1, (REAL *)-1, (VLBOOLEAN *)-1, 0}\n   };\nint NumPerAdaptCurve = 1;\n"))
        << ram;
  }
}

TEST(GluePieces, PerRatePiecesByGroup) {
  EXPECT_EQ(co_j_plus_rg_piece(8), &f_Co_J_Plus_Rg_5);
  EXPECT_EQ(co_j_plus_rg_piece(3), &f_Co_J_Plus_Rg_160);
  EXPECT_EQ(co_j_plus_iogather_piece(7), &f_Co_J_Plus_iogather_10);
  EXPECT_EQ(co_j_plus_rg_piece(9), nullptr);
  EXPECT_EQ(co_j_plus_iogather_piece(2), nullptr);
}

namespace {

// Open descriptor numbers of the process.
std::vector<int> open_descriptors() {
  std::vector<int> fds;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) fds.push_back(std::stoi(e.path().filename()));
  std::vector<int> open;
  for (int fd : fds)
    if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);  // the listing's own descriptor is closed by now
  return open;
}

}  // namespace

// The shared-memory piece is the tenth of the second group; when it cannot be
// created the run ends with code 1 instead of 2.
TEST(GluePieces, SharedMemoryPieceFailureEndsWithOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer cannot report once every descriptor is taken";
#endif
  glue_run r(false, false);
  testing::internal::CaptureStdout();  // holds a descriptor of its own
  // A descriptor limit that leaves room for exactly the nine pieces before it.
  std::vector<int> used = open_descriptors();
  int limit = 0;
  for (int free_below = 0;; ++limit) {
    if (std::find(used.begin(), used.end(), limit) != used.end()) continue;
    if (free_below == 9) break;
    ++free_below;
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(limit);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  int code = gen_fixture::exit_code_of([] { open_glue_group2(); });
  setrlimit(RLIMIT_NOFILE, &saved);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1) << out;
  EXPECT_EQ(out.rfind("Error In Open TmpFile\n\n\nERROR:  Coder Error Exit Number = 1\n\n", 0), 0u) << out;
  EXPECT_TRUE(f_key.is_open());
  EXPECT_FALSE(f_shm_members.is_open());
  EXPECT_EQ(r.pieces(), 9u);
  remove_all_tmpfiles();
  EXPECT_EQ(r.pieces(), 0u);
}
