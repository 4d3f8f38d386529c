// Whole runs with shared-memory regions carried by CAN ports of the ZEPH
// main card: the description file, the ld line, the region code and the
// CAN transport, for the target build; nothing of it in the simulation
// build; and the refusals.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "can/can_fixture.h"
#include "core/app_builder.h"
#include "e2e.h"

using can_test::block;
using can_test::port;
using e2e::contains;
using gen_test::count_of;

namespace {

std::string main_card(const gen_test::values& pins) {
  return gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", pins);
}

// The network of CAN_02: a J1939 network with a transmit message, or
// another type with nothing on it.
std::string network_b(const std::string& type) {
  if (type != "J1939_NTW") return block(type, "CAN.J", {{"CAN_NTW_EN", "TRUE"}});
  return block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}, {{"RPTtx", "Tx_PGN_", {"CAN.W1"}}});
}

// CAN_01 and CAN_03 carry the consumer, CAN_02 (on a J1939 network) the producer.
std::string ports(const std::string& prod, const std::string& cons, const std::string& j1939_type = "J1939_NTW") {
  return main_card({{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}, {"CAN_03", "CAN.PC"}}) +
         port("CAN.PA", "CAN.CU", {{"CAN_P_STAT", "CAN.ST1"}, {"SH_MEM_1", cons}}) +
         port("CAN.PB", "CAN.J", {{"CAN_P_STAT", "CAN.ST2"}, {"SH_MEM_1", prod}}) +
         port("CAN.PC", "CAN.CU2", {{"CAN_P_STAT", "CAN.ST3"}, {"SH_MEM_1", cons}}) +
         block("CAN_P_STAT", "CAN.ST1") + block("CAN_P_STAT", "CAN.ST2") + block("CAN_P_STAT", "CAN.ST3") +
         block("CUSTOM_NTW", "CAN.CU", {{"CAN_NTW_EN", "TRUE"}}, {{"RPTrcv", "Rcv_", {"CAN.R1"}}}) +
         block("CUSTOM_NTW", "CAN.CU2", {{"CAN_NTW_EN", "TRUE"}}, {{"RPTrcv", "Rcv_", {"CAN.R2"}}}) +
         network_b(j1939_type) + block("CAN_READ", "CAN.R1", {{"CAN_ID_EN", "TRUE"}}) +
         block("CAN_READ", "CAN.R2", {{"CAN_ID_EN", "TRUE"}}) + block("CAN_WRITE", "CAN.W1");
}

// Three booleans, two floats and a timer of 2.5 s; the other groups hold
// one blank entry each.
std::string producer(const std::string& name = "S.PROD") {
  gen_test::values v = {{"RATEGRP", "\"10\""}, {"REG_NMBR", "5"}, {"VERSION", "2"}, {"SOURCE_ID", "3"},
                        {"BOOL_1", "TRUE"},    {"BOOL_2", "FALSE"}, {"BOOL_3", "TRUE"}, {"ANALOG_1", "1.5"},
                        {"ANALOG_2", "2.5"},   {"TIMER_1", "2.5"},   {"SYNC_TRIG", "FALSE"}};
  return gen_test::template_block("SH_MEM_PROD", name, v, {{"BOOL_RPT", 3}, {"ANALOG_RPT", 2}});
}

std::string consumer(const std::string& name = "S.CONS") {
  gen_test::values v = {{"RATEGRP", "\"10\""}, {"RESET", "FALSE"},      {"REG_NMBR", "6"},     {"VERSION", "1"},
                        {"SOURCE_ID", "4"},    {"UINT8_ENABLE", "FALSE"}, {"B_DFLT_1", "TRUE"}, {"B_DFLT_2", "FALSE"},
                        {"UI8_DFLT_1", "7"},   {"T_DFLT_1", "1.5"}};
  // Only the boolean and timer groups are switched on.
  for (const char* g : {"INT8_ENABLE", "UINT16_ENABLE", "INT16_ENABLE", "UINT32_ENABLE", "INT_ENABLE", "ANALOG_ENABLE",
                        "STRING_ENABLE"})
    v[g] = "FALSE";
  return gen_test::template_block("SH_MEM_CONS", name, v, {{"BOOL_RPT", 2}});
}

