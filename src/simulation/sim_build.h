// Building the simulation library from the generated sources.
#pragma once
#include <string>
#include <vector>

// The sources of the library in compile order, and what is linked with them.
struct sim_sources {
  std::vector<std::string> compile;  // generated files, then the user sources
  std::vector<std::string> objects;  // stems of user object files
  std::vector<std::string> libraries;  // stems of MATLAB model libraries
};

// The generated files and the user sources of the run (duplicates passed
// over); false, after "Error more than tmp_blk19 is not implemented", when
// there are more block files than tmp_blk19.c.
bool collect_sim_sources(sim_sources& s);

// What the Windows back-end asks of its host: the environment, a search of
// a folder, whether a Windows SDK is installed, and running a batch file.
class windows_build_host {
 public:
  virtual ~windows_build_host() = default;
  virtual std::string get_env(const std::string& name) = 0;
  // Looks for name in folder; the full path in found.
  virtual bool search_path(const std::string& folder, const std::string& name, std::string& found) = 0;
  virtual bool windows_sdk_installed() = 0;
  // The batch file's exit code, -1 when it cannot be started.
  virtual int run_batch(const std::string& file) = 0;
};

// The Visual Studio version found (14, 12, 11 or 10) with its VC folder, -1
// when none; with report, the advice lines when none is found.
int find_visual_studio(windows_build_host& host, std::string& vc_folder, bool report);
// The Windows back-end: the MSBuild project, build_dll.bat and its run.
int build_sim_dll_windows(windows_build_host& host, const std::string& base, const std::string& system_folder,
                          const std::string& current_folder);
// The back-end of this machine: gcc and g++ from the PATH.
int build_sim_dll_gcc(const std::string& base, const std::string& system_folder, const std::string& current_folder);
