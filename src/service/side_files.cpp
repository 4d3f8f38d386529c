/*
 * Opens the editor's side files by appending fixed endings to app_basename, reads their lines, and
 * clears the service files of earlier runs from the current folder.
 */
#include "service/side_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/coder.h"

int sid_present_flag = 0, a2l_present_flag = 0, uds_present_flag = 0;

namespace {

side_file open_side(const char* ending) { return side_file(std::fopen((app_basename + ending).c_str(), "r")); }

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

side_file open_qel_sid() { return open_side(".qelsid"); }
side_file open_qel_a2l() { return open_side(".qela2l"); }
side_file open_qel_odx_uds() { return open_side(".qelODXUds"); }
side_file open_qel_cod_uds() { return open_side(".qelCODUds"); }

bool read_side_line(std::FILE* f, std::string& line) {
  line.clear();
  char buf[4096];
  // Each fgets reads at most 4095 characters, so a longer line is gathered over several reads
  // until its newline; a last line without one is still returned.
  while (std::fgets(buf, sizeof buf, f)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') break;
  }
  return !line.empty();
}

int sid_file_present() { return open_qel_sid() ? 1 : 0; }
int a2l_file_present() { return open_qel_a2l() ? 1 : 0; }
// Both UDS files must open; the files opened for the check are closed again at once.
int uds_files_present() { return open_qel_odx_uds() && open_qel_cod_uds() ? 1 : 0; }

void remove_old_service_files(const std::string& base) {
  namespace fs = std::filesystem;
  static const char* const endings[] = {".sid", ".a2l", ".xml", ".odx", ".odx-c", ".pdx"};
  std::vector<fs::path> doomed;
  std::error_code ec;
  // A directory read error ends the scan quietly; matches are collected first and removed
  // afterwards, so removal does not disturb the iteration.
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
    const char sep = name[base.size()];
    // With base "app", "app_1.sid" and "app.a2l" qualify, but "apple.sid" does not.
    if (sep != ' ' && sep != '_' && sep != '.') continue;
    std::error_code fe;
    if (!it->is_regular_file(fe)) continue;
    for (const char* ending : endings)
      if (ends_with(name, ending)) {
        doomed.push_back(it->path());
        break;
      }
  }
  // A failed removal is ignored.
  for (const auto& p : doomed) fs::remove(p, ec);
}
