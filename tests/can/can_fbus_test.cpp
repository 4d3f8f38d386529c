// The FBUS_M fieldbus master: its I/O record table and move-data routines,
// the master records and scan processes, and its refusal outside the
// simulation build.
#include "can/can_fixture.h"
#include "can/can_host.h"
#include "can/can_messages.h"

using namespace can_test;

namespace {

// Builds a repeat-group list of n identical entries, such as 17 "c" bits for an FBUS_BI or 20 TRUE
// coils for an FBUS_BO.
std::vector<std::string> same(const std::string& text, int n) { return std::vector<std::string>(static_cast<size_t>(n), text); }

// Wraps the given IO blocks in an FBUS_M master's IO_B_ repeat group. emplace never overwrites, so
// a field the caller already put in v wins over these port-1 defaults (port 502, time-out 1.0 and
// the four address fields).
std::string master(const std::vector<std::string>& ios, values v = {}) {
  for (const auto& [f, x] : values{{"PORT_1", "502"}, {"TIME_OUT_1", "1.0"}, {"IP_ADR_1_1", "10"}, {"IP_ADR_2_1", "0"},
                                   {"IP_ADR_3_1", "0"}, {"IP_ADR_4_1", "7"}})
    v.emplace(f, x);
  return block("FBUS_M", "S.M", v, {{"RPT", "IO_B_", ios}});
}

// Test app for the fieldbus master. simulate_mode is a global that every test must set back to
// false, because gen_fbus_m refuses the master when it is off.
struct fbus_app : app {
  void setup(const std::string& blocks) {
    simulate_mode = true;
    read(blocks);
    // Run after read so that each block's output and internal records exist before they get
    // storage slots.
    can_host::give_all_slots();
  }
  std::string vlsp() { return file("tmp_vlsp.c"); }
};

TEST(FieldbusMaster, RecordsAndRoutines) {
  fbus_app a;
  a.setup(master({"S.BI", "S.BO", "S.B1", "S.B4", "S.B2", "S.AIO", "S.AI"}) +
          block("FBUS_BI", "S.BI", {{"BI_ADD", "\"3:100\""}}, {{"RPT", "BI_C_", same("c", 17)}}) +
          block("FBUS_BO", "S.BO", {{"BO_ADD", "\"0:1\""}}, {{"RPT", "BO_V_", same("TRUE", 20)}}) +
          block("FBUS_BO", "S.B1", {{"BO_ADD", "\"0:5\""}}, {{"RPT", "BO_V_", same("TRUE", 1)}}) +
          block("FBUS_BO", "S.B4", {{"BO_ADD", "\"4:5\""}}, {{"RPT", "BO_V_", same("TRUE", 1)}}) +
          block("FBUS_BO", "S.B2", {{"BO_ADD", "\"4:5\""}}, {{"RPT", "BO_V_", same("TRUE", 2)}}) +
          block("FBUS_AIO", "S.AIO", {{"AI_ADD", "\"4:1\""}, {"AO_ADD", "\"4:9\""}}) +
          block("FBUS_AI", "S.AI", {{"AI_ADD", "\"3:1\""}, {"AI_G_1", "2.0"}}));
  // ASSERT rather than EXPECT, because the substr and find calls below need the generated routines
  // to exist.
  ASSERT_TRUE(network_block_codegen("FBUS_M", a.block("S.M")));
  const std::string ram = a.ram(), v = a.vlsp(), init = a.init();
  auto cn = [&](const char* b) { return a.block(b)->cname; };
  char row[200];
  // The expected record row for S.BI, printed with the same column widths as the generated table
  // so the comparison is exact text.
  std::snprintf(row, sizeof row, "{%6d,%8d,%8d,%12d,%12d,%24s},\n", 2, 1, 4, 99, 2, cn("S.BI").c_str());
  EXPECT_TRUE(has(ram, row)) << ram;
  EXPECT_TRUE(has(v, "   bp = ntohs(((unsigned short *)pData)[0]);\n"));
  // 17 inputs need two 16-bit words: word 0 covers shifts 0 to 15, so the 17th input reads bit 0
  // of word 1, after ntohs swaps the word to host order.
  EXPECT_TRUE(has(v, "   bp = ntohs(((unsigned short *)pData)[1]);\n   tb1 = (bp >> 0)&(unsigned int)0x01;\n"));
  EXPECT_TRUE(has(v, "   tb1 = (bp >> 15)&(unsigned int)0x01;\n"));
  // 20 coils: bytes 0 and 1 when full, byte 2 after the last four.
  const std::string bo = v.substr(v.find("void " + cn("S.BO") + "("));
  // The eighth coil fills shift 7, so byte 0 is stored and bp is cleared before the ninth coil.
  EXPECT_TRUE(has(bo, "   bp |= (TRUE == TRUE) << 7;\n      pData[0] = bp;\n   bp = 0;\n"));
  // 20 = 8 + 8 + 4, so the last coil sits at shift 3 of byte 2, and the part-filled byte is stored
  // just before the routine's end marker.
  EXPECT_TRUE(has(bo, "   bp |= (TRUE == TRUE) << 3;\n      pData[2] = bp;\n} /*** End of")) << bo.substr(0, 2000);
  std::snprintf(row, sizeof row, "{%6d,%8d,%8d,%12d,%12d,%24s},\n", 2, 1, 5, 4, 1, cn("S.B1").c_str());
  EXPECT_TRUE(has(ram, row));
  std::snprintf(row, sizeof row, "{%6d,%8d,%8d,%12d,%12d,%24s},\n", 2, 1, 6, 4, 1, cn("S.B4").c_str());
  EXPECT_TRUE(has(ram, row));
  std::snprintf(row, sizeof row, "{%6d,%8d,%8d,%12d,%12d,%24s},\n", 2, 1, 16, 4, 1, cn("S.B2").c_str());
  EXPECT_TRUE(has(ram, row));
  // S.AIO's output record names the _o routine, separate from its input record.
  std::snprintf(row, sizeof row, "{%6d,%8d,%8d,%12d,%12d,%24s_o},\n", 2, 1, 23, 8, 1, cn("S.AIO").c_str());
  EXPECT_TRUE(has(ram, row));
  // Seven IO blocks give eight records, because S.AIO also has its own _o output record.
  EXPECT_TRUE(has(init, "   " + cn("S.M") + "_fbm0.NumRec = 8;\n"));
  // A gain of 2.0 alone.
  const std::string ai = v.substr(v.find("void " + cn("S.AI") + "("));
  // The gain appears through its rclookup name, so the text matches the constant table.
  EXPECT_TRUE(has(ai, "   tr1 = REAL_MUL(" + rclookup(2.0) + ",tr1);\n"));
  // The search stops at the end marker so that later routines in the file cannot match.
  EXPECT_FALSE(has(ai.substr(0, ai.find("End of")), "REAL_ADD(tr1"));
  // One port: the link check and the defaults test port 0 only.
  const std::string lnk = gen_test::rec(a.block("S.M"), "LNK_ERR_1").value;
  EXPECT_TRUE(has(v, "   if ((" + lnk + " == TRUE))\n      return(TRUE);\n"));
  EXPECT_TRUE(has(v, "   if ((" + lnk + " == TRUE))\n      {\n"));
  // The scan call passes the PORT_1 value, 502.
  EXPECT_TRUE(has(v, "      FieldBusScanMstr((struct FieldBusMstr *)pParam, 502, &zPort);\n      VLOS_SleepMillisec(10);\n"));
  // The generated code calls htons, so the check gets a prototype for it.
  EXPECT_EQ(a.compile_check("unsigned short htons(unsigned short);"), "");
  // Puts the global back for the tests that follow.
  simulate_mode = false;
}

TEST(FieldbusMaster, AnalogOutputRoundsHalvesAwayFromZero) {
  fbus_app a;
  a.setup(master({"S.AO"}) + block("FBUS_AO", "S.AO",
                                   {{"AO_ADD", "\"4:1\""}, {"AO_V_1", "mr_r[4001]"}, {"AO_BL_1", "0.0"}, {"AO_BH_1", "100.0"},
                                    {"AO_RL_1", "0.0"}, {"AO_RH_1", "100.0"}}));
  gen_test::feeds f;
  f.link(gen_test::rec(a.block("S.AO"), "AO_V_1"), "mr_r[4001]");
  network_block_codegen("FBUS_M", a.block("S.M"));
  const std::string v = a.vlsp(), name = a.block("S.AO")->cname;
  // Cuts the routine from its signature up to its end marker and adds the closing brace, so it
  // compiles alone.
  const std::string routine = v.substr(v.find("void " + name + "("), v.find("} /*** End of " + name) - v.find("void " + name + "(")) + "}\n";
  // An identity htons on the host leaves out[0] holding the raw value the routine wrote.
  const std::string decls = "unsigned short htons(unsigned short x) { return x; }\n" + routine;
  const std::string body = "  static const float in[] = {-1.4f, 1.5f, 0.0f, -2.5f};\n  short out[1]; int k;\n"
                           "  for (k = 0; k < 4; ++k) { mr_r[4001] = in[k]; " + name +
                           "((unsigned char *)out); printf(\"%d \", out[0]); }\n";
  // With both ranges set to 0..100 the scaling changes nothing, so only rounding shows: -1.4 gives
  // -1, 1.5 gives 2 and -2.5 gives -3.
  EXPECT_EQ(can_host::run(decls, body), "-1 2 0 -3 ");
  simulate_mode = false;
}

TEST(FieldbusMaster, Refusals) {
  {
    // A plain app never sets simulate_mode, so this exercises the refusal for the normal build.
    app a;
    a.read(master({}));
    auto [code, out] = expect_exit_of([&] { gen_fbus_m(a.block("S.M")); });
    EXPECT_EQ(code, 2);
    // rfind with position 0 checks that the output begins with the message.
    EXPECT_EQ(out.rfind("Error: S.M can only be used with the Pentium CPU.\n", 0), 0u);
    // The refusal must come before any output file is written.
    EXPECT_EQ(a.ram() + a.file("tmp_vlsp.c") + a.init(), "");
  }
  struct row {
    std::string io;
    std::string message;
  };
  // Each row pairs one IO block that has a bad address field with the message that names that
  // field. setup succeeds, and the exit comes from gen_fbus_m.
  const row rows[] = {
      {block("FBUS_BI", "S.IO", {{"BI_ADD", "\"2:5\""}}), "Error in S.IO.BI_ADD field.\n"},
      {block("FBUS_BO", "S.IO", {{"BO_ADD", "\"3:5\""}}), "Error in S.IO.BO_ADD field.\n"},
      {block("FBUS_AI", "S.IO", {{"AI_ADD", "\"4:0\""}}), "Error in S.IO.AI_ADD field.\n"},
      {block("FBUS_AO", "S.IO", {{"AO_ADD", "\"4:65537\""}}), "Error in S.IO.AO_ADD field.\n"},
      {block("FBUS_INITB", "S.IO", {{"BO_ADD", "\"4:1\""}}), "Error in S.IO.BO_ADD field.\n"},
      {block("FBUS_AIO", "S.IO", {{"AI_ADD", "\"4:1\""}, {"AO_ADD", "x"}}), "Error in S.IO.AO_ADD field.\n"},
  };
  for (const row& r : rows) {
    fbus_app a;
    a.setup(master({"S.IO"}) + r.io);
    auto [code, out] = expect_exit_of([&] { gen_fbus_m(a.block("S.M")); });
    EXPECT_EQ(code, 2) << r.message;
    EXPECT_EQ(out.rfind(r.message, 0), 0u) << out;
    // Reset on each pass, because each row's setup turns the flag on again.
    simulate_mode = false;
  }
}

}  // namespace
