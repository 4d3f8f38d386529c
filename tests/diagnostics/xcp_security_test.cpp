// XCP seed and key: the limits of an XCP_SECURITY block, and its generated
// routines compiled and run on the host.
#include <gtest/gtest.h>

#include "core/pieces.h"
#include "core/platform.h"
#include "diagnostics/xcp.h"
#include "gen_fixture.h"

namespace {

using e2e::contains;
using gen_test::console_of;
using gen_test::template_block;

// Gives each test an XCP slave file to write into and turns on the XCP and ZEPH flags.
// read_security sets up an XCP_SECURITY block named S.SEC. slave() and run_on_host then read back
// what gen_xcp_seed_key wrote, and run_on_host compiles and runs it on the host.
class xcp_security_fixture : public testing::Test, public gen_fixture {
 public:
  void SetUp() override {
    // The slave file is opened "w+" under the application's base name, so slave() can read the
    // same file back by that name after generation writes through this handle.
    f_XCP_Slave.open(app_basename + "_xcp.c", "w+");
    // Both flags are set before any generation call in the tests below.
    pf_xcp = 1;
    pf_zeph = 1;
  }
  void TearDown() override { f_XCP_Slave.close(); }

  // A security block with programming on or off and keys of the given
  // sizes and levels (DAQ/CAL on when there are any).
  void read_security(bool pgm, const std::vector<std::pair<int, int>>& keys, int seed = 2) {
    // Seed size 2 is the default size of the DAQ/CAL seed. The programming seed and key are fixed
    // at four bytes, named pseed and pkey, whatever pgm is.
    gen_test::values v = {{"RATEGRP", "\"10\""}, {"P_ENABLE_1", pgm ? "TRUE" : "FALSE"}, {"P_SEED_SZ_1", "4"},
                          {"P_SEED_NM_1", "\"pseed\""}, {"P_KEY_SZ_1", "4"}, {"P_KEY_NM_1", "\"pkey\""},
                          {"ENABLE_1", keys.empty() ? "FALSE" : "TRUE"}, {"SEED_SZ_1", std::to_string(seed)},
                          {"SEED_NAME_1", "\"cseed\""}};
    // Key i gets field suffix "1" followed by i + 1. For example, {{4, 1}, {8, 2}} gives KEY_SZ_11
    // = 4 and LEVEL_11 = 1, then KEY_SZ_12 = 8 and LEVEL_12 = 2, with names key1 and key2.
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string k = "1" + std::to_string(i + 1);
      v["KEY_SZ_" + k] = std::to_string(keys[i].first);
      v["KEY_NAME_" + k] = "\"key" + std::to_string(i + 1) + "\"";
      v["LEVEL_" + k] = std::to_string(keys[i].second);
    }
    // The SEC_KEY_ group is repeated at least once. An empty key list still yields one instance,
    // which is switched off through ENABLE_1 = FALSE.
    read(template_block("XCP_SECURITY", "S.SEC", v, {{"SEC_KEY_", static_cast<int>(std::max<size_t>(keys.size(), 1))}}));
    gen_test::give_slots(block("S.SEC"), 600, gen_test::owns_storage);
  }
  std::string slave() {
    // The generated routines may still sit in the stdio buffer. Without the flush, reading the
    // file by name could return partial text.
    std::fflush(f_XCP_Slave.fp());
    return e2e::read_file(app_basename + "_xcp.c");
  }
  // Compiles the routines with a test driver and runs it; "" when it passes.
  std::string run_on_host(const std::string& driver) {
    // Builds one translation unit. The session-count macros come before the header so that it sees
    // them: two CAN sessions and no TCP session. Then come the header, the tables, a session-count
    // constant that matches, the generated routines and the driver.
    const std::string c = "#include \"coder_runtime.h\"\n#define XCP_CAN_SESSION_COUNT 2\n#define XCP_TCP_SESSION_COUNT 0\nVLBOOLEAN mr_b[1000];\n" +
                          file("tmp_hdr.h") + file("tmp_ram.c") +
                          "const uint8_T g_u8XCPSessionCount = 2;\n" + slave() + driver;
    const std::string src = app_basename + "_host.c", exe = app_basename + "_host";
    e2e::write_file(src, c);
    // The compile and the run are joined with &&, so the program runs only when it compiled. Both
    // outputs are gathered into the .out file that is returned on failure, together with the
    // source.
    const std::string cmd = "cc -std=gnu99 -w -I " + e2e::quote(RUNTIME_INCLUDE) + " -o " + e2e::quote(exe) + " " +
                            e2e::quote(src) + " > " + e2e::quote(exe + ".out") + " 2>&1 && " + e2e::quote(exe) +
                            " >> " + e2e::quote(exe + ".out") + " 2>&1";
    const int rc = std::system(cmd.c_str());
    return rc == 0 ? "" : e2e::read_file(exe + ".out") + "\n--- source ---\n" + c;
  }
};

}  // namespace

