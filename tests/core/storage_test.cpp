// The storage decision of every output, in-process at each RAM optimisation level.
#include <gtest/gtest.h>

#include "pass_harness.h"

using app::block;
using app::name_block;
using app::rpt_block;

namespace {

using e2e::contains;

// Builds an enabled LAG in group rg with the given tau and input; LAG is a no-share type, so its
// readers and outputs exercise the no-share paths.
std::string lag(const std::string& name, const std::string& rg, const std::string& in, const std::string& tau = "1.0") {
  return block("LAG", name, {{"RATEGRP", "\"" + rg + "\""}, {"B_ENABLE", "TRUE"}, {"LAG_TAU", tau}, {"IN", in}});
}

}  // namespace

// count_consumers sets nconsumers and kind on an output: a reader in the same group counts one; a
// reader in another group adds one more and gives kind 17; a no-share reader adds one and gives
// kind 25, which wins over 17; references match regardless of letter case.
TEST(Storage, ConsumerCountKinds) {
  struct {
    const char* what;
    std::string body;  // blocks reading the output SRC of block S
    int count;
    int kind;
  } cases[] = {
      {"one reader in the group", name_block("A_NAME", "R1", "10", "S.A_NAME"), 1, 0},
      {"two readers", name_block("A_NAME", "R1", "10", "S.A_NAME") + name_block("A_NAME", "R2", "10", "S.A_NAME"), 2,
       0},
      {"a reader of another group", name_block("A_NAME", "R1", "160", "S.A_NAME"), 2, 17},
      {"a reader that may not share", lag("R1", "10", "S.A_NAME"), 2, 25},
      {"another group and may not share", lag("R1", "160", "S.A_NAME"), 3, 25},
      {"a reference in other letter case", name_block("A_NAME", "R1", "10", "S.a_name"), 1, 0},
      {"nobody", "", 0, 0},
  };
  for (const auto& c : cases) {
    // A fresh pass_run per case keeps counts from earlier cases from carrying over.
    pass_run p;
    p.read(name_block("A_NAME", "S", "10", "1.0") + c.body);
    p.order();
    count_consumers();
    ust_fld* out = pass_run::field("S.A_NAME");
    EXPECT_EQ(out->nconsumers, c.count) << c.what;
    EXPECT_EQ(out->kind, c.kind) << c.what;
  }
  // The source's own type may not share.
  pass_run p;
  // Here the source itself is the LAG: one reader still counts two and the kind becomes 24.
  p.read(lag("S", "10", "1.0") + name_block("A_NAME", "R1", "10", "S.LAG"));
  p.order();
  count_consumers();
  EXPECT_EQ(pass_run::field("S.LAG")->nconsumers, 2);
  EXPECT_EQ(pass_run::field("S.LAG")->kind, 24);
}

// A name is prefix, type letter, a group suffix only while ram_opt_temps is set, and the slot held
// for group index 7, which is _R10: slot 3 gives temp_r_R10[3], or temp_r[3] without temps.
TEST(Storage, StorageNameFormats) {
  pass_run p;
  p.read(name_block("A_NAME", "A", "10", "") + name_block("I_NAME", "I", "10", "") +
         name_block("B_NAME", "B", "10", "") + name_block("T_NAME", "T", "10", "") +
         name_block("S_NAME", "S", "10", ""));
  struct {
    const char* field;
    const char* prefix;
    int temps;
    const char* want;
  } cases[] = {
      {"A.A_NAME", "temp_", 1, "temp_r_R10[3]"}, {"I.I_NAME", "temp_", 1, "temp_i_R10[3]"},
      {"B.B_NAME", "temp_", 1, "temp_b_R10[3]"}, {"A.A_NAME", "temp_", 0, "temp_r[3]"},
      {"A.A_NAME", "mr_", 1, "mr_r[3]"},         {"T.T_NAME", "mr_", 0, "mr_t[3]"},
      {"S.S_NAME", "mr_", 0, "mr_c[3]"},         {"I.I_NAME", "up_", 1, "up_i[3]"},
      {"B.B_NAME", "dn_", 0, "dn_b[3]"},
  };
  for (const auto& c : cases) {
    // ram_opt_temps is global, so each case sets it before formatting.
    ram_opt_temps = c.temps;
    ust_fld* f = pass_run::field(c.field);
    f->slot[7] = 3;
    std::string out;
    format_storage_name(out, c.prefix, f, 7);
    EXPECT_EQ(out, c.want) << c.field << " " << c.prefix;
  }
}

