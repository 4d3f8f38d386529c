// The generic SDO client: the download of its producers, the upload into
// its consumers, the checks of both lists and the host behaviour.
#include <sstream>

#include "canopen/devices_fixture.h"

using namespace co_test;

namespace {

// Test harness for one CO_SDO block: the constructor launches the application, finds the block,
// gives storage to whichever signal blocks exist, links the asked-for feeds and calls mark() once
// all of that is done; set() then writes host-side C assignments against the block's slots.
struct sdo_app : app {
  // The CO_SDO block named S.SDO; it is assigned only after launch has built the block tree.
  ust_block* b = nullptr;
  gen_test::feeds feeds;
  // A CO_SDO on port A with the given producers and consumers (extra
  // blocks in signals), its triggers linked as asked.
  sdo_app(const std::vector<std::string>& producers, const std::vector<std::string>& consumers,
          const std::string& signals, bool dn, bool up, values v = {}) {
    // Every instance uses node 9, so the node number does not vary between tests.
    v.emplace("NODE_ID", "9");
    // The block's two repeat groups take the lists: RPTw holds the producers under the DATA_TX_
    // prefix and RPTr holds the consumers under DATA_RX_. The network's slots start at 1500, which
    // is the range the host code sets to TRUE.
    launch(port("S.PA", "S.N") + network("S.N", {}, {"S.SDO"}) +
               can_test::block("CO_SDO", "S.SDO", v, {{"RPTw", "DATA_TX_", producers}, {"RPTr", "DATA_RX_", consumers}}) +
               signals,
           {"S.PA"}, {{"S.SDO", 100}, {"S.N", 1500}});
    b = block("S.SDO");
    // Each signal block gets its own base, spaced 40 apart, so fields of different blocks never
    // share a slot.
    const std::pair<const char*, int> signal_slots[] = {{"S.WI", 300}, {"S.WA", 340}, {"S.WB", 380}, {"S.RA", 700},
                                                        {"S.RI", 740}, {"S.RB", 780}, {"S.RY", 820}};
    // The lists differ from test to test, so only blocks present in this application are slotted.
    for (const auto& [s, first] : signal_slots)
      if (find_block(block_tree, s)) slots(s, first);
    // A trigger is linked only when asked. WhatIsWrittenWithoutATrigger depends on the unlinked
    // case producing no code.
    if (dn) feeds.link(gen_test::rec(b, "DN_TRIG"), slot(b, "DN_TRIG"));
    if (up) feeds.link(gen_test::rec(b, "UP_TRIG"), slot(b, "UP_TRIG"));
    // Linking IIN lets the host code assign a value to the producer's input before cycle().
    if (ust_block* w = find_block(block_tree, "S.WI")) feeds.link(gen_test::rec(w, "IIN"), slot(w, "IIN"));
    mark();
  }
  // Returns one line of C text, for example set("INDEX", "0x2001") gives the INDEX slot, then " =
  // 0x2001;" and a newline.
  std::string set(const std::string& field, const std::string& value) { return slot(b, field) + " = " + value + ";\n"; }
};

// A 16-bit integer producer; in the download test IIN = 0x1234 is packed low byte first as 34 12.
std::string write_i() { return block("WRITE_I", "S.WI", {{"BITS", "16"}}); }
std::string read_a() { return block("READ_A", "S.RA"); }

// The expected frame shows the packing: 0x2B is the expedited two-byte download command, index
// 0x2001 follows low byte first as 01 20, then sub-index 03, then data 34 12 padded with zeros.
TEST(GenericSdo, DownloadOfASixteenBitValue) {
  sdo_app a({"S.WI"}, {"S.RA"}, write_i() + read_a(), true, false);
  a.gen("S.SDO");
  EXPECT_TRUE(has(a.code(), "      ClientSDOMessageBuffer1A.DataByte[0]|=8;  //reply with 0x60\n"));
  EXPECT_TRUE(has(a.since("tmp_hdr.h"), "extern unsigned int " + a.block("S.WI")->cname + "_TEMP_I;\n"));
  EXPECT_TRUE(has(a.hdr(), "extern CanOpenMessageSt ClientSDOMessageBuffer1A;\n\n"));
  EXPECT_EQ(a.check(), "");
  // The network's booleans (ACTIVE among them), slotted from 1500, TRUE.
  const std::string out = host_run(
      a, "{ int k; for (k = 1500; k < 1600; k++) mr_b[k] = TRUE; }\n" + a.set("INDEX", "0x2001") +
             a.set("SUB_INDEX", "3") + a.set("CAN_ID_OUT", "0x609") + slot(a.block("S.WI"), "IIN") + " = 0x1234;\n" +
             a.set("DN_TRIG", "TRUE") + "cycle();\n" + "printf(\"STATUS %d SENT %d\\n\", " + slot(a.b, "STATUS") +
             ", " + slot(a.b, "SENT") + ");\n");
  EXPECT_TRUE(has(out, "SDO 609: 2B 01 20 03 34 12 00 00\n")) << out;
  EXPECT_TRUE(has(out, "STATUS 1 SENT 1\n")) << out;
}

TEST(GenericSdo, UploadRepliesByCommandByte) {
  sdo_app a({"S.WI"}, {"S.RA"}, write_i() + read_a(), false, true);
  a.gen("S.SDO");
  EXPECT_EQ(a.check(), "");
  const std::string aout = slot(a.block("S.RA"), "AOUT");
  // Each ask clears UP_TRIG and cycles, loads the canned 8-byte reply, then sets UP_TRIG and
  // cycles again, so every reply follows a fresh trigger. It then prints STATUS, NEW_MSG and the
  // consumer's output.
  auto ask = [&](const std::string& reply) {
    return a.set("UP_TRIG", "FALSE") + "cycle();\n" + "memcpy(sdo_reply, (uint8[8])" + reply + ", 8);\n" +
           a.set("UP_TRIG", "TRUE") + "cycle();\n" + "printf(\"STATUS %d NEW_MSG %d AOUT %.2f\\n\", " +
           slot(a.b, "STATUS") + ", " + slot(a.b, "NEW_MSG") + ", " + aout + ");\n";
  };
  const std::string out = host_run(
      a, "{ int k; for (k = 1500; k < 1600; k++) mr_b[k] = TRUE; }\n" + a.set("INDEX", "0x2001") +
             a.set("SUB_INDEX", "3") + "sdo_reply_on = 1;\n" + ask("{0x43, 0x01, 0x20, 0x03, 0, 0, 0x20, 0x40}") +
             ask("{0x42, 0x01, 0x20, 0x03, 0, 0, 0xC0, 0x3F}") + ask("{0x4F, 0x01, 0x20, 0x03, 1, 0, 0, 0}") +
             ask("{0x80, 0x01, 0x20, 0x03, 0, 0, 0, 0}") + ask("{0x43, 0x01, 0x20, 0x03, 0, 0, 0x80, 0x7F}") +
             // Another sub-index: the reply is not for this block.
             ask("{0x43, 0x01, 0x20, 0x04, 0, 0, 0x80, 0x3F}"));
  // 0x40 is the upload request command, sent with the same index and sub-index bytes as the
  // download.
  EXPECT_TRUE(has(out, "SDO 609: 40 01 20 03 00 00 00 00\n")) << out;
  std::string replies;
  std::istringstream lines(out);
  // rfind with position 0 acts as a prefix test, keeping only the printed status lines in the
  // order the asks ran.
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("STATUS", 0) == 0) replies += l + "\n";
  // There is one expected line per ask, in order. The two value replies set AOUT, the 0x4F and
  // 0x80 replies change STATUS but leave AOUT as it was, and the reply for sub-index 4 leaves
  // NEW_MSG at 0 and AOUT unchanged.
  EXPECT_TRUE(has(replies, "STATUS 0 NEW_MSG 1 AOUT 2.50\n"
                       "STATUS 0 NEW_MSG 1 AOUT 1.50\n"
                       "STATUS 2 NEW_MSG 1 AOUT 1.50\n"
                       "STATUS 3 NEW_MSG 1 AOUT 1.50\n"
                       "STATUS 0 NEW_MSG 1 AOUT 0.00\n"
                       "STATUS 1 NEW_MSG 0 AOUT 0.00\n"))
      << out;
}

