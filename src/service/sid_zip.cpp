/*
 * Turns the written service interface definition into its compressed forms: gzip_file compresses
 * the .sid text into a temporary ".z" file, sid_zip_words and sid_zip_array turn those bytes into
 * a C array for the generated RAM source, and embed_sid_zip orders the steps so each file is read
 * before it is overwritten. The file helpers call coder_exit(2) when a file cannot be opened.
 */
#include "service/sid_zip.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/outfile.h"
#include "core/sysinfo.h"
#include "service/side_files.h"
#include "service/stamped_name.h"

const unsigned char sid_zip_header[10] = {0x16, 0x3A, 0xB5, 0x1F, 0xD4, 0x6D, 0x59, 0xC2, 0x01, 0x00};

namespace {

constexpr int zip_chunk = 16384;

struct gz_closer {
  void operator()(gzFile f) const {
    if (f) gzclose(f);
  }
};
using gz_file = std::unique_ptr<gzFile_s, gz_closer>;

// Compresses from into the gzip file to; a source that cannot be opened
// gives an empty stream.
void gzip_file(const std::string& from, const std::string& to) {
  // gzread passes through a source that is not gzip data unchanged, so the plain .sid text is read
  // as is.
  gz_file in(gzopen(from.c_str(), "rb"));
  gz_file out(gzopen(to.c_str(), "wb"));
  if (!out) return;
  std::vector<char> buf(zip_chunk);
  int n = 0;
  while (in && (n = gzread(in.get(), buf.data(), zip_chunk)) > 0) gzwrite(out.get(), buf.data(), static_cast<unsigned>(n));
}

side_file open_or_exit(const std::string& name, const char* mode) {
  side_file f(std::fopen(name.c_str(), mode));
  if (!f) {
    con("Error:  Couldn't open file \"%s\" for %s.\n", name.c_str(), mode[0] == 'r' ? "reading" : "writing");
    coder_exit(2);
  }
  return f;
}

// Reads the whole file in binary mode; an empty file gives an empty string.
std::string read_all(const std::string& name) {
  side_file in = open_or_exit(name, "rb");
  std::string bytes;
  char buf[zip_chunk];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) bytes.append(buf, n);
  return bytes;
}

// Writes the pieces to a new file; a failed write ends the run.
void write_all(const std::string& name, std::initializer_list<std::string_view> pieces) {
  out_file out;
  if (!out.open(name, "wb")) {
    con("Error:  Couldn't open file \"%s\" for writing.\n", name.c_str());
    coder_exit(2);
  }
  for (std::string_view p : pieces) out.put(p);
  out.close();
}

}  // namespace

std::vector<uint32_t> sid_zip_words(std::string_view bytes, bool simulate) {
  std::vector<uint32_t> words;
  words.reserve((bytes.size() + 3) / 4);
  // The bytes 01 02 03 give 0x01020300 on the target and 0x00030201 in simulation.
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k) {
      const uint32_t b = static_cast<unsigned char>(bytes[i + k]);
      w |= simulate ? b << (8 * k) : b << (8 * (3 - k));
    }
    words.push_back(w);
  }
  return words;
}

std::string sid_zip_array(std::string_view bytes, bool simulate) {
  const char* const sep = "\n  ";
  std::string s = std::string("const int SidZipBuffer[] = {") + sep;
  const std::vector<uint32_t> words = sid_zip_words(bytes, simulate);
  char word[16];
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0 && i % 16 == 0) s += sep;
    std::snprintf(word, sizeof word, "0x%08X,", words[i]);
    s += word;
  }
  // A trailing 0 word keeps the array non-empty even with no bytes, so SidZipBufferSize carries
  // the byte count, not the number of words; five bytes give two data words and a size of 5.
  s += std::string(sep) + "0\n};\n";
  s += "const int SidZipBufferSize = " + std::to_string(bytes.size()) + ";\n\n";
  return s;
}

void embed_sid_zip() {
  const std::string sid = app_stamped_name() + ".sid";
  const std::string zipped = sid + ".z";
  // Only FLASH_OPT 2 and 3 keep the definition off the control.
  const bool on_control = flash_opt != 2 && flash_opt != 3;
  // 1. The declarations; the empty array for a definition kept on the PC only.
  f_hdr.print("extern const int SidZipBuffer[];\n");
  f_hdr.print("extern const int SidZipBufferSize;\n");
  f_ram.print("\n");
  if (!on_control) {
    f_ram.print(simulate_mode ? "const int SidZipBuffer[] = {0};\n" : "const int SidZipBuffer[] = {};\n");
    f_ram.print("const int SidZipBufferSize = 0;\n\n");
  }
  // 2. Compress.
  gzip_file(sid, zipped);
  // 3. The array.
  if (on_control) f_ram.put(sid_zip_array(read_all(zipped), simulate_mode));
  // 4. The plain text beside it.
  const std::string plain = read_all(sid);
  write_all(app_stamped_name() + ".unzipped.sid", {plain});
  // 5. The compressed .sid with its header.
  const std::string stream = read_all(zipped);
  write_all(sid, {std::string_view(reinterpret_cast<const char*>(sid_zip_header), sizeof sid_zip_header), stream});
  // 6.
  host::remove_file(zipped);
}
