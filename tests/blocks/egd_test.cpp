// The EGD exchange blocks: consumer and producer tables, start and stop
// calls, per-cycle code, port checks, limits and the run-wide port counters.
#include <sstream>
#include <string>

#include "table_blocks_fixture.h"

using tbt::has;
using tbt::rec;

namespace {

// The text without the generator's marking comments.
std::string unmarked(const std::string& text) {
  // Keeps every line that starts with neither generator marker (rfind with position 0 is a prefix
  // test) and re-appends a newline to each, so the result always ends in "\n" unless nothing is
  // kept, which gives "".
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("/* Generated in egd.cpp, ", 0) != 0 && line.rfind("/* End generated in egd.cpp, ", 0) != 0)
      out += line + "\n";
  return out;
}

// The five outputs every EGD block writes to; "code" stands for the per-cycle code buffer rather
// than a named file, as egd_app::file shows.
const char* const files[] = {"tmp_hdr.h", "tmp_ram.c", "tmp_init.c", "f_kill", "code"};

// Adds EGD helpers to tbt::app; f keeps the manual links made with f.link for the life of the test
// object.
struct egd_app : tbt::app {
  tbt::feeds f;
  std::string file(const std::string& name) { return name == "code" ? g.code() : text(name); }
  std::string plain(const std::string& name) { return unmarked(file(name)); }
  // Links every port of b to the UDP_P block's output.
  void ports(ust_block* b, int n, const std::string& udp = "UDP1") {
    ust_block* u = g.block(udp);
    // Field 3 of the UDP_P block is its output, and mr_i[50] is the storage the expected init and
    // kill text later use for the UDP handle.
    for (int p = 1; p <= n; ++p) gen_fixture::link(rec(b, "PORT_" + std::to_string(p)), u->flds.at(3), "mr_i[50]");
  }
};

// 18246 is the only UDP port an EGD consumer accepts, so the default lets every non-error case
// pass the port check.
std::string udp(const std::string& name, const std::string& port = "18246") {
  return tbt::block("UDP_P", name, {{"S_PORT", port}});
}

// Fills each port p with P_ID_k_p = 10*k and EXC_NUM_p = 5; these reach the init text as
// "mr_i[609] = 10;" up to "= 40;" and "mr_i[606] = 5;".
std::string consumer(const std::string& name, int ports, const std::vector<std::string>& items,
                     tbt::values v = {}) {
  for (int p = 1; p <= ports; ++p) {
    std::string s = std::to_string(p);
    for (int k = 1; k <= 4; ++k) v.emplace("P_ID_" + std::to_string(k) + "_" + s, std::to_string(10 * k));
    v.emplace("EXC_NUM_" + s, "5");
  }
  // Items go in EGD_C_1, EGD_C_2, ... in the given order, so the first item becomes table row 0.
  for (size_t i = 0; i < items.size(); ++i) v.emplace("EGD_C_" + std::to_string(i + 1), items[i]);
  // RPTp sets the port count and RPT the item count, so both repeat groups match the fields filled
  // above.
  return tbt::block("EGD_CON", name, v, {{"RPTp", ports}, {"RPT", static_cast<int>(items.size())}});
}

// Every port gets producer ID parts of 1, the IP parts 192, 168, 1, 2 and exchange number 7, all
// of which show up as constant copies in the expected init text.
std::string producer(const std::string& name, int ports, int items, tbt::values v = {}) {
  for (int p = 1; p <= ports; ++p) {
    std::string s = std::to_string(p);
    for (int k = 1; k <= 4; ++k) v.emplace("P_ID_" + std::to_string(k) + "_" + s, "1");
    const char* ip[] = {"192", "168", "1", "2"};
    for (int k = 1; k <= 4; ++k) v.emplace("P_IP_" + std::to_string(k) + "_" + s, ip[k - 1]);
    v.emplace("EXC_NUM_" + s, "7");
  }
  // A constant period of 100 becomes "mr_i[626] = 100;" in the first producer test; a blank value
  // lets a test link XFER_RATE instead.
  v.emplace("XFER_RATE", "100");
  return tbt::block("EGD_PROD", name, v, {{"RPTp", ports}, {"RPT", items}});
}