// Two cases. With ENABLE FALSE and both triggers linked, only the buffer definition is written.
// With neither trigger linked, only its extern declaration is written. In both cases no code is
// produced.
TEST(GenericSdo, WhatIsWrittenWithoutATrigger) {
  {
    sdo_app a({"S.WI"}, {"S.RA"}, write_i() + read_a(), true, true, {{"ENABLE", "FALSE"}});
    a.gen("S.SDO");
    EXPECT_EQ(a.since("tmp_ram.c"), "CanOpenMessageSt ClientSDOMessageBuffer1A;\n\n");
    EXPECT_EQ(a.code(), "");
  }
  {
    sdo_app a({"S.WI"}, {"S.RA"}, write_i() + read_a(), false, false);
    a.gen("S.SDO");
    EXPECT_EQ(a.since("tmp_hdr.h"), "extern CanOpenMessageSt ClientSDOMessageBuffer1A;\n\n");
    EXPECT_EQ(a.code(), "");
  }
}

TEST(GenericSdo, ListChecks) {
  struct row {
    std::vector<std::string> producers, consumers;
    std::string signals;
    const char* message;
  };
  const std::string write_a = block("WRITE_A", "S.WA"), wr_byte = block("WR_BYTE", "S.WB");
  const std::string read_b = block("READ_B", "S.RB"), read_byte = block("READ_BYTE", "S.RY");
  // Each row is one producer list, consumer list and set of signal blocks, paired with the message
  // that generation must print.
  const row rows[] = {
      {{"S.WA", "S.WB"}, {"S.RA"}, write_a + wr_byte + read_a(), "ERROR:  Invalid CAN_WRITE size in block S.SDO.\n"},
      // A download needs a data byte: a consumer in the producer list packs none.
      {{"S.RB"}, {"S.RA"}, read_b + read_a(), "ERROR:  Invalid CAN_WRITE size in block S.SDO.\n"},
      {{}, {"S.RA"}, read_a(), "        There must be at lease one WRITE_x block defined in the \n"},
      {{"S.WI"}, {}, write_i(), "        There must be at lease one READ_x block defined in the \n"},
      {{"S.WI"}, {"S.RB", "S.RY"}, write_i() + read_b + read_byte,
       "ERROR:READ_BYTE is out of its byte boundry in block S.RY.\n"},
      {{"S.WI"}, {"S.RA", "S.RY"}, write_i() + read_a() + read_byte, "ERROR:  Invalid CO_SDO read size in block S.SDO.\n"},
      {{"S.WI"}, {"S.RI"}, write_i() + block("READ_I", "S.RI", {{"BITS", "12"}}),
       "ERROR:READ_I is out of its byte boundry in block S.RI.\n"},
      {{"S.WI"}, {"S.RB"}, write_i() + read_b, "ERROR:  Invalid CO_SDO read size in block S.SDO.\n"},
  };
  // Each row builds a fresh application, so no block from an earlier row remains.
  for (const row& r : rows) {
    sdo_app a(r.producers, r.consumers, r.signals, true, false);
    // Generation is expected to exit. expect_exit_of returns the exit code and the captured
    // output, and every row must end with code 2.
    auto [code, out] = can_test::expect_exit_of([&] { a.gen("S.SDO"); });
    EXPECT_EQ(code, 2) << r.message;
    EXPECT_TRUE(has(out, r.message)) << out;
  }
}

}  // namespace
