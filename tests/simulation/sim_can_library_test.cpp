// Complete ZEPH applications with CAN networks, built as simulation
// libraries with the real gcc and g++: every register the generated program
// reads or writes is declared once, with one case in the switch of its
// direction, however often its block is named.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "canopen/devices_fixture.h"
#include "core/app_builder.h"
#include "e2e.h"

namespace {

using can_test::block;
using co_test::input_constants;
using e2e::contains;
using e2e::workdir;

std::string zeph(const std::vector<std::string>& ports) {
  gen_test::values main;
  for (size_t i = 0; i < ports.size(); ++i) main["CAN_0" + std::to_string(i + 1)] = ports[i];
  return std::string(app::zeph).substr(0, std::string(app::zeph).find("ZEPH_MAIN")) +
         gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", main);
}

std::vector<std::string> times(int n, const std::string& name) { return std::vector<std::string>(n, name); }
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The simulated registers of a run: how often the program reads and writes
// each (a real is two registers), how often the library declares each and
// how many cases each has in the read and the write switch.
struct registers {
  std::map<uint32_t, int> reads, writes, declared, read_cases, write_cases;
};

uint32_t hex(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 16)); }

// The register reads and writes of a piece of generated C.
void add_accesses(const std::string& text, registers& r) {
  const std::regex access("VURE_vme(Rd|Wr)(Real|Uint16)\\(0x ?([0-9A-F]+)");
  for (std::sregex_iterator m(text.begin(), text.end(), access), end; m != end; ++m) {
    auto& to = (*m)[1] == "Rd" ? r.reads : r.writes;
    ++to[hex((*m)[3])];
    if ((*m)[2] == "Real") ++to[hex((*m)[3]) + 2];
  }
}

registers registers_of(const workdir& w) {
  registers r;
  for (const auto& e : std::filesystem::directory_iterator(w.path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("tmp_", 0) != 0 || e.path().extension() != ".c" || n == "tmp_rtx.c") continue;
    add_accesses(w.read(n), r);
  }
  const std::string h = w.read("tmp_sim.h");
  const std::regex decl("extern \"C\" uint16 \\*wx([0-9A-F]+);");
  for (std::sregex_iterator m(h.begin(), h.end(), decl), end; m != end; ++m) ++r.declared[hex((*m)[1])];
  const std::string rtx = w.read("tmp_rtx.c");
  const size_t rd = rtx.find("Uint16 VURE_vmeRdUint16("), wr = rtx.find("void VURE_vmeWrUint16(");
  EXPECT_TRUE(rd != std::string::npos && wr != std::string::npos);
  const std::string read_fn = rd < wr ? rtx.substr(rd, wr - rd) : rtx.substr(rd);
  const std::string write_fn = rd < wr ? rtx.substr(wr) : rtx.substr(wr, rd - wr);
  const std::regex label("case 0x([0-9A-F]+):");
  for (std::sregex_iterator m(read_fn.begin(), read_fn.end(), label), end; m != end; ++m) ++r.read_cases[hex((*m)[1])];
  for (std::sregex_iterator m(write_fn.begin(), write_fn.end(), label), end; m != end; ++m)
    ++r.write_cases[hex((*m)[1])];
  return r;
}

// Every register declared once with at most one case each way, every one
// the program reads in the read switch, and every one it writes in the
// write switch but those of not_mapped.
void expect_each_register_once(const registers& r, const std::set<uint32_t>& not_mapped = {}) {
  for (const auto& [a, n] : r.declared) EXPECT_EQ(n, 1) << "declared: " << std::hex << a;
  for (const auto& [a, n] : r.read_cases) EXPECT_EQ(n, 1) << "read case: " << std::hex << a;
  for (const auto& [a, n] : r.write_cases) EXPECT_EQ(n, 1) << "write case: " << std::hex << a;
  for (const auto& [a, n] : r.reads) EXPECT_EQ(r.read_cases.count(a), 1u) << "read, not declared: " << std::hex << a;
  for (const auto& [a, n] : r.writes)
    EXPECT_EQ(r.write_cases.count(a), not_mapped.count(a) ? 0u : 1u) << "written: " << std::hex << a;
}

