// The editor's side files beside the application file, and the removal of
// the service files an earlier run left.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

struct side_file_closer {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using side_file = std::unique_ptr<std::FILE, side_file_closer>;

// "<basename>.qelsid", ".qela2l", ".qelODXUds" and ".qelCODUds", opened for
// reading; null when the file cannot be opened.
side_file open_qel_sid();
side_file open_qel_a2l();
side_file open_qel_odx_uds();
side_file open_qel_cod_uds();
// Reads the next line of a side file with its line end, whatever its length;
// false at the end of the file with nothing read.
bool read_side_line(std::FILE* f, std::string& line);

// 1 when the side file (both UDS files) can be opened, else 0.
int sid_file_present();
int a2l_file_present();
int uds_files_present();

// Presence flags set by build_sid: set only when the application header
// names a SID file and the side files exist.
extern int sid_present_flag, a2l_present_flag, uds_present_flag;

// Removes the service files of an earlier run from the current folder: every
// regular file whose name is base followed by ' ', '_' or '.' (literal text)
// and that ends with ".sid", ".a2l", ".xml", ".odx", ".odx-c" or ".pdx".
void remove_old_service_files(const std::string& base);