// One unused port slot in EGDCreateProducer: "0" followed by 14 &egd_tmp, the same 15 arguments a
// real port group passes.
const char* const filler =
    "0,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,"
    "&egd_tmp,&egd_tmp";

}  // namespace

// One port, one real and one integer item, checked text by text in every output.
TEST(EgdConsumer, OnePortTwoItems) {
  egd_app a;
  a.read(udp("UDP1") + tbt::block("EGD_A", "EA1", {}) + tbt::block("EGD_I", "EI1", {}) +
         consumer("EC1", 1, {"EA1", "EI1"}));
  // The second argument places the block's storage, which is why EA1 appears as mr_r[100] and EI1
  // as mr_i[110].
  ust_block* ea = a.block("EA1", 100);
  ust_block* ei = a.block("EI1", 110);
  ust_block* b = a.block("EC1");
  a.ports(b, 1);
  const std::string cn = b->cname;
  // A non-default rate group, so the check below can see items being moved to it.
  b->rg = 7;
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  // -1 marks a run that finished without stopping; the error cases expect 2.
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(ea->rg, 7) << "the items move into the consumer's rate group";
  EXPECT_EQ(ei->rg, 7);
  EXPECT_EQ(egd_consumer_count, 1);
  // Each output must open with the consumer's start marker, contain its end marker and end in a
  // newline.
  for (const char* f : files) {
    std::string t = a.file(f);
    EXPECT_EQ(t.rfind("/* Generated in egd.cpp, egd_con Line ", 0), 0u) << f << ": " << t;
    EXPECT_TRUE(has(t, "/* End generated in egd.cpp, egd_con Line ")) << f;
    EXPECT_EQ(t.back(), '\n');
  }
  // Storage of the port from 600: MCAST_T_ 600, MCAST_O_ 601, MCAST_H_ 602, UPDATE_T_ 603, LNK_ERR_ 604,
  // STATUS_ 605, TEXC_NUM_ 606, TTME_OUT_ 607, T_ENABLE_ 608, TP_ID_1_ to TP_ID_4_ 609-612; TDLY_TIME 613.
  EXPECT_EQ(a.plain("code"),
            "if ( (mr_b[604] == TRUE))\n"
            "   {\n"
            "   if (REAL_GEQ(mr_r[613],RC_0_0))\n"
            "      {\n"
            "      mr_r[100] = 0.0;\n"
            "      mr_i[110] = 0;\n"
            "      }\n"
            "   else\n"
            "      mr_r[613] = REAL_ADD(mr_r[613],RC_10_0);\n"
            "   }\n"
            "else\n"
            "   mr_r[613] = RC_0_0;\n");
  // The per-cycle code checked above zeroes every item once the delay in 613 reaches zero while
  // LNK_ERR is TRUE, adds RC_10_0 to the delay otherwise, and resets it when the link is good. The
  // buffer size is 40 plus the data: 4 bytes for the real and 2 for the integer give 46.
  EXPECT_EQ(a.plain("tmp_ram.c"), "struct EGDConsumer " + cn + "[] = \n   {\n"
                                  "   {   0, &mr_r[100], 0},\n"
                                  "   {   1, &mr_i[110], 0},\n"
                                  "   {-1, (void *)-1, 0},\n"
                                  "   };\n"
                                  "char _" + cn + "Buf1[46];\n");
  // Each table and port buffer is also declared extern for other units.
  EXPECT_EQ(a.plain("tmp_hdr.h"), "extern struct EGDConsumer " + cn + "[];\nextern char _" + cn + "Buf1[];\n");
  // Constants go into port storage before CreateConsumer gets their addresses, and T_ENABLE is set
  // TRUE only after the call.
  EXPECT_EQ(a.plain("tmp_init.c"),
            "   mr_i[609] = 10;\n   mr_i[610] = 20;\n   mr_i[611] = 30;\n   mr_i[612] = 40;\n"
            "   mr_i[606] = 5;\n   mr_i[600] = 0;\n   mr_i[601] = 1;\n   mr_i[607] = 100;\n"
            "   CreateConsumer(0,&mr_i[609], &mr_i[610], &mr_i[611], &mr_i[612], \n"
            "&mr_i[606] ,&mr_i[600] ,&mr_i[601] ,&mr_i[602] ,&mr_i[50], &mr_i[607] ,&mr_b[604], &mr_i[605], "
            "&mr_t[603], _" + cn + "Buf1, 46, " + cn + ",&mr_b[608]);\n"
            "   mr_b[608] = TRUE;\n");
  // Kill code is guarded per consumer number: it leaves the multicast group, kills the process and
  // closes the semaphore.
  EXPECT_EQ(a.plain("f_kill"),
            "   if (_EGDConsumerID[0] != 0)\n"
            "   {\n"
            "         EGDRemoveMCastGroup(mr_i[50],0,1);\n"
            "      VLOS_KillProcess(_EGDConsumerID[0]);\n"
            "      VLOS_CloseSemaphore(EGDConsumerMasterPtr[0].SignalID);\n"
            "   }\n");
  // The generated text must compile with no diagnostics.
  EXPECT_EQ(a.compile_check(), "");
}

