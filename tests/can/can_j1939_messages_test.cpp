// The J1939 receive blocks: J1939_MSG (one frame from the general receive
// table) and J1939_RDMP (up to 1785 bytes, single frame or transport buffer).
#include <sstream>

#include "can/can_fixture.h"
#include "can/can_host.h"
#include "can/can_messages.h"

using namespace can_test;

namespace {

using j1939_app = can_host::wired_app;

// A port and a J1939_NTW whose Rcv_PGN_ group lists the receive blocks. rg moves the network to
// another rate group, as in Refusals.
std::string network(const std::vector<std::string>& rcv, const std::string& rg = "10") {
  return port("S.PA", "S.N") +
         block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}, {{"RPTrcv", "Rcv_PGN_", rcv}}, rg);
}
// A receive block whose DATA_ group lists its signal blocks in frame order.
std::string message(const std::string& type, const std::string& name, const std::vector<std::string>& signals,
                    values v = {}) {
  return block(type, name, v, {{"RPT", "DATA_", signals}});
}

TEST(J1939Msg, RowLayoutAndTimeOutOnTheHost) {
  j1939_app a;
  a.setup(network({"S.M"}) +
          message("J1939_MSG", "S.M", {"S.B1", "S.B2", "S.I"}, {{"MSG_NMBR", "61444"}, {"TIMEOUT", "1000"}}) +
          block("READ_B", "S.B1") + block("READ_B", "S.B2") + block("READ_I", "S.I", {{"BITS", "12"}, {"DEF_IOUT", "9"}}));
  const std::string init = a.init();
  EXPECT_TRUE(has(init, "      J1939APgnGenRxTable[0].Pgn = ti1;\n      J1939APgnGenRxTable[0].DataLength = 2;\n"
                        "      J1939APgnGenRxTable[0].SourceAddressFilter = 255;\n"))
      << init;
  // Keeps the start-up text out of code(), so code() holds only the message's task code.
  a.clear();
  ASSERT_TRUE(network_block_codegen("J1939_MSG", a.block("S.M")));
  const std::string code = a.code(), t = a.block("S.I")->cname + "_TEMP_I";
  // The 12-bit integer is put together between disable and restore: the high nibble of byte 0,
  // plus byte 1 shifted left 4.
  EXPECT_TRUE(has(code, "      disable(&ps);\n      " + t + " = (J1939APgnGenRxTable[0].Data[0] >> 4);\n      " + t +
                            " += (J1939APgnGenRxTable[0].Data[1] << 4);\n      restore(ps);\n"))
      << code;
  EXPECT_TRUE(has(code, "      " + a.out("S.M", "READ_ID") + " = J1939APgnGenRxTable[0].SourceAddress;//    producers SourceAddress\n"));
  // The status decode closes its else branch with nine blanks.
  const std::string io = a.out("S.I", "IOUT"), ns = a.out("S.I", "NOT_SUP"), er = a.out("S.I", "ERROR");
  EXPECT_TRUE(has(code, "      restore(ps);\n      " + io + " = (" + t + " & 0xFFF);\n      if((" + io +
                            " & 0xFF0) == 0xFF0)\n         " + ns + " = TRUE;\n      else {\n         " + ns +
                            " = FALSE;\n         if((" + io + " & 0xFE0) == 0xFE0)\n            " + er +
                            " = TRUE;\n         else \n            " + er + " = FALSE;\n         }\n"))
      << code;
  // One general receive row, the ram declarations and the generated code wrapped in a task
  // function.
  const std::string decls = "J1939PgnRxTable_t J1939APgnGenRxTable[1];\n" + a.ram() + "void task(void) {\n" +
                            can_host::task_locals + code + "}\n";
  const std::string iout = a.out("S.I", "IOUT"), to = a.out("S.M", "MSG_TO");
  // Bytes 0x35 and 0x12 give (0x35 >> 4) + (0x12 << 4) = 3 + 0x120 = 0x123 (291), printed in hex.
  // With TIMEOUT 1000 in the 10 ms group, call 99 still has MSG_TO 0, and call 100 sets it and
  // writes DEF_IOUT 9. The 1 set afterwards stays through call 120, so the default is not written
  // again on each call.
  const std::string body = "  int k;\n  " + a.out("S.N", "ACTIVE") +
                           " = TRUE;\n"
                           "  J1939APgnGenRxTable[0].Data[0] = 0x35; J1939APgnGenRxTable[0].Data[1] = 0x12;\n"
                           "  J1939APgnGenRxTable[0].SourceAddress = 33; J1939APgnGenRxTable[0].NewData = TRUE;\n"
                           "  task();\n  printf(\"%x %d\\n\", " + iout + ", " + a.out("S.M", "READ_ID") +
                           ");\n"
                           "  for (k = 1; k <= 120; ++k) {\n    task();\n"
                           "    if (k == 99 || k == 100) printf(\"%d %d %d\\n\", k, " + to + ", " + iout + ");\n"
                           "    if (k == 100) " + iout + " = 1;\n  }\n  printf(\"%d\\n\", " + iout + ");\n";
  EXPECT_EQ(can_host::run(decls, body), "123 33\n99 0 291\n100 1 9\n1\n");
}

