// The service files completed from the editor's side files: the service
// interface definition, the A2L and UDS descriptions, and the compressed
// definition embedded in the generated code.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include "core/coder.h"
#include "core/host.h"
#include "core/platform.h"
#include "core/sysinfo.h"
#include "diagnostics/xcp.h"
#include "diagnostics/uds.h"
#include "gen_fixture.h"
#include "service/description_files.h"
#include "service/handles.h"
#include "service/sid_file.h"
#include "service/sid_table.h"
#include "service/sid_zip.h"
#include "service/side_files.h"
#include "service/stamped_name.h"

namespace {

namespace fs = std::filesystem;
using e2e::contains;
using gen_test::console_of;
using gen_test::count_of;

// The handle, address and multiplexor index the fixture registers for GRP.PT; the placeholder
// cases expect these numbers back in the output, and the CANopen case folds the index into its
// expected value.
constexpr uint32_t pt_handle = 0x82f00004, pt_address = 1234, pt_mux_index = 3;
// SidOpen registers this as the identifier address, and the rewritten root element is expected to
// carry it in decimal as IdentifierAddress.
constexpr uint32_t identifier_address = 3145472;

// A run's service files in the fixture's folder, with a SID table holding the
// point GRP.PT and the system value _MASTER._SYS_INFO.SAVE_VAL_DAB.
class service_files : public testing::Test, public gen_fixture {
 public:
  // The run timestamp is fixed before the table is opened, so the stamped output names that embed
  // it stay the same in every run of a test.
  service_files() {
    run_timestamp = "2026-12-13 01.02.03";
    // Opens the SID table under the stamped name and registers two handles; tests that call
    // write_sid_file more than once reopen and refill it, because that call leaves the table
    // closed.
    SidOpen(app_stamped_name(), identifier_address, 1, 0);
    SidAddHandle("GRP.PT", "", pt_handle, pt_address, pt_mux_index, 2);
    SidAddHandle("_MASTER._SYS_INFO", "SAVE_VAL_DAB", 0x84f00001, 99, 0, 1);
  }
  // Frees the handles and zeroes the global flags and counters the tests set, so each test starts
  // with no XCP session, no UDS CAN reference, neither side-file flag, no RAM or FLASH
  // optimisation and pf_zeph off.
  ~service_files() {
    SidFreeHandles();
    xcp_session_total = uds_can_ref_count = 0;
    a2l_present_flag = uds_present_flag = 0;
    ram_opt_dummies = ram_opt_temps = 0;
    flash_opt = 0;
    pf_zeph = 0;
  }
  // Side files are named from the plain basename, while out, exists and ident_out read outputs at
  // the stamped name or the stamped identifier.
  static void side(const std::string& ending, const std::string& text) { e2e::write_file(app_basename + ending, text); }
  static std::string out(const std::string& ending) { return e2e::read_file(app_stamped_name() + ending); }
  static bool exists(const std::string& ending) { return fs::exists(app_stamped_name() + ending); }
  static std::string ident_out(const std::string& ending) { return e2e::read_file(app_stamped_ident() + ending); }
};

// The XML checker's messages about a file; "" when it is well-formed.
std::string xmllint(const std::string& path) {
  // Runs xmllint through the shell with both output streams sent to a report file beside the
  // checked file, which is deleted after reading; a nonzero exit with an empty report still gives
  // a nonempty message, so a failed check never reads as well-formed.
  const std::string report = path + ".lint";
  const int rc = std::system(("xmllint --noout " + e2e::quote(path) + " > " + e2e::quote(report) + " 2>&1").c_str());
  const std::string text = e2e::read_file(report);
  fs::remove(report);
  return rc == 0 ? "" : text.empty() ? "xmllint failed" : text;
}

// The text a gzip stream holds.
std::string gunzip(const std::string& stream) {
  // Value-initialisation leaves the allocator fields null, which zlib takes as a request for its
  // default allocators.
  z_stream z{};
  // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib wrapper.
  EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
  std::string text;
  char buf[4096];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int rc = Z_OK;
  // Each pass refills the 4096-byte buffer and appends only the bytes inflate wrote into it; the
  // loop ends on the first result other than Z_OK.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    text.append(buf, sizeof buf - z.avail_out);
  }
  // Only Z_STREAM_END shows the whole stream, trailer included, was decoded; a truncated stream
  // stops with another code and fails here.
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&z);
  return text;
}

