// The platform walk: only top-level blocks are visited for the ZEPH block,
// and there is one.
#include <gtest/gtest.h>

#include "core/app_builder.h"
#include "core/platform.h"
#include "gen_fixture.h"
#include "platform/platform.h"

TEST(PlatformWalk, FindsOnlyATopLevelZephBlock) {
  struct {
    const char* zeph_name;
    bool found;
  } cases[] = {{"_MASTER.ZEPH", true}, {"SUB.ZEPH", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zeph_name);
    gen_fixture g;
    // SUB.ZEPH is a child of the block SUB.
    g.read(gen_test::template_block("ADD", "SUB", {{"RATEGRP", "\"10\""}}) +
           gen_test::template_block("ZEPH", c.zeph_name, {{"SLOT_1", "MAIN"}}) +
           gen_test::template_block("ZEPH_MAIN", "MAIN", {}) + gen_test::template_block("XCP_CAN", "X1", {}));
    simulate_mode = true;
    reset_platform_flags();
    walk_platform_blocks(block_tree);
    EXPECT_EQ(pf_zeph, c.found);
    EXPECT_EQ(pf_eval5553_class, c.found);
    EXPECT_EQ(pf_xcp, c.found) << "the XCP flag is set by the walk of a ZEPH block";
  }
}

// The controller's one-per-program definitions come from one platform
// block: a second top-level ZEPH block is refused before any card is
// configured; a ZEPH block inside another block is no second one.
TEST(PlatformWalk, RefusesASecondZephBlock) {
  struct {
    const char* second;
    int code;
  } cases[] = {{"_MASTER.ZEPH2", 2}, {"SUB.ZEPH2", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    gen_fixture g;
    g.read(gen_test::template_block("ADD", "SUB", {{"RATEGRP", "\"10\""}}) +
           gen_test::template_block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "MAIN"}}) +
           gen_test::template_block("ZEPH", c.second, {{"SLOT_1", "MAIN"}}) +
           gen_test::template_block("ZEPH_MAIN", "MAIN", {}));
    simulate_mode = true;
    reset_platform_flags();
    int code = -1;
    const std::string out =
        gen_test::console_of([&] { code = gen_fixture::exit_code_of([&] { walk_platform_blocks(block_tree); }); });
    EXPECT_EQ(code, c.code) << out;
    if (c.code == 2) {
      EXPECT_EQ(out.rfind("ERROR: ZEPH block _MASTER.ZEPH2: only one ZEPH block is allowed (_MASTER.ZEPH is the first)\n", 0),
                0u)
          << out;
      EXPECT_EQ(pf_zeph, 0) << "no card is configured";
    }
  }
}

TEST(PlatformWalk, SecondZephBlockEndsTheRun) {
  for (bool simulate : {false, true}) {
    SCOPED_TRACE(simulate ? "simulated" : "target");
    e2e::workdir w;
    w.write("app.CDR", app::file(std::string(app::zeph) +
                                 "ZEPH\n_MASTER.ZEPH_B\n3 field count; Block ID = 4\n_MASTER.MAIN\n\n\n" + app::add_1));
    std::vector<std::string> args = {"app", "AUTORUN"};
    if (simulate) args.push_back("SIMULATE");
    e2e::result r = w.run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(gen_test::has(r.out, "ERROR: ZEPH block _MASTER.ZEPH_B: only one ZEPH block is allowed (_MASTER.ZEPH is the first)\n"))
        << r.out;
  }
}
