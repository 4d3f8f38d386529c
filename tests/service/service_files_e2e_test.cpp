// Whole runs leave the completed service interface definition twice: plain,
// and compressed with its header; the generated code embeds the compressed
// bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "core/app_builder.h"
#include "e2e.h"

namespace {

using e2e::contains;
using e2e::workdir;

// Reads the whole gzip file in 4096-byte chunks. If the file fails to open, the expectation fails
// and an empty string is returned.
std::string gunzip_file(const std::filesystem::path& p) {
  gzFile f = gzopen(p.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  std::string text;
  char buf[4096];
  int n;
  while (f && (n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  if (f) gzclose(f);
  return text;
}

}  // namespace

TEST(ServiceFiles, RunLeavesThePlainAndTheCompressedDefinition) {
  for (bool zeph : {false, true}) {
    workdir w;
    w.write("app.CDR", app::add_app(zeph));
    auto r = w.run({"app", "AUTORUN", "RMS_DATE=2026-12-13 01.02.03"});
    // Only ZEPH ends with code 0. The other platform ends with the generic end code, but still
    // writes its files.
    ASSERT_EQ(r.code, zeph ? 0 : e2e::generic_end) << r.out;
    // The SID file names join the application name and the RMS_DATE text.
    const std::string s = "app 2026-12-13 01.02.03";
    std::vector<std::string> sid_files;
    for (const auto& e : std::filesystem::directory_iterator(w.path())) {
      const std::string n = e.path().filename().string();
      // The qelsid file is left out, and the list is sorted so the comparison does not depend on
      // directory order.
      if (n.find(".sid") != std::string::npos && n != "app.qelsid") sid_files.push_back(n);
    }
    std::sort(sid_files.begin(), sid_files.end());
    EXPECT_EQ(sid_files, (std::vector<std::string>{s + ".sid", s + ".unzipped.sid"}));
    const std::string plain = w.read(s + ".unzipped.sid");
    EXPECT_TRUE(contains(plain, " Identifier=\"" + s + "\" IdentifierAddress=\"")) << plain;
    EXPECT_TRUE(contains(plain, "\" Specification=\"" + s + "\" ApplicationDescription=\"" + s +
                                    "\" IsMostSignificantByteFirst=\"true\">\n"))
        << plain;
    EXPECT_TRUE(contains(plain, "    <Value>1.01-0</Value>\n")) << plain;
    EXPECT_TRUE(contains(plain, "  <Quillane Handle=\"0\"/>\n")) << plain;
    const std::string sid = w.read(s + ".sid");
    ASSERT_GT(sid.size(), 10u);
    // The compressed file starts with a fixed ten-byte header. The gzip stream after it must
    // unpack to exactly the plain file.
    EXPECT_EQ(sid.substr(0, 10), std::string("\x16\x3A\xB5\x1F\xD4\x6D\x59\xC2\x01\x00", 10));
    e2e::write_file(w / "stream.gz", sid.substr(10));
    EXPECT_EQ(gunzip_file(w / "stream.gz"), plain);
    const std::string ram = w.read("tmp_ram.c");
    EXPECT_TRUE(contains(ram, "const int SidZipBuffer[] = {\n  0x")) << ram;
    // SidZipBuffer holds the compressed bytes without the header, and a trailing 0 entry ends it.
    // The size is the file size minus ten.
    EXPECT_TRUE(contains(ram, "\n  0\n};\nconst int SidZipBufferSize = " + std::to_string(sid.size() - 10) + ";\n"));
    EXPECT_TRUE(contains(w.read("tmp_hdr.h"), "extern const int SidZipBuffer[];\nextern const int SidZipBufferSize;\n"));
    // xmllint checks that the plain definition is well-formed XML, and it must be on PATH.
    EXPECT_EQ(std::system(("xmllint --noout " + e2e::quote((w / (s + ".unzipped.sid")).string())).c_str()), 0);
  }
}