// The bytes of SidZipBuffer as the generated definition lists them, in the
// target's (most significant first) or the simulation's byte order; the
// final element 0 is left out and the words cut to SidZipBufferSize bytes.
std::string buffer_bytes(const std::string& ram, bool simulate) {
  const size_t start = ram.find("const int SidZipBuffer[] = {");
  EXPECT_NE(start, std::string::npos) << ram;
  // The closing "\n  0\n};\n" marks where the data words end, so the terminating element is never
  // read as data.
  const size_t end = ram.find("\n  0\n};\n", start);
  std::string bytes;
  // Each "0x" is followed by eight hex digits making one word; with simulate its bytes come least
  // significant first, so 0x01020304 gives 04 03 02 01, and otherwise 01 02 03 04.
  for (size_t at = ram.find("0x", start); at < end; at = ram.find("0x", at + 2)) {
    const uint32_t w = static_cast<uint32_t>(std::stoul(ram.substr(at + 2, 8), nullptr, 16));
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(simulate ? w >> (8 * k) : w >> (8 * (3 - k)));
  }
  const size_t size_at = ram.find("const int SidZipBufferSize = ", start);
  EXPECT_NE(size_at, std::string::npos);
  // Offset 29 is the length of "const int SidZipBufferSize = ", so stoul starts at the first
  // digit.
  const size_t size = std::stoul(ram.substr(size_at + 29));
  // The last word holds one to four real bytes, so the word bytes exceed the size by at most
  // three: five bytes fill two words, eight bytes, and 5 <= 8 < 9.
  EXPECT_LE(size, bytes.size());
  EXPECT_GT(size + 4, bytes.size());
  return bytes.substr(0, size);
}

// The fixed start of the warning for an unresolved SID tag; tests append the tag, a quote and the
// trailing blank lines so that only whole messages are counted.
const std::string warning_sid = "\n\n\nWarning:  Couldn't find SID address/handle for tag \"";

}  // namespace