// Pools are kept per group and value type, and a get hands out the lowest free slot.
TEST(Storage, TemporaryPoolReusesTheLowestFreeSlot) {
  reset_storage();
  EXPECT_EQ(temp_pool_get(7, VT_REAL), 0);
  EXPECT_EQ(temp_pool_get(7, VT_REAL), 1);
  EXPECT_EQ(temp_pool_get(7, VT_REAL), 2);
  EXPECT_EQ(temp_pool_get(7, VT_INT), 0);
  temp_pool_put(2, 7, VT_REAL);
  temp_pool_put(0, 7, VT_REAL);
  temp_pool_put(0, 7, VT_REAL);  // a second release changes nothing
  // After slots 2 and 0 are released, gets return 0, then 2, then the fresh slot 3.
  EXPECT_EQ(temp_pool_get(7, VT_REAL), 0);
  EXPECT_EQ(temp_pool_get(7, VT_REAL), 2);
  EXPECT_EQ(temp_pool_get(7, VT_REAL), 3);
  const temp_pool_t& pool = temp_pool[7][VT_REAL];
  // MaxValue is the high-water mark, 4 for slots 0 to 3; there were six real gets, and the
  // repeated put still counts among the three puts.
  EXPECT_EQ(pool.MaxValue, 4);
  EXPECT_EQ(pool.NumTmpGets, 6);
  EXPECT_EQ(pool.NumTmpPuts, 3);
  // Reset again so the pool state does not leak into later tests.
  reset_storage();
}

// At level 2, outputs read once in their own group chain through temporaries, outputs read by a
// LAG or from another group take mr_r slots, and unread outputs become trDummy; level 1 keeps mr_r
// for read outputs but still drops unread ones; level 0 gives every output a slot.
TEST(Storage, RamOptimisationLevels) {
  // ADD -> MULTIPLY twice in _R10, an ADD read by a LAG, a LAG read once, an ADD read from _R160.
  const std::string body = rpt_block("ADD", "A1", "10", {"1.0", "2.0"}) + rpt_block("MULTIPLY", "M1", "10", {"A1.ADD", "2.0"}) +
                           rpt_block("ADD", "A2", "10", {"M1.MULTIPLY", "2.0"}) +
                           rpt_block("MULTIPLY", "M2", "10", {"A2.ADD", "2.0"}) +
                           rpt_block("ADD", "A3", "10", {"1.0", "1.0"}) + lag("L1", "10", "A3.ADD") +
                           name_block("A_NAME", "N1", "10", "L1.LAG") + rpt_block("ADD", "A4", "10", {"1.0", "1.0"}) +
                           name_block("A_NAME", "SLOW", "160", "A4.ADD");
  struct {
    int level;
    std::map<std::string, std::string> want;
  } cases[] = {
      // A temporary is given back only after its reader is placed: M1 takes slot 1,
      // A2 the slot 0 that M1 gave back.
      {2,
       {{"A1.ADD", "temp_r_R10[0]"},
        {"M1.MULTIPLY", "temp_r_R10[1]"},
        {"A2.ADD", "temp_r_R10[0]"},
        {"M2.MULTIPLY", "trDummy"},
        {"A3.ADD", "mr_r[0]"},
        {"A4.ADD", "mr_r[1]"},
        {"L1.LAG", "mr_r[2]"},
        {"L1.DERIV", "mr_r[3]"},
        {"N1.A_NAME", "trDummy"},
        {"SLOW.A_NAME", "trDummy"}}},
      {1,
       {{"A1.ADD", "mr_r[0]"},
        {"M1.MULTIPLY", "mr_r[1]"},
        {"A4.ADD", "mr_r[4]"},
        {"L1.DERIV", "mr_r[6]"},
        {"M2.MULTIPLY", "trDummy"},
        {"SLOW.A_NAME", "trDummy"}}},
      {0, {{"A1.ADD", "mr_r[0]"}, {"M2.MULTIPLY", "mr_r[10]"}, {"N1.A_NAME", "mr_r[11]"}, {"SLOW.A_NAME", "mr_r[12]"}}},
  };
  for (const auto& c : cases) {
    pass_run p;
    p.read(body);
    p.order();
    p.storage(c.level);
    for (const auto& [ref, expr] : c.want) EXPECT_EQ(pass_run::field(ref)->value, expr) << c.level << " " << ref;
  }
}

