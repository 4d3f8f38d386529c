// The J1939_BAM block: its transmit row, its trigger code and the packet
// fill function, run on the host and checked by reassembling the packets.
#include <cstring>
#include <sstream>

#include "can/can_fixture.h"
#include "can/can_host.h"
#include "can/can_messages.h"

using namespace can_test;

namespace {

using bam_app = can_host::wired_app;

// A CAN port S.PA holding a J1939 network with node 17 whose transmit list holds the given blocks.
std::string bam_net(const std::vector<std::string>& tx) {
  return port("S.PA", "S.N") + block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}, {{"RPTtx", "Tx_PGN_", tx}});
}
// A J1939_BAM block S.B whose DATA_ repeat group lists the signal blocks in the order they are
// packed.
std::string bam(const std::vector<std::string>& signals, values v = {}) {
  return block("J1939_BAM", "S.B", v, {{"RPT", "DATA_", signals}});
}

TEST(J1939Bam, ThreeFloatsFillTwoPackets) {
  bam_app a;
  a.setup(bam_net({"S.B"}) + bam({"S.A1", "S.A2", "S.A3"}, {{"MSG_NMBR", "65000"}}) +
          block("WRITE_A", "S.A1", {{"AIN", "1.0"}}) + block("WRITE_A", "S.A2", {{"AIN", "2.0"}}) +
          block("WRITE_A", "S.A3", {{"AIN", "3.0"}}));
  // Three 4-byte floats give a DataLength of 12.
  EXPECT_TRUE(has(a.init(), "      J1939APgnTxTable[0].MessageInterval = 0;\n      J1939APgnTxTable[0].Pgn = ti1;\n"
                            "      J1939APgnTxTable[0].MessagePriority = 7;\n      J1939APgnTxTable[0].DataLength = 12;\n"
                            "     //BAM_END\n"))
      << a.init();
  EXPECT_TRUE(has(a.ram(), "{/* BAM */tmpPackNextData" + a.block("S.B")->cname + ",0,0},\n"));
  // Writes the packet fill function; at 7 data bytes per packet, the 12 bytes take two cases.
  ASSERT_TRUE(network_block_codegen("J1939_BAM", a.block("S.B")));
  const std::string v = a.vlsp(), t = a.block("S.B")->cname + "_TEMP_I";
  EXPECT_TRUE(has(v, "   case (1):\n//    Analog Write\n")) << v;
  // Each float passes through the 32-bit temporary one byte at a time: the second float fills
  // Data[5] to Data[7] with its low three bytes, and its top byte opens packet 2 in Data[1].
  EXPECT_TRUE(has(v, "      J1939APgnTxTable[0].Data[7] = ((" + t + " & 0x00FF0000) >> 16);\n   break;\n   case (2):\n"
                     "      J1939APgnTxTable[0].Data[1] = ((" + t + " & 0xFF000000) >> 24);\n"));
  // The third float ends in Data[5] of packet 2, and the two bytes after the 12th are filled with
  // 0xFF.
  EXPECT_TRUE(has(v, "      J1939APgnTxTable[0].Data[5] = ((" + t + " & 0xFF000000) >> 24);\n"
                     "      J1939APgnTxTable[0].Data[6] |= 0xFF; //unused byte\n"
                     "      J1939APgnTxTable[0].Data[7] |= 0xFF; //unused byte\n   break;\n   case J1939_BAM_FINISHED:\n"));
  EXPECT_TRUE(has(a.ram(), "unsigned int " + t + ";\n"));
  // The per-cycle trigger only marks a multi-packet send as pending; the packets come from the
  // fill function.
  EXPECT_TRUE(has(a.code(), "      J1939APgnTxTable[0].TxMultiPacketRequestPending = TRUE;\n"));
  EXPECT_EQ(a.compile_check(), "");
}