TEST_F(service_files, SidPlaceholdersAndSystemValues) {
  // These feed the @SystemProductName and @SystemOSVersion expectations below.
  control_name = "ZEPH";
  version_text = "1.01-0";
  const std::string long_pad(600, 'x');
  // Each case pairs an input line with its expected line and whether it raises the unknown-tag
  // warning. The cases show that a Quillane line rewrites only its @HandleFor placeholder and
  // leaves @AddressFor as is, that an @ not starting a placeholder is copied unchanged, that
  // blanks after a value are dropped, and that an unknown tag becomes 0. The CANopen value traces
  // as 0x200000 + 3 * 256 + 2 = 2097922.
  struct {
    std::string line, want;
    bool warns;
  } cases[] = {
      {"<Quillane Handle=\"@HandleFor:GRP.PT\" Unit=\"x\"/>\n",
       "<Quillane Handle=\"" + std::to_string(pt_handle) + "\" Unit=\"x\"/>\n", false},
      {"  <Quillane Handle=\"@HandleFor:_MASTER._SYS_INFO.SAVE_VAL_DAB\"/>\n",
       "  <Quillane Handle=\"" + std::to_string(0x84f00001u) + "\"/>\n", false},
      {"<Quillane Handle=\"@HandleFor:NO.SUCH\" Unit=\"x\"/>\n", "<Quillane Handle=\"0\" Unit=\"x\"/>\n", true},
      {"<Quillane Handle=\"@HandleFor:GRP.PT\" Address=\"@AddressFor:GRP.PT\"/>\n",
       "<Quillane Handle=\"" + std::to_string(pt_handle) + "\" Address=\"@AddressFor:GRP.PT\"/>\n", false},
      {"<Modbus Address=\"@AddressFor:GRP.PT\"/>\n", "<Modbus Address=\"1234\"/>\n", false},
      {"<CANopen Multiplexor=\"@CANMuxFor:GRP.PT\"/>\n",
       "<CANopen Multiplexor=\"" + std::to_string(0x200000u + pt_mux_index * 256 + 2) + "\"/>\n", false},
      {"<XCP Address=\"@XcpAddressFor:GRP.PT\"/>\n", "<XCP Address=\"1234\"/>\n", false},
      {"<Note Text=\"mail@example\"/>\n", "<Note Text=\"mail@example\"/>\n", false},
      {"    <Value>@SystemOSReleaseDate</Value>\n", "    <Value>2016/9/30</Value>\n", false},
      {"<Value>@SystemProductName</Value>  \n", "<Value>ZEPH</Value>\n", false},
      {"<Value>@SystemOSVersion</Value>\n", "<Value>1.01-0</Value>\n", false},
      {"<Value>@SystemQuillaneVersion</Value>\n", "<Value>Quillane Classic v2.05</Value>\n", false},
      // A placeholder far into a long line is still found.
      {"<P Pad=\"" + long_pad + "\"><Quillane Handle=\"@HandleFor:GRP.PT\"/></P>\n",
       "<P Pad=\"" + long_pad + "\"><Quillane Handle=\"" + std::to_string(pt_handle) + "\"/></P>\n", false},
  };
  // All cases go into one side file, so one write_sid_file call checks them together and the
  // warning count covers the whole file.
  std::string qelsid, want;
  for (const auto& c : cases) {
    qelsid += c.line;
    want += c.want;
  }
  side(".qelsid", qelsid);
  // Level 0 has no RAM optimisation, level 1 turns on dummies and level 2 adds temporaries; the
  // output must be identical at all three.
  for (int ram_level : {0, 1, 2}) {
    ram_opt_dummies = ram_level >= 1;
    ram_opt_temps = ram_level >= 2;
    // write_sid_file leaves the table closed, as the last check of each pass requires, so every
    // pass after the first reopens and refills it.
    if (!sid_table_open()) {
      SidOpen(app_stamped_name(), identifier_address, 1, 0);
      SidAddHandle("GRP.PT", "", pt_handle, pt_address, pt_mux_index, 2);
      SidAddHandle("_MASTER._SYS_INFO", "SAVE_VAL_DAB", 0x84f00001, 99, 0, 1);
    }
    const std::string console = console_of([] { write_sid_file(); });
    EXPECT_EQ(out(".sid"), want);
    // The unknown tag becomes 0 at every level, but its warning is expected only at level 0.
    EXPECT_EQ(count_of(console, warning_sid + "NO.SUCH\"\n\n\n"), ram_level == 0 ? 1 : 0) << console;
    EXPECT_FALSE(sid_table_open());
  }
}

TEST_F(service_files, RootElementIsRewritten) {
  // The namespace attributes come before the rewritten ones and are expected to pass through
  // unchanged.
  const std::string before = "<ServiceInterfaceDefinition xmlns=\"urn:q\" xmlns:v=\"urn:v\"";
  const std::string root = before +
                           " Identifier=\"old\" IdentifierAddress=\"0\" Specification=\"Gas &amp; diesel\" "
                           "ApplicationDescription=\"old\" IsMostSignificantByteFirst=\"false\">\n";
  // In both passes Identifier, IdentifierAddress and ApplicationDescription are replaced and
  // IsMostSignificantByteFirst becomes true; Specification keeps its escaped text outside autorun
  // and takes the stamped name in autorun.
  for (bool autorun : {false, true}) {
    autorun_mode = autorun;
    side(".qelsid", "<?xml version=\"1.0\"?>\n" + root + "</ServiceInterfaceDefinition>\n");
    // The first pass uses the table the fixture opened; the second reopens the one the first write
    // closed.
    if (!sid_table_open()) SidOpen(app_stamped_name(), identifier_address, 1, 0);
    write_sid_file();
    const std::string s = app_stamped_name();
    EXPECT_EQ(out(".sid"), "<?xml version=\"1.0\"?>\n" + before + " Identifier=\"" + s +
                               "\" IdentifierAddress=\"3145472\" Specification=\"" +
                               (autorun ? s : "Gas &amp; diesel") + "\" ApplicationDescription=\"" + s +
                               "\" IsMostSignificantByteFirst=\"true\">\n</ServiceInterfaceDefinition>\n");
  }
  autorun_mode = true;
}