// A1 and A2 stay live until M is placed, so M needs a third slot; N3, placed after M, reuses slot
// 0, keeping the high-water mark at 3, and the four outputs read exactly once count as
// one-connection fields.
TEST(Storage, TemporariesAreReusedOnlyAfterTheirReaderIsPlaced) {
  pass_run p;
  // A1 and A2 both feed M; A3 -> M3 comes after M, so it reuses a slot.
  p.read(rpt_block("ADD", "A1", "10", {"1.0", "1.0"}) + rpt_block("ADD", "A2", "10", {"1.0", "1.0"}) +
         rpt_block("MULTIPLY", "M", "10", {"A1.ADD", "A2.ADD"}) + rpt_block("ADD", "N3", "10", {"M.MULTIPLY", "1.0"}) +
         rpt_block("MULTIPLY", "Q", "10", {"N3.ADD", "1.0"}));
  p.order();
  p.storage(2);
  EXPECT_EQ(pass_run::field("A1.ADD")->value, "temp_r_R10[0]");
  EXPECT_EQ(pass_run::field("A2.ADD")->value, "temp_r_R10[1]");
  EXPECT_EQ(pass_run::field("M.MULTIPLY")->value, "temp_r_R10[2]");
  EXPECT_EQ(pass_run::field("N3.ADD")->value, "temp_r_R10[0]");
  EXPECT_EQ(temp_pool[7][VT_REAL].MaxValue, 3);
  EXPECT_EQ(storage_stats.one_connection_fields, 4);
  // A block reading its own output keeps that output's slot for the next cycle.
  pass_run q;
  // Since A1's slot 0 is never given back, A2 gets slot 1 rather than reusing 0.
  q.read(rpt_block("ADD", "A1", "10", {"A1.ADD", "1.0"}) + rpt_block("ADD", "A2", "10", {"1.0", "1.0"}) +
         rpt_block("MULTIPLY", "M", "10", {"A2.ADD", "1.0"}));
  q.order();
  q.storage(2);
  EXPECT_EQ(pass_run::field("A1.ADD")->value, "temp_r_R10[0]");
  EXPECT_EQ(pass_run::field("A2.ADD")->value, "temp_r_R10[1]");
}

TEST(Storage, TemporaryBufferLimit) {
  // One ADD reading 1001 outputs: all of them are live temporaries at once.
  for (int n : {1000, 1001}) {
    pass_run p;
    p.read(app::names_and_sum(n));
    p.order();
    // expect_exit reports -1 when storage returns without exiting, otherwise the exit code and the
    // captured output.
    auto [code, out] = expect_exit([&] { p.storage(2); });
    if (n == 1000) {
      EXPECT_EQ(code, -1) << out;
      // Exactly 1000 slots fit; the 1001st ends the pass with code 2.
      EXPECT_EQ(temp_pool[7][VT_REAL].MaxValue, 1000);
    } else {
      EXPECT_EQ(code, 2);
      EXPECT_TRUE(contains(out, "\n\n\nERROR:  E-QEL ouput of Temporary Buffer Space\n\n\n")) << out;
    }
  }
}

