// J1939 memory access: the pre-pass slots and rows, the refusals, and the
// DM14 and DM18 handlers run on the host with the lock-out after failed
// attempts in a row.
#include <string>

#include "can/can.h"
#include "can/can_members.h"
#include "event_fixture.h"

using evt::has;
using evt::rec;

namespace {

// A J1939 network NET on port A (image 1) whose J1939_DMA field names DMA;
// "#RPT" in v gives the number of security entries.
struct dma_app : evt::app {
  // net and dma are the two blocks read by the constructor; tx and rx are the next free rows of
  // the transmit and receive PGN tables, passed by address to setup_j1939_dma, which moves them
  // past the rows it takes (tx goes from 2 to 5 for three transmit rows below).
  ust_block *net = nullptr, *dma = nullptr;
  int tx = 0, rx = 0;
  // dma_rg becomes the DMA block's quoted RATEGRP while NET's stays "5", so any other value gives
  // the rate-group refusal; emplace leaves a RATEGRP already in v untouched.
  explicit dma_app(evt::values v, const std::string& dma_rg = "5") {
    v.emplace("RATEGRP", "\"" + dma_rg + "\"");
    evt::counts n;
    // #RPT is a count and not a field: it moves into the counts map as RPT and is erased so it is
    // not written as a field value, e.g. {"#RPT", "3"} gives three security entries.
    if (v.count("#RPT")) {
      n["RPT"] = std::stoi(v["#RPT"]);
      v.erase("#RPT");
    }
    read(gen_test::template_block("J1939_NTW", "NET", {{"RATEGRP", "\"5\""}, {"J1939_DMA", "DMA"}}) +
             gen_test::template_block("J1939_DMA", "DMA", v, n),
         {"NET", "DMA"});
    net = block("NET");
    dma = block("DMA");
    // NET becomes network 0 and both blocks sit on port index 0, port A; net_table_index 1 is the
    // image the generated calls use, as in the J1939ImagesApp[1] checked at the end of the first
    // test.
    can_network_table[0] = net;
    net->can_port_index() = dma->can_port_index() = 0;
    net->net_table_index() = 1;
    // The reset piece gathers the table-row initialisers; it is opened "w+" so reset_rows can read
    // the same file back after a flush.
    j1939_reset_piece.open(file_path("reset"), "w+");
  }
  ~dma_app() { j1939_reset_piece.close(); }
  void setup() { setup_j1939_dma(dma, &tx, &rx, 0, net, 0); }
  // setup must run before codegen, because the generated calls name the table rows it assigned.
  void generate() {
    setup();
    ASSERT_TRUE(dm_block_codegen("J1939_DMA", dma));
  }
  static std::string tables() {
    return "J1939PgnTxTable_t J1939APgnTxTable[8];\nJ1939PgnRxTable_t J1939APgnRxTable[8];\n"
           "J1939Image_t J1939ImagesApp[4];\n";
  }
  // Without the flush, rows still in the stream's buffer would be missing from the file read back.
  std::string reset_rows() {
    std::fflush(j1939_reset_piece.fp());
    return e2e::read_file(j1939_reset_piece.path());
  }
  // A host program of the generated code with stand-ins of the runtime's
  // memory-access functions; ProcessDM14 keeps the level it is handed.
  std::string host(const std::string& main_body) {
    // dm14 packs the password little-endian into bytes 6 and 7 of an otherwise zero frame (1234 =
    // 0x04D2 gives d[6] = 0xD2, d[7] = 0x04) and prints the level last handed to ProcessDM14;
    // ticks runs the generated task n times, and main sets NET active before the body runs.
    return "#include \"coder_runtime.h\"\n#include <stdio.h>\n"
           "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; VLTIMER mr_t[1000]; STRNG mr_c[1000];\n"
           "J1939PgnTxTable_t J1939APgnTxTable[8];\nJ1939PgnRxTable_t J1939APgnRxTable[8];\n"
           "int J1939TxPgnNow(int port, uint32 pgn) { return STATUS_OK; }\n"
           "static int granted = -1;\n"
           "uint8 ProcessDM14(Dma_Status *a, J1939PgnTxTable_t *b, J1939PgnTxTable_t *c, J1939PgnRxTable_t *d,\n"
           " uint8 *e, uint8 *f, uint16 *g, uint32 *h, VLBOOLEAN i, int j, uint8 level) { granted = level; return 0; }\n"
           "void ProcessDMA(Dma_Status *a, J1939PgnTxTable_t *b, J1939PgnTxTable_t *c, J1939PgnRxTable_t *d,\n"
           " uint32 *e, VLBOOLEAN f, int g, uint16 h, J1939PgnTxTable_t *i) {}\n"
           "int DM16ProcessMPRead(Dma_Status *a, J1939PgnTxTable_t *b, J1939PgnTxTable_t *c, int *d, uint32 *e, int f)\n"
           " { return 0; }\n" +
           text("tmp_hdr.h") + text("tmp_ram.c") + text("tmp_vlsp.c") + "void task(void) {\n" + text("code") + "}\n" +
           "static uint8 src = 5; static uint16 len;\n"
           "static void dm14(int password) { uint8 d[8] = {0}; d[6] = password & 0xFF; d[7] = password >> 8;\n"
           " DM14HandlerDMA(d, &src, &len); printf(\"%d \", granted); }\n"
           "static void ticks(int n) { while (n--) task(); }\n"
           "int main(void) {\n " +
           rec(net, "ACTIVE").value + " = TRUE;\n" + main_body + " printf(\"\\n\");\n return 0;\n}\n";
  }
};

TEST(Dma, SlotsRowsAndRefusals) {
  dma_app a({{"SEC_TYPE", "1"}, {"#RPT", "1"}, {"LEVEL_1", "3"}, {"SEED_1", "77"}, {"PASSWD_1", "5"}, {"PKT_LIM", "16"}});
  // Rows below 2 of transmit and below 1 of receive count as taken; with a seed the block adds
  // three rows to each table, so both counters end three higher.
  a.tx = 2;
  a.rx = 1;
  // Stdout is captured because codegen prints the constant-seed warning checked below; the second
  // check keeps the seed's value out of that text.
  testing::internal::CaptureStdout();
  a.generate();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(a.tx, 5);
  EXPECT_EQ(a.rx, 4);
  const std::string rows = a.reset_rows();
  for (const char* line : {" J1939APgnTxTable[2].Pgn = 0xD800;\n", " J1939APgnTxTable[3].Pgn = 0xD700;\n",
                           " J1939APgnTxTable[4].Pgn = 0xD400;\n", " J1939APgnRxTable[1].Pgn = 0xD900;\n",
                           " J1939APgnRxTable[2].Pgn = 0xD700;\n", " J1939APgnRxTable[3].Pgn = 0xD400;\n",
                           " J1939APgnRxTable[2].Pkt_Lim = 16;\n"})
    EXPECT_TRUE(has(rows, line)) << line;
  // Row 3 of each handler list belongs to the block: DM16 on the transmit side, DM18 on the
  // receive side.
  EXPECT_EQ(pgn_handler_rows[3], "{/* DM_16 */DM16BufferStuffer" + a.dma->cname + ",0,0},\n");
  EXPECT_EQ(pgn_rx_handler_rows[3], "{/* DM_18 */ DM18Handler" + a.dma->cname + ",0},\n");
  EXPECT_TRUE(has(a.text("tmp_vlsp.c"), "uint8 DM18HandlerDMA(uint8* Data,uint8* pMsgSrc,uint16 *DataLength)\n"));
  EXPECT_TRUE(has(a.text("code"), ",j1939DMA_DMA.Requested_Level, &J1939APgnTxTable[4]);\n"));
  EXPECT_EQ(out, "Warning:  J1939_DMA DMA: SEED_1 is a constant; its key can be replayed.\n");
  EXPECT_FALSE(has(out, "77"));

  // Without seed and key: two rows of each table, no DM18 row for ProcessDMA.
  dma_app b(evt::values{{"SEC_TYPE", "0"}});
  // Codegen starts from tx 0 here, so the 2 checked next means two transmit rows.
  b.generate();
  EXPECT_EQ(b.tx, 2);
  EXPECT_FALSE(has(b.text("tmp_vlsp.c"), "DM18Handler"));
  EXPECT_TRUE(has(b.text("code"), ",j1939DMA_DMA.Requested_Level, 0);\n"));

  // Each refusal message is framed by seven newlines on both sides.
  const std::string seven = "\n\n\n\n\n\n\n";
  struct {
    const char* name;
    evt::values v;
    std::string rg;
    std::string message;
  } cases[] = {
      {"SEC_TYPE 2", {{"SEC_TYPE", "2"}}, "5", "ERROR:DMA Max SEC_TYPE is 1.\n"},
      {"password above 16 bits", {{"#RPT", "1"}, {"LEVEL_1", "1"}, {"PASSWD_1", "70000"}}, "5",
       "ERROR:DMA PASSWD_1 must lie between 0 and 65535.\n"},
      {"other rate group", {}, "10",
       "ERROR:NET must be in the same RateGroup as\nDMA which is currently restricted to 5ms\n"},
  };
  // Each case must exit with code 2; the block's generated C name is turned back into DMA so the
  // expected text does not depend on it.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    dma_app c(k.v, k.rg);
    auto o = evt::run([&] {
      c.generate();
      gen_dma_process_call("J1939_DMA", c.dma, nullptr);
    });
    EXPECT_EQ(o.code, 2);
    std::string want = seven + k.message + seven;
    for (const auto& [cname, name] : std::vector<std::pair<std::string, std::string>>{{c.dma->cname, "DMA"}})
      if (size_t at = o.out.find(cname); at != std::string::npos) o.out.replace(at, cname.size(), name);
    EXPECT_EQ(o.out, want);
  }
  // With pf_zeph 0 the platform is refused; it is set back to 1 because it is a global the later
  // tests rely on.
  dma_app other_platform(evt::values{});
  other_platform.setup();
  pf_zeph = 0;
  auto o = evt::run([&] { gen_j1939_dma(other_platform.dma); });
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "\n\n\n\nError:  J1939_DMA block -DMA- is not supported in this platform.\n\n\n\n");
  pf_zeph = 1;

  // 65535, the top of the allowed password range, is accepted, and the process call writes the
  // DM16 write with image 1 and port A.
  dma_app ok({{"#RPT", "1"}, {"LEVEL_1", "1"}, {"PASSWD_1", "65535"}});
  ok.generate();
  gen_dma_process_call("J1939_DMA", ok.dma, nullptr);
  EXPECT_TRUE(has(ok.text("tmp_vlsp.c"), "      ProcessDm16Write(&j1939DMA_DMA, &J1939APgnRxTable[1], &J1939ImagesApp[1], "
                                         "&J1939APgnTxTable[0],TRUE,CANPORT_A,&DMA_Timeout_DMA,(uint8*)&"));
}