TEST_F(service_files, BasenameWithMarkupCharactersGivesWellFormedFiles) {
  // The basename carries &, quotes and angle brackets, which the outputs must escape; the expected
  // identifier shows them as &amp;, &quot;, &lt; and &gt;.
  app_basename = fs::path(app_basename).parent_path() / "Gas & \"Oil\" <2>";
  side(".qelsid", e2e::qelsid);
  side(".qelCODUds", "<?xml version=\"1.0\"?>\n<Uds><V>@UDSVersionFor:x</V><T>@UDSTransformFor:x</T></Uds>\n");
  side(".qelODXUds", "<?xml version=\"1.0\"?>\n<Odx><V>@UDSVersionFor:x</V></Odx>\n");
  // write_uds_files needs both the presence flag and a nonzero CAN reference count to write the
  // code file, as the UDS test's first call shows.
  uds_present_flag = 1;
  uds_can_ref_count = 1;
  // The tool root contains &, so the transform path put into the code file must be escaped too; it
  // is unset right after the call so later tests do not see it.
  host::set_env("CODER_TOOL_ROOT", "/opt/R&D");
  write_uds_files();
  host::unset_env("CODER_TOOL_ROOT");
  write_sid_file();
  embed_sid_zip();
  EXPECT_TRUE(contains(out(".unzipped.sid"), " Identifier=\"" + fs::path(app_basename).parent_path().string() +
                                                 "/Gas &amp; &quot;Oil&quot; &lt;2&gt; 2026-12-13 01.02.03\""));
  EXPECT_TRUE(contains(ident_out("_code.xml"), "<T>/opt/R&amp;D\\System\\101\\ZEPH\\Transforms\\UDS\\"
                                               "Coder_Service_ISO15765.xsl</T>"));
  // Each written XML file must pass xmllint with no messages.
  for (const std::string& f :
       {app_stamped_name() + ".unzipped.sid", app_stamped_ident() + "_code.xml", app_stamped_ident() + "_odx.xml"})
    EXPECT_EQ(xmllint(f), "") << f;
}