// The rows of a signal table whose block column is the block.
int rows_of(const std::string& table, const std::string& block) {
  int n = 0;
  for (size_t at = 0; (at = table.find(",\"" + block + "\",", at)) != std::string::npos; ++at) ++n;
  return n;
}

e2e::result simulate(workdir& w, const std::string& app_text) {
  w.use_real_host_compilers();
  w.write("app.CDR", app::file(app_text));
  return w.run({"app", "AUTORUN", "SIMULATE"}, "", "CODER_TOOL_ROOT=" + e2e::quote(BUILT_TOOL_ROOT));
}

// A J1939 network with every message kind: a READ_A named by 23 entries of
// a J1939_RDMP, a WRITE_A named twice by a J1939_BAM and again by a
// CAN_WRITE and a CAN_MSG, a READ_A in a CAN_READ and a J1939_MSG, a curve
// sent by a J1939_CURV, and a gas valve named twice.
std::string j1939_app() {
  return zeph({"CAN.PA"}) + block("CAN_PORT", "CAN.PA", {{"CAN_NTW_1", "CAN.JN"}, {"CAN_P_STAT", "CAN.PS"}}) +
         block("CAN_P_STAT", "CAN.PS") +
         block("J1939_NTW", "CAN.JN", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}},
               {{"RPTtx", "Tx_PGN_", {"CAN.CW", "CAN.BAM", "CAN.CV"}},
                {"RPTmsg", "MSG_", {"CAN.CM"}},
                {"RPTrcv", "Rcv_PGN_", {"CAN.CR", "CAN.RD", "CAN.JM"}},
                {"RPT_VZ_DEV", "VZ_DEV_", {"CAN.MV", "CAN.MV"}}}) +
         block("CAN_WRITE", "CAN.CW", {{"MSG_NMBR", "65280"}},
               {{"RPT", "DATA_", {"CAN.WA", "CAN.WI", "CAN.WY", "CAN.WB1", "CAN.WB2", "CAN.WB3", "CAN.WB4"}}}) +
         block("J1939_BAM", "CAN.BAM", {{"MSG_NMBR", "65281"}},
               {{"RPT", "DATA_", {"CAN.WA", "CAN.BA", "CAN.WA", "CAN.BI", "CAN.BA"}}}) +
         block("J1939_CURV", "CAN.CV", {{"CURVE_BLK", "CAN.K.A_CURVE2"}, {"MSG_NMBR", "65286"}}) +
         block("A_CURVE2", "CAN.K",
               {{"NUM_PTS", "3"},
                {"X_IN", "1.0"},
                {"FILE", "cv.dat"},
                {"X_TABLE", "XT"},
                {"SEL_X", "0.0"},
                {"NEW_Z", "0.0"},
                {"HI_LIM", "100.0"},
                {"LO_LIM", "0.0"},
                {"SLEW_RATE", "1.0"}}) +
         block("CAN_MSG", "CAN.CM", {{"CAN_ID_EN", "TRUE"}, {"CAN_ID", "65282"}},
               {{"RPT", "DATA_", {"CAN.MA", "CAN.WA"}}}) +
         block("CAN_READ", "CAN.CR", {{"MSG_NMBR", "65283"}},
               {{"RPT", "DATA_", {"CAN.RA", "CAN.RI", "CAN.RY", "CAN.RB1", "CAN.RB2", "CAN.RB3", "CAN.RB4"}}}) +
         block("J1939_RDMP", "CAN.RD", {{"MSG_NMBR", "65284"}},
               {{"RPT", "DATA_", times(23, "CAN.RDA") + times(4, "CAN.RDB")}}) +
         block("J1939_MSG", "CAN.JM", {{"MSG_NMBR", "65285"}}, {{"RPT", "DATA_", {"CAN.JA", "CAN.RA"}}}) +
         block("J1939_MVIX", "CAN.MV", {{"NODE_ID", "30"}, {"FLOW_RATE", "10.0"}}) +
         block("WRITE_A", "CAN.WA", {{"AIN", "1.5"}}) + block("WRITE_I", "CAN.WI", {{"IIN", "3"}}) +
         block("WR_BYTE", "CAN.WY") + can_test::blocks("WRITE_B", can_test::names("CAN.WB", 4)) +
         block("WRITE_A", "CAN.BA", {{"AIN", "2.5"}}) + block("WRITE_I", "CAN.BI", {{"IIN", "4"}, {"BITS", "32"}}) +
         block("WRITE_A", "CAN.MA", {{"AIN", "CAN.RA.AOUT"}}) + block("READ_A", "CAN.RA") + block("READ_I", "CAN.RI") +
         block("READ_BYTE", "CAN.RY") + can_test::blocks("READ_B", can_test::names("CAN.RB", 4)) +
         block("READ_A", "CAN.RDA") + block("READ_B", "CAN.RDB") + block("READ_A", "CAN.JA") + app::add_1;
}