// Consumer numbers and port storage run on across blocks: EC1 uses numbers 0 to 2, EC2 uses 3 and
// 4.
TEST(EgdConsumer, PortsAreNumberedAcrossBlocks) {
  egd_app a;
  a.read(udp("UDP1") + tbt::block("EGD_A", "EA1", {}) + consumer("EC1", 3, {"EA1"}, {{"MCAST_NO_2", "4"}}) +
         consumer("EC2", 2, {"EA1"}));
  a.block("EA1", 100);
  ust_block* b1 = a.block("EC1");
  // EC2 at 700 keeps its ports' storage apart from EC1's, which starts at 600 with ports 13 apart.
  ust_block* b2 = a.block("EC2", 700);
  a.ports(b1, 3);
  a.ports(b2, 2);
  // Linking MCAST_NO_3 and ENABLE_3 makes the code pass those outputs instead of the port's own
  // storage.
  a.f.link(rec(b1, "MCAST_NO_3"), "mr_i[60]", 'I');
  a.f.link(rec(b1, "ENABLE_3"), "mr_b[61]", 'B');
  tbt::outcome o = tbt::run([&] {
    tbt::gen(b1);
    tbt::gen(b2);
  });
  EXPECT_EQ(o.code, -1) << o.out;
  // The counter counts ports, not blocks: 3 + 2 = 5.
  EXPECT_EQ(egd_consumer_count, 5);
  std::string code = a.plain("code");
  // The link-error test covers EC1's three ports at 604, 617 and 630, which are 13 apart.
  EXPECT_EQ(code.substr(0, code.find("   {\n")),
            "if ((mr_b[604] == TRUE) &&\n(mr_b[617] == TRUE) &&\n (mr_b[630] == TRUE))\n");
  std::string init = a.plain("tmp_init.c");
  EXPECT_TRUE(has(init, "   mr_b[604] = TRUE;\n   mr_b[617] = TRUE;\n   mr_i[606] = 5;")) << init;
  // Only the earlier ports' LNK_ERR are preset TRUE, as this pair of checks shows.
  EXPECT_FALSE(has(init, "   mr_b[630] = TRUE;\n")) << "the last port's link error is not preset";
  // Port 3 is based at 626, so the linked mr_i[60] takes the multicast slot between 632 and 627.
  EXPECT_TRUE(has(init, "&mr_i[632] ,&mr_i[60] ,&mr_i[627] ,")) << "a linked multicast group is passed itself";
  EXPECT_TRUE(has(init, ",&mr_b[61]);\n")) << "a linked enable is passed itself";
  for (int c = 0; c < 5; ++c)
    EXPECT_TRUE(has(init, "   CreateConsumer(" + std::to_string(c) + ",&mr_i[")) << c;
  // EC2's second port gets Buf2 of 44 bytes: 40 plus one 4-byte real.
  EXPECT_TRUE(has(init, "_" + b2->cname + "Buf2, 44, " + b2->cname + ",")) << init;
  std::string kill = a.plain("f_kill");
  // The constant group 4 from MCAST_NO_2 is written into the guard as a literal, and the linked
  // one as its storage.
  EXPECT_TRUE(has(kill, "   if (_EGDConsumerID[1] != 0)\n   {\n      if (4 != 0)\n         EGDRemoveMCastGroup(mr_i[50],4,1);\n"))
      << kill;
  // Number 2 is EC1's third port, whose group comes from mr_i[60].
  EXPECT_TRUE(has(kill, "   if (_EGDConsumerID[2] != 0)\n   {\n      if (mr_i[60] != 0)\n")) << kill;
  EXPECT_TRUE(has(kill, "      VLOS_CloseSemaphore(EGDConsumerMasterPtr[4].SignalID);\n")) << kill;
  EXPECT_EQ(a.compile_check(), "");
}

