// The CAN message blocks CAN_WRITE, CAN_READ and CAN_MSG on the three
// network kinds, and the byte blocks B_PACK8 and B_UNPACK8: their set-up
// lines, their per-cycle code run on the host, and their refusals.
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "can/can_fixture.h"
#include "can/can_host.h"
#include "can/can_messages.h"
#include "can/can_signals.h"
#include "core/rategroups.h"
#include "core/sysinfo.h"

using namespace can_test;

namespace {

using msg_app = can_host::wired_app;

// Builds a CANopen network block with the network enabled and NODE_ID 1; the names in pdo become
// its PDO_ repeat entries and the names in nmt its MSG_ entries. A message block that no network
// lists is refused with "Not found in Parent", as the last refusal row shows.
std::string copen_net(const std::string& name, const std::vector<std::string>& pdo, const std::vector<std::string>& nmt = {}) {
  return block("COPEN_NTW", name, {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "1"}}, {{"RPTpdo", "PDO_", pdo}, {"RPTnmt", "MSG_", nmt}});
}
// Builds a J1939 network block with NODE_ID 17; tx, rcv and msg fill the Tx_PGN_, Rcv_PGN_ and
// MSG_ repeat groups, so a CAN_WRITE goes in tx, a CAN_READ in rcv and a CAN_MSG in msg.
std::string j1939_net(const std::string& name, const std::vector<std::string>& tx, const std::vector<std::string>& rcv = {},
                      const std::vector<std::string>& msg = {}) {
  return block("J1939_NTW", name, {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}},
               {{"RPTtx", "Tx_PGN_", tx}, {"RPTrcv", "Rcv_PGN_", rcv}, {"RPTmsg", "MSG_", msg}});
}
// Builds a custom network block; custom_id is passed through as CUSTOM_ID, and the byte-order
// tests pair CUSTOM_ID 1 with ENDIAN TRUE for Motorola and CUSTOM_ID 0 with ENDIAN TRUE for TARQO.
std::string custom_net(const std::string& name, const std::vector<std::string>& tx, const std::vector<std::string>& rcv = {},
                       const std::vector<std::string>& msg = {}, const std::string& custom_id = "0") {
  return block("CUSTOM_NTW", name, {{"CAN_NTW_EN", "TRUE"}, {"CUSTOM_ID", custom_id}},
               {{"RPTtx", "Tx_", tx}, {"RPTrcv", "Rcv_", rcv}, {"RPTmsg", "MSG_", msg}});
}
// Builds a message block of the given type whose signal blocks are listed, in order, as its DATA_
// repeat entries; the order of signals is the order their bits take in the message.
std::string message(const std::string& type, const std::string& name, const std::vector<std::string>& signals,
                    values v = {}) {
  return block(type, name, v, {{"RPT", "DATA_", signals}});
}

// The text from the first occurrence of from up to the end of the first
// occurrence of to after it.
std::string between(const std::string& s, const std::string& from, const std::string& to, size_t start = 0) {
  // Returns "" when either marker is missing. For example, between("a=1;b=2;", "b", ";") finds "b"
  // at 4 and ";" at 7 and returns substr(4, 4), which is "b=2;".
  const size_t a = s.find(from, start);
  if (a == std::string::npos) return "";
  const size_t b = s.find(to, a);
  return b == std::string::npos ? "" : s.substr(a, b + to.size() - a);
}

// MSG_NMBR 6, 0 and 9 with NODE_ID 5 print the identifiers 305, 185 and 505 in hex; the 0 is
// raised to 1 by the limit check before the identifier is formed.
TEST(CanWriteSetup, CanOpenPdoIdentifierOnTheHost) {
  msg_app a;
  a.setup(port("S.PA", "S.N") + copen_net("S.N", {"S.W1", "S.W2", "S.W3"}) +
              message("CAN_WRITE", "S.W1", {}, {{"MSG_NMBR", "6"}, {"NODE_ID", "5"}}) +
              message("CAN_WRITE", "S.W2", {}, {{"MSG_NMBR", "0"}, {"NODE_ID", "5"}}) +
              message("CAN_WRITE", "S.W3", {}, {{"MSG_NMBR", "9"}, {"NODE_ID", "5"}}),
          {"S.PA"});
  const std::string init = a.init();
  // The copied set-up lines assign ti2, and the fixture's own text uses ti1, so both must be
  // declared before the sequences are pasted into the host program.
  std::string body = "  INTEGER ti1, ti2;\n";
  // Search offset into init; it moves past each sequence found, so the three writes get their own
  // sequences in the order they were set up rather than the first one three times.
  size_t at = 0;
  for (const char* w : {"S.W1", "S.W2", "S.W3"}) {
    // Each sequence runs from the MSG_NMBR assignment to the end of the block that adds the node
    // number, which is enough to compute that write's CAN_ID_OUT when run on its own.
    const std::string seq = between(init, "       ti2 = ", "0x0100 + 5;\n         }\n", at);
    ASSERT_FALSE(seq.empty()) << init;
    at = init.find(seq, at) + seq.size();
    body += seq + "  printf(\"%x\\n\", " + a.out(w, "CAN_ID_OUT") + ");\n";
  }
  EXPECT_TRUE(has(init, "       ti2 = 6; // CAN_MSG_NUMBER\n\n       /* Test CAN_MSG_NUMBER input field against limits */\n"
                        "       if (ti2 < 1) {\n         ti2 = 1; // CAN_MSG_NUMBER forced to 1\n         }\n"));
  EXPECT_TRUE(has(init, "      TxPdoCommunicationTableA0.TransmissionType = 0xFE;\n"));
  // An empty first argument means the body needs no extra declarations beyond what it contains;
  // the printed lines come out in the order of S.W1, S.W2 and S.W3.
  EXPECT_EQ(can_host::run("", body), "305\n185\n505\n");
}