TEST(J1939Msg, SwitchedOffWritesNoCodeButKeepsTheRow) {
  j1939_app a;
  a.setup(network({"S.M"}) + message("J1939_MSG", "S.M", {"S.Y"}, {{"CAN_RD_EN", "FALSE"}}) + block("READ_BYTE", "S.Y"));
  // A switched-off J1939_MSG still gets its receive row, sized one byte for the READ_BYTE.
  EXPECT_TRUE(has(a.init(), "      J1939APgnGenRxTable[0].DataLength = 1;\n"));
  gen_j1939_msg(a.block("S.M"));
  EXPECT_EQ(a.code(), "");
}

TEST(J1939Msg, DefaultsOfALinkedFloatDefault) {
  j1939_app a;
  a.setup(network({"S.M"}) + message("J1939_MSG", "S.M", {"S.A"}) + block("READ_A", "S.A"));
  const std::string def = a.input("S.A", "DEF_AOUT");
  gen_j1939_msg(a.block("S.M"));
  const std::string t = a.block("S.A")->cname + "_TEMP_I";
  // The linked default is copied bit for bit through an INTEGER pointer into TEMP_I, then read
  // back as a REAL into AOUT.
  EXPECT_TRUE(has(a.code(), "            tpti1 = (INTEGER*)&" + def + ";// DEF_AOUT\n            " + t +
                                " = *tpti1; // TEMP_I\n      tptr1 = (REAL*)&" + t + ";\n            " +
                                a.out("S.A", "AOUT") + " = *tptr1; // AOUT = TEMP_I\n"))
      << a.code();
  EXPECT_EQ(a.compile_check(), "");
}

// The signal temporaries among the declarations of a file.
std::string temps(const std::string& ram) {
  // Keeps only the lines that declare signal temporaries, so the host run does not need the rest
  // of ram.
  std::istringstream in(ram);
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.find("_TEMP_I;") != std::string::npos) out += l + "\n";
  return out;
}