// Under simulation creation runs only on first init, and the simulated port table replaces the UDP
// handle.
TEST(EgdConsumer, Simulation) {
  egd_app a;
  a.read(udp("UDP1") + tbt::block("EGD_I", "EI1", {}) + consumer("EC1", 1, {"EI1"}, {{"MCAST_NO_1", "3"}}));
  a.block("EI1", 100);
  ust_block* b = a.block("EC1");
  a.ports(b, 1);
  // This flag is global and is left set for later tests in the run.
  simulate_mode = true;
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  std::string init = a.plain("tmp_init.c");
  EXPECT_TRUE(has(init, "   if (firstTimeInit==1)\n   CreateConsumer(0,")) << init;
  // m_pEgdConPorts stands where the UDP storage &mr_i[50] stood outside simulation.
  EXPECT_TRUE(has(init, "&mr_i[602] ,m_pEgdConPorts, &mr_i[607] ,")) << init;
  // The kill text is unchanged apart from the constant group 3.
  EXPECT_EQ(a.plain("f_kill"),
            "   if (_EGDConsumerID[0] != 0)\n   {\n         EGDRemoveMCastGroup(mr_i[50],3,1);\n"
            "      VLOS_KillProcess(_EGDConsumerID[0]);\n      VLOS_CloseSemaphore(EGDConsumerMasterPtr[0].SignalID);\n"
            "   }\n");
  EXPECT_EQ(a.compile_check(), "");
}

