// The service end pass: the functions it closes, its two paths and the EGD totals.
#include <gtest/gtest.h>

#include "blocks/egd.h"
#include "core/platform.h"
#include "diagnostics/xcp.h"
#include "gen_fixture.h"
#include "service/service.h"

namespace {
using e2e::contains;
}  // namespace

// Each case sets simulation and the EGD consumer and producer counts, then checks the declarations
// and start-up lines the pass writes.
TEST(ServiceEndPass, ClosesTheStartupAndTuneFunctionsAndWritesEgdTotals) {
  struct {
    bool sim;
    int consumers, producers;
    std::vector<std::string> ram, init;
    std::vector<std::string> not_init;
  } cases[] = {
      {false, 2, 3,
       {"struct EGDConsumerMaster EGDConsumerMasterPtr[2];\n", "int TotalNumEGDConsumers;\n",
        "int TotalNumEGDProducers;\n"},
       {"   CreateConsumerMaster(2);\n", "   TotalNumEGDConsumers = 3;\n", "   TotalNumEGDProducers = 3;\n"},
       {"firstTimeInit"}},
      {false, 0, 0, {}, {}, {"TotalNumEGD"}},
      {true, 0, 0,
       {"struct EGDConsumerMaster EGDConsumerMasterPtr[1];\n", "int* m_pEgdConPorts = NULL;\n",
        "int* m_pEgdProdPorts[1] = {0};\n"},
       {"   TotalNumEGDConsumers = 0;\n", "   TotalNumEGDProducers = 0;\n"},
       {}},
      {true, 1, 0, {"struct EGDConsumerMaster EGDConsumerMasterPtr[1]={0};\n"},
       {"   if (firstTimeInit==1)\n   CreateConsumerMaster(1);\n"}, {}},
  };
  // Every case gets a fresh fixture, and the globals it sets are put back at the end so the next
  // case starts clean.
  for (const auto& c : cases) {
    gen_fixture g;
    simulate_mode = c.sim;
    egd_consumer_count = c.consumers;
    egd_producer_count = c.producers;
    // The service globals are declared before the end pass runs.
    declare_service_globals();
    blk_serv(0);
    std::string ram = g.file("tmp_ram.c"), init = g.file("tmp_init.c"), serv = g.file("tmp_serv.c");
    // The closing text of the tune, start-up and real-time functions must appear in every case.
    EXPECT_TRUE(contains(serv, "void special_case_tune(ADDRESS tune_addr, int serv_num)\n{\n"));
    EXPECT_TRUE(contains(serv, "   disable(&ps);\n   restore(ps);\n}\n \n"));
    EXPECT_TRUE(contains(init, "} /* close init_blks routine */ \n \n"));
    EXPECT_TRUE(contains(g.file("tmp_rtx.c"), "   }\n"));
    for (const auto& l : c.ram) EXPECT_TRUE(contains(ram, l)) << l;
    for (const auto& l : c.init) EXPECT_TRUE(contains(init, l)) << l;
    // With zero counts outside simulation no totals are written; with counts, no firstTimeInit
    // guard is written.
    for (const auto& l : c.not_init) EXPECT_FALSE(contains(init, l)) << l;
    simulate_mode = false;
    reset_egd_counts();
  }
}

// The cases set target, simulation and XCP session count; path_b is expected off ZEPH or in
// simulation, and the event table only for a real ZEPH run with sessions.
TEST(ServiceEndPass, ZephTargetsTakeTheirOwnPathAndWriteTheXcpEventTableWithSessions) {
  struct {
    bool zeph, sim;
    int sessions;
    bool path_b, event_table;
  } cases[] = {{false, false, 1, true, false},
               {true, true, 1, true, false},
               {true, false, 0, false, false},
               {true, false, 1, false, true}};
  for (const auto& c : cases) {
    gen_fixture g;
    pf_zeph = c.zeph;
    simulate_mode = c.sim;
    xcp_session_total = c.sessions;
    if (c.sessions > 0) e2e::write_file(app_basename + ".qela2l", "/begin PROJECT\n/end PROJECT\n");  // required with XCP sessions
    declare_service_globals();
    blk_serv(0);
    const std::string init = g.file("tmp_init.c"), ram = g.file("tmp_ram.c");
    EXPECT_EQ(contains(init, "   _FIRST_SERV_HDR_INDEX = -1;\n   _FIRST_CONF_HDR_INDEX = -1;\n"), c.path_b);
    EXPECT_EQ(contains(ram, "int _UseKeyPad;\n"), c.path_b);
    EXPECT_EQ(contains(ram, "XCP_EventMan_St QelEventHmiTable[]=\n{\n};\n"), c.event_table);
    // ll_expected depends on the ZEPH target alone, simulated or not.
    EXPECT_EQ(contains(ram, "int ll_expected;\n"), c.zeph);
    // The security table with its single {-1,-1} entry is written in every case.
    EXPECT_TRUE(contains(init, "struct SecurityInfo locSecurity[] = \n   {\n   {-1,-1},\n   };\n"));
    // The globals go back to their defaults so later tests see a non-ZEPH, unsimulated run with no
    // XCP sessions.
    pf_zeph = 0;
    simulate_mode = false;
    xcp_session_total = 0;
  }
}