// The expected handles read as 0xC0000000 ORed with the fourth argument, the low four bits of the
// third shifted left by 16, bit 15 for the flag and the first argument in the low bits: for 5, 1,
// 3 and 0x01F00000 that is 0xC0000000 | 0x01F00000 | 0x30000 | 0x8000 | 5 = 0xC1F38005.
TEST(ServiceHandles, EventStatusHandles) {
  struct {
    int32_t a, flag, b, c;
    uint32_t want;
  } cases[] = {
      {5, 0, 0, 0, 0xC0000005},
      {5, 1, 3, 0x01F00000, 0xC1F38005},
      // Only the low four bits of the level reach the handle.
      {1, 0, 0x12, 0, 0xC0020001},
      {0xFFFFF, 0, 0, 0x00500000, 0xC05FFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(make_sid_handle(c.a, c.flag, c.b, c.c), c.want) << c.a << " " << c.b;
}

TEST_F(service_files, A2lAddressesAndMemoryTags) {
  // The template mixes memory tags, address tags, an unknown tag and an @ inside a comment, which
  // must be copied unchanged.
  side(".qela2l",
       "/begin MEMORY_SEGMENT App \"\" CODE FLASH INTERN @EcuMemFor:APP_ADDRESS\t@EcuMemFor:APP_SIZE\t-1 -1\n"
       "  ECU_ADDRESS @EcuAddressFor:GRP.PT\n"
       "  ECU_ADDRESS @EcuAddressFor:NO.SUCH\n"
       "  SIZE @EcuMemFor:uvCurves_SIZE\t/* curves */\n"
       "  SEG @EcuMemFor:uvREAL_ADDRESS\n"
       "  /* mail@example */\n");
  tunable_region[11].value = 4 * 37;  // uvCurves_SIZE
  tunable_region[0].value = 0x20000;  // uvREAL_ADDRESS
  a2l_present_flag = 1;
  // With no XCP session no A2L file is written, even with the side file present and its flag set.
  xcp_session_total = 0;
  write_a2l_file();
  EXPECT_FALSE(exists(".a2l"));
  xcp_session_total = 1;
  // On ZEPH the application address and size tags resolve to numbers; on a generic target they
  // become 0 and the console is expected to hold each of their warnings twice, while the unknown
  // address tag warns once either way.
  for (bool zeph : {true, false}) {
    pf_zeph = zeph;
    const std::string console = console_of([] { write_a2l_file(); });
    const std::string app = zeph ? "524544\t2555392\t-1 -1\n" : "0\t0\t-1 -1\n";
    EXPECT_EQ(out(".a2l"), "/begin MEMORY_SEGMENT App \"\" CODE FLASH INTERN " + app +
                               "  ECU_ADDRESS 1234\n"
                               "  ECU_ADDRESS 0\n"
                               "  SIZE 148\t/* curves */\n"
                               "  SEG 131072\n"
                               "  /* mail@example */\n");
    const std::string warning = "\n\n\nWarning:  Couldn't find A2l address for tag \"";
    EXPECT_EQ(count_of(console, warning + "APP_ADDRESS\"\n\n\n"), zeph ? 0 : 2) << console;
    EXPECT_EQ(count_of(console, warning + "APP_SIZE\"\n\n\n"), zeph ? 0 : 2) << console;
    EXPECT_EQ(count_of(console, warning + "NO.SUCH\"\n\n\n"), 1) << console;
  }
  // Under RAM optimisation an unknown memory tag still warns once.
  ram_opt_dummies = 1;
  const std::string console = console_of([] { write_a2l_file(); });
  EXPECT_EQ(count_of(console, "Warning:"), 2) << console;
}

TEST_F(service_files, UdsDescriptions) {
  // Reads an HMI point, a name block that gets a slot, a name block that gets none, a CAL_CURVE2
  // block and a name block that is not a curve.
  read(gen_test::template_block("HMI_PT", "H.T", {{"VAR", "S.T.IN"}}) +
       gen_test::template_block("A_NAME", "S.R", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}) +
       gen_test::template_block("A_NAME", "S.OTHER", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}) +
       gen_test::template_block("CAL_CURVE2", "C.K", {{"RATEGRP", "\"10\""}}) +
       gen_test::template_block("A_NAME", "C.N", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}));
  // These slot values are what the address placeholders must return; the HMI point's address is
  // expected with .sec appended.
  gen_test::rec(block("H.T"), "VAR").value = "mr_t[3]";
  gen_test::rec(block("S.R"), "A_NAME").value = "mr_r[7]";
  const std::string tmpl =
      "<?xml version=\"1.0\"?>\n"
      "<Uds>\n"
      "<a v=\"@UDSAddressFor:H.T\"/>\n"
      "<b v=\"@UDSAddressFor:S.R.A_NAME\"/>\n"
      "<c>@UDSAddressFor:C.K_Z_TABLE</c>\n"
      "<c>@UDSAddressFor:C.K_X_TABLE</c>\n"
      "<d>@UDSAddressFor:GONE_Z_TABLE</d>\n"
      "<d>@UDSAddressFor:C.N_Y_TABLE</d>\n"
      "<e v=\"@UDSAddressFor:NO.SUCH\"/>\n"
      "<e v=\"@UDSAddressFor:S.OTHER\"/>\n"
      "<v>@UDSVersionFor:x</v>\n"
      "<t>@UDSTransformFor:x</t>\n"
      "<all a=\"@UDSAddressFor:S.R.A_NAME\">@UDSTransformFor:x</all><w>@UDSVersionFor:y</w>\n"
      "</Uds>\n";
  side(".qelCODUds", tmpl);
  side(".qelODXUds", "<odx>@UDSVersionFor:odx</odx>\n");
  uds_present_flag = 1;
  write_uds_files();
  // With no CAN reference the presence flag alone writes no code file.
  EXPECT_FALSE(fs::exists(app_stamped_ident() + "_code.xml"));
  uds_can_ref_count = 1;
  // The expected transform path is this root followed by a fixed path and file name, as the xsl
  // string shows.
  host::set_env("CODER_TOOL_ROOT", "C:\\Tools");
  const std::string console = console_of([] { write_uds_files(); });
  host::unset_env("CODER_TOOL_ROOT");
  const std::string xsl = "C:\\Tools\\System\\101\\ZEPH\\Transforms\\UDS\\Coder_Service_ISO15765.xsl";
  EXPECT_EQ(ident_out("_code.xml"),
            "<?xml version=\"1.0\"?>\n"
            "<Uds>\n"
            "<a v=\"mr_t[3].sec\"/>\n"
            "<b v=\"mr_r[7]\"/>\n"
            "<c>C_K_Z_TABLE</c>\n"
            "<c>C_K_X_TABLE</c>\n"
            "<d>???" "</d>\n"
            "<d>???" "</d>\n"
            "<e v=\"0\"/>\n"
            "<e v=\"0\"/>\n"
            "<v>2.3.15</v>\n"
            "<t>" + xsl + "</t>\n"
            "<all a=\"mr_r[7]\">" + xsl + "</all><w>2.3.15</w>\n"
            "</Uds>\n");
  EXPECT_EQ(ident_out("_odx.xml"), "<odx>2.3.15</odx>\n");
  const std::string warning = "\n\n\nWarning:  Couldn't find UDS information for tag \"";
  EXPECT_EQ(count_of(console, warning + "NO.SUCH\"\n\n\n"), 1) << console;
  EXPECT_EQ(count_of(console, warning + "S.OTHER\"\n\n\n"), 1) << console;
  EXPECT_EQ(count_of(console, "Warning:"), 2) << console;
  EXPECT_EQ(xmllint(app_stamped_ident() + "_code.xml"), "");
}