// The value bits of a message, least significant first from bit 0 of
// byte 0, as an independent packer lays them out.
std::vector<int> intel_bytes(const std::vector<std::pair<int, uint32_t>>& fields, int length) {
  std::vector<int> d(static_cast<size_t>(length), 0);
  // Bit cursor over the whole message; field bits are placed from their least significant bit at
  // this cursor, so {2, 1} sets bit 0 of byte 0.
  int at = 0;
  for (const auto& [bits, value] : fields) {
    for (int i = 0; i < bits; ++i, ++at)
      if ((value >> i) & 1u) d[static_cast<size_t>(at / 8)] |= 1 << (at % 8);
  }
  return d;
}

TEST(J1939Bam, PacketsReassembleToTheMessage) {
  bam_app a;
  a.setup(bam_net({"S.B"}) + bam({"S.W1", "S.F1", "S.W2", "S.I4", "S.F2", "S.I32"}) + block("WRITE_B", "S.W1") +
          block("WRITE_A", "S.F1") + block("WRITE_B", "S.W2") + block("WRITE_I", "S.I4", {{"BITS", "4"}}) +
          block("WRITE_A", "S.F2") + block("WRITE_I", "S.I32", {{"BITS", "32"}}));
  // Values with set bits in every part of their fields, including the sign bits of the floats and
  // the top bit of the 32-bit integer.
  const std::string set = "  " + a.input("S.W1", "BIN") + " = 1;\n  " + a.input("S.F1", "AIN") + " = -3.75f;\n  " +
                          a.input("S.W2", "BIN") + " = 1;\n  " + a.input("S.I4", "IIN") + " = 9;\n  " +
                          a.input("S.F2", "AIN") + " = -1.0e6f;\n  " + a.input("S.I32", "IIN") + " = (INTEGER)0x89ABCDEFu;\n";
  ASSERT_TRUE(network_block_codegen("J1939_BAM", a.block("S.B")));
  const std::string v = a.vlsp(), cn = a.block("S.B")->cname;
  // The first float's top two bits open byte 4; the cursor is then at bit 2.
  EXPECT_TRUE(has(v, "      J1939APgnTxTable[0].Data[5] |= ((" + cn + "_TEMP_I >> 30) & 0x0FF);\n//    Boolean Write 2 bits \n"))
      << v;
  // The fill function writes through the block's _TEMP_I temporaries, so their declarations are
  // copied out of the RAM text.
  std::string temps;
  std::istringstream in(a.ram());
  for (std::string l; std::getline(in, l);)
    if (l.find("_TEMP_I;") != std::string::npos) temps += l + "\n";
  const std::string decls = "J1939PgnTxTable_t J1939APgnTxTable[1];\n" + temps + v;
  // Calls the fill function with J1939_BAM_START, prints XMITTING and PENDING, then runs packets 1
  // and 2, copying Data[1..7] of each into msg, then calls it with J1939_BAM_FINISHED and prints
  // the 14 bytes and SENT.
  const std::string body = set + "  unsigned char msg[14]; int p, k;\n" + "  tmpPackNextData" + cn +
                           "(J1939_BAM_START);\n  printf(\"%d %d\\n\", " + a.out("S.B", "XMITTING") + ", " +
                           a.out("S.B", "PENDING") + ");\n"
                           "  for (p = 1; p <= 2; ++p) { tmpPackNextData" + cn +
                           "(p); for (k = 0; k < 7; ++k) msg[7 * (p - 1) + k] = J1939APgnTxTable[0].Data[k + 1]; }\n"
                           "  tmpPackNextData" + cn + "(J1939_BAM_FINISHED);\n"
                           "  for (k = 0; k < 14; ++k) printf(\"%d \", msg[k]);\n  printf(\"| %d\\n\", " + a.out("S.B", "SENT") + ");\n";
  const std::string out = can_host::run(decls, body);
  float f1 = -3.75f, f2 = -1.0e6f;
  uint32_t u1, u2;
  std::memcpy(&u1, &f1, 4);
  std::memcpy(&u2, &f2, 4);
  // The fields are 2 + 32 + 2 + 4 + 32 + 32 = 104 bits, exactly 13 bytes.
  const std::vector<int> ref = intel_bytes({{2, 1}, {32, u1}, {2, 1}, {4, 9}, {32, u2}, {32, 0x89ABCDEFu}}, 13);
  std::string expect = "1 0\n";
  for (int x : ref) expect += std::to_string(x) + " ";
  // The 14th byte, past the message, holds the 0xFF fill; SENT reads 1 after the finish call.
  expect += "255 | 1\n";
  EXPECT_EQ(out, expect);
}