TEST(SimCanLibrary, J1939MessagesBuild) {
  workdir w;
  w.write("cv.dat", "XT = [\n0 10 20]\n");
  const e2e::result r = simulate(w, j1939_app());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "Successful build of application \"app\"\n")) << r.out;
  const registers regs = registers_of(w);
  const std::string itab = w.read("tmp_itab.txt"), otab = w.read("tmp_otab.txt");
  // The J1939_BAM and the J1939_CURV map nothing: the two signals that only
  // the BAM names (a real and a 32-bit integer, two registers each) have no
  // row and no register; the WRITE_A it shares with the CAN_WRITE has both.
  const std::string vlsp = w.read("tmp_vlsp.c");
  const size_t fill = vlsp.find("void tmpPackNextDataCAN_BAM_");
  ASSERT_NE(fill, std::string::npos) << vlsp;
  registers bam;
  add_accesses(vlsp.substr(fill, vlsp.find("\nvoid ", fill + 1) - fill), bam);
  std::set<uint32_t> bam_only;
  for (const auto& [a, n] : bam.writes)
    if (!regs.declared.count(a)) bam_only.insert(a);
  EXPECT_EQ(bam.writes.size(), 6u);
  EXPECT_EQ(bam_only.size(), 4u);
  EXPECT_EQ(rows_of(otab, "CAN.BA") + rows_of(otab, "CAN.BI"), 0) << otab;
  expect_each_register_once(regs, bam_only);
  // The READ_A of 23 entries is read 23 times at one register and has one row.
  EXPECT_EQ(rows_of(itab, "CAN.RDA"), 1) << itab;
  std::map<int, int> reads_per_count;
  for (const auto& [a, n] : regs.reads) ++reads_per_count[n];
  EXPECT_EQ(reads_per_count[23], 2) << "the high and the low word of the READ_A";
  // A signal named by several messages, and the gas valve named twice, have
  // their rows once.
  EXPECT_EQ(rows_of(otab, "CAN.WA"), 1) << otab;
  EXPECT_EQ(rows_of(itab, "CAN.RA"), 1) << itab;
  EXPECT_EQ(rows_of(itab, "CAN.MV") + rows_of(otab, "CAN.MV"), 37);
  EXPECT_EQ(rows_of(itab, "CAN.PS"), 3);
}