TEST(SidZip, WordsInBothByteOrders) {
  // Five bytes give two words, the second padded with three zero bytes; without the flag the first
  // byte takes the most significant place, with it the least significant.
  const std::string five = "\x1f\x8b\x08\xc2\x05";
  EXPECT_EQ(sid_zip_words(five, false), (std::vector<uint32_t>{0x1F8B08C2, 0x05000000}));
  EXPECT_EQ(sid_zip_words(five, true), (std::vector<uint32_t>{0xC2088B1F, 0x00000005}));
  EXPECT_EQ(sid_zip_words("\x01\x02", false), (std::vector<uint32_t>{0x01020000}));
  EXPECT_EQ(sid_zip_words("\x01\x02", true), (std::vector<uint32_t>{0x00000201}));
  // The array text lists the words, then a closing 0 element, and gives the size in bytes, 5, not
  // in words.
  EXPECT_EQ(sid_zip_array(five, false),
            "const int SidZipBuffer[] = {\n  0x1F8B08C2,0x05000000,\n  0\n};\nconst int SidZipBufferSize = 5;\n\n");
  EXPECT_EQ(sid_zip_array(five, true),
            "const int SidZipBuffer[] = {\n  0xC2088B1F,0x00000005,\n  0\n};\nconst int SidZipBufferSize = 5;\n\n");
  // 64 bytes fill one line of 16 words; one more byte starts a second line.
  std::string line;
  for (int i = 0; i < 16; ++i) line += "0x01010101,";
  EXPECT_EQ(sid_zip_array(std::string(64, '\x01'), false),
            "const int SidZipBuffer[] = {\n  " + line + "\n  0\n};\nconst int SidZipBufferSize = 64;\n\n");
  EXPECT_EQ(sid_zip_array(std::string(65, '\x01'), false),
            "const int SidZipBuffer[] = {\n  " + line + "\n  0x01000000,\n  0\n};\nconst int SidZipBufferSize = 65;\n\n");
}