// A tau written *1.5 is interned as RC_1_5, gets flag bit 2 and becomes its own source; the A_TUNE
// and B_TUNE blocks naming those fields are marked and given index 0.
TEST(Storage, TunablesGetEeRowsAndMarkTheirTuneBlock) {
  pass_run p;
  p.read(lag("L", "10", "1.0", "*1.5") + block("A_TUNE", "L.LAG_TAU", {{"LO_LIM", "0.0"}, {"HI_LIM", "10.0"}}) +
         name_block("B_NAME", "BN", "10", "*TRUE") + block("B_TUNE", "BN.IN", {}));
  p.order();
  p.storage(0);
  ust_fld* tau = pass_run::field("L.LAG_TAU");
  EXPECT_EQ(tau->init_value().value_or(""), "RC_1_5");
  EXPECT_TRUE(tau->flags & 2);
  EXPECT_EQ(tau->src, tau);
  ust_block* tune = pass_run::blk("L.LAG_TAU");
  ASSERT_NE(tune, nullptr);
  EXPECT_EQ(tune->flds[0].kind, 0x1234);
  EXPECT_EQ(tune->flds[0].bitpos(), 0);
  ust_block* btune = pass_run::blk("BN.IN");
  EXPECT_EQ(btune->tune_mark(), 0x1234);
  EXPECT_EQ(btune->tune_index(), 0);
  // declare writes the EE tables: the user-value row holds the tunable's constant, and init row 0
  // copies _uvREAL[0] and _eeREAL[0] into the field's storage.
  p.declare();
  std::string ee = p.text("tmp_ee.c");
  EXPECT_TRUE(contains(ee, "const REAL _uvREAL[_NUM_EEREAL] = {\n  RC(       1.5, 0x00018000)")) << ee;
  EXPECT_TRUE(contains(ee, "const VLBOOLEAN _uvVLBOOLEAN[_NUM_EEVLBOOLEAN] = {\n  TRUE\n};\n")) << ee;
  std::string init = p.text("tmp_init.c");
  EXPECT_TRUE(contains(init, " {0, (char *)&_uvREAL[0], (char *)&_eeREAL[0], (char *)&" + tau->value + "},\n"))
      << init;
}

// An EXTERN input is listed with an Odd Case marker, and group NONE fields get slots but no symbol
// line, so Z takes mr_r[1] after A.
TEST(Storage, SymbolFileLines) {
  pass_run p;
  p.read(name_block("A_NAME", "A", "10", "1.0") + name_block("I_NAME", "X", "10", "EXTERN") +
         name_block("A_NAME", "Z", "NONE", "1.0"));
  p.order();
  p.storage(0);
  std::string sym = p.text("app.SYM");
  EXPECT_TRUE(contains(sym, "# Memory allocations for Rate Group _R1\n# End of Memory allocations for Rate Group _R1\n\n"))
      << sym;
  EXPECT_TRUE(contains(sym, "# Memory allocations for Rate Group _R10\n"
                            "  mr_r[0]    A.A_NAME\n"
                            "  mr_i[0]    X.I_NAME\n"
                            "  mr_i[1]    X.IN <<<Odd Case>>>\n"
                            "# End of Memory allocations for Rate Group _R10\n\n"))
      << sym;
  // Group 0 fields get storage but no symbol line.
  EXPECT_TRUE(contains(sym, "# Memory allocations for Rate Group _RNone\n"
                            "# End of Memory allocations for Rate Group _RNone\n\n"))
      << sym;
  EXPECT_EQ(pass_run::field("Z.A_NAME")->value, "mr_r[1]");
}