// The region component's functions for the regions of a description file,
// declared without prototypes, in the folder's own UVK_SharedMemoryRegion.h.
void declare_regions(const e2e::workdir& w) {
  const std::string xml = w.read("UVKSharedMemoryRegion.xml");
  std::string h = "#include \"coder_runtime.h\"\n";
  for (size_t at = xml.find("name=\""); at != std::string::npos; at = xml.find("name=\"", at + 1)) {
    const size_t b = at + 6;
    const std::string n = xml.substr(b, xml.find('"', b) - b);
    std::string u = n;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    h += "extern int sUVK_SharedMemoryRegion_" + n + "_ActiveBus;\n";
    h += "extern VLBOOLEAN sUVK_SharedMemoryRegion_" + n + "_VersionConfigErrorFlag;\n";
    h += "#define UVK_SHAREDMEMORYREGION_" + u + "_NUMBER_OF_PAGES 4\n";
    for (const char* f : {"SetConnectivity", "SetSourceAddress", "IncrementPageCounters", "GetMaximumAge",
                          "InitializePageCounters", "ReadPage", "GetCANIdentifier", "GetVersionPage"})
      h += std::string("int UVK_SharedMemoryRegion_") + n + "_" + f + "();\n";
    for (const char* t :
         {"Boolean", "UInt8", "Int8", "UInt16", "Int16", "UInt32", "Int32", "Float32", "Timer", "String"})
      for (const char* f : {"WriteIndex", "ReadIndex", "ReadAge"})
        h += std::string("int UVK_SharedMemoryRegion_") + n + "_" + f + t + "();\n";
  }
  e2e::write_file(w / "UVK_SharedMemoryRegion.h", h);
}

struct region_run {
  e2e::workdir w;
  e2e::result r;
  std::string xml, ld, blk, init;
  region_run(const std::string& body, bool sim = false) {
    load_template_table();
    w.write("app.CDR", app::file(std::string(app::zeph) + body + app::add_1));
    std::vector<std::string> args = {"app", "AUTORUN", "RMS_DATE=2024-01-02 03.04.05"};
    if (sim) args.push_back("SIMULATE");
    r = w.run(args);
    xml = w.read("UVKSharedMemoryRegion.xml");
    ld = w.read("ld");
    blk = w.read("tmp_blk.c");
    init = w.read("tmp_init.c");
    if (!xml.empty()) declare_regions(w);
    if (sim && r.code == 1) {
      EXPECT_EQ(w.compile_generated(), "");
    }
  }
};

}  // namespace