// The cases cover FLASH levels 0 to 4 on target and in simulation; levels 2 and 3 are expected to
// leave only an empty array in the RAM file, in a different form for each.
TEST_F(service_files, EmbeddingKeepsThePlainAndTheCompressedDefinition) {
  struct {
    int flash;
    bool sim;
    const char* empty_form;  // nullptr: the data form
  } cases[] = {
      {0, false, nullptr},
      {4, true, nullptr},
      {2, false, "const int SidZipBuffer[] = {};\nconst int SidZipBufferSize = 0;\n\n"},
      {3, true, "const int SidZipBuffer[] = {0};\nconst int SidZipBufferSize = 0;\n\n"},
  };
  std::string qelsid = e2e::qelsid;
  // Three hundred numbered comment lines lengthen the plain definition that gets compressed.
  for (int i = 0; i < 300; ++i) qelsid += "<!-- padding " + std::to_string(i) + " -->\n";
  side(".qelsid", qelsid);
  for (const auto& c : cases) {
    clear();
    flash_opt = c.flash;
    simulate_mode = c.sim;
    // Reopens the table the previous case's write closed.
    if (!sid_table_open()) SidOpen(app_stamped_name(), identifier_address, 1, 0);
    write_sid_file();
    const std::string plain = out(".sid");
    embed_sid_zip();
    // Embedding keeps a byte-for-byte plain copy in .unzipped.sid and replaces .sid with the
    // compressed form.
    EXPECT_EQ(out(".unzipped.sid"), plain);
    const std::string sid = out(".sid");
    // The compressed file starts with a ten-byte header, checked against both sid_zip_header and a
    // literal, followed by a gzip stream of the plain definition.
    ASSERT_GT(sid.size(), 10u);
    EXPECT_EQ(sid.substr(0, 10), std::string(reinterpret_cast<const char*>(sid_zip_header), 10));
    EXPECT_EQ(sid.substr(0, 10), std::string("\x16\x3A\xB5\x1F\xD4\x6D\x59\xC2\x01\x00", 10));
    EXPECT_EQ(gunzip(sid.substr(10)), plain);
    // No intermediate .sid.z file may remain after embedding.
    EXPECT_FALSE(exists(".sid.z"));
    EXPECT_EQ(file("tmp_hdr.h"), "extern const int SidZipBuffer[];\nextern const int SidZipBufferSize;\n");
    const std::string ram = file("tmp_ram.c");
    // In the data form the array words, read in the platform's byte order, must give back the gzip
    // stream exactly, and the size counts the stream without the ten-byte header.
    if (c.empty_form) {
      EXPECT_EQ(ram, std::string("\n") + c.empty_form);
    } else {
      EXPECT_EQ(buffer_bytes(ram, c.sim), sid.substr(10));
      EXPECT_TRUE(contains(ram, "const int SidZipBufferSize = " + std::to_string(sid.size() - 10) + ";\n\n"));
    }
    // Whichever form the array takes, the generated code must compile.
    EXPECT_EQ(compile_check(), "");
  }
  // The fixture destructor does not reset simulate_mode, so the test turns it off itself.
  simulate_mode = false;
}

TEST_F(service_files, EmbeddingEndsOnFilesItCannotOpen) {
  int code = -1;
  // The lambda stores the exit code of embed_sid_zip in code, so each console_of call both
  // captures the messages and sets code.
  auto ended = [&code] { code = exit_code_of([] { embed_sid_zip(); }); };
  // No definition to compress.
  std::string console = console_of(ended);
  // With no .sid file, embedding ends with exit code 2 and a read error naming the stamped .sid
  // path.
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(contains(console, "Error:  Couldn't open file \"" + app_stamped_name() + ".sid\" for reading.\n"))
      << console;
  // The plain copy cannot be written.
  side(".qelsid", e2e::qelsid);
  write_sid_file();
  // A directory at the plain copy's path makes opening it for writing fail, which is expected to
  // end the run with code 2 as well.
  fs::create_directory(app_stamped_name() + ".unzipped.sid");
  console = console_of(ended);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(contains(console, "Error:  Couldn't open file \"" + app_stamped_name() + ".unzipped.sid\" for writing.\n"))
      << console;
}