// A_COMPARE refuses sharing when HYSTER is nonzero, tunable or linked to another field, but not at
// 0.0; SYNCHRO, PID_OPTI, PID_HYD, T_3_RM and LAG are no-share as built here, and A_NAME is not.
TEST(Storage, NoShareTypes) {
  pass_run p;
  auto cmp = [](const char* name, const char* hyster) {
    return block("A_COMPARE", name, {{"RATEGRP", "\"10\""}, {"IN_1", "1.0"}, {"HYSTER", hyster}});
  };
  p.read(cmp("C0", "0.0") + cmp("C1", "0.5") + cmp("CT", "*0.0") + cmp("CL", "N.A_NAME") +
         name_block("A_NAME", "N", "10", "1.0") + block("SYNCHRO", "SY", {{"RATEGRP", "\"10\""}}) +
         block("PID_OPTI", "PO", {{"RATEGRP", "\"10\""}}) + block("PID_HYD", "PH", {{"RATEGRP", "\"10\""}}) +
         block("T_3_RM", "T3", {{"RATEGRP", "\"10\""}}) + lag("L", "10", "1.0"));
  p.order();
  const std::pair<const char*, bool> cases[] = {{"C0", false}, {"C1", true}, {"CT", true}, {"CL", true},
                                                {"N", false},  {"SY", true}, {"PO", true}, {"PH", true},
                                                {"T3", true},  {"L", true}};
  for (const auto& [name, no_share] : cases) EXPECT_EQ(is_no_share_block_type(pass_run::blk(name)), no_share) << name;
  // is_ll_mw_val is false for a constant-fed A_NAME output.
  EXPECT_FALSE(is_ll_mw_val(pass_run::field("N.A_NAME")));
}

// SYNCHRO outputs keep mr_b slots even at level 2, both the breaker command read once and the
// unread OPEN_BKR.
TEST(Storage, StateKeepingOutputsStayPermanent) {
  pass_run p;
  // A synchronizer whose breaker command is read once, and outputs nobody reads.
  p.read(block("SYNCHRO", "SY", {{"RATEGRP", "\"10\""}}) + name_block("B_NAME", "R", "10", "SY.CLOSE_BKR"));
  p.order();
  p.storage(2);
  EXPECT_EQ(pass_run::field("SY.CLOSE_BKR")->value.rfind("mr_b[", 0), 0u) << pass_run::field("SY.CLOSE_BKR")->value;
  EXPECT_EQ(pass_run::field("SY.OPEN_BKR")->value.rfind("mr_b[", 0), 0u);
}

// With NEG_DTIME 0.0 the negative-delay timer gets trDummy at level 1; 1.0 needs a mr_r slot.
TEST(Storage, DelayWithoutNegativeDelay) {
  for (const char* neg : {"0.0", "1.0"}) {
    pass_run p;
    p.read(block("DELAY", "D", {{"RATEGRP", "\"10\""}, {"TRIGGER", "TRUE"}, {"NEG_DTIME", neg}}));
    p.order();
    p.storage(1);
    std::string v = pass_run::field("D.T_TIME_NEG")->value;
    if (std::string(neg) == "0.0")
      EXPECT_EQ(v, "trDummy");
    else
      EXPECT_EQ(v.rfind("mr_r[", 0), 0u) << v;
  }
}

// Starting at 49996, LAG_TAU lands in slot 49998 and fits the 50000-entry XCP index, which records
// EE row 1 for it; starting one higher makes the pass exit with code 255.
TEST(Storage, XcpSlotLimit) {
  // LAG and DERIV take the slots start and start+1; LAG_TAU, with its EE row, start+2.
  for (int start : {49996, 49997}) {
    pass_run p;
    p.read(lag("L", "10", "1.0", "*2.0"));
    p.order();
    // RAM optimisation is switched off and block memory is reset so the output declaration pass
    // assigns mr_ slots directly.
    ram_opt = ram_opt_dummies = ram_opt_temps = 0;
    init_vlspl_blk_mem();
    // pf_xcp is global, so it is cleared again after the call for later tests.
    pf_xcp = 1;
    // Pretends the first start real slots are already taken.
    mr_count[VT_REAL] = start;
    auto [code, out] = expect_exit([] { do_rgexec_output_dcl(); });
    pf_xcp = 0;
    if (start == 49996) {
      EXPECT_EQ(code, -1) << out;
      EXPECT_EQ(pass_run::field("L.LAG_TAU")->value, "mr_r[49998]");
      ASSERT_EQ(xcp_ee_index[VT_REAL].size(), 50000u);
      EXPECT_EQ(xcp_ee_index[VT_REAL][49998], 1);
    } else {
      EXPECT_EQ(code, 255);
      EXPECT_TRUE(contains(out, "Out of memory in do_fld_output_dcl\n")) << out;
    }
  }
}