// Two custom networks, one status block named by both ports, a CAN_WRITE
// named twice in a transmit list, signals named twice in one message and
// in several, a CAN_WRITE enabled through a link and one switched off.
std::string custom_app() {
  auto message = [](const char* id, gen_test::values v = {}) {
    v.emplace("CAN_ID_EN", "TRUE");
    v.emplace("CAN_ID", id);
    return v;
  };
  return zeph({"CAN.PA", "CAN.PB"}) + block("CAN_PORT", "CAN.PA", {{"CAN_NTW_1", "CAN.CU"}, {"CAN_P_STAT", "CAN.PS"}}) +
         block("CAN_PORT", "CAN.PB", {{"CAN_NTW_1", "CAN.CU2"}, {"CAN_P_STAT", "CAN.PS"}}) +
         block("CAN_P_STAT", "CAN.PS") +
         block("CUSTOM_NTW", "CAN.CU", {{"CAN_NTW_EN", "TRUE"}},
               {{"RPTtx", "Tx_", {"CAN.CW", "CAN.CW2", "CAN.CW"}},
                {"RPTmsg", "MSG_", {"CAN.CM"}},
                {"RPTrcv", "Rcv_", {"CAN.CR", "CAN.CR2"}}}) +
         block("CUSTOM_NTW", "CAN.CU2", {{"CAN_NTW_EN", "TRUE"}, {"CUSTOM_ID", "1"}},
               {{"RPTtx", "Tx_", {"CAN.CW3"}}, {"RPTrcv", "Rcv_", {"CAN.CR3"}}}) +
         block("CAN_WRITE", "CAN.CW", message("256"), {{"RPT", "DATA_", {"CAN.WA", "CAN.WA"}}}) +
         block("CAN_WRITE", "CAN.CW2", message("257", {{"CAN_WR_EN", "CAN.RB.BOUT"}}),
               {{"RPT", "DATA_", std::vector<std::string>{"CAN.WA", "CAN.WI", "CAN.WY"} + times(4, "CAN.WB")}}) +
         block("CAN_WRITE", "CAN.CW3", message("260", {{"CAN_WR_EN", "FALSE"}}), {{"RPT", "DATA_", {"CAN.WA3"}}}) +
         block("CAN_MSG", "CAN.CM", message("258"),
               {{"RPT", "DATA_", std::vector<std::string>{"CAN.WI"} + times(4, "CAN.MB")}}) +
         block("CAN_READ", "CAN.CR", message("259"), {{"RPT", "DATA_", {"CAN.RA", "CAN.RA"}}}) +
         block("CAN_READ", "CAN.CR2", message("261"),
               {{"RPT", "DATA_", std::vector<std::string>{"CAN.RA", "CAN.RI", "CAN.RY"} + times(4, "CAN.RB")}}) +
         block("CAN_READ", "CAN.CR3", message("262", {{"ENDIAN", "TRUE"}}),
               {{"RPT", "DATA_", {"CAN.RA", "CAN.RI32"}}}) +
         block("WRITE_A", "CAN.WA", {{"AIN", "CAN.RA.AOUT"}}) + block("WRITE_A", "CAN.WA3", {{"AIN", "1.0"}}) +
         block("WRITE_I", "CAN.WI", {{"IIN", "3"}}) + block("WR_BYTE", "CAN.WY") + block("WRITE_B", "CAN.WB") +
         block("WRITE_B", "CAN.MB", {{"BIN", "CAN.RB.BOUT"}}) + block("READ_A", "CAN.RA") + block("READ_I", "CAN.RI") +
         block("READ_I", "CAN.RI32", {{"BITS", "32"}}) + block("READ_BYTE", "CAN.RY") + block("READ_B", "CAN.RB") +
         app::add_1;
}

TEST(SimCanLibrary, CustomNetworksBuild) {
  workdir w;
  const e2e::result r = simulate(w, custom_app());
  ASSERT_EQ(r.code, 0) << r.out;
  expect_each_register_once(registers_of(w));
  const std::string itab = w.read("tmp_itab.txt"), otab = w.read("tmp_otab.txt");
  EXPECT_EQ(rows_of(itab, "CAN.PS"), 3) << itab;
  for (const char* in : {"CAN.RA", "CAN.RI", "CAN.RI32", "CAN.RY", "CAN.RB"}) EXPECT_EQ(rows_of(itab, in), 1) << in;
  for (const char* out : {"CAN.WA", "CAN.WI", "CAN.WY", "CAN.WB", "CAN.MB"}) EXPECT_EQ(rows_of(otab, out), 1) << out;
  // The signal of the switched-off message took no register.
  EXPECT_EQ(rows_of(otab, "CAN.WA3"), 0) << otab;
}