// Each case must stop with exit code 2 and print its message exactly.
TEST(EgdConsumer, Errors) {
  std::string many;
  std::vector<std::string> reals;
  // 351 reals at 4 bytes make 1404 bytes, 4 over the 1400-byte limit.
  for (int i = 1; i <= 351; ++i) {
    many += tbt::block("EGD_A", "R" + std::to_string(i), {});
    reals.push_back("R" + std::to_string(i));
  }
  struct {
    const char* what;
    std::string app;
    // An empty name leaves PORT_1 unlinked.
    std::string udp;  // the block PORT_1 is linked to
    bool zeph;
    std::string message;
  } cases[] = {
      {"the ZEPH platform", udp("UDP1") + consumer("EC1", 1, {"UDP1"}), "UDP1", true,
       "\n\n\n\n\n\nERROR:  EGD Consumer is not supported in this platform.\n        in this version.\n\n\n\n\n\n\n\n"},
      {"a port from another block", udp("UDP1") + tbt::block("EGD_I", "EI1", {}) + consumer("EC1", 1, {"EI1"}), "EI1",
       false, "\n\n\n\n\n\nERROR:  EC1:  PORT_1 must come from a UDP_P block.\n\n\n\n\n"},
      {"an unlinked port", udp("UDP1") + consumer("EC1", 1, {"UDP1"}), "", false,
       "\n\n\n\n\n\nERROR:  EC1:  PORT_1 must come from a UDP_P block.\n\n\n\n\n"},
      {"another UDP port", udp("UDP1", "18247") + consumer("EC1", 1, {"UDP1"}), "UDP1", false,
       "\n\n\n\n\nERROR:  EC1:  The only valid UDP port for a EGD Consumer is 18246.\n"
       "           You must change the PORT value on UDP1 to 18246.\n\n\n\n\n\n"},
      {"an unknown item", udp("UDP1") + tbt::block("EGD_I", "EI1", {}) + consumer("EC1", 1, {"EI1", "NONE"}), "UDP1",
       false, "\n\nERROR:  EC1:  Block name -NONE- could not be found\n\n\n"},
      {"an item of another type", udp("UDP1") + tbt::block("EGD_I", "EI1", {}) + consumer("EC1", 1, {"EI1", "UDP1"}),
       "UDP1", false, "\n\n\n\nERROR:  EC1: Rpt#1 has a incorrect block type.\n\n\n\n\n\n"},
      {"351 reals", udp("UDP1") + many + consumer("EC1", 1, reals), "UDP1", false,
       "\n\n\n\n\n\nERROR:  EC1:  EGD data is limited to 1400 bytes of data.\n  You have:\n"
       "           351 analogs   (1404 bytes)\n           0 integers  (0 bytes)\n"
       "\n  total of 1404 + 0 = 1404\n\n\n\n\n\n\n"},
  };
  // Each case gets a fresh app so no links or text carry over.
  for (const auto& c : cases) {
    egd_app a;
    a.read(c.app);
    ust_block* b = a.block("EC1");
    // UDP1 is linked through its output field 3; any other block through field 0, which must be
    // refused.
    if (!c.udp.empty()) gen_fixture::link(rec(b, "PORT_1"), a.g.block(c.udp)->flds.at(c.udp == "UDP1" ? 3 : 0),
                                          "mr_i[50]");
    // ZEPH cases set pf_eval5553_class to 1; every other case sets it back to 0 so the platform
    // does not carry over.
    pf_eval5553_class = c.zeph ? 1 : 0;
    tbt::outcome o = tbt::run([&] { tbt::gen(b); });
    EXPECT_EQ(o.code, 2) << c.what;
    EXPECT_EQ(o.out, c.message) << c.what;
    // The ZEPH refusal comes after the start markers are written to every output.
    if (c.zeph) {
      for (const char* f : files)
        EXPECT_EQ(a.file(f).rfind("/* Generated in egd.cpp, egd_con Line ", 0), 0u) << "marked before the refusal";
    }
  }
  egd_app a;
  // 350 reals give exactly 1400 bytes, which must pass.
  reals.pop_back();
  a.read(udp("UDP1") + many + consumer("EC1", 1, reals));
  ust_block* b = a.block("EC1");
  a.ports(b, 1);
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1) << "350 reals fill the 1400 bytes";
  // 40 plus 1400 bytes of data.
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "Buf1[1440];\n"));
}