// Keys of 4 and 8 bytes give a key length one byte above the largest key. The host test below
// likewise passes five-byte buffers for four-byte keys, with the first byte matching a level.
TEST_F(xcp_security_fixture, BufferSizesAndLimits) {
  read_security(false, {{4, 1}, {8, 2}});
  gen_xcp_seed_key("XCP_SECURITY", block("S.SEC"), nullptr);
  const std::string hdr = file("tmp_hdr.h");
  EXPECT_TRUE(contains(hdr, "#define XCP_MAX_SEED_LENGTH 6\n"));
  EXPECT_TRUE(contains(hdr, "#define XCP_MAX_KEY_LENGTH (8 + 1)\n"));
  // key2 is declared with the size of the second key, 8, not the maximum plus one.
  EXPECT_TRUE(contains(hdr, "extern uint8 key2[8];\n"));
}

// Both keys use level 3, so generation must exit with code 2 and print the duplicate-level
// message.
TEST_F(xcp_security_fixture, RepeatedLevelEndsTheRun) {
  read_security(false, {{4, 3}, {4, 3}});
  int code = -1;
  const std::string console =
      console_of([&] { code = exit_code_of([&] { gen_xcp_seed_key("XCP_SECURITY", block("S.SEC"), nullptr); }); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(contains(console, "\n\n\n\nError:  Each SEC_KEY Level definition in XCP_SECURITY.DAQ_CAL_SEC.SEC_KEY_ must "
                                "be unique.\nError:  Level 3 has been defined more than once.\n\n\n\n\n"))
      << console;
}

// Programming is on, and the keys are at levels 1 and 5, so the driver can unlock PGM, DAQ and
// CAL_PAG.
TEST_F(xcp_security_fixture, UnlockOnTheHost) {
  read_security(true, {{4, 1}, {4, 5}});
  gen_xcp_seed_key("XCP_SECURITY", block("S.SEC"), nullptr);
  // The driver expects the following. A key that matches in content and length unlocks. One
  // changed byte or a wrong length refuses. Level 3, which is not defined, refuses. Sessions 7 and
  // 9 are beyond the two configured sessions: the key buffer is refused (-1) and the seed length
  // is 0.
  const std::string driver = R"(
uint8 pseed[4] = {1, 2, 3, 4}, pkey[4] = {9, 8, 7, 6}, cseed[2] = {5, 6};
uint8 key1[4] = {11, 12, 13, 14}, key2[4] = {51, 52, 53, 54};
static int unlock(int session, int resource, int from, const uint8* key, int len) {
  Xcp_Seed_t* seed; uint8 seedLen; Xcp_Key_t* buf; uint8 level = 0; int i;
  XcpApp_GetSeed(session, resource, &seed, &seedLen);
  if (!XcpApp_GetKeyBuffer(session, resource, &buf, len)) return -1;
  for (i = 0; i < len; i++) buf[i] = key[i];
  return XcpApp_UnlockResource(session, resource, from, &level);
}
#define CHECK(c) do { if (!(c)) { printf("failed: %s\n", #c); return 1; } } while (0)
int printf(const char*, ...);
int main(void) {
  uint8 k5[5] = {5, 51, 52, 53, 54}, k5bad[5] = {5, 51, 52, 53, 55}, k1[5] = {1, 0, 0, 0, 0}, k3[5] = {3, 1, 2, 3, 4};
  uint8 p[4] = {9, 8, 7, 6}, pbad[4] = {9, 8, 7, 5};
  Xcp_Seed_t* seed; uint8 seedLen;
  CHECK(unlock(0, XCP_RESOURCE_DAQ, 1, k5, 5) == TRUE);
  CHECK(unlock(0, XCP_RESOURCE_DAQ, 1, k5bad, 5) == FALSE);
  CHECK(unlock(0, XCP_RESOURCE_DAQ, 1, k5, 4) == FALSE);
  CHECK(unlock(1, XCP_RESOURCE_CAL_PAG, 5, k1, 1) == TRUE);
  CHECK(unlock(1, XCP_RESOURCE_CAL_PAG, 5, k3, 5) == FALSE);
  CHECK(unlock(0, XCP_RESOURCE_PGM, 0, p, 4) == TRUE);
  CHECK(unlock(0, XCP_RESOURCE_PGM, 0, pbad, 4) == FALSE);
  CHECK(unlock(0, XCP_RESOURCE_PGM, 0, p, 5) == FALSE);
  CHECK(unlock(7, XCP_RESOURCE_PGM, 0, p, 4) == -1);
  XcpApp_GetSeed(0, XCP_RESOURCE_PGM, &seed, &seedLen);
  CHECK(seedLen == 4 && seed[0] == 1 && seed[3] == 4);
  XcpApp_GetSeed(9, XCP_RESOURCE_PGM, &seed, &seedLen);
  CHECK(seedLen == 0);
  return 0;
}
)";
  // An empty string means the program compiled, ran and returned 0.
  EXPECT_EQ(run_on_host(driver), "");
}
