// The platform walk: only top-level blocks are visited for the ZEPH block.
#include <gtest/gtest.h>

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