// Two ports with three filler slots, and items of mixed types and storage prefixes.
TEST(EgdProducer, TwoPortsAndThreeFillers) {
  egd_app a;
  a.read(udp("UDP1") + producer("EP1", 2, 3));
  ust_block* b = a.block("EP1");
  const std::string cn = b->cname;
  a.ports(b, 2);
  // REAL_TIME supplies the *TIME argument of EGDCreateProducer.
  a.f.link(rec(b, "REAL_TIME"), "mr_t[1]", 'T');
  a.f.link(rec(b, "EGD_P_1"), "mr_r[20]", 'A');
  a.f.link(rec(b, "EGD_P_2"), "d_i[3]", 'I');
  a.f.link(rec(b, "EGD_P_3"), "u_r[4]", 'A');
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  // The producer counter also counts ports: 2.
  EXPECT_EQ(egd_producer_count, 2);
  for (const char* f : files) EXPECT_EQ(a.file(f).rfind("/* Generated in egd.cpp, egd_prod Line ", 0), 0u) << f;
  // Semaphore, counter and egd_tmp come first, named by the producer number 0.
  EXPECT_EQ(a.plain("tmp_hdr.h"), "extern VLOS_SEMAPHORE _EGDSem0;\nextern int EGDCnt0;\nextern int egd_tmp;\n"
                                  "extern struct EGDProducer " + cn + "[];\nextern char _" + cn + "Buf1[];\n");
  EXPECT_EQ(a.plain("tmp_ram.c"), "VLOS_SEMAPHORE _EGDSem0;\nint EGDCnt0;\nint egd_tmp = 0;\n"
                                  "struct EGDProducer " + cn + "[] = \n   {\n"
                                  "   {   0, &mr_r[20], 0},\n"
                                  "   {   1, &d_i[3], 1},\n"
                                  "   {   0, &u_r[4], 2},\n"
                                  "   {-1, (void *)-1, -1},\n"
                                  "   };\n"
                                  "char _" + cn + "Buf1[50];\n");
  // Each cycle adds 10 to EGDCnt0 and, once the count reaches the period in 626, resets it and
  // signals the transmit task.
  EXPECT_EQ(a.plain("code"),
            "  EGDCnt0 += 10;\n  if (EGDCnt0 >= mr_i[626])\n  {\n    EGDCnt0 = 0;\n"
            "    VLOS_SignalSemaphore(_EGDSem0); //signal Producer to Xmit\n  }\n");
  EXPECT_EQ(a.plain("f_kill"),
            "   if (_EGDProducerID[0] != 0)\n      VLOS_KillProcess(_EGDProducerID[0]);\n"
            "   VLOS_CloseSemaphore(_EGDSem0);\n");
  // Storage of each port from 600 (13 apart): MCAST_O_, MCAST_H_, TEXC_NUM_, TP_IP_1_ to TP_IP_4_,
  // TP_ID_1_ to TP_ID_4_, T_TTL_, T2_TTL_; TXFER_RATE 626.
  std::string copies;
  // Each port copies its constants into its own storage; 613 is 600 plus the 13-slot spacing.
  for (int base : {600, 613}) {
    auto m = [&](int i) { return "   mr_i[" + std::to_string(base + i) + "] = "; };
    copies += m(11) + "1;\n" + m(2) + "7;\n   mr_i[626] = 100;\n" + m(3) + "192;\n" + m(4) + "168;\n" + m(5) +
              "1;\n" + m(6) + "2;\n" + m(0) + "1;\n" + m(7) + "1;\n" + m(8) + "1;\n" + m(9) + "1;\n" + m(10) + "1;\n";
  }
  // Builds one port's 15 arguments in the order EGDCreateProducer takes them; the last real port
  // ends with ", \n" because fillers follow.
  auto group = [](int number, int base, bool last) {
    auto r = [&](int i) { return "&mr_i[" + std::to_string(base + i) + "]"; };
    return std::to_string(number) + "," + r(2) + ", &mr_i[50] , " + r(11) + ", " + r(12) + "," + r(3) + ", " + r(4) +
           ", " + r(5) + ", " + r(6) + ", " + r(0) + ", " + r(1) + ", " + r(7) + ", " + r(8) + ", " + r(9) + ", " +
           r(10) + (last ? ");\n" : ", \n");
  };
  // Two real groups plus three fillers fill five slots, and the last filler closes the call.
  EXPECT_EQ(a.plain("tmp_init.c"),
            "   _EGDSem0 = VLOS_CreateSemaphore(\"_EGDProdSem0\",0,100);\n   EGDCnt0 = 0;\n   egd_tmp = 0;\n" + copies +
                "//                    *Sem,      *TIME,         *Wrk Buf,             *Xmit Buf,\n"
                "   EGDCreateProducer(&_EGDSem0, &mr_i[626], &mr_t[1], _" + cn + "Buf1, " + cn + ",\n"
                "//       ProdNum,    ProdID,     *ExcNum,     *DevNum,     TTL,    *IP1,      *IP2,      *IP3,      *IP4\n"
                "        " + group(0, 600, false) + "        " + group(1, 613, false) + "        " + filler + ",\n" +
                filler + ",\n" + filler + ");\n");
  EXPECT_EQ(a.compile_check("INTEGER d_i[10]; REAL u_r[10];"), "");
}