TEST(CanWriteSetup, J1939RowAndCyclicInterval) {
  // SYNC_SKIP 10 stays under the interval limit and 7000 goes over it: 10 * 10 is 100 and 7000 *
  // 10 is 70000, which is above 65535 and so is capped.
  for (const char* skip : {"10", "7000"}) {
    msg_app a;
    // The two integer signals carry 32 and 28 bits, 60 in all. The set-up accepts them, but
    // generating the per-cycle code refuses this size, which the end of the loop checks.
    a.setup(port("S.PA", "S.N") + j1939_net("S.N", {"S.W"}) +
                message("CAN_WRITE", "S.W", {"S.I", "S.I2"},
                        {{"MSG_TYPE", "\"CYCLIC\""}, {"SYNC_SKIP", skip}, {"MSG_NMBR", "65280"}}) +
                block("WRITE_I", "S.I", {{"BITS", "32"}}) + block("WRITE_I", "S.I2", {{"BITS", "28"}}),
            {"S.PA"});
    const std::string init = a.init();
    const std::string en = a.out("S.W", "CAN_WR_EN");
    // With MSG_NMBR 65280 on a J1939 network, the number is the PGN and is also copied straight to
    // CAN_ID_OUT.
    EXPECT_TRUE(has(init, "      ti1 = 65280;\n      " + a.out("S.W", "CAN_ID_OUT") + " = 65280;//CAN_ID_OUT\n")) << init;
    EXPECT_TRUE(has(init, std::string("      J1939APgnTxTable[0].MessageEnable = TRUE;\n      if((") + skip +
                              "*10) > 65535)\n         J1939APgnTxTable[0].MessageInterval = 65535;\n      else\n"
                              "         J1939APgnTxTable[0].MessageInterval = " + skip + " * 10;\n"));
    // The first transmit row takes its PGN from ti1 and priority 6, and its destination address is
    // the low byte of that PGN.
    EXPECT_TRUE(has(init, "      J1939APgnTxTable[0].Pgn = ti1;\n      J1939APgnTxTable[0].MessagePriority = 6;\n"
                          "      J1939APgnTxTable[0].DataLength = 7;\n"
                          "   J1939APgnTxTable[0].DestinationAddress = 0+(uint8)((J1939APgnTxTable[0].Pgn)&0xFF);\n"));
    // The write's RAM entry starts as three zeros.
    EXPECT_TRUE(has(a.ram(), "{/*CAN_WRITE */0,0,0},\n"));
    // Ten bits of 100 ms run 1000 ms; 7000 of them pass the limit.
    std::string run = can_host::run("", std::string("  printf(\"%d\\n\", ((") + skip + "*10) > 65535) ? 65535 : " + skip + " * 10);\n");
    EXPECT_EQ(run, std::string(skip) == "10" ? "100\n" : "65535\n");
    // Drops the set-up text so the refusal below is the only output of the generator.
    a.clear();
    // expect_exit_of runs the generator and returns the process exit code together with what it
    // printed; the 60-bit message ends the run with code 2.
    auto [code, out] = expect_exit_of([&] { gen_can_write(a.block("S.W")); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\n\n\n\nERROR:invalid CAN_WRITE size in block S.W.\n\n\n\n\n\n\n\n")) << out;
  }
}

// The send of each message type on each network kind.
TEST(CanWriteCode, SendsByNetworkAndType) {
  // One case per network kind and message type: the text the sending code must contain. COS_TMOUT
  // 500 checks the branch that resends after a timeout when no data has changed.
  struct row {
    std::string net, type, tmout;
    std::vector<std::string> expect;
  };
  const row rows[] = {
      {"CO", "\"ASYNC\"", "0", {"      CanOpenSendPdoNow(CANPORT_A,1,1); \n", "   } // Image enable CO\n"}},
      {"CO", "\"CYCLIC\"", "0",
       {"   TxPdoMappingParmsA0.SubIndex = 1;\n   if(1 > 240)\n", "else if (mr_b[", "   TxPdoCommunicationTableA0.TransmissionType = 0xFE;\n   } // enable\n"}},
      {"CO", "\"COS\"", "0", {"      if((ti1 != S_W_COS_H)||(ti2 != S_W_COS_L)){\n            CanOpenSendPdoNow(CANPORT_A,1,1);\n      }\n"}},
      {"CO", "\"COS\"", "500",
       {"         mr_i[", "      else { //No data changed\n", "         if (500 == 0)  // COS_TMOUT == 0  - Don't use timeout\n",
        "            {\n         CanOpenSendPdoNow(CANPORT_A,1,1);\n            mr_i["}},
      {"J", "\"ASYNC\"", "0",
       {"   if (((J1939APgnTxTable[0].Pgn>>8)&0xFF)<240)\n      ti1 = (J1939APgnTxTable[0].Pgn&0x3FF00)+J1939APgnTxTable[0].DestinationAddress;\n"
        "   else\n      ti1 = J1939APgnTxTable[0].Pgn;\n   J1939TxPgnNow(CANPORT_A,ti1);// ASYNC\n",
        "   } // enable\nelse if (mr_b["}},
      {"J", "\"COS\"", "500",
       {"   ti1 =  J1939APgnTxTable[0].Data[0]<<24;\n", "      }// COS\n   else { //No data changed\n",
        "         if (((J1939APgnTxTable[0].Pgn>>8)&0xFF)<240)\n           ti1 = (J1939APgnTxTable[0].Pgn&0x3FF00)",
        "         S_W_COS_L =  ti2;        \n         }\n      }\n"}},
      {"J", "\"CYCLIC\"", "0", {"   J1939APgnTxTable[0].MessageEnable = TRUE;// CYCLIC\n"}},
      {"J", "\"ONREQUEST\"", "0", {"   J1939APgnTxTable[0].MessageEnable = TRUE;// ONREQUEST\n"}},
      {"U", "\"ASYNC\"", "0", {"   CustomTxIdNow(CANPORT_A,CUSTOMAIdTxTable[0].Id);// ASYNC\n", "   CUSTOMAIdTxTable[0].MessageEnable = FALSE;\n"}},
      {"U", "\"COS\"", "500",
       {"      CustomTxIdNow(CANPORT_A,CUSTOMAIdTxTable[0].Id);\n", "         CustomTxIdNow(CANPORT_A,CUSTOMAIdTxTable[0].Id);\n"}},
  };
  for (const row& r : rows) {
    msg_app a;
    // A custom network needs CAN_ID_EN to be constant TRUE, as the refusal rows show, so only the
    // "U" rows set it; the others run with it FALSE.
    const values v = {{"MSG_TYPE", r.type}, {"COS_TMOUT", r.tmout}, {"CAN_ID_EN", r.net == "U" ? "TRUE" : "FALSE"}};
    const std::string net = r.net == "CO" ? copen_net("S.N", {"S.W"}) : r.net == "J" ? j1939_net("S.N", {"S.W"}) : custom_net("S.N", {"S.W"});
    // One byte signal gives each message non-empty data, so the packing and COS comparison code is
    // generated.
    a.setup(port("S.PA", "S.N") + net + message("CAN_WRITE", "S.W", {"S.B"}, v) + block("WR_BYTE", "S.B"), {"S.PA"});
    gen_can_write(a.block("S.W"));
    // The expected texts name the block's C name S_W.
    const std::string cn = a.block("S.W")->cname;
    // Puts the real C name in place of every S_W in an expected text. The next search starts after
    // the inserted name, so a name that itself contains S_W is not replaced again.
    auto named = [&](std::string e) {
      for (size_t at = e.find("S_W"); at != std::string::npos; at = e.find("S_W", at + cn.size())) e.replace(at, 3, cn);
      return e;
    };
    for (const std::string& e : r.expect)
      EXPECT_TRUE(has(a.code(), named(e))) << r.net << r.type << "\n" << e << "\n---\n" << a.code();
    // The pair of COS shadow words holds the last data sent and is declared only for COS messages;
    // the temporary S_W_TEMP_I on the next line is declared for every type.
    EXPECT_EQ(has(a.ram(), named("int S_W_COS_H;\nint S_W_COS_L;\n")), r.type == "\"COS\"");
    EXPECT_TRUE(has(a.ram(), named("unsigned int S_W_TEMP_I;\n")));
    // compile_check returns the compiler's complaints, so an empty string means the generated code
    // compiled.
    EXPECT_EQ(a.compile_check(), "");
  }
}

// A constant FALSE enable produces no per-cycle code at all, yet the header still declares the COS
// shadow words, so any other code that names them still links.
TEST(CanWriteCode, SwitchedOffByAConstantWritesNoCode) {
  msg_app a;
  a.setup(port("S.PA", "S.N") + j1939_net("S.N", {"S.W"}) +
              message("CAN_WRITE", "S.W", {}, {{"CAN_WR_EN", "FALSE"}, {"MSG_TYPE", "\"COS\""}}),
          {"S.PA"});
  gen_can_write(a.block("S.W"));
  EXPECT_EQ(a.code(), "");
  const std::string cn = a.block("S.W")->cname;
  EXPECT_TRUE(has(a.hdr(), "extern int " + cn + "_COS_H;\nextern int " + cn + "_COS_L;\n"));
}

// A constant enable counts as true in any letter case and is written TRUE,
// the network's as much as the message's; C knows no "true".
TEST(CanMessageCode, ConstantEnablesInAnyCaseAreWrittenTrue) {
  // Each row pairs a message type with the name of its enable field and with its code generator,
  // so the same checks run against all three generators.
  struct row {
    const char* type;
    const char* enable;
    void (*gen)(ust_block*);
  } rows[] = {{"CAN_WRITE", "CAN_WR_EN", gen_can_write},
              {"CAN_READ", "CAN_RD_EN", gen_can_read},
              {"CAN_MSG", "CAN_MS_EN", gen_can_msg}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    msg_app a;
    // The network enable is lowercase "true" and the message enable is "True"; both must come out
    // as TRUE.
    const std::string net = block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "true"}, {"NODE_ID", "17"}},
                                  {{"RPTtx", "Tx_PGN_", {"S.W"}}, {"RPTrcv", "Rcv_PGN_", {"S.R"}}, {"RPTmsg", "MSG_", {"S.M"}}});
    // The block name matches the repeat group the network lists it in: S.W under Tx_PGN_, S.R
    // under Rcv_PGN_ and S.M under MSG_.
    const std::string name = r.type == std::string("CAN_WRITE") ? "S.W" : r.type == std::string("CAN_READ") ? "S.R" : "S.M";
    a.setup(port("S.PA", "S.N") + net + message(r.type, name, {"S.B"}, {{r.enable, "True"}, {"CAN_ID_EN", "TRUE"}}) +
                block(r.type == std::string("CAN_READ") ? "READ_BYTE" : "WR_BYTE", "S.B"),
            {"S.PA"});
    r.gen(a.block(name));
    // The generated enable test compares the message enable with TRUE and writes the two constant
    // enables as TRUE == TRUE.
    EXPECT_TRUE(has(a.code(), " == TRUE) && (TRUE == TRUE) && (TRUE == TRUE)){ // enable\n")) << a.code();
    EXPECT_FALSE(has(a.code() + a.init(), "true")) << a.code();
    EXPECT_EQ(a.compile_check(), "");
  }
}