// Entries 1 and 2 share 1234, so dm14(1234) gets level 2. The printed levels follow: 99 gives 7,
// three 555 give 0, then 99 gives 0 while locked; 1999 passes make 9995 ms and still give 0; one
// more pass reaches 10000 ms and 99 gives 7; 0 matches no entry and gives 0.
TEST(Dma, PasswordsAndTheLockOutOnTheHost) {
  dma_app a({{"#RPT", "3"}, {"LEVEL_1", "2"}, {"PASSWD_1", "1234"}, {"LEVEL_2", "5"}, {"PASSWD_2", "1234"},
             {"LEVEL_3", "7"}, {"PASSWD_3", "99"}});
  a.generate();
  // The first entry of a password grants; three wrong ones in a row lock
  // out even the right one until 10000 ms (5 ms a pass) go by.
  EXPECT_EQ(a.run_c(a.host(" dm14(1234); dm14(99); dm14(555); dm14(555); dm14(555); dm14(99);\n"
                           " ticks(1999); dm14(99); ticks(1); dm14(99); dm14(0);\n")),
            "2 7 0 0 0 0 0 7 0 \n");
  // An empty result means the generated code compiled with the table declarations and no
  // diagnostics.
  EXPECT_EQ(a.compile_check(dma_app::tables()), "");
}