// Counters run on across producers: EP2 starts at number 2 because EP1 used 0 and 1.
TEST(EgdProducer, LaterProducersAndFivePorts) {
  egd_app a;
  // A blank XFER_RATE together with the link below makes the period come from mr_i[22].
  a.read(udp("UDP1") + producer("EP1", 2, 1) + producer("EP2", 5, 1, {{"XFER_RATE", ""}}));
  ust_block* b1 = a.block("EP1");
  ust_block* b2 = a.block("EP2", 700);
  a.ports(b1, 2);
  a.ports(b2, 5);
  a.f.link(rec(b1, "EGD_P_1"), "mr_i[20]", 'I');
  a.f.link(rec(b2, "EGD_P_1"), "mr_i[21]", 'I');
  // With XFER_RATE and B_ENABLE linked, the per-cycle code is wrapped in the enable test and
  // compares against mr_i[22].
  a.f.link(rec(b2, "XFER_RATE"), "mr_i[22]", 'I');
  a.f.link(rec(b2, "B_ENABLE"), "mr_b[23]", 'B');
  a.f.link(rec(b1, "REAL_TIME"), "mr_t[1]", 'T');
  a.f.link(rec(b2, "REAL_TIME"), "mr_t[1]", 'T');
  simulate_mode = true;
  tbt::outcome o = tbt::run([&] { tbt::gen(b1); });
  EXPECT_EQ(o.code, -1) << o.out;
  std::string first_init = a.plain("tmp_init.c");
  // Clearing the code and text between runs leaves only EP2's output while the run-wide counters
  // keep counting.
  a.g.clear();
  a.clear_pieces();
  o = tbt::run([&] { tbt::gen(b2); });
  EXPECT_EQ(o.code, -1) << o.out;
  // 2 ports from EP1 plus 5 from EP2.
  EXPECT_EQ(egd_producer_count, 7);
  EXPECT_EQ(a.plain("code"),
            "if (mr_b[23] == TRUE)\n{\n  EGDCnt2 += 10;\n  if (EGDCnt2 >= mr_i[22])\n  {\n    EGDCnt2 = 0;\n"
            "    VLOS_SignalSemaphore(_EGDSem2); //signal Producer to Xmit\n  }\n}\n");
  // Under simulation the semaphore is given a -1 initializer.
  EXPECT_EQ(a.plain("tmp_ram.c").rfind("VLOS_SEMAPHORE _EGDSem2={-1};\nint EGDCnt2;\nstruct EGDProducer", 0), 0u)
      << a.plain("tmp_ram.c");
  std::string init = a.plain("tmp_init.c");
  EXPECT_EQ(init.rfind("   if (firstTimeInit==1)\n   _EGDSem2 = VLOS_CreateSemaphore(\"_EGDProdSem2\",0,100);\n"
                       "   EGDCnt2 = 0;\negd_tmp = 0;\n",
                       0),
            0u)
      << init;
  EXPECT_TRUE(has(init, "   if (firstTimeInit==1)\n//                    *Sem,")) << init;
  EXPECT_TRUE(has(init, "   EGDCreateProducer(&_EGDSem2, &mr_i[22], ")) << "a linked period is passed itself";
  // EP2's port 1 is passed port entry 2 and its port 2 entry 3, following the run-wide count.
  EXPECT_TRUE(has(init, "        2,&mr_i[702], m_pEgdProdPorts[2] , &mr_i[711],")) << init;
  EXPECT_TRUE(has(init, "        1,&mr_i[715], m_pEgdProdPorts[3] , ")) << init;
  EXPECT_TRUE(has(init, "m_pEgdProdPorts[6] ,")) << init;
  // Port 5 at 752 ends the call, so no fillers are needed.
  EXPECT_TRUE(has(init, "&mr_i[762]);\n        ")) << "the fifth port closes the call";
  // Five ports fill every slot.
  EXPECT_FALSE(has(init, "egd_tmp,&egd_tmp")) << "no fillers";
  EXPECT_EQ(tbt::count_of(init, "   mr_i[626] ="), 0) << "no copy of a linked period";
  EXPECT_EQ(a.compile_check("extern int egd_tmp;"), "");
  // Unlike EP2's init, EP1's init writes egd_tmp with the usual indent.
  EXPECT_TRUE(has(first_init, "   egd_tmp = 0;\n")) << first_init;
  EXPECT_TRUE(has(first_init, "        0,&mr_i[602], m_pEgdProdPorts[0] ,")) << first_init;
}