// A CANopen network on a port the main card names twice: messages, a
// CAN_READ named twice in the PDO list, devices, ignition controllers and
// SDO clients; one SDO reads a byte named by two entries, one has no
// trigger and so no code.
std::string canopen_app() {
  auto device = [](const char* type, const char* name, const char* node, gen_test::values v = {},
                   const std::vector<can_test::list>& lists = {}) {
    v.emplace("NODE_ID", node);
    return block(type, name, input_constants(type, v), lists);
  };
  return zeph({"CAN.PA", "CAN.PA"}) + block("CAN_PORT", "CAN.PA", {{"CAN_NTW_1", "CAN.CO"}, {"CAN_P_STAT", "CAN.ST"}}) +
         block("CAN_P_STAT", "CAN.ST") +
         block("COPEN_NTW", "CAN.CO", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "5"}},
               {{"RPTpdo", "PDO_", {"CAN.CR", "CAN.CW", "CAN.K", "CAN.Z", "CAN.M", "CAN.I", "CAN.CR"}},
                {"RPTnmt", "MSG_", {"CAN.CM", "CAN.SDO", "CAN.SDO2", "CAN.SDO3"}}}) +
         block("CAN_READ", "CAN.CR", {{"MSG_NMBR", "1"}, {"NODE_ID", "9"}}, {{"RPT", "DATA_", {"CAN.RA", "CAN.RA"}}}) +
         block("CAN_WRITE", "CAN.CW", {{"MSG_NMBR", "1"}}, {{"RPT", "DATA_", {"CAN.WA", "CAN.WA"}}}) +
         block("CAN_MSG", "CAN.CM", {{"MSG_NMBR", "1536"}, {"NODE_ID", "9"}},
               {{"RPT", "DATA_", {"CAN.WI", "CAN.WA"}}}) +
         device("CO_SDO", "CAN.SDO", "9", {{"DN_TRIG", "CAN.CR.NEW_DATA"}, {"UP_TRIG", "CAN.CR.MSG_TO"}},
                {{"RPTw", "DATA_TX_", {"CAN.WI", "CAN.WI"}}, {"RPTr", "DATA_RX_", {"CAN.SY", "CAN.SY"}}}) +
         device("CO_SDO", "CAN.SDO2", "10", {{"UP_TRIG", "CAN.CR.NEW_DATA"}},
                {{"RPTw", "DATA_TX_", {"CAN.WB"}}, {"RPTr", "DATA_RX_", {"CAN.SA"}}}) +
         device("CO_SDO", "CAN.SDO3", "11", {}, {{"RPTw", "DATA_TX_", {"CAN.WN"}}, {"RPTr", "DATA_RX_", {"CAN.SN"}}}) +
         device("CO_KVQ", "CAN.K", "1") + device("CO_ZMR", "CAN.Z", "3") + device("CO_MORVIX", "CAN.M", "4") +
         device("CO_IC4730", "CAN.I", "7", {}, {{"RPTcoil", "COIL_", {"CAN.C1", "CAN.C2"}}}) +
         block("COIL_CNFG", "CAN.C1", {{"APPLY", "FALSE"}}) + block("COIL_CNFG", "CAN.C2", {{"COIL_NUM", "2"}}) +
         block("WRITE_A", "CAN.WA", {{"AIN", "CAN.RA.AOUT"}}) + block("WRITE_I", "CAN.WI", {{"IIN", "7"}}) +
         block("WRITE_B", "CAN.WB") + block("WRITE_B", "CAN.WN") + block("READ_A", "CAN.RA") +
         block("READ_A", "CAN.SA") + block("READ_BYTE", "CAN.SY") + block("READ_B", "CAN.SN") + app::add_1;
}

TEST(SimCanLibrary, CanopenNetworkBuilds) {
  workdir w;
  const e2e::result r = simulate(w, canopen_app());
  ASSERT_EQ(r.code, 0) << r.out;
  const registers regs = registers_of(w);
  expect_each_register_once(regs);
  const std::string itab = w.read("tmp_itab.txt"), otab = w.read("tmp_otab.txt");
  EXPECT_EQ(rows_of(itab, "CAN.CO"), 9) << itab;
  EXPECT_EQ(rows_of(itab, "CAN.ST"), 3) << itab;
  EXPECT_EQ(rows_of(itab, "CAN.K") + rows_of(otab, "CAN.K"), 22);
  for (const char* in : {"CAN.RA", "CAN.SA", "CAN.SY"}) EXPECT_EQ(rows_of(itab, in), 1) << in;
  for (const char* out : {"CAN.WA", "CAN.WI", "CAN.WB"}) EXPECT_EQ(rows_of(otab, out), 1) << out;
  // The SDO without a trigger has no code: its signals have no register.
  EXPECT_EQ(rows_of(itab, "CAN.SN") + rows_of(otab, "CAN.WN"), 0);
}

}  // namespace