TEST(J1939Bam, SizesAndSwitchedOff) {
  {
    bam_app a;
    a.setup(bam_net({"S.B"}) + bam({"S.A1", "S.A2"}) + block("WRITE_A", "S.A1") + block("WRITE_A", "S.A2"));
    // Two floats are only 8 bytes, which is refused with exit code 2.
    auto [code, out] = expect_exit_of([&] { gen_j1939_bam(a.block("S.B")); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\n\n\n\nERROR:invalid J1939_BAM size in block S.B.\n\n\n\n\n\n\n\n")) << out;
  }
  {
    bam_app a;
    // BAM_MS_EN FALSE leaves a null row in the handler table and no trigger or fill function.
    a.setup(bam_net({"S.B"}) + bam({"S.A1"}, {{"BAM_MS_EN", "FALSE"}}) + block("WRITE_A", "S.A1"));
    EXPECT_TRUE(has(a.ram(), "{/* BAM */0,0,0},\n"));
    EXPECT_TRUE(has(a.init(), "//BAM_ID_OUT\n"));
    gen_j1939_bam(a.block("S.B"));
    EXPECT_EQ(a.code(), "");
    EXPECT_FALSE(has(a.vlsp(), "tmpPackNextData"));
  }
  {
    // Seven whole bytes then a 16-bit integer: its low byte closes case (1)
    // before the shift, its high byte opens case (2).
    bam_app a;
    std::vector<std::string> sigs;
    std::string blocks;
    for (int i = 0; i < 6; ++i) {
      sigs.push_back("S.Y" + std::to_string(i));
      blocks += block("WR_BYTE", sigs.back());
    }
    sigs.push_back("S.I");
    // Six whole bytes fill Data[1] to Data[6], so the 24-bit integer's low byte takes Data[7] and
    // its next byte opens packet 2.
    blocks += block("WRITE_I", "S.I", {{"BITS", "24"}, {"IIN", "5"}});
    a.setup(bam_net({"S.B"}) + bam(sigs) + blocks);
    gen_j1939_bam(a.block("S.B"));
    const std::string t = a.block("S.B")->cname + "_TEMP_I";
    EXPECT_TRUE(has(a.vlsp(), "      J1939APgnTxTable[0].Data[7] = (" + t + " & 0x0FF);\n      " + t + " = " + t +
                                  " >> 8;\n   break;\n   case (2):\n      J1939APgnTxTable[0].Data[1] = (" + t + " & 0x0FF);\n"))
        << a.vlsp();
  }
}

// An integer signal with an empty IIN sends 0, and the fill function
// compiles.
TEST(J1939Bam, EmptyIntegerInputSendsZero) {
  bam_app a;
  a.setup(bam_net({"S.B"}) + bam({"S.A1", "S.A2", "S.I"}) + block("WRITE_A", "S.A1", {{"AIN", "1.0"}}) +
          block("WRITE_A", "S.A2", {{"AIN", "2.0"}}) + block("WRITE_I", "S.I", {{"BITS", "16"}}));
  ASSERT_TRUE(network_block_codegen("J1939_BAM", a.block("S.B")));
  const std::string t = a.block("S.B")->cname + "_TEMP_I";
  EXPECT_TRUE(has(a.vlsp(), "//    Integer Write 16 bits S.I\n      " + t + " = 0;\n")) << a.vlsp();
  EXPECT_EQ(a.compile_check(), "");
}

// 1785 bytes fill all 255 packets; the runtime's own states start at
// 256, so no data case may follow the last packet.
TEST(J1939Bam, LongestTransferEndsWithPacket255) {
  bam_app a;
  std::vector<std::string> sigs;
  std::string blocks;
  // 446 floats (1784 bytes) and one byte make 1785 bytes, exactly 255 packets of 7.
  for (int i = 0; i < 446; ++i) {
    sigs.push_back("S.A" + std::to_string(i));
    blocks += block("WRITE_A", sigs.back(), {{"AIN", "1.0"}});
  }
  sigs.push_back("S.Y");
  blocks += block("WR_BYTE", "S.Y");
  a.setup(bam_net({"S.B"}) + bam(sigs) + blocks);
  EXPECT_TRUE(has(a.init(), "      J1939APgnTxTable[0].DataLength = 1785;\n"));
  gen_j1939_bam(a.block("S.B"));
  const std::string v = a.vlsp();
  EXPECT_TRUE(has(v, "   case (255):\n"));
  EXPECT_FALSE(has(v, "   case (256):\n"));
  // The last byte lands in Data[7] of packet 255, so nothing is filled as unused.
  EXPECT_TRUE(has(v, "      J1939APgnTxTable[0].Data[7] |= 0x80;\n   break;\n   case J1939_BAM_FINISHED:\n")) << v.substr(v.size() - 600);
  EXPECT_EQ(a.compile_check(), "");
}

}  // namespace

namespace {

// A J1939_CURV on port A linked to the output of a curve block.
struct curv_app : bam_app {
  // Reads a network with a J1939_CURV block S.C and a curve block S.K, gives all outputs storage,
  // then links S.C's CURVE_BLK input to S.K's output by hand and writes the protocol start-up.
  void setup_curve(const std::string& curve_type, values curve_values, values curv_values = {}) {
    // emplace leaves a value the caller already gave in place, so the refusal row with an empty
    // FILE keeps it.
    curve_values.emplace("FILE", "\"cv.dat\"");
    curve_values.emplace("X_TABLE", "\"XT\"");
    curve_values.emplace("Y_TABLE", "\"Y.T\"");
    read(bam_net({"S.C"}) + can_test::block("J1939_CURV", "S.C", curv_values) +
         can_test::block(curve_type, "S.K", curve_values));
    can_host::give_all_slots();
    ust_fld& in = gen_test::rec(block("S.C"), "CURVE_BLK");
    ust_fld& out = gen_test::rec(block("S.K"), curve_type);
    // Storage is given before the link, so the input copies the output's storage text as well as
    // pointing at it.
    in.src = &out;
    in.value = out.value;
    // Port S.PA is numbered 0 before the start-up text is written.
    number("S.PA", 0);
    gen_init_can_protocols(block_tree);
  }
};

TEST(J1939Curv, TenPointCurveInThirteenPackets) {
  curv_app a;
  // Ten X and ten Y points of 4 bytes plus 5 header bytes give 85 bytes: 12 full packets and 1
  // byte in packet 13.
  a.setup_curve("A_CURVE2", {{"NUM_PTS", "10"}}, {{"REV", "3"}});
  EXPECT_TRUE(has(a.init(), "//CURV_BAM_ID_OUT\n"));
  EXPECT_TRUE(has(a.init(), "      J1939APgnTxTable[0].DataLength = 85;\n     //CURV_BAM_END\n")) << a.init();
  EXPECT_TRUE(has(a.ram(), "{/* CURVE */tmpPackNextData" + a.block("S.C")->cname + ",0,0},\n"));
  ASSERT_TRUE(network_block_codegen("J1939_CURV", a.block("S.C")));
  const std::string v = a.vlsp(), t = a.block("S.C")->cname + "_TEMP_I", z = a.block("S.K")->cname + "_RZtab";
  // The header holds the revision, the X count, a Y count of 0 for a two-point-table curve, and
  // then the temporary is set to the point count.
  EXPECT_TRUE(has(v, "      J1939APgnTxTable[0].Data[1] = (3 & 0x0FF);   //revision\n"
                     "      J1939APgnTxTable[0].Data[2] = (10 & 0x0FF);   //num X pts\n"
                     "      J1939APgnTxTable[0].Data[3] = (0 & 0x0FF);   //num Y pts\n      " + t + " = 10;\n"))
      << v;
  // Each point is scaled by the constants for 1.0 and 0.0, converted to int and made non-negative
  // before being written; index 9 is the tenth X point.
  EXPECT_TRUE(has(v, "      " + t + " = (int)REAL_ADD(REAL_MUL(" + rclookup(1.0) + ", *(&cv_datXT_CXtab[9]))," + rclookup(0.0) +
                         ");\n      if (" + t + " < 0)\n         " + t + " = " + t + " * -1;\n//    Curve write 4 bytes\n"));
  EXPECT_TRUE(has(v, "*(&" + z + "[9])"));
  // Packet 13 carries one data byte, so Data[2] to Data[7] are filled with 0xFF, which makes the
  // six fills counted below.
  EXPECT_TRUE(has(v, "   case (13):\n      J1939APgnTxTable[0].Data[1] = (" + t + " & 0x0FF);\n      " + t + " = " + t +
                         " >> 8;\n      J1939APgnTxTable[0].Data[2] |= 0xFF; //unused byte\n"));
  EXPECT_EQ(count_of(v, "|= 0xFF; //unused byte\n"), 6);
  EXPECT_FALSE(has(v, "case (14)"));
  EXPECT_TRUE(has(a.code(), "      //J1939_BAM_CURV\n"));
  EXPECT_EQ(a.compile_check("REAL cv_datXT_CXtab[10]; REAL " + z + "[10];"), "");
}

TEST(J1939Curv, ThreeDimensionalCurveLength) {
  curv_app a;
  a.setup_curve("A_CURVE3", {{"NUM_X_PTS", "3"}, {"NUM_Y_PTS", "4"}},
                {{"X_SIZE", "\"8\""}, {"Y_SIZE", "\"8\""}, {"Z_SIZE", "\"16\""}});
  // 5 header bytes, 3 and 4 one-byte axis points and 12 two-byte values: 5 + 3 + 4 + 24 = 36.
  EXPECT_TRUE(has(a.init(), "      J1939APgnTxTable[0].DataLength = 36;\n")) << a.init();
  gen_j1939_curv(a.block("S.C"));
  const std::string v = a.vlsp(), t = a.block("S.C")->cname + "_TEMP_I";
  EXPECT_TRUE(has(v, "      " + t + " = 3 * 4;\n"));
  EXPECT_TRUE(has(v, "*(&cv_datY_T_CYtab[3])"));
  // The 3 x 4 Z values each take a 2-byte write, and the "Y.T" table name appears as Y_T in the C
  // name.
  EXPECT_EQ(count_of(v, "//    Curve write 2 bytes\n"), 12);
}

TEST(J1939Curv, LongestTransferEndsWithPacket255) {
  // 5 header bytes, 12 X and 136 Y points and 12 x 136 values of a byte each:
  // 1785 bytes.
  curv_app a;
  a.setup_curve("A_CURVE3", {{"NUM_X_PTS", "12"}, {"NUM_Y_PTS", "136"}},
                {{"X_SIZE", "\"8\""}, {"Y_SIZE", "\"8\""}, {"Z_SIZE", "\"8\""}});
  // 5 + 12 + 136 + 1632 = 1785 bytes, exactly 255 packets of 7, so no byte is filled as unused.
  EXPECT_TRUE(has(a.init(), "      J1939APgnTxTable[0].DataLength = 1785;\n")) << a.init();
  gen_j1939_curv(a.block("S.C"));
  const std::string v = a.vlsp(), z = a.block("S.K")->cname + "_RZtab";
  EXPECT_TRUE(has(v, "   case (255):\n"));
  EXPECT_FALSE(has(v, "   case (256):\n"));
  EXPECT_FALSE(has(v, "//unused byte"));
  EXPECT_EQ(a.compile_check("REAL cv_datXT_CXtab[12]; REAL cv_datY_T_CYtab[136]; REAL " + z + "[1632];"), "");
}

TEST(J1939Curv, Refusals) {
  struct row {
    std::string type;
    values curve, curv;
    bool link;
    std::string message;
    int code;
  };
  // Each row is a curve, the CURV fields, whether S.C is linked to the curve, and the message and
  // exit code expected; with 8-bit sizes one point gives only 7 bytes, and 256 x 256 values exceed
  // the 1785-byte maximum.
  const row rows[] = {
      {"A_CURVE2", {{"NUM_PTS", "4"}}, {}, false,
       "\n\nERROR:  Block S.C: This block must be connected to an A_CURVE2 or A_CURVE3 block!\n\n", 2},
      {"A_CURVE2", {{"NUM_PTS", "1"}}, {{"X_SIZE", "\"8\""}, {"Z_SIZE", "\"8\""}}, true,
       "\n\n\n\n\n\n\nERROR:invalid J1939_CURV size in block S.C.\n\n\n\n\n\n\n\n", 2},
      {"A_CURVE2", {{"NUM_PTS", "257"}}, {{"X_SIZE", "\"8\""}, {"Z_SIZE", "\"8\""}}, true,
       "\n\nERROR:  Block S.C: 256 X_POINTS exceeded.\n\n", 2},
      {"A_CURVE3", {{"NUM_X_PTS", "2"}, {"NUM_Y_PTS", "300"}}, {}, true, "\n\nERROR:  Block S.C: 256 Y_POINTS exceeded.\n\n", 2},
      {"A_CURVE3", {{"NUM_X_PTS", "256"}, {"NUM_Y_PTS", "256"}}, {}, true,
       "ERROR:invalid J1939_CURV size in block S.C.\n", 2},
      {"A_CURVE2", {{"NUM_PTS", "4"}, {"FILE", "\"\""}}, {}, true,
       "Error:  Couldn't open file \"\"\"\" on block S.C for reading.\n", 2},

      // The revision is masked into the first byte.
      {"A_CURVE2", {{"NUM_PTS", "4"}}, {{"REV", "1.5"}}, true, "\n\nERROR:  S.C.REV: '1.5' is not an integer\n\n", 2},
  };
  for (const row& r : rows) {
    curv_app a;
    auto [code, out] = expect_exit_of([&] {
      if (r.link) {
        a.setup_curve(r.type, r.curve, r.curv);
      } else {
        values c = r.curve;
        c.emplace("FILE", "\"cv.dat\"");
        a.read(bam_net({"S.C"}) + block("J1939_CURV", "S.C") + block(r.type, "S.K", c));
        a.number("S.PA", 0);
        gen_init_can_protocols(block_tree);
      }
      gen_j1939_curv(a.block("S.C"));
    });
    EXPECT_EQ(code, r.code) << r.message;
    EXPECT_TRUE(has(out, r.message)) << out;
  }
  // Switched off by a constant: the null handler row and no code.
  curv_app a;
  // MS_EN FALSE leaves a null handler row and writes no code.
  a.setup_curve("A_CURVE2", {{"NUM_PTS", "10"}}, {{"MS_EN", "FALSE"}});
  EXPECT_TRUE(has(a.ram(), "{/* CURVE */0,0,0},\n"));
  gen_j1939_curv(a.block("S.C"));
  EXPECT_EQ(a.code(), "");
}

}  // namespace