// A constant FALSE B_ENABLE only warns, and no code is generated.
TEST(EgdProducer, DisabledProducerWarns) {
  egd_app a;
  a.read(udp("UDP1") + producer("EP1", 1, 1, {{"B_ENABLE", "FALSE"}}));
  ust_block* b = a.block("EP1");
  // Set to 1, as in the latch test where the same constant FALSE is an error.
  ram_opt_dummies = 1;
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1);
  EXPECT_EQ(o.out,
            "\n\n\n\n\n\nWARNING:  EGD_PROD block:  EP1\nWARNING:  Block's B_ENABLE field set to FALSE.\n"
            "WARNING:  EGD Producer block will not generate code.\n\n\n");
  // Outputs may hold at most the start marker; the end marker is never written.
  for (const char* f : files) {
    EXPECT_EQ(a.plain(f), "") << f;
    EXPECT_FALSE(has(a.file(f), "End generated")) << f;
  }
  // A skipped producer takes no port numbers.
  EXPECT_EQ(egd_producer_count, 0);
}

TEST(EgdProducer, Errors) {
  struct {
    const char* what;
    char type;
    std::string storage;
    int items;
    bool zeph;
    std::string message;
  } cases[] = {
      {"the ZEPH platform", 'A', "mr_r[1]", 1, true,
       "\n\n\n\n\n\nERROR:  EGD Producer is not supported in this platform.\n        in this version.\n\n\n\n\n\n\n\n"},
      {"a boolean item", 'B', "mr_b[1]", 1, false,
       "\n\n\n\n\nERROR: EP1: EGD Producer cannot directly accept BOOLEAN inputs.  To \n"
       "        send BOOLEAN inputs, first use the B16_TO_A block to pack them.\n\n\n\n\n\n"},
      {"an item in a temporary buffer", 'A', "t_r_10[1]", 1, false, "ERROR: Type problem\n"},
      {"a time item", 'T', "mr_t[1]", 1, false,
       "\n\nERROR: EP1: EGD Producer item EGD_P_1 must be linked to a REAL or INTEGER output.\n\n"},
      {"701 integers", 'I', "mr_i[1]", 701, false,
       "\n\n\n\n\n\nERROR:  EP1:  EGD data is limited to 1400 bytes of data.\n  You have:\n"
       "           0 analogs   (0 bytes)\n           701 integers  (1402 bytes)\n"
       "\n  total of 0 + 1402 = 1402\n\n\n\n\n\n\n"},
  };
  // Every case links all items with the same storage and type.
  for (const auto& c : cases) {
    egd_app a;
    a.read(udp("UDP1") + producer("EP1", 1, c.items));
    ust_block* b = a.block("EP1");
    a.ports(b, 1);
    for (int i = 1; i <= c.items; ++i) a.f.link(rec(b, "EGD_P_" + std::to_string(i)), c.storage, c.type);
    // Set on every case so a ZEPH case does not leak into the next one.
    pf_eval5553_class = c.zeph ? 1 : 0;
    tbt::outcome o = tbt::run([&] { tbt::gen(b); });
    EXPECT_EQ(o.code, 2) << c.what;
    EXPECT_EQ(o.out, c.message) << c.what;
  }
  // 700 integers at 2 bytes fill exactly 1400 bytes; the 701 case above is 2 bytes over.
  egd_app a;
  a.read(udp("UDP1") + producer("EP1", 1, 700));
  ust_block* b = a.block("EP1");
  a.ports(b, 1);
  for (int i = 1; i <= 700; ++i) a.f.link(rec(b, "EGD_P_" + std::to_string(i)), "mr_i[1]", 'I');
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1) << "700 integers fill the 1400 bytes";
  // 40 plus 1400 bytes of data.
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "Buf1[1440];\n"));
}