// Three frames are fed in, then 150 cycles with no new data. At cycle 99 MSG_TO is still 0 and
// S.I16 keeps 4660; at cycle 100 MSG_TO is 1 and the defaults are written (7 for S.I16, 2.5 for
// S.A, BIT_2 set). S.I16 is then set to 55 and stays 55 through cycle 150, so the defaults are
// written once, not on every timed-out cycle.
TEST(CanReadCode, DecodesStatusValuesAndTimesOutOnce) {
  msg_app a;
  a.setup(port("S.PA", "S.N") + custom_net("S.N", {}, {"S.R"}) +
              message("CAN_READ", "S.R", {"S.I16", "S.I4", "S.I4B", "S.A", "S.Y"}, {{"CAN_ID_EN", "TRUE"}, {"CAN_ID", "77"}}) +
              block("READ_I", "S.I16", {{"DEF_IOUT", "7"}}) + block("READ_I", "S.I4", {{"BITS", "4"}}) +
              block("READ_I", "S.I4B", {{"BITS", "4"}}) + block("READ_A", "S.A", {{"DEF_AOUT", "2.5"}}) +
              block("READ_BYTE", "S.Y", {{"DEF_BIT_2", "TRUE"}}),
          {"S.PA"});
  // The init text must fill the custom receive row with the identifier from ti1 and a data length
  // of 8.
  const std::string init = a.init();
  EXPECT_TRUE(has(init, "      CUSTOMAIdRxTable[0].Id = ti1;\n      CUSTOMAIdRxTable[0].DataLength = 8;\n")) << init;
  a.clear();
  gen_can_read(a.block("S.R"));
  const std::string code = a.code();
  // The read copies the row's NewData flag into NEW_DATA and clears the flag, so each frame is
  // decoded only once until the next one arrives.
  EXPECT_TRUE(has(code, "   disable(&ps);\n   if ((" + a.out("S.R", "NEW_DATA") +
                            " = CUSTOMAIdRxTable[0].NewData) == TRUE) // NEW_DATA\n   {\n      CUSTOMAIdRxTable[0].NewData = FALSE;\n"));
  const std::string i16 = a.out("S.I16", "IOUT"), i4 = a.out("S.I4", "IOUT"), aout = a.out("S.A", "AOUT");
  // The generated read code is wrapped in a task() function after the RAM declarations it uses;
  // the receive table is declared here because the program is compiled without the network code.
  const std::string decls = "CustomIdRxTable_t CUSTOMAIdRxTable[1];\n" + a.ram() + "void task(void) {\n" +
                            can_host::task_locals + code + "}\n";
  // Yields the NOT_SUP and ERROR outputs of one integer signal as two printf arguments, in that
  // order.
  auto flags = [&](const std::string& blk) { return a.out(blk, "NOT_SUP") + "," + a.out(blk, "ERROR"); };
  std::string body =
      "  static const unsigned char cases[][8] = {{0x34,0xFF,0x0F,0,0,0,0,0}, {0x34,0xFE,0x0E,0,0,0x80,0x7F,0},"
      " {0x34,0x12,0x0D,0,0,0xC0,0x3F,0x41}};\n"
      "  int k;\n  " + a.out("S.N", "ACTIVE") + " = TRUE;\n"
      "  for (k = 0; k < 3; ++k) {\n"
      "    memcpy(CUSTOMAIdRxTable[0].Data, cases[k], 8); CUSTOMAIdRxTable[0].NewData = TRUE; task();\n"
      "    printf(\"%x %d %d %x %d %d %g %d\\n\", " + i16 + ", " + flags("S.I16") + ", " + i4 + ", " + flags("S.I4") + ", " +
      aout + ", " + a.out("S.Y", "BIT_0") +
      ");\n  }\n"
      "  for (k = 1; k <= 150; ++k) {\n    task();\n"
      "    if (k == 99 || k == 100) printf(\"%d %d %d\\n\", k, " + a.out("S.R", "MSG_TO") + ", " + i16 + ");\n"
      "    if (k == 100) { " + i16 + " = 55; }\n  }\n"
      "  printf(\"%d %g %d %d\\n\", " + i16 + ", " + aout + ", " + a.out("S.Y", "BIT_2") + ", " + a.out("S.Y", "BIT_0") + ");\n";
  EXPECT_EQ(can_host::run(decls, body),
            "ff34 1 0 f 1 0 0 0\n"
            "fe34 0 1 e 0 1 0 0\n"
            "1234 0 0 d 0 0 1.5 1\n"
            "99 0 4660\n"
            "100 1 7\n"
            "55 2.5 1 0\n");
}