TEST(J1939Rdmp, RowPacketLimitAndLengthGuards) {
  j1939_app a;
  a.setup(network({"S.D"}) + message("J1939_RDMP", "S.D", {"S.I", "S.J"}, {{"MSG_NMBR", "65280"}}) +
          block("READ_I", "S.I", {{"BITS", "16"}}) + block("READ_I", "S.J", {{"BITS", "16"}}));
  const std::string init = a.init();
  // Two 16-bit signals give a DataLength of 4. The PGN and the 255 source filter are chained into
  // the CAN_ID_OUT and READ_ID outputs.
  EXPECT_TRUE(has(init, " " + a.out("S.D", "CAN_ID_OUT") + " =J1939APgnRxTable[0].Pgn = 65280;\n"
                        " J1939APgnRxTable[0].DataLength =4;\n " + a.out("S.D", "READ_ID") +
                        "= J1939APgnRxTable[0].SourceAddressFilter = 255;\n"))
      << init;
  // PKT_LIM becomes a linked input, so the host run can set it.
  const std::string lim = a.input("S.D", "PKT_LIM");
  ASSERT_TRUE(network_block_codegen("J1939_RDMP", a.block("S.D")));
  const std::string code = a.code(), ti = a.block("S.I")->cname + "_TEMP_I", tj = a.block("S.J")->cname + "_TEMP_I";
  // The packet limit is held to 1..255: a value at or below 0 becomes 1, and one above 255 becomes
  // 255.
  EXPECT_TRUE(has(code, "   if((" + lim + ">0)&&(" + lim + "<256))\n      J1939APgnRxTable[0].Pkt_Lim = " + lim + ";\n   if (" + lim +
                            "<1)\n      J1939APgnRxTable[0].Pkt_Lim = 1;\n   if (" + lim + ">255)\n      J1939APgnRxTable[0].Pkt_Lim = 255;\n"));
  // Byte 0 has no guard; later bytes read 0 past the received length.
  EXPECT_TRUE(has(code, "            " + ti + " = DataBuff[0];\n         if(1 < J1939APgnRxTable[0].DataLength)\n            " + ti +
                            " += (DataBuff[1]<<8);\n         else\n            " + ti + " += 0;\n"))
      << code;
  EXPECT_TRUE(has(code, "         if(2 < J1939APgnRxTable[0].DataLength)\n            " + tj + " = DataBuff[2];\n         else\n            " +
                            tj + " = 0;\n"));
  // J1939_RDMP closes its status decode at the indentation of its "else {".
  const std::string io = a.out("S.J", "IOUT"), ns = a.out("S.J", "NOT_SUP"), er = a.out("S.J", "ERROR");
  EXPECT_TRUE(has(code, "         " + io + " = (" + tj + " & 0xFFFF);\n         if((" + io + " & 0xFF00) == 0xFF00)\n            " +
                            ns + " = TRUE;\n         else {\n            " + ns + " = FALSE;\n            if((" + io +
                            " & 0xFE00) == 0xFE00)\n               " + er + " = TRUE;\n            else \n               " + er +
                            " = FALSE;\n         }\n"))
      << code;
  EXPECT_EQ(a.compile_check(), "");

  // A host run: a 100-byte message in a transport buffer and a 3-byte one in
  // the row; the packet limit in and out of range. Built without PIE, so
  // that the 32-bit address the row carries reaches every buffer.
  const std::string decls =
      "J1939PgnRxTable_t J1939APgnRxTable[1];\nJ1939Image_t J1939ImagesApp[1];\nunsigned char payload[100];\n"
      "j1939tp_rx_t transport;\n" + temps(a.ram()) + "void task(void) {\n" + can_host::task_locals + code + "}\n";
  // First run: 100 bytes valued 0 to 99 give S.I 0 + (1 << 8) = 0x100 and S.J 2 + (3 << 8) =
  // 0x302, and PKT_LIM 0 becomes 1. Second run: bytes 7, 1, 5 give 0x107, and S.J has only byte 2
  // (5), because byte 3 lies past the length of 3. PKT_LIM 300 becomes 255.
  const std::string body =
      "  uint32 at; int k;\n  " + a.out("S.N", "ACTIVE") + " = TRUE;\n"
      "  for (k = 0; k < 100; ++k) payload[k] = (unsigned char)k;\n"
      "  transport.buf = payload; transport.state = J1939TP_STATE_COMPLETE; at = (uint32)(unsigned long)&transport;\n"
      "  memcpy(J1939APgnRxTable[0].Data, &at, 4);\n"
      "  J1939APgnRxTable[0].DataLength = 100; J1939APgnRxTable[0].SourceAddress = 0x42; J1939APgnRxTable[0].NewData = TRUE;\n"
      "  " + lim + " = 0; task();\n"
      "  printf(\"%d %d %d %d %x %x %d\\n\", " + a.out("S.D", "NEW_DATA") + ", " + a.out("S.D", "READ_ID") + ", " +
      a.out("S.D", "MSG_SIZE") + ", transport.state, " + a.out("S.I", "IOUT") + ", " + a.out("S.J", "IOUT") +
      ", J1939APgnRxTable[0].Pkt_Lim);\n"
      "  J1939APgnRxTable[0].Data[0] = 7; J1939APgnRxTable[0].Data[1] = 1; J1939APgnRxTable[0].Data[2] = 5;\n"
      "  J1939APgnRxTable[0].DataLength = 3; J1939APgnRxTable[0].NewData = TRUE;\n"
      "  " + lim + " = 300; task();\n"
      "  printf(\"%d %x %x %d\\n\", " + a.out("S.D", "MSG_SIZE") + ", " + a.out("S.I", "IOUT") + ", " + a.out("S.J", "IOUT") +
      ", J1939APgnRxTable[0].Pkt_Lim);\n";
  EXPECT_EQ(can_host::run(decls, body, "-no-pie"), "1 66 100 0 100 302 1\n3 107 5 255\n");
}

