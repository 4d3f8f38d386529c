// Every process-block type is claimed by the dispatcher, and a constant
// enable other than TRUE switches its block off.
#include "core/sysinfo.h"
#include "process_blocks_fixture.h"

namespace {

// Every type here must be claimed by function_block_codegen's dispatcher and have a template;
// ConstantFalseEnable walks the same list.
const char* const kTypes[] = {"A_LIMITER", "A_MIN",    "A_MAX",  "PROP",       "DEADBAND", "RANGE_LIM", "CMD_TRIM",
                              "DITHER",    "INTEGRATE", "RATE_LIMIT", "RAMP",  "ACCUM",    "RATIO_LIM", "TC_MON",
                              "LOAD_VAR",  "PID_2",    "PID_OPTI", "PID_HYD", "SYNCHRO",  "PROTECTRLY", "B_3_RM",
                              "B_2_RM",    "A_2_RM",   "A_3_RM", "T_3_RM"};

// Walks the linked list of the type's field templates looking for a B_ENABLE field. It expects the
// template table loaded and the type present in it.
bool has_enable(const std::string& type) {
  for (const fld_template* t = find_template(template_table, type)->fields; t; t = t->next)
    if (t->name == "B_ENABLE") return true;
  return false;
}

}  // namespace

TEST(ProcessBlocks, EveryTypeIsClaimed) {
  // The table must be loaded before find_template is used, both here and by has_enable in the next
  // test.
  load_template_table();
  for (const char* t : kTypes) {
    EXPECT_TRUE(function_block_claims(t)) << t;
    EXPECT_NE(find_template(template_table, t), nullptr) << t;
  }
  // RATIO_LIM2 is claimed too, though it is not in the list and has no template check.
  EXPECT_TRUE(function_block_claims("RATIO_LIM2"));
}

// Types without B_ENABLE are skipped. For each type that has one, a constant FALSE enable must
// write nothing with dummies off. With dummies on, the type is run again through
// function_block_codegen directly.
TEST(ProcessBlocks, ConstantFalseEnable) {
  for (const char* type : kTypes) {
    gen_fixture g;
    if (!has_enable(type)) continue;
    g.read(pbt::block(type, "E1", {{"RATEGRP", "\"10\""}, {"B_ENABLE", "FALSE"}}));
    g.clear();
    ust_block* b = g.block("E1");
    pbt::store(b);
    ram_opt_dummies = 0;
    pbt::gen(b);
    for (const char* f : {"tmp_rtx.c", "tmp_init.c", "tmp_rt_v.c", "tmp_hdr.h", "tmp_ram.c"})
      EXPECT_EQ(g.file(f), "") << type << " " << f;
    EXPECT_EQ(g.code(), "") << type;
    // Under dummy outputs the run stops, except for PID_OPTI, which has no
    // such check.
    ram_opt_dummies = 1;
    testing::internal::CaptureStdout();
    int code = gen_fixture::exit_code_of([&] { function_block_codegen(type, b, 0); });
    std::string out = testing::internal::GetCapturedStdout();
    ram_opt_dummies = 0;
    // exit_code_of gives 2 when the run stops, and -1 for PID_OPTI, which returns normally.
    EXPECT_EQ(code, std::string(type) == "PID_OPTI" ? -1 : 2) << type;
    if (code == 2) {
      // The message is checked only when the run stopped, since PID_OPTI prints none.
      EXPECT_TRUE(pbt::has(out, "Error on block: E1.  Do not use B_ENABLE constant FALSE with EQEL.\n")) << out;
    }
  }
}