TEST(SharedMemoryRun, DescriptionRegionCodeAndTransport) {
  // app::zeph already names _MASTER.MAIN; the card here replaces that one.
  region_run run(ports("S.PROD", "S.CONS") + producer() + consumer());
  ASSERT_EQ(run.r.code, 0) << run.r.out;
  // One service element with both definitions, in generation order.
  EXPECT_EQ(run.xml.rfind("<Application>\n\t<InterboardSharedMemoryRegionService isBrelCoder=\"false\" "
                          "version=\"2.0.0\">\n\t\t<MemRegionDefinition name=\"",
                          0),
            0u)
      << run.xml;
  EXPECT_TRUE(contains(run.xml, "\" isProducer=\"true\" regionNumber=\"5\" version=\"2\" boolElements=\"3\" "
                                "uInt8Elements=\"0\" int8Elements=\"0\" uInt16Elements=\"0\" int16Elements=\"0\" "
                                "uInt32Elements=\"0\" int32Elements=\"0\" float32Elements=\"2\" timerElements=\"1\" "
                                "stringElements=\"0\"/>\n"))
      << run.xml;
  EXPECT_TRUE(contains(run.xml, "\" isProducer=\"false\" regionNumber=\"6\" version=\"1\" boolElements=\"2\" "
                                "uInt8Elements=\"0\""));
  EXPECT_EQ(count_of(run.xml, "<MemRegionDefinition "), 2);
  EXPECT_TRUE(contains(run.xml, "/>\n\t</InterboardSharedMemoryRegionService>\n</Application>"));
  EXPECT_EQ(run.xml.back(), '>');
  EXPECT_EQ(count_of(run.ld, "UVK_SharedMemoryRegion.o\n"), 1);
  const std::string lint = "xmllint --noout " + e2e::quote((run.w / "UVKSharedMemoryRegion.xml").string());
  EXPECT_EQ(std::system(lint.c_str()), 0);
  // The producer's writers: booleans 0 to 2, floats 0 and 1, the timer.
  EXPECT_TRUE(contains(run.blk, "_WriteIndexBoolean( (uint16_T)2U, &bTemp );\n\n"));
  EXPECT_FALSE(contains(run.blk, "_WriteIndexBoolean( (uint16_T)3U"));
  EXPECT_TRUE(contains(run.blk, "_WriteIndexFloat32( (uint16_T)1U, &r32Temp );\n\n"));
  // The reader holds 2.5 s as 2501 ms.
  EXPECT_TRUE(contains(run.blk, "     u32Seconds = 2;\n     i32Microseconds = 501000;\n"));
  EXPECT_FALSE(contains(run.blk, "WriteIndexUInt8"));
  // The consumer: a case per carrying port, its page counters by 10 per cycle.
  EXPECT_TRUE(contains(run.blk, "             case SH_MEM_REG_CAN_1:\n"));
  EXPECT_TRUE(contains(run.blk, "             case SH_MEM_REG_CAN_3:\n"));
  EXPECT_FALSE(contains(run.blk, "             case SH_MEM_REG_CAN_2:\n"));
  EXPECT_TRUE(contains(run.blk, "_IncrementPageCounters( 10U );\n"));
  EXPECT_FALSE(contains(run.blk, "ReadIndexUInt8"));
  EXPECT_TRUE(contains(run.blk, ".sec = 1;\n"));
  EXPECT_TRUE(contains(run.init, "_InitializePageCounters( );\n"));
  // The transport of the producer on CAN_02, a J1939 network in the 10 ms group.
  EXPECT_TRUE(contains(run.blk, "i16TxErrorOccurred |= UvkSharedMemoryRegionOnJ1939SendMsgNow( CANPORT_B /* Controller "
                                "Id */, UVK_SharedMemoryRegion_"));
  EXPECT_TRUE(contains(run.blk, " += 10;\n             if ( "));
  EXPECT_TRUE(contains(run.blk, " >= 1000 )\n"));
  EXPECT_TRUE(contains(run.blk, " % 10 );\n"));
  // The consumer's receive calls, one per carrying port.
  EXPECT_EQ(count_of(run.init, "_ProcessCANRx( can_msg );\n"), 2);
  EXPECT_TRUE(contains(run.init, "_ActiveBus==SH_MEM_REG_CAN_3)\n"));
}

TEST(SharedMemoryRun, SimulationBuildWritesNoRegion) {
  region_run run(ports("S.PROD", "S.CONS") + producer() + consumer(), true);
  EXPECT_EQ(run.r.code, 0) << run.r.out;
  EXPECT_EQ(run.xml, "");
  EXPECT_FALSE(contains(run.ld, "UVK_SharedMemoryRegion.o"));
  EXPECT_FALSE(contains(run.blk, "UVK_SharedMemoryRegion_"));
  EXPECT_FALSE(contains(run.init, "ProcessCANRx"));
}

