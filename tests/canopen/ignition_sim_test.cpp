// The ignition controller in a SIMULATE build: the registers its task code
// reads and writes, and their publication to the simulator, which must
// agree address for address.
#include <map>
#include <regex>

#include "can/can_signals.h"
#include "canopen/ignition_fixture.h"
#include "simulation/sim_fixture.h"
#include "simulation/sim_tables.h"

using namespace ign_test;

namespace {

struct sim_app : sim_fixture {
  sim_app() {
    pf_eval5553_class = 1;
    const auto dir = std::filesystem::path(f_hdr.path()).parent_path();
    f_kill.open((dir / "f_kill").string(), "w+");
  }
  ~sim_app() { f_kill.close(); }
};

// Storage name -> address of every simulated access in the task code.
std::map<std::string, unsigned long> accesses(const std::string& code) {
  std::map<std::string, unsigned long> m;
  static const std::regex rd(R"((\S+) = VURE_vmeRd\w+\(0x\s*([0-9A-F]+)\))");
  static const std::regex wr(R"(VURE_vmeWr\w+\(0x\s*([0-9A-F]+),([^)]+)\))");
  for (std::sregex_iterator i(code.begin(), code.end(), rd), e; i != e; ++i)
    m[(*i)[1]] = std::stoul((*i)[2], nullptr, 16);
  for (std::sregex_iterator i(code.begin(), code.end(), wr), e; i != e; ++i)
    m[(*i)[2]] = std::stoul((*i)[1], nullptr, 16);
  return m;
}

TEST(IgnitionSimulation, PinsMeetTheRegistersOfTheTaskCode) {
  sim_app a;
  a.read(port("S.PA", "S.N") + network("S.N", {"S.D"}) +
         controller("S.D", "7", {}, {"S.C1", "S.X", "S.C2", "S.C3"}) + coil("S.C1") + coil("S.C2") + coil("S.C3"));
  ust_block* p = a.block("S.PA");
  p->can_port_index() = 0;
  a.block("S.N")->can_port_index() = 0;
  // Every value a slot of its own: wired inputs too, so that each name is one pin.
  int next = 0;
  for (const char* name : {"S.D", "S.C1", "S.C2", "S.C3", "S.N"}) {
    gen_test::each_record(a.block(name), [&](ust_fld& f) {
      if (!f.tpl || f.tpl->kind == 1 || f.tpl->type_letter() == '%') return;
      if (f.name == "RATEGRP" || f.name == "ENABLE" || f.name == "NODE_ID" || f.name == "CAN_NTW_EN") return;
      f.value = std::string(gen_test::slot_array(f.tpl->type_letter())) + "[" + std::to_string(next++) + "]";
      if (f.tpl->dir.find('<') != std::string::npos) f.src = &f;
    });
  }
  gen_init_can_protocols(block_tree);
  can_sim_address_counter = 5;
  ust_block* d = a.block("S.D");
  ASSERT_TRUE(network_block_codegen("CO_IC4730", d));
  // 64 + 19 x 3 registers taken; the last write register kept in the block.
  EXPECT_EQ(can_sim_address_counter, 5 + 121);
  EXPECT_EQ(sim_addr(d), 0xF8000000u + 16u * (5 + 121 - 1));

  gen_co_ignition_sim(d);
  const std::string code = a.code(), itab = a.sim("tmp_itab.txt"), otab = a.sim("tmp_otab.txt");
  EXPECT_EQ(count_of(a.sim("f_simR"), "      case 0x"), 100);
  EXPECT_EQ(count_of(a.sim("f_simT"), "      case 0x"), 74);
  EXPECT_EQ(count_of(a.sim("f_simC4"), "   { &wx"), 174);
  // The first read register published is the first the code reads.
  EXPECT_TRUE(has(itab, "\"\",\"CO_IC4730_STALLED\",\"\",\"wxF0000050\",\"\",\"S.D\",\"oB\",\"AI_DEFAULT\",\"S.D STALLED\""))
      << itab;
  EXPECT_TRUE(has(itab, "\"CO_IC4730_EST_SPEED\",\"\",\"wxF0000160\",\"\",\"S.D\",\"oA\",\"AI_DEFAULT\",\"S.D Estimated speed\""));
  EXPECT_TRUE(has(a.sim("tmp_copy.cpp"), "   CanReadA(in1, (uint16 *)wxF0000162, (uint16 *)wxF0000160);\n"));

  // Each row's pin: the address the task code uses for that pin's storage.
  const auto used = accesses(code);
  static const std::regex row(R"re("","(CO_IC4730|COIL_CNFG)_(\w+)","","wx([0-9A-F]+)","","([^"]+)")re");
  int rows = 0;
  for (const std::string* tab : {&itab, &otab})
    for (std::sregex_iterator i(tab->begin(), tab->end(), row), e; i != e; ++i) {
      ++rows;
      const std::string pin = (*i)[2];
      const unsigned long at = std::stoul((*i)[3], nullptr, 16);
      const std::string storage = slot(a.block((*i)[4]), pin);
      ASSERT_TRUE(used.count(storage)) << pin << " " << storage;
      const bool word = pin.rfind("USE_", 0) == 0 || pin.rfind("CURRENT_", 0) == 0 || pin.rfind("TIME_", 0) == 0;
      EXPECT_EQ(used.at(storage), at + (word ? 2 : 0)) << pin << " of " << (*i)[4];
    }
  EXPECT_EQ(rows, 121);
  EXPECT_EQ(a.compile_check("REAL* tptr1; INTEGER* tpti1; uint8 tuc1;"), "");
}

}  // namespace