// The status decode of a READ_I of n bits (n > 1) after its value is in the
// temporary t: the else branch of the
// not-supported test closes with nine blanks.
std::string read_i_status_text(msg_app& a, const std::string& sig, int n, const std::string& t) {
  // For n = 16 the code below gives sup 0xFF00 and error 0xFE00; for n = 4 it gives 0xF and 0xE;
  // for n = 32 it gives 0xFF000000 and 0xFE000000. The & ~1u only changes a result when n is 7,
  // where error works out to 0x7E.
  const std::string iout = a.out(sig, "IOUT"), ns = a.out(sig, "NOT_SUP"), err = a.out(sig, "ERROR");
  const unsigned int sup = 0xFF000000u >> (32 - n), error = (0xFE000000u >> (32 - n)) & ~1u;
  char mask[16], s[16], e[16];
  // At 32 bits the mask is written out in full, because 1u << 32 is undefined in C++.
  std::snprintf(mask, sizeof mask, "0x%X", n == 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
  std::snprintf(s, sizeof s, "0x%X", sup);
  std::snprintf(e, sizeof e, "0x%X", error);
  // A 32-bit value takes the temporary as it is; narrower values are masked down to their n bits
  // first.
  std::string x = n == 32 ? "      " + iout + " = " + t + ";\n" : "      " + iout + " = (" + t + " & " + mask + ");\n";
  // Values of at most 8 bits must equal the pattern exactly; wider values only need their top bits
  // to match, so 0xFF34 counts as not supported at 16 bits.
  x += n <= 8 ? "      if(" + iout + " == " + s + ")\n" : "      if((" + iout + " & " + s + ") == " + s + ")\n";
  x += "         " + ns + " = TRUE;\n      else {\n         " + ns + " = FALSE;\n";
  x += n <= 8 ? "         if(" + iout + " == " + e + ")\n" : "         if((" + iout + " & " + e + ") == " + e + ")\n";
  x += "            " + err + " = TRUE;\n         else \n            " + err + " = FALSE;\n         }\n";
  return x;
}

// Every READ_I of more than one bit ends its status decode with "         }",
// on every network kind, in every byte order and in both builds.
TEST(CanReadCode, IntegerStatusDecodeClosesWithNineBlanks) {
  struct row {
    const char* what;
    std::string net;  // "CO", "J", "U" (custom)
    std::string custom_id, endian;
  };
  // Three custom rows cover Intel, TARQO and Motorola on one network kind; CANopen and J1939 each
  // add one order.
  const row rows[] = {
      {"custom, Intel", "U", "0", "FALSE"}, {"custom, TARQO", "U", "0", "TRUE"}, {"custom, Motorola", "U", "1", "TRUE"},
      {"CANopen, Intel", "CO", "0", "FALSE"}, {"J1939, Motorola", "J", "0", "TRUE"},
  };
  // The READ_B S.B between S.I16 and S.I6 is left out here, because only integers of more than one
  // bit have this decode.
  const std::vector<std::pair<std::string, int>> ints = {{"S.I4", 4}, {"S.I32", 32}, {"S.I4B", 4}, {"S.I16", 16}, {"S.I6", 6}};
  for (const row& r : rows) {
    for (bool simulate : {false, true}) {
      SCOPED_TRACE(std::string(r.what) + (simulate ? ", SIMULATE" : ""));
      msg_app a;
      // simulate_mode is global, so it is set for each pass and put back to false at the end of
      // the pass, so later tests do not inherit it.
      simulate_mode = simulate;
      const std::string net = r.net == "CO"  ? copen_net("S.N", {"S.R"})
                              : r.net == "J" ? j1939_net("S.N", {}, {"S.R"})
                                             : custom_net("S.N", {}, {"S.R"}, {}, r.custom_id);
      a.setup(port("S.PA", "S.N") + net +
                  message("CAN_READ", "S.R", {"S.I4", "S.I32", "S.I4B", "S.I16", "S.B", "S.I6"},
                          {{"CAN_ID_EN", "TRUE"}, {"CAN_ID", "77"}, {"ENDIAN", r.endian}}) +
                  block("READ_I", "S.I4", {{"BITS", "4"}}) + block("READ_I", "S.I32", {{"BITS", "32"}}) +
                  block("READ_I", "S.I4B", {{"BITS", "4"}}) + block("READ_I", "S.I16", {{"BITS", "16"}}) +
                  block("READ_B", "S.B") + block("READ_I", "S.I6", {{"BITS", "6"}}),
              {"S.PA"});
      a.clear();
      gen_can_read(a.block("S.R"));
      const std::string code = a.code();
      for (const auto& [sig, n] : ints) {
        const std::string t = a.block(sig)->cname + "_TEMP_I";
        EXPECT_TRUE(has(code, read_i_status_text(a, sig, n, t))) << sig << "\n" << code;
        // No ERROR assignment may be followed directly by a close brace indented six blanks, which
        // would be the decode closing at the wrong depth.
        EXPECT_FALSE(has(code, "            " + a.out(sig, "ERROR") + " = FALSE;\n      }\n")) << sig;
      }
      if (!simulate) {
        // Only the normal build is compiled, with all three receive tables declared, since any one
        // of the network kinds may refer to its own table.
        EXPECT_EQ(a.compile_check("CustomIdRxTable_t CUSTOMAIdRxTable[1]; J1939PgnRxTable_t J1939APgnRxTable[1];"
                                  " RxPdoBufferType RxPdoBufferA[1];"),
                  "");
      }
      simulate_mode = false;
    }
  }
}

// The trigger runs 1, 1, 1, 0, 1, 1. A send happens only on a rise from 0 to 1, at the first cycle
// and the fifth, so two sends are counted. The COB-ID is (2304 + 5) & 0x7FF: 0x905 masked to
// 0x105.
TEST(CanMsgCode, OneSendPerRisingTrigger) {
  msg_app a;
  a.setup(port("S.PA", "S.N") + copen_net("S.N", {}, {"S.M"}) +
              message("CAN_MSG", "S.M", {"S.I"}, {{"MSG_NMBR", "2304"}, {"NODE_ID", "5"}}) +
              block("WRITE_I", "S.I", {{"BITS", "8"}, {"IIN", "42"}}),
          {"S.PA"});
  const std::string trg = a.input("S.M", "MSG_TRG");
  a.clear();
  gen_can_msg(a.block("S.M"));
  const std::string code = a.code();
  EXPECT_TRUE(has(code, "   CanOpenSendNmtNow(CANPORT_A,((2304+5) & 0x000007FF),&NmtCanMessageBufferA,1);\n")) << code;
  EXPECT_TRUE(has(a.ram(), "unsigned int " + a.block("S.M")->cname + "_TEMP_I;\n"));
  // Stands in for the CANopen send call so the host program counts each send and prints the
  // identifier, the first data byte (42 from IIN) and the byte count.
  const std::string decls = "CanOpenMessageSt NmtCanMessageBufferA; int sends;\n"
                            "void CanOpenSendNmtNow(int port, int cob_id, CanOpenMessageSt* m, int n) {\n"
                            "  ++sends; printf(\"send %x %d %d\\n\", cob_id, m->DataByte[0], n); }\n" +
                            a.ram() + "void task(void) {\n" + can_host::task_locals + code + "}\n";
  // The network must be ACTIVE, or the message code does nothing; the trigger input is set before
  // each call to task().
  const std::string body = "  static const int trigger[] = {1, 1, 1, 0, 1, 1};\n  int k;\n  " +
                           a.out("S.N", "ACTIVE") + " = TRUE;\n  for (k = 0; k < 6; ++k) { " + trg +
                           " = trigger[k]; task(); }\n  printf(\"%d %x\\n\", sends, " + a.out("S.M", "CAN_ID_OUT") + ");\n";
  EXPECT_EQ(can_host::run(decls, body), "send 105 42 1\nsend 105 42 1\n2 105\n");
}

TEST(CanMsgCode, IdentifierByNetwork) {
  struct row {
    std::string net, id_en;
    std::vector<std::string> expect;
  };
  // CAN_ID 9 on each network kind. The "link" row feeds CAN_ID_EN from another block, which turns
  // the constant choice into a run-time test of mr_b[4000].
  const row rows[] = {
      {"CO", "TRUE", {"   CanOpenSendNmtNow(CANPORT_A,(9 & 0x000007FF),&NmtCanMessageBufferA,0);\n", "} // enable CanOpen\n"}},
      {"CO", "link", {"   if (mr_b[4000] == FALSE) {\n", "   else {\n      CanOpenSendNmtNow(CANPORT_A,(9 & 0x000007FF)"}},
      {"J", "TRUE", {"   J1939SendMsgNow(CANPORT_A,9,&NmtCanMessageBufferA,0);\n   ", " = 9;\n", "} // enable Custom\n"}},
      {"U", "TRUE", {"   CustomSendMsgNow(CANPORT_A,9,&NmtCanMessageBufferA,0);\n"}},
  };
  for (const row& r : rows) {
    msg_app a;
    const std::string net =
        r.net == "CO" ? copen_net("S.N", {}, {"S.M"}) : r.net == "J" ? j1939_net("S.N", {}, {}, {"S.M"}) : custom_net("S.N", {}, {}, {"S.M"});
    // A linked CAN_ID_EN gets an empty constant here; the link itself is made on the next line
    // through a.input.
    a.setup(port("S.PA", "S.N") + net + message("CAN_MSG", "S.M", {}, {{"CAN_ID", "9"}, {"CAN_ID_EN", r.id_en == "TRUE" ? "TRUE" : ""}}),
            {"S.PA"});
    if (r.id_en == "link") a.input("S.M", "CAN_ID_EN");
    gen_can_msg(a.block("S.M"));
    for (const std::string& e : r.expect) EXPECT_TRUE(has(a.code(), e)) << r.net << "\n" << a.code();
    EXPECT_EQ(a.compile_check(), "");
  }
}

// Three checks: constant inputs, a linked enable, and a constant FALSE enable that is refused.
TEST(CanByteBlocks, PackAndUnpack) {
  {
    app a;
    a.read(block("B_PACK8", "S.P") + block("B_UNPACK8", "S.U", {{"INPUT", "5"}}));
    gen_b_pack8(a.block("S.P"));
    gen_b_unpack8(a.block("S.U"));
    const std::string c = a.code();
    // Each constant TRUE bit input of the pack block becomes an if(TRUE) test; eight are counted,
    // one per bit, and the top bit adds 0x80.
    EXPECT_TRUE(has(c, "   if(TRUE)\n      " + gen_test::rec(a.block("S.P"), "I_OUT").value + " = TRUE;\n   else\n"));
    EXPECT_EQ(count_of(c, "   if(TRUE)\n"), 8);
    EXPECT_TRUE(has(c, " += 0x80;\n"));
    // The unpack block tests each bit of the constant input 5 with its own mask, from 0x01 up to
    // 0x80.
    EXPECT_TRUE(has(c, "   if((5 & 0x01) == 0x01)\n"));
    EXPECT_TRUE(has(c, "   if((5 & 0x80) == 0x80)\n"));
    // A constant enable does not wrap the code in an if(TRUE == TRUE).
    EXPECT_FALSE(has(c, "if(TRUE == TRUE)"));
  }
  {
    app a;
    a.read(block("B_PACK8", "S.P"));
    gen_test::feeds f;
    // Linking B_ENABLE to mr_b[9] wraps the pack code in an if on that bit, closed by "   }".
    f.link(gen_test::rec(a.block("S.P"), "B_ENABLE"), "mr_b[9]");
    gen_b_pack8(a.block("S.P"));
    EXPECT_TRUE(has(a.code(), "if(mr_b[9] == TRUE){\n   if(")) << a.code();
    EXPECT_TRUE(has(a.code(), "   }\n"));
  }
  for (int dummies : {0, 1}) {
    app a;
    a.read(block("B_UNPACK8", "S.U", {{"B_ENABLE", "FALSE"}, {"INPUT", "5"}}));
    // With ram_opt_dummies set to 1 the generator exits with code 2 and this error; with 0 it does
    // not exit, which the helper reports as -1. Neither case writes any code.
    ram_opt_dummies = dummies;
    auto [code, out] = expect_exit_of([&] { gen_b_unpack8(a.block("S.U")); });
    EXPECT_EQ(code, dummies ? 2 : -1);
    EXPECT_EQ(out.rfind("Error on block: S.U.  Do not use B_ENABLE constant FALSE with EQEL.\n\n\n\nERROR:", 0) == 0,
              dummies == 1)
        << out;
    EXPECT_EQ(a.code(), "");
    // Put back to 0 so the global does not leak into other tests.
    ram_opt_dummies = 0;
  }
}

TEST(CanMessageErrors, RefusalsEndTheRun) {
  struct row {
    std::string blocks;
    // The offending block for the rows whose refusal comes from code generation rather than from
    // set-up.
    const char* generate;  // the block whose code is generated after the start-up, or "" to stop at the set-up
    std::string message;
  };
  // Each row is a network with one faulty message block and a text the run must print before it
  // ends with exit code 2.
  const row rows[] = {
      {custom_net("S.N", {"S.M"}) + message("CAN_WRITE", "S.M", {}), "",
       "\n\n\nWARNING:  When using CUSTOM_NTW block CAN_WRITE - S.M\nWARNING:  CAN_ID_EN must be constant TRUE. \n"
       "WARNING:  CUSTOM_NTW ignores MSG_NMBR and PRIORITY\n\n\n"},
      {custom_net("S.N", {}, {"S.M"}) + message("CAN_READ", "S.M", {}), "",
       "WARNING:  CUSTOM_NTW ignores MSG_NMBR and NODE_ID\n\n\n"},
      {j1939_net("S.N", {}, {}, {"S.M"}) + message("CAN_MSG", "S.M", {}), "S.M",
       "\n\n\nWARNING:  When using J1939_NTW block CAN_MSG - S.M\nWARNING:  CAN_ID_EN must be constant TRUE. \n"
       "WARNING:  J1939_NTW ignores MSG_NMBR and NODE_ID\n\n\n"},
      {custom_net("S.N", {}, {}, {"S.M"}) + message("CAN_MSG", "S.M", {}), "S.M",
       "WARNING:  When using CUSTOM_NTW block CAN_MSG - S.M\n"},
      {copen_net("S.N", {"S.M"}) + message("CAN_WRITE", "S.M", {}, {{"MSG_TYPE", "\"ONREQUEST\""}}), "S.M",
       "\n\n\n\n\n\n\nERROR:S.M Can not be defined as ONREQUEST in CanOpen\n\n\n\n\n\n\n\n"},
      {copen_net("S.N", {"S.M"}) + message("CAN_WRITE", "S.M", {"S.X"}) + block("READ_I", "S.X"), "",
       "\n\n\n\n\n\n\nERROR:  READ_I: undefined channel type.\n\n\n\n\n\n\n\n"},
      {j1939_net("S.N", {}, {}, {"S.M"}) + message("CAN_MSG", "S.M", {"S.X"}) + block("READ_B", "S.X"), "",
       "ERROR:  READ_B: undefined channel type.\n"},
      {j1939_net("S.N", {}, {"S.M"}) + message("CAN_READ", "S.M", {"S.X", "S.Y"}) + block("READ_I", "S.X", {{"BITS", "7"}}) +
           block("READ_B", "S.Y"),
       "S.M", "ERROR:READ_B crosses byte boundary in block S.Y.\n"},
      {j1939_net("S.N", {}, {"S.M"}) + message("CAN_READ", "S.M", {"S.X", "S.Y"}) + block("READ_B", "S.X") +
           block("READ_A", "S.Y"),
       "S.M", "ERROR:READ_A is out of its byte boundry in block S.Y.\n"},
      {j1939_net("S.N", {}, {"S.M"}) + message("CAN_READ", "S.M", {"S.X", "S.Y"}) + block("READ_B", "S.X") +
           block("READ_BYTE", "S.Y"),
       "S.M", "ERROR:READ_BYTE is out of its byte boundry in block S.Y.\n"},
      {j1939_net("S.N", {}, {"S.M"}) + message("CAN_READ", "S.M", {"S.X"}) + block("READ_I", "S.X", {{"BITS", "12"}}),
       "S.M", "ERROR:invalid CAN_READ size in block S.M.\n"},
      {copen_net("S.N", {}, {"S.M"}) + message("CAN_MSG", "S.M", {"S.X", "S.Y", "S.Z"}) + block("WRITE_A", "S.X") +
           block("WRITE_A", "S.Y") + block("WRITE_B", "S.Z"),
       "S.M", "ERROR:invalid CAN_MSG size in block S.M.\n"},
      {copen_net("S.N", {}) + message("CAN_WRITE", "S.M", {}), "S.M",
       "ERROR:S.M Not found in Parent.\nMake sure Image is defined in CAN_PORT\nand CAN_PORT is defined in CHASSIS\n"},
  };
  for (const row& r : rows) {
    msg_app a;
    auto [code, out] = expect_exit_of([&] {
      a.setup(port("S.PA", "S.N") + r.blocks, {"S.PA"});
      const std::string g = r.generate;
      // Rows with no block to generate must already have exited during set-up.
      if (g.empty()) return;
      ust_block* b = a.block(g);
      // network_block_codegen picks the generator from the block's type, as the main build does.
      network_block_codegen(b->type(), b);
    });
    EXPECT_EQ(code, 2) << r.message;
    EXPECT_TRUE(has(out, r.message)) << out;
  }
}

// A NODE_ID fed from another block cannot be checked against the limit of 127, so the set-up only
// warns and goes on instead of ending the run.
TEST(CanMessageSetup, CanOpenNodeIdFromAnotherBlockIsOnlyWarned) {
  msg_app a;
  a.read(port("S.PA", "S.N") + copen_net("S.N", {"S.W"}) + message("CAN_WRITE", "S.W", {}));
  // give_all_slots and the port number 0 prepare the state gen_init_can_protocols reads from
  // block_tree.
  can_host::give_all_slots();
  a.input("S.W", "NODE_ID");
  a.number("S.PA", 0);
  const std::string out = gen_test::console_of([] { gen_init_can_protocols(block_tree); });
  EXPECT_EQ(out, "\n\n\nWARNING:  Your Limit in S.W for NODE_ID may be above the 127 limit\n"
                 "WARNING:  The input comes from another block and should be limited to 127\n\n\n");
  // The linked NODE_ID leaves one gather entry in the write block's rate group.
  EXPECT_EQ(rate_group_table[a.block("S.W")->rg].n_gather, 1);
}

// ---------------------------------------------------------------- round trip

// One random message: its signals in order (kind, bits) and their values.
struct signal_plan {
  // Kind of the signal pair generated for this field.
  char kind;  // 'I' integer, 'B' boolean state, 'Y' byte, 'A' float
  // Width in the message: 1 to 32 for 'I', 2 for 'B', 8 for 'Y' and 32 for 'A'.
  int bits;
  // The value as sent; for 'A' this is the raw bit pattern of the float.
  uint32_t value;
};

// Lays signals out from bit 0 up to at most 64 bits. The message stops only on a byte boundary,
// once it has at least one signal, and either all 64 bits are used or a one-in-five draw ends it.
// 'Y' and 'A' start only on a byte boundary and 'B' never crosses one, which matches the placement
// rules the refusal tests check.
std::vector<signal_plan> random_message(std::mt19937& g) {
  std::vector<signal_plan> v;
  int used = 0;
  auto pick = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  while (true) {
    // q is the bit offset inside the current byte and left is the number of free bits; for
    // example, used 13 gives q 5 and left 51.
    const int q = used % 8, left = 64 - used;
    if (q == 0 && !v.empty() && (left == 0 || pick(5) == 0)) break;
    // Integers are listed twice, so they are drawn more often than the other kinds.
    std::vector<char> kinds = {'I', 'I'};
    // A 2-bit state fits before the byte ends only when q is at most 6.
    if (q <= 6 && left >= 2) kinds.push_back('B');
    if (q == 0 && left >= 8) kinds.push_back('Y');
    if (q == 0 && left >= 32) kinds.push_back('A');
    const char k = kinds[static_cast<size_t>(pick(static_cast<int>(kinds.size())))];
    signal_plan s{k, 0, 0};
    if (k == 'I') {
      const int most = std::min(32, left);
      // One draw in three fills the rest of the current byte. With q 5 that is 3 bits, ending on
      // the next boundary at bit 16; otherwise the width is anything from 1 to most.
      s.bits = pick(3) == 0 ? std::min(8 - q, most) : 1 + pick(most);
      // One draw in four widens the field to the most that fits, which brings in 32-bit values and
      // values that fill the message.
      if (pick(4) == 0) s.bits = most;
      s.value = static_cast<uint32_t>(g()) & (s.bits == 32 ? 0xFFFFFFFFu : (1u << s.bits) - 1u);
      // Half the 32-bit values get the top bit set, so values that do not fit a signed INTEGER are
      // exercised.
      if (s.bits == 32 && pick(2) == 0) s.value |= 0x80000000u;
    } else if (k == 'B') {
      s.bits = 2;
      s.value = static_cast<uint32_t>(pick(2));
    } else if (k == 'Y') {
      s.bits = 8;
      s.value = static_cast<uint32_t>(pick(256));
    } else {
      s.bits = 32;
      // A float from -1000.000 to 1000.000 in steps of 0.001. Zero is replaced by -1.25 so a value
      // read back as zero cannot pass by chance.
      float f = static_cast<float>(static_cast<int>(g() % 2000001) - 1000000) / 1000.0f;
      if (f == 0.0f) f = -1.25f;
      std::memcpy(&s.value, &f, 4);
    }
    used += s.bits;
    v.push_back(s);
  }
  return v;
}

// The message bytes an independent packer makes: Intel puts value bit i
// at message bit 8p + q + i; TARQO appends each field most significant bit
// first.
std::vector<int> reference_bytes(const std::vector<signal_plan>& v, bool tarqo) {
  // Motorola gets no reference here: the caller checks its bytes only through the values read
  // back.
  std::vector<int> d(8, 0);
  int at = 0;
  for (const signal_plan& s : v) {
    for (int i = 0; i < s.bits; ++i) {
      // TARQO takes value bits from the most significant down; Intel takes them from bit 0 up.
      const int bit = tarqo ? s.bits - 1 - i : i;
      if ((s.value >> bit) & 1u) {
        const int m = at + i;
        // Intel fills each byte from bit 0 and TARQO from bit 7. For example, a 2-bit value 1 at
        // message bit 0 gives 0x01 in Intel order and 0x40 in TARQO order.
        d[static_cast<size_t>(m / 8)] |= tarqo ? 1 << (7 - m % 8) : 1 << (m % 8);
      }
    }
    at += s.bits;
  }
  return d;
}

// Twenty-four random messages, eight per byte order, are each written by a CAN_WRITE and read back
// by a CAN_READ. The raw bytes are compared with reference_bytes for Intel and TARQO, and every
// value must come back exactly in all three orders.
TEST(CanRoundTrip, EveryValueComesBackInEachOrder) {
  // Port A: CUSTOM_ID 0, Intel (ENDIAN FALSE) and TARQO (TRUE) messages;
  // port B: CUSTOM_ID 1, Motorola messages.
  constexpr int per_order = 8;
  const char orders[] = {'I', 'T', 'M'};
  // A fixed seed makes the messages the same on every run, so a failure can be reproduced.
  std::mt19937 g(20261213);
  std::vector<std::vector<signal_plan>> plans;
  std::vector<std::string> tx[2], rx[2];
  std::string blocks;
  for (int o = 0; o < 3; ++o) {
    for (int k = 0; k < per_order; ++k) {
      // m is the message's global number; it becomes the CAN_ID and the suffix of the T.W and T.R
      // names.
      const int m = o * per_order + k;
      plans.push_back(random_message(g));
      const std::string w = "T.W" + std::to_string(m), r = "T.R" + std::to_string(m);
      std::vector<std::string> ws, rs;
      for (size_t i = 0; i < plans.back().size(); ++i) {
        const signal_plan& s = plans.back()[i];
        const std::string sw = w + "_" + std::to_string(i), sr = r + "_" + std::to_string(i);
        ws.push_back(sw);
        rs.push_back(sr);
        const char* wt = s.kind == 'I' ? "WRITE_I" : s.kind == 'B' ? "WRITE_B" : s.kind == 'Y' ? "WR_BYTE" : "WRITE_A";
        const char* rt = s.kind == 'I' ? "READ_I" : s.kind == 'B' ? "READ_B" : s.kind == 'Y' ? "READ_BYTE" : "READ_A";
        // Only integer signals have a BITS field; the other kinds have a fixed width.
        const values bits = s.kind == 'I' ? values{{"BITS", std::to_string(s.bits)}} : values{};
        blocks += block(wt, sw, bits) + block(rt, sr, bits);
      }
      const values common = {{"ENDIAN", orders[o] == 'I' ? "FALSE" : "TRUE"}, {"CAN_ID_EN", "TRUE"}, {"CAN_ID", std::to_string(m)}};
      blocks += message("CAN_WRITE", w, ws, common) + message("CAN_READ", r, rs, common);
      // Intel and TARQO messages go to port A and Motorola messages to port B, so port A rows 0 to
      // 15 follow m and port B rows restart at 0.
      tx[o == 2].push_back(w);
      rx[o == 2].push_back(r);
    }
  }
  blocks += port("T.PA", "T.NA") + custom_net("T.NA", tx[0], rx[0]) + port("T.PB", "T.NB") +
            custom_net("T.NB", tx[1], rx[1], {}, "1");
  msg_app a;
  a.setup(blocks, {"T.PA", "T.PB"});

  // The inputs of every transmit signal, set in main.
  std::string set;
  for (size_t m = 0; m < plans.size(); ++m) {
    for (size_t i = 0; i < plans[m].size(); ++i) {
      const signal_plan& s = plans[m][i];
      const std::string sw = "T.W" + std::to_string(m) + "_" + std::to_string(i);
      if (s.kind == 'I') {
        // The value is written as unsigned and cast to INTEGER, so 32-bit values with the top bit
        // set keep their bit pattern.
        set += "  " + a.input(sw, "IIN") + " = (INTEGER)" + std::to_string(s.value) + "u;\n";
      } else if (s.kind == 'B') {
        set += "  " + a.input(sw, "BIN") + " = " + std::to_string(s.value) + ";\n";
      } else if (s.kind == 'Y') {
        // A byte signal is set one input bit at a time, bit 0 being the least significant.
        for (int bit = 0; bit < 8; ++bit)
          set += "  " + a.input(sw, "BIT_" + std::to_string(bit)) + " = " + std::to_string((s.value >> bit) & 1u) + ";\n";
      } else {
        // The float's bit pattern is copied into AIN, so the exact value is sent without a decimal
        // round trip.
        set += "  { uint32 u = " + std::to_string(s.value) + "u; memcpy(&" + a.input(sw, "AIN") + ", &u, 4); }\n";
      }
    }
  }
  // Write and read code are generated apart so they can go into two separate host functions.
  a.clear();
  for (size_t m = 0; m < plans.size(); ++m) gen_can_write(a.block("T.W" + std::to_string(m)));
  const std::string write_code = a.code(), write_ram = a.ram();
  // The TARQO messages must have taken their own packing path.
  EXPECT_TRUE(has(write_code, "// TARQO data order\n"));
  a.clear();
  for (size_t m = 0; m < plans.size(); ++m) gen_can_read(a.block("T.R" + std::to_string(m)));
  const std::string read_code = a.code(), read_ram = a.ram();

  std::string print;
  for (size_t m = 0; m < plans.size(); ++m) {
    const bool port_b = m >= 2 * per_order;
    const int row = static_cast<int>(port_b ? m - 2 * per_order : m);
    // The transmit row of message m: port A for the first 16, port B from row 0 for the last 8.
    const std::string t = std::string(port_b ? "CUSTOMB" : "CUSTOMA") + "IdTxTable[" + std::to_string(row) + "]";
    // Each line starts with the message number and the eight bytes sent, then a bar, then the
    // values read back in signal order.
    print += "  printf(\"" + std::to_string(m) + ":\"); for (k = 0; k < 8; ++k) printf(\" %d\", " + t + ".Data[k]); printf(\" |\");\n";
    for (size_t i = 0; i < plans[m].size(); ++i) {
      const signal_plan& s = plans[m][i];
      const std::string sr = "T.R" + std::to_string(m) + "_" + std::to_string(i);
      if (s.kind == 'I') {
        print += "  printf(\" %u\", (unsigned)" + a.out(sr, "IOUT") + ");\n";
      } else if (s.kind == 'B') {
        print += "  printf(\" %d\", " + a.out(sr, "BOUT") + ");\n";
      } else if (s.kind == 'Y') {
        std::string sum = "0";
        // Rebuilds the byte from its eight output bits so it can be compared with the planned
        // value.
        for (int bit = 0; bit < 8; ++bit) sum += " + (" + a.out(sr, "BIT_" + std::to_string(bit)) + " << " + std::to_string(bit) + ")";
        print += "  printf(\" %d\", " + sum + ");\n";
      } else {
        // A float is printed as its raw bits, so the comparison is exact.
        print += "  { uint32 u; memcpy(&u, &" + a.out(sr, "AOUT") + ", 4); printf(\" %u\", (unsigned)u); }\n";
      }
    }
    print += "  printf(\"\\n\");\n";
  }
  // Port A's tables hold 16 rows and port B's 8. The send hook does nothing, because the test
  // reads the data straight from the transmit tables.
  const std::string decls = "CustomIdTxTable_t CUSTOMAIdTxTable[" + std::to_string(2 * per_order) + "], CUSTOMBIdTxTable[" +
                            std::to_string(per_order) + "];\nCustomIdRxTable_t CUSTOMAIdRxTable[" +
                            std::to_string(2 * per_order) + "], CUSTOMBIdRxTable[" + std::to_string(per_order) +
                            "];\nvoid CustomTxIdNow(int port, uint32 id) { (void)port; (void)id; }\n" + write_ram +
                            read_ram + "void send_all(void) {\n" + can_host::task_locals + write_code +
                            "}\nvoid receive(void) {\n" + can_host::task_locals + read_code + "}\n";
  // Sets both networks ACTIVE and all inputs, sends once, copies every transmit row's data into
  // the matching receive row with NewData set, and receives once.
  const std::string body = "  int k;\n  " + a.out("T.NA", "ACTIVE") + " = TRUE;\n  " +
                           a.out("T.NB", "ACTIVE") + " = TRUE;\n" + set + "  send_all();\n" +
                           "  for (k = 0; k < " + std::to_string(2 * per_order) +
                           "; ++k) { memcpy(CUSTOMAIdRxTable[k].Data, CUSTOMAIdTxTable[k].Data, 8); CUSTOMAIdRxTable[k].NewData = TRUE; }\n"
                           "  for (k = 0; k < " + std::to_string(per_order) +
                           "; ++k) { memcpy(CUSTOMBIdRxTable[k].Data, CUSTOMBIdTxTable[k].Data, 8); CUSTOMBIdRxTable[k].NewData = TRUE; }\n"
                           "  receive();\n" + print;
  const std::string out = can_host::run(decls, body);
  std::istringstream lines(out);
  std::string line;
  for (size_t m = 0; m < plans.size(); ++m) {
    // There must be one output line per message; a missing line stops the test.
    ASSERT_TRUE(std::getline(lines, line)) << out;
    const char order = orders[m / per_order];
    const std::vector<int> ref = reference_bytes(plans[m], order == 'T');
    // Parsing starts after the colon so the message number is not read as a byte.
    std::istringstream in(line.substr(line.find(':') + 1));
    std::vector<int> got(8);
    for (int& x : got) in >> x;
    // Motorola bytes have no reference, so only their values read back are checked.
    if (order != 'M') {
      EXPECT_EQ(got, ref) << "message " << m << " order " << order;
    }
    std::string bar;
    in >> bar;
    for (const signal_plan& s : plans[m]) {
      uint32_t back = 0;
      in >> back;
      EXPECT_EQ(back, s.value) << "message " << m << " order " << order << " kind " << s.kind << " bits " << s.bits;
    }
  }
}

}  // namespace
