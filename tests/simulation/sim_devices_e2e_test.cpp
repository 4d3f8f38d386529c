// A whole SIMULATE run with every CAN device type: the registers the
// generated program reads and writes are exactly the device registers the
// mapping declares, each in the switch of its direction.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "canopen/devices_fixture.h"
#include "core/app_builder.h"

namespace {

using co_test::device;
using co_test::network;

std::string devices_app() {
  return std::string(app::zeph) +
         gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}}) +
         can_test::port("CAN.PA", "CAN.CO") + network("CAN.CO", {"CAN.K", "CAN.Z", "CAN.M", "CAN.W"}) +
         device("CO_KVQ", "CAN.K", "1") + device("CO_ZMR", "CAN.Z", "3") + device("CO_MORVIX", "CAN.M", "4") +
         device("CO_WXJ", "CAN.W", "6") + can_test::port("CAN.PB", "CAN.J") +
         can_test::block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}},
                         {{"RPT_VZ_DEV", "VZ_DEV_", {"CAN.V"}}}) +
         device("J1939_MVIX", "CAN.V", "39") + app::add_1;
}

TEST(SimDevicesRun, ProgramAndMappingUseTheSameRegisters) {
  e2e::workdir w;
  w.write("app.CDR", app::file(devices_app()));
  // The servo controller asks to go on.
  e2e::result r = w.run({"app", "SIMULATE"}, "y\n\n\n");
  ASSERT_EQ(r.code, 0) << r.out;

  // The device registers the program touches: a real is two registers.
  std::set<uint32_t> reads, writes;
  const std::regex access("VURE_vme(Rd|Wr)(Real|Uint16)\\(0x([0-9A-F]{8})");
  for (const auto& e : std::filesystem::directory_iterator(w.path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("tmp_", 0) != 0 || e.path().extension() != ".c" || n == "tmp_rtx.c") continue;
    const std::string text = w.read(n);
    for (std::sregex_iterator m(text.begin(), text.end(), access), end; m != end; ++m) {
      const uint32_t a = static_cast<uint32_t>(std::stoul((*m)[3].str(), nullptr, 16));
      if (a < 0xF0000000u) continue;
      std::set<uint32_t>& s = (*m)[1] == "Rd" ? reads : writes;
      s.insert(a);
      if ((*m)[2] == "Real") s.insert(a + 2);
    }
  }
  // Two-word and one-word inputs of the four CANopen devices and the valve.
  EXPECT_EQ(reads.size(), 2u * (9 + 9 + 7 + 12 + 7) + (6 + 12 + 26 + 9 + 27));
  // The registers the mapping declares.
  std::set<uint32_t> declared;
  const std::string h = w.read("tmp_sim.h");
  const std::regex decl("extern \"C\" uint16 \\*wx(F[0-9A-F]{7});");
  for (std::sregex_iterator m(h.begin(), h.end(), decl), end; m != end; ++m)
    declared.insert(static_cast<uint32_t>(std::stoul((*m)[1].str(), nullptr, 16)));
  for (uint32_t a : reads) EXPECT_EQ(declared.count(a), 1u) << std::hex << a;
  for (uint32_t a : writes) EXPECT_EQ(declared.count(a), 1u) << std::hex << a;
  // Besides, the servo controller's eight integer inputs and two integer
  // outputs are two-word values of which its program uses the first word.
  std::set<uint32_t> used = reads;
  used.insert(writes.begin(), writes.end());
  EXPECT_EQ(declared.size(), used.size() + 10);
  // The simulator's register functions: the program's reads in the read
  // switch, its writes in the write switch.
  const std::string rtx = w.read("tmp_rtx.c");
  const size_t write_fn = rtx.find("VURE_vmeWrUint16(");
  ASSERT_NE(write_fn, std::string::npos);
  const size_t read_fn = rtx.find("Uint16 VURE_vmeRdUint16(");
  ASSERT_NE(read_fn, std::string::npos);
  const std::string read_switch = read_fn < write_fn ? rtx.substr(read_fn, write_fn - read_fn) : rtx.substr(read_fn);
  const std::string write_switch = read_fn < write_fn ? rtx.substr(write_fn) : rtx.substr(write_fn, read_fn - write_fn);
  char c[32];
  for (uint32_t a : reads) {
    std::snprintf(c, sizeof c, "case 0x%X:", a);
    EXPECT_TRUE(e2e::contains(read_switch, c)) << c;
  }
  for (uint32_t a : writes) {
    std::snprintf(c, sizeof c, "case 0x%X:", a);
    EXPECT_TRUE(e2e::contains(write_switch, c)) << c;
  }
}

}  // namespace