// Each pass sets a pending long-security request at level 3 from source 5, the same as src, then
// hands DM18HandlerDMA a frame with the key little-endian in bytes 2 to 5. Keys 1, 1, 1 fail and
// lock out, so the right key, equal to PASSWD_1, still gives 0 at k = 3; after 2000 passes (10000
// ms) k = 4 gets level 3.
TEST(Dma, KeysAndTheLockOutOnTheHost) {
  dma_app a({{"SEC_TYPE", "1"}, {"#RPT", "1"}, {"LEVEL_1", "3"}, {"SEED_1", "77"}, {"PASSWD_1", "305419896"}});
  testing::internal::CaptureStdout();
  a.generate();
  // The constant-seed warning is thrown away here; the first test checks its text.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(a.run_c(a.host(
                " int k;\n"
                " for (k = 0; k < 5; k++) {\n"
                "  int key = k < 3 ? 1 : 305419896; uint8 d[8] = {4, 1, key & 0xFF, (key >> 8) & 0xFF,\n"
                "   (key >> 16) & 0xFF, (key >> 24) & 0xFF, 0, 0};\n"
                "  if (k == 4) ticks(2000);\n"
                "  j1939DMA_DMA.Info.LongSecurityPending = TRUE; j1939DMA_DMA.Source = 5;\n"
                "  j1939DMA_DMA.Requested_Level = 3;\n"
                "  DM18HandlerDMA(d, &src, &len); printf(\"%d \", j1939DMA_DMA.Level);\n"
                " }\n")),
            "0 0 0 0 3 \n");
  EXPECT_EQ(a.compile_check(dma_app::tables()), "");
}

}  // namespace
