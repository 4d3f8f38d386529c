// The network set-ups of remote I/O nodes at generator level: reset lines,
// COB-ID defines, receptions, channel unpacking and message supervision.
#include "can/can.h"
#include "can/can_fixture.h"
#include "can/can_rt.h"
#include "core/glue.h"
#include "remote_io/node_setups.h"
#include "remote_io/remote_io.h"

using can_test::block;
using gen_test::has;

namespace {

// Fixture that opens the reset piece and the 10 ms and 20 ms rate-group files. These are globals
// the generator writes to directly, so the destructor closes them before the next test reopens
// them.
struct setup_app : gen_fixture {
  setup_app() {
    const auto dir = std::filesystem::path(f_hdr.path()).parent_path();
    copen_reset_piece.open((dir / "reset").string(), "w+");
    f_Co_J_Plus_Rg_10.open((dir / "rg10").string(), "w+");
    f_Co_J_Plus_Rg_20.open((dir / "rg20").string(), "w+");
  }
  ~setup_app() {
    copen_reset_piece.close();
    f_Co_J_Plus_Rg_10.close();
    f_Co_J_Plus_Rg_20.close();
  }
  // Static so it can also read `f_Co_J_Plus_Rg_20`, which has no accessor of its own. It flushes
  // before reading so buffered output is in the file.
  static std::string text(out_file& f) {
    std::fflush(f.fp());
    return e2e::read_file(f.path());
  }
  std::string reset() { return text(copen_reset_piece); }
  std::string rg10() { return text(f_Co_J_Plus_Rg_10); }
  // Reads the blocks; every record of the node and channels gets a slot.
  void start(const std::string& blocks, const std::vector<std::string>& slotted) {
    read(blocks);
    int first = 100;
    for (const auto& n : slotted) {
      // Only records that pass this filter get a slot. Kind-1 templates, fields with type letter
      // C, `"` or `%`, and RATEGRP, NODE_ID, RDBK_EN and UNITS keep the values set on the block.
      // That is why node id 5 appears as a literal, as in `(5 & 0x7F)`.
      gen_test::give_slots(block(n), first, [](const ust_fld& f) {
        const char t = f.tpl->type_letter();
        return f.tpl->kind != 1 && t != 'C' && t != '"' && t != '%' && f.tpl->name != "RATEGRP" &&
               f.tpl->name != "NODE_ID" && f.tpl->name != "RDBK_EN" && f.tpl->name != "UNITS";
      });
      first += 200;
    }
  }
};

std::string node(const std::string& type, const std::string& name, gen_test::values v) {
  return gen_test::template_block(type, name, v);
}

TEST(RemoteNodeSetup, RtdNodeOnACanOpenNetwork) {
  setup_app a;
  a.start(node("JV_RTD_8C", "N.R", {{"NODE_ID", "5"}, {"CH_1", "C.A"}, {"CH_6", "C.B"}}) +
              block("JV_RTD", "C.A", {}, {}, "40") + block("JV_RTD", "C.B", {}, {}, "40"),
          {"N.R", "C.A", "C.B"});
  ust_block* n = a.block("N.R");
  // Sets 2 in bits 24 and up and 6 in the low bits. Port index 1 makes the generator write port
  // letter 'B'.
  n->net_table_index() = 6 | (2 << 24);
  n->can_port_index() = 1;
  int rx = 6, tx = 0;
  // Reception numbering starts at 6. After the call `rx` has moved on to 9 and `tx` is unchanged
  // at 0.
  gen_remote_node_net_setup_rtd(n, 3, 3, 'B', n, &rx, &tx, "1", 0, 1, 1, 10);
  const std::string reset = a.reset();
  EXPECT_TRUE(has(reset, "      cSdo3B.cCobId = ((cSdo3B.cCobId & 0x780) | (5 & 0x7F));\n"));
  EXPECT_TRUE(has(reset, "      NmtErrCntrlSt3B.CobId = MSG_NMT_IDOUT_ID_" + n->cname + ";\n"));
  EXPECT_TRUE(has(reset, "      ((CO_J_PLUS_Status*)CO_J_PLUS_" + n->cname + ".Status_)->Ntw_Init= TRUE;\n"));
  // Both defines are built from node id 5, as the header text shows.
  EXPECT_TRUE(has(a.file("tmp_hdr.h"), "#define MSG_NMT_IDOUT_ID_" + n->cname + " (0x0700 + 5) \n"));
  EXPECT_TRUE(has(a.file("tmp_hdr.h"), "#define MSG2IDOUT_ID_" + n->cname + " ((2<<8) + 0x0080 + 5) \n"));
  EXPECT_TRUE(has(reset, "      RxPdoCommunicationTableB7.CobId = MSG2IDOUT_ID_" + n->cname + ";\n"));
  EXPECT_TRUE(has(reset, "      CanOpenChangeCobId(CANPORT_B,(uint16)1,(uint16)8,CAN_MSG_FLAG_RX,MSG2IDOUT_ID_" + n->cname +
                             ");\n"));
  EXPECT_TRUE(has(reset, "      RxPdoCommunicationTableB6.TransmissionType = 0xFE;\n"));
  EXPECT_EQ(rx, 9);  // the next node starts at 9
  EXPECT_EQ(tx, 0);
  EXPECT_EQ(net_count(n), 1);
  EXPECT_EQ(chan_num(a.block("C.B")), 6);
  const std::string rg = a.rg10();
  EXPECT_TRUE(has(rg, "   if ((RxPdoBufferB[7].PdoReceived) == TRUE) // NEW_MSG\n"));
  EXPECT_TRUE(has(rg, " = TRUE; //NEW_MSG21\n"));
  // 40 ms channels on a 10 ms network: frame counts 7 and 8.
  EXPECT_TRUE(has(rg, "   if ((_R40_frame_count <= 8) && (_R40_frame_count > 6))\n"));
  EXPECT_TRUE(has(rg, "  //chan 6\n"));
  const std::string raw_b = gen_test::rec(a.block("C.B"), "RAW").value;
  // The channel 6 value is taken from the high 16 bits of its raw word.
  EXPECT_TRUE(has(rg, "   " + raw_b + " = (" + raw_b + " & 0xFFFF0000) >> 16;\n"));
}

TEST(RemoteNodeSetup, SupervisionKindsOnARealTimeNetwork) {
  struct row {
    std::string units_b;
    int kind, timeout;
  };
  // Channel A always reads in "ohms". The units of channel B select the supervision: both in ohms
  // give kind 3 with 1050, while "C" gives kind 2 with 1200.
  for (const row& r : {row{"\"ohms\"", 3, 1050}, row{"\"C\"", 2, 1200}}) {
    setup_app a;
    a.start(node("JV_RTD_8C", "N.R", {{"NODE_ID", "5"}, {"CH_1", "C.A"}, {"CH_2", "C.B"}}) +
                block("JV_RTD", "C.A", {{"UNITS", "\"ohms\""}}, {}, "20") +
                block("JV_RTD", "C.B", {{"UNITS", r.units_b}}, {}, "40"),
            {"N.R", "C.A", "C.B"});
    ust_block* n = a.block("N.R");
    n->can_port_index() = 0;
    int rx = 0, tx = 0;
    const int before = msg_supervision_count;
    // Called with port 'A', index 0 and period 20. This call writes no Ntw_Init line.
    gen_remote_node_net_setup_rtd(n, 1, 1, 'A', n, &rx, &tx, "1", 0, 0, 2, 20);
    EXPECT_EQ(msg_supervision_count - before, 1);  // message 3 has no channel
    const msg_supervision_entry& e = msg_supervision_table[before];
    EXPECT_EQ(e.supervision_kind, r.kind);
    EXPECT_EQ(e.response_us, r.timeout);
    EXPECT_EQ(e.period_ms, 20);
    EXPECT_EQ(e.message_number, 1);
    EXPECT_FALSE(has(a.reset(), "Ntw_Init"));
  }
}

// The node-id limit: a tunable NODE_ID is held to 127
// by the tune block its reference text names; an input from another block,
// or a reference that names no block, is only warned about.
TEST(RemoteNodeSetup, NodeIdLimit) {
  using node_setup = void (*)(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
  struct row {
    std::string type;
    node_setup setup;
    std::string node_id;  // "*..." a tunable, "link" wired to another block
    std::string hi_lim;   // of the tunable's I_TUNE block "N.R.NODE_ID"; "" none
    int code;             // -1: the set-up goes on
    std::string out;      // the console text; of a refusal, its start
  };
  const std::string refused = "\n\n\nWARNING:  Your Tunable Limit in N.R\nWARNING:  for NODE_ID is above the 127 limit \n";
  const std::string warned = "\n\n\nWARNING:  Your Limit in N.R for NODE_ID may be above the 127 limit\n"
                             "WARNING:  The input comes from another block and should be limited to 127\n\n\n";
  // A HI_LIM of 128 on the tune block is refused with exit 2 for all five node types. A limit of
  // 127 passes silently. A tunable without a tune block, or a wired input, only warns. A plain
  // constant 5 prints nothing.
  const row rows[] = {
      {"JV_RTD_8C", gen_remote_node_net_setup_rtd, "*5", "128", 2, refused},
      {"JV_TC_8C", gen_remote_node_net_setup_tc, "*5", "128", 2, refused},
      {"JV_AIO_10C", gen_remote_node_net_setup_aio, "*5", "128", 2, refused},
      {"JV_BI_16C", gen_remote_node_net_setup_bi, "*5", "128", 2, refused},
      {"JV_BO_16C", gen_remote_node_net_setup_bo, "*5", "128", 2, refused},
      {"JV_RTD_8C", gen_remote_node_net_setup_rtd, "*5", "127", -1, ""},
      {"JV_RTD_8C", gen_remote_node_net_setup_rtd, "*5", "", -1, warned},
      {"JV_RTD_8C", gen_remote_node_net_setup_rtd, "link", "", -1, warned},
      {"JV_RTD_8C", gen_remote_node_net_setup_rtd, "5", "", -1, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type + " " + r.node_id + " " + r.hi_lim);
    setup_app a;
    // A "link" row leaves NODE_ID empty and then wires the record to `mr_i[4]` through `feeds`.
    std::string blocks = node(r.type, "N.R", {{"NODE_ID", r.node_id == "link" ? "" : r.node_id}});
    if (!r.hi_lim.empty()) blocks += block("I_TUNE", "N.R.NODE_ID", {{"LO_LIM", "1"}, {"HI_LIM", r.hi_lim}});
    a.start(blocks, {});
    ust_block* n = a.block("N.R");
    gen_test::feeds feeds;
    if (r.node_id == "link") feeds.link(gen_test::rec(n, "NODE_ID"), "mr_i[4]");
    n->can_port_index() = 0;
    int rx = 0, tx = 0;
    auto [code, out] = can_test::expect_exit_of([&] { r.setup(n, 1, 1, 'A', n, &rx, &tx, "1", 0, 0, 1, 20); });
    EXPECT_EQ(code, r.code) << out;
    // For a refusal only the start of the console text is compared, up to the length of `r.out`. A
    // run that goes on must match the whole text.
    EXPECT_EQ(out.substr(0, r.code == -1 ? std::string::npos : r.out.size()), r.out);
  }
}

TEST(RemoteNodeSetup, OutputNodesAndRefusals) {
  {
    // A binary output node: read-back off on a CANopen network, no reception.
    setup_app a;
    a.start(node("JV_BO_16C", "N.O", {{"NODE_ID", "7"}, {"RDBK_EN", "FALSE"}, {"CH_3", "C.Q"}}) +
                block("JV_BOUT", "C.Q", {}, {}, "20"),
            {"N.O", "C.Q"});
    ust_block* n = a.block("N.O");
    n->can_port_index() = 0;
    // With read-back off, the binary output node takes no reception, so `rx` stays at 2, while
    // `tx` moves from 1 to 2. The 20 ms file gets no PdoReceived test.
    int rx = 2, tx = 1;
    // Transmit row 1 in bits 12 and up, and 2 in the low bits.
    n->net_table_index() = 2 | (1 << 12);
    gen_remote_node_net_setup_bo(n, 1, 1, 'A', n, &rx, &tx, "1", 0, 0, 1, 20);
    EXPECT_EQ(rx, 2);
    EXPECT_EQ(tx, 2);
    EXPECT_FALSE(has(setup_app::text(f_Co_J_Plus_Rg_20), "PdoReceived"));
    EXPECT_TRUE(has(a.file("tmp_hdr.h"), "#define MSG4IDOUT_ID_" + n->cname + " ((1<<8) + 0x0100 + 7) \n"));
    EXPECT_TRUE(has(a.reset(), "       TxPdoCommunicationTableA1.TransmissionType = 0xFE;\n"));
  }
  {
    setup_app a;
    a.start(node("JV_RTD_8C", "N.R", {{"NODE_ID", "5"}}), {"N.R"});
    ust_block* n = a.block("N.R");
    n->can_port_index() = 0;
    int rx = 0, tx = 0;
    testing::internal::CaptureStdout();
    // With no PDO reception defined for a 25 ms network period, the set-up exits with code 2 and
    // prints the error shown below.
    EXPECT_EQ(gen_fixture::exit_code_of([&] { gen_remote_node_net_setup_rtd(n, 1, 1, 'A', n, &rx, &tx, "1", 0, 0, 1, 25); }),
              2);
    EXPECT_TRUE(has(testing::internal::GetCapturedStdout(),
                    "\n\nERROR:  N.R: no PDO reception for a network period of 25 ms.\n\n"));
  }
  // Periods 1 and 15 add nothing to any entry of `output_node_count`, while 40 adds one to entry
  // 5.
  for (int p : {1, 15}) count_output_node_rate(p);
  int total = 0;
  for (int k : output_node_count) total += k;
  EXPECT_EQ(total, 0);
  count_output_node_rate(40);
  EXPECT_EQ(output_node_count[5], 1);
}

}  // namespace