TEST(J1939Rdmp, Refusals) {
  struct row {
    std::string blocks;
    std::string message;
  };
  // In turn: a 20-bit READ_I, a network in group 160 against the message's group 10, a network
  // that does not list the block, and a READ_BYTE after a READ_B.
  const row rows[] = {
      {network({"S.D"}) + message("J1939_RDMP", "S.D", {"S.I"}) + block("READ_I", "S.I", {{"BITS", "20"}}),
       "\n\n\n\n\n\n\nERROR:invalid CAN_READ size in block S.D.\n\n\n\n\n\n\n\n"},
      {network({"S.D"}, "160") + message("J1939_RDMP", "S.D", {}),
       "\n\n\n\n\n\n\nERROR:S.D must be in the same RateGroup as\nits Parent J1939_NTW block S.N \n\n\n\n\n\n\n\n"},
      {network({}) + message("J1939_RDMP", "S.D", {}),
       "\n\n\n\n\n\n\nERROR:S.D  Not found in Parent.\nMake sure Image is defined in CHASSIS\n\n\n\n\n\n\n\n"},
      {network({"S.D"}) + message("J1939_RDMP", "S.D", {"S.B", "S.Y"}) + block("READ_B", "S.B") + block("READ_BYTE", "S.Y"),
       "ERROR:READ_BYTE is out of its byte boundry in block S.D.\n"},
  };
  for (const row& r : rows) {
    j1939_app a;
    // setup sits inside the wrapper, because some refusals stop the start-up before gen_j1939_rdmp
    // runs.
    auto [code, out] = expect_exit_of([&] {
      a.setup(r.blocks);
      gen_j1939_rdmp(a.block("S.D"));
    });
    EXPECT_EQ(code, 2) << r.message;
    EXPECT_TRUE(has(out, r.message)) << out;
  }
  // 1786 bytes of signals stop the set-up.
  std::vector<std::string> sigs;
  std::string blocks;
  for (int i = 0; i < 56; ++i) {
    sigs.push_back("S.A" + std::to_string(i));
    blocks += block("READ_A", sigs.back());
  }
  // 56 floats are 224 bytes; 1786 needs more: eight bytes per READ_BYTE pair
  // is too slow to list, so the widest integers fill the rest.
  for (int i = 0; i < 391; ++i) {
    sigs.push_back("S.I" + std::to_string(i));
    // 390 32-bit integers add 1560 bytes and the last 16-bit one adds 2, for 224 + 1560 + 2 =
    // 1786, one byte over the limit.
    blocks += block("READ_I", sigs.back(), {{"BITS", i == 390 ? "16" : "32"}});
  }
  j1939_app a;
  // The size check stops the run inside setup, so no generation call is needed.
  auto [code, out] = expect_exit_of([&] { a.setup(network({"S.D"}) + message("J1939_RDMP", "S.D", sigs) + blocks); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "\n\n\n\n\n\n\nERROR:In S.D block total message size is longer than 1785 bytes.\n"
                       "Maximum size of CAN J1939 multi frame message is 1785 bytes.\n\n\n\n\n\n\n\n"))
      << out.substr(0, 400);
}

}  // namespace