TEST(SharedMemoryRun, Refusals) {
  const struct {
    const char* what;
    std::string body;
    const char* message;
  } cases[] = {
      {"no transport", ports("", "S.CONS") + producer() + consumer(),
       "Error:  SH_MEM_PROD block S.PROD must reference at least one physical transport block.\n"},
      {"gap", ports("S.PROD", "S.CONS") + consumer() +
                  gen_test::template_block("SH_MEM_PROD", "S.PROD",
                                           {{"RATEGRP", "\"10\""},
                                            {"REG_NMBR", "1"},
                                            {"VERSION", "1"},
                                            {"SOURCE_ID", "3"},
                                            {"SYNC_TRIG", "FALSE"},
                                            {"BOOL_2", "TRUE"}},
                                           {{"BOOL_RPT", 2}}),
       "The BOOL_1 input for block S.PROD is blank, please specify only memory regions with consecutive non-blank "
       "repeat fields."},
      {"real-time network", ports("S.PROD", "S.CONS", "RT_CAN_NTW") + producer() + consumer(),
       "Error:  CAN port must have a network defined when SHD_MEM_DEF is defined.\n"},
  };
  for (const auto& c : cases) {
    region_run run(c.body);
    run.w.skip_compile_check();
    EXPECT_EQ(run.r.code, 2) << c.what << "\n" << run.r.out;
    EXPECT_TRUE(contains(run.r.out, c.message)) << c.what << "\n" << run.r.out;
  }
}

// A description file that cannot be created ends the run rather than
// leaving the region without its definition and code.
TEST(SharedMemoryRun, UnwritableDescriptionEndsTheRun) {
  load_template_table();
  e2e::workdir w;
  w.skip_compile_check();
  std::filesystem::create_directory(w / "UVKSharedMemoryRegion.xml");
  w.write("app.CDR", app::file(std::string(app::zeph) + ports("S.PROD", "S.CONS") + producer() + consumer() +
                               app::add_1));
  auto r = w.run({"app", "AUTORUN", "RMS_DATE=2024-01-02 03.04.05"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "Unable to open output file UVKSharedMemoryRegion.xml\n")) << r.out;
}

// A region whose lists are all written with no entries (the count line 0
// and the placeholder entry) carries no element, and its code compiles.
TEST(SharedMemoryRun, RegionsWithEveryListEmpty) {
  load_template_table();
  gen_test::counts none;
  for (const char* g : {"BOOL_RPT", "UINT8_RPT", "INT8_RPT", "UINT16_RPT", "INT16_RPT", "UINT32_RPT", "INT_RPT",
                        "ANALOG_RPT", "TIMER_RPT", "STRING_RPT"})
    none[g] = 0;
  const std::string prod = gen_test::template_block(
      "SH_MEM_PROD", "S.PROD",
      {{"RATEGRP", "\"10\""}, {"REG_NMBR", "5"}, {"VERSION", "2"}, {"SOURCE_ID", "3"}, {"SYNC_TRIG", "FALSE"}}, none);
  const std::string cons = gen_test::template_block(
      "SH_MEM_CONS", "S.CONS",
      {{"RATEGRP", "\"10\""}, {"RESET", "FALSE"}, {"REG_NMBR", "6"}, {"VERSION", "1"}, {"SOURCE_ID", "4"}}, none);
  region_run run(ports("S.PROD", "S.CONS") + prod + cons);
  ASSERT_EQ(run.r.code, 0) << run.r.out;
  EXPECT_EQ(count_of(run.xml, " boolElements=\"0\" uInt8Elements=\"0\" int8Elements=\"0\" uInt16Elements=\"0\" "
                              "int16Elements=\"0\" uInt32Elements=\"0\" int32Elements=\"0\" float32Elements=\"0\" "
                              "timerElements=\"0\" stringElements=\"0\"/>\n"),
            2)
      << run.xml;
  EXPECT_FALSE(contains(run.blk, "_WriteIndex")) << run.blk;
  EXPECT_FALSE(contains(run.blk, "_ReadIndex")) << run.blk;
}
