/*
 * Turns the generated tmp sources, the user C files and the model libraries into the simulation
 * library. collect_sim_sources sorts these inputs into files to compile, prebuilt object stems and
 * library stems, and a back-end then works from that list. The Windows back-end finds a Visual
 * Studio install through a windows_build_host, assembles a .vcxproj from four temporary pieces and
 * runs msbuild from a batch file. The gcc back-end compiles each source into debug/ and links one
 * shared library. build_sim_dll clears earlier output, then uses the gcc back-end.
 */
#include "simulation/sim_build.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "control/control.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/tool_root.h"
#include "core/util.h"
#include "simulation/simulation.h"

namespace {

// The stem of a file name: up to its first point.
std::string stem(const std::string& name) { return name.substr(0, name.find('.')); }

// Matches ".c" or ".C" anywhere in the name, so "XCP_KEYS.C" and "tmp_sim.cpp" both count as C
// sources while "MODEL.OBJ" does not.
bool is_c_source(const std::string& name) {
  return name.find(".C") != std::string::npos || name.find(".c") != std::string::npos;
}

// Each name once, in the order first met.
std::vector<std::string> without_duplicates(const std::vector<std::string>& names) {
  // Keeps each name's first occurrence in its original order: a, b, a gives a, b.
  std::vector<std::string> out;
  for (const auto& n : names)
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

// The security-hook sources; no block of this coder names any yet.
const std::vector<std::string> security_hook_files;

void print_success(const std::string& base, const std::string& library) {
  con("====================================================\n");
  con("Successful build of application \"%s\"\n", base.c_str());
  con("  %s:  The primary DLL program\n", library.c_str());
}

// Applied to the basename, the system folder and every listed file before they go into the project
// XML, so a name holding '&' or '<' keeps the XML well formed.
std::string xml_escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      default: r += c;
    }
  }
  return r;
}

// A piece that cannot be opened ends the coder with status 2.
void open_piece(out_file& f, const char* name) {
  if (!open_tmpfile(f)) {
    con("Error In Open Tmpfile %s", name);
    coder_exit(2);
  }
}

}  // namespace

// Fills compile with the generated and user C sources, objects with the stems of the other user
// and hook files, and libraries with the model stems; it returns false only when there are too
// many block files.
bool collect_sim_sources(sim_sources& s) {
  s.compile.push_back("tmp_blk.c");
  // Allows tmp_blk.c plus at most tmp_blk1 to tmp_blk19, so a num_block_files of 20 or more is
  // refused.
  if (num_block_files >= 20) {
    con("Error more than tmp_blk19 is not implemented\n");
    return false;
  }
  // With num_block_files at 3, this adds tmp_blk1.c, tmp_blk2.c and tmp_blk3.c after tmp_blk.c.
  for (int i = 1; i <= num_block_files; ++i) s.compile.push_back("tmp_blk" + std::to_string(i) + ".c");
  for (const char* f : {"tmp_ee.c", "tmp_init.c", "tmp_ram.c", "tmp_rt.c", "tmp_rt_v.c", "tmp_rtx.c", "tmp_serv.c",
                        "tmp_vlsp.c", "tmp_sim.cpp", "tmp_copy.cpp"})
    s.compile.push_back(f);
  const auto c_files = without_duplicates(user_c_files);
  const auto hooks = without_duplicates(security_hook_files);
  // C sources are listed with user files first and hooks second; the object loop below takes hooks
  // first.
  for (const auto* list : {&c_files, &hooks})
    for (const auto& f : *list)
      if (is_c_source(f)) s.compile.push_back(f);
  // A non-C name becomes an object stem: "USERLIB.OBJ" gives "USERLIB", and each back-end then
  // adds its own suffix.
  for (const auto* list : {&hooks, &c_files})
    for (const auto& f : *list)
      if (!is_c_source(f)) s.objects.push_back(stem(f));
  // Model names become library stems the same way, cut at the first point.
  for (const auto& m : matlab_models) s.libraries.push_back(stem(m.name));
  return true;
}

// ---------------------------------------------------------------------------
// The Windows back-end.

int find_visual_studio(windows_build_host& host, std::string& vc_folder, bool report) {
  // Tried newest first. The first entry wins whose variable is set, for which search_path finds VC
  // and VC\bin under the install root, and for which windows_sdk_installed reports true.
  const struct {
    const char* var;
    int version;
  } tools[] = {{"VS140COMNTOOLS", 14}, {"VS120COMNTOOLS", 12}, {"VS110COMNTOOLS", 11}, {"VS100COMNTOOLS", 10}};
  for (const auto& t : tools) {
    std::string v = host.get_env(t.var);
    if (v.empty()) continue;
    // The install root is the text before "\Common7"; when that text is absent, the whole value is
    // used.
    const std::string install = v.substr(0, v.find("\\Common7"));
    std::string vc, bin;
    if (!host.search_path(install, "VC", vc)) continue;
    if (!host.search_path(install, "VC\\bin", bin)) continue;
    if (!host.windows_sdk_installed()) continue;
    // vc_folder is set only on success.
    vc_folder = vc;
    return t.version;
  }
  if (report) {
    con("\n\n\n\nCan't find Visual Studio C++ 2010/2012/2013/2015.");
    con("\nIf you have Windows 7 or above, it is suggested to download the free Express 2013 for Windows Desktop.\n");
    con("If you have Windows XP, it is suggested to download the free Visual C++ 2010 Express.");
  }
  return -1;
}

// Returns 1 when no Visual Studio is found or the source list fails, 2 when the batch build fails
// and 0 on success; failing to create the project or batch file ends the coder with status 2.
int build_sim_dll_windows(windows_build_host& host, const std::string& base, const std::string& system_folder,
                          const std::string& current_folder) {
  std::string vc_folder;
  const int vs = find_visual_studio(host, vc_folder, true);
  if (vs == -1) return 1;
  const std::string b = xml_escape(base);
  const std::string sys = xml_escape(system_folder);
  const std::string proj_name = base + ".vcxproj";
  // The project is assembled from four pieces, written separately and joined in this order at the
  // end, which lets later steps add lines to an earlier section.
  out_file proj, f_begin, f_after_extra_link, f_compile_all, f_end_t;
  if (!proj.open(proj_name, "w")) {
    con("ERROR: Creating %s\n", proj_name.c_str());
    coder_exit(2);
  }
  open_piece(f_begin, "f_begin");
  open_piece(f_after_extra_link, "f_after_extra_link");
  open_piece(f_compile_all, "f_compile_all");
  open_piece(f_end_t, "f_end_t");

  // Versions 11 and 10 both use ToolsVersion 4.0, and version 12 uses the v120_xp toolset.
  const char* tools_version = vs == 14 ? "14.0" : vs == 12 ? "12.0" : "4.0";
  const char* toolset = vs == 14 ? "v140" : vs == 12 ? "v120_xp" : vs == 11 ? "v110" : "v100";
  f_begin.print("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  f_begin.print("<Project DefaultTargets=\"Build\" ToolsVersion=\"%s\" "
                "xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n",
                tools_version);
  f_begin.print("  <ItemGroup Label=\"ProjectConfigurations\">\n");
  f_begin.print("    <ProjectConfiguration Include=\"Debug|Win32\">\n");
  f_begin.print("      <Configuration>Debug</Configuration>\n");
  f_begin.print("      <Platform>Win32</Platform>\n");
  f_begin.print("    </ProjectConfiguration>\n");
  f_begin.print("  </ItemGroup>\n");
  f_begin.print("  <Import Project=\"$(VCTargetsPath)\\Microsoft.Cpp.Default.props\" />\n");
  f_begin.print("  <PropertyGroup Condition=\"'$(Configuration)|$(Platform)'=='Debug|Win32'\" Label=\"Configuration\">\n");
  f_begin.print("    <ConfigurationType>DynamicLibrary</ConfigurationType>\n");
  f_begin.print("    <UseDebugLibraries>true</UseDebugLibraries>\n");
  f_begin.print("    <builtdir>$(MSBuildProjectDirectory)\\debug\\%s.tlog</builtdir>\n", b.c_str());
  f_begin.print("    <PlatformToolset>%s</PlatformToolset>\n", toolset);
  f_begin.print("  </PropertyGroup>\n");
  f_begin.print("  <Import Project=\"$(VCTargetsPath)\\Microsoft.Cpp.props\" />\n");
  f_begin.print("  <PropertyGroup Condition=\"'$(Configuration)|$(Platform)'=='Debug|Win32'\">\n");
  f_begin.print("    <GenerateManifest>false</GenerateManifest>\n");
  f_begin.print("    <LinkIncremental>false</LinkIncremental>\n");
  f_begin.print("  </PropertyGroup>\n");
  f_begin.print("  <ItemDefinitionGroup Condition=\"'$(Configuration)|$(Platform)'=='Debug|Win32'\">\n");
  f_begin.print("    <ClCompile>\n");
  f_begin.print("      <WarningLevel>TurnOffAllWarnings</WarningLevel>\n");
  f_begin.print("      <Optimization>Disabled</Optimization>\n");
  f_begin.print("      <PreprocessorDefinitions>WIN32;_DEBUG;_WINDOWS;_USRDLL;MIRTOS;SIMULATION</PreprocessorDefinitions>\n");
  f_begin.print("      <AdditionalIncludeDirectories>\"%s\"</AdditionalIncludeDirectories>\n", sys.c_str());
  f_begin.print("      <DebugInformationFormat>ProgramDatabase</DebugInformationFormat>\n");
  f_begin.print("      <RuntimeLibrary>MultiThreadedDebug</RuntimeLibrary>\n");
  f_begin.print("      <MinimalRebuild>true</MinimalRebuild>\n");
  f_begin.print("      <PrecompiledHeaderOutputFile>tmp_hdr.pch</PrecompiledHeaderOutputFile>\n");
  f_begin.print("      <ExceptionHandling>false</ExceptionHandling>\n");
  f_begin.print("      <BasicRuntimeChecks>Default</BasicRuntimeChecks>\n");
  f_begin.print("    </ClCompile>\n");
  f_begin.print("    <Link>\n");
  f_begin.print("      <SubSystem>Windows</SubSystem>\n");
  f_begin.print("      <GenerateDebugInformation>true</GenerateDebugInformation>\n");
  // Only the version 14 toolset adds legacy_stdio_definitions.lib to the link.
  if (vs == 14)
    f_begin.print("      <AdditionalDependencies>\"sim_op.lib\";legacy_stdio_definitions.lib;</AdditionalDependencies>\n");
  else
    f_begin.print("      <AdditionalDependencies>\"sim_op.lib\";</AdditionalDependencies>\n");

  // %% prints a literal %, which produces the MSBuild metadata reference
  // %(AdditionalDependencies).
  f_after_extra_link.print(
      "      <AdditionalDependencies>Dbghelp.lib;user32.lib;gdi32.lib;wsock32.lib;winmm.lib;ws2_32.lib;%%("
      "AdditionalDependencies)</AdditionalDependencies>\n");
  f_after_extra_link.print(
      "      <AdditionalLibraryDirectories>\"%s\";%%(AdditionalLibraryDirectories)</AdditionalLibraryDirectories>\n",
      sys.c_str());
  f_after_extra_link.print("      <MapFileName>%s.map</MapFileName>\n", b.c_str());
  f_after_extra_link.print("      <GenerateMapFile>true</GenerateMapFile>\n");
  f_after_extra_link.print("      <EnableUAC>false</EnableUAC>\n");
  f_after_extra_link.print("      <OptimizeReferences>false</OptimizeReferences>\n");
  f_after_extra_link.print("      <EnableCOMDATFolding>false</EnableCOMDATFolding>\n");
  f_after_extra_link.print("      <BaseAddress>0x30000000</BaseAddress>\n");
  f_after_extra_link.print("      <ImportLibrary>%s.lib</ImportLibrary>\n", b.c_str());
  f_after_extra_link.print("      <OutputFile>debug\\%s.dll</OutputFile>\n", b.c_str());
  f_after_extra_link.print("      <TargetMachine>NotSet</TargetMachine>\n");
  f_after_extra_link.print("    </Link>\n");
  f_after_extra_link.print("  </ItemDefinitionGroup>\n");
  // This ItemGroup is filled by f_compile_all and closed by f_end_t.
  f_after_extra_link.print("  <ItemGroup>\n");

  sim_sources s;
  if (!collect_sim_sources(s)) {
    for (out_file* piece : {&f_begin, &f_after_extra_link, &f_compile_all, &f_end_t}) close_tmpfile(*piece);
    return 1;
  }
  for (const auto& f : s.compile) f_compile_all.print("    <ClCompile Include=\"%s\" />\n", xml_escape(f).c_str());
  // These lines go to f_begin, which already ends inside <Link>, so once the pieces are joined
  // they land before the f_after_extra_link lines.
  for (const auto& o : s.objects)
    f_begin.print("      <AdditionalDependencies>%s.obj;%%(AdditionalDependencies)</AdditionalDependencies>\n",
                  xml_escape(o).c_str());
  for (const auto& l : s.libraries)
    f_begin.print("      <AdditionalDependencies>%s.lib;%%(AdditionalDependencies)</AdditionalDependencies>\n",
                  xml_escape(l).c_str());

  f_end_t.print("  </ItemGroup>\n");
  f_end_t.print("  <Import Project=\"$(VCTargetsPath)\\Microsoft.Cpp.targets\" />\n");
  f_end_t.print("  <Target Name=\"Clean\">\n");
  f_end_t.print("    <RemoveDir Directories=\"$(builtdir)\" ContinueOnError=\"True\" />\n");
  f_end_t.print("  </Target>\n");
  f_end_t.print("</Project>\n");
  // Joining the pieces in begin, link tail, compile list, end order gives one well-formed project
  // file; each piece is closed once it has been copied.
  for (out_file* piece : {&f_begin, &f_after_extra_link, &f_compile_all, &f_end_t}) {
    append_file(proj, *piece);
    close_tmpfile(*piece);
  }
  proj.close();

  out_file bat;
  if (!bat.open("build_dll.bat", "w")) {
    con("ERROR: Creating build_dll.bat\n");
    coder_exit(2);
  }
  // The x86 argument sets up the 32-bit build environment.
  bat.print("call \"%s\\vcvarsall.bat\" x86\n", vc_folder.c_str());
  // A basename of other than plain characters is quoted for the command interpreter.
  const bool plain = std::all_of(base.begin(), base.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
  // For a base of my app, the argument becomes the quoted "my app.vcxproj".
  const std::string proj_arg = plain ? base + ".vcxproj" : "\"" + base + ".vcxproj\"";
  // The Clean target declared in the project removes $(builtdir) after Build.
  bat.print("call \"msbuild\" /verbosity:m %s /t:Build;Clean\n", proj_arg.c_str());
  bat.close();
  // Any nonzero exit of the batch file is reported as status 2.
  if (host.run_batch("build_dll.bat") != 0) {
    con("Error with build_dll\n");
    return 2;
  }
  // The reported path matches the OutputFile debug\<base>.dll set in the project.
  print_success(base, current_folder + "\\debug\\" + base + ".dll");
  return 0;
}

// ---------------------------------------------------------------------------
// The gcc back-end: every source compiled into debug/, then one shared
// library linked with the simulator's libraries of the system folder.

int build_sim_dll_gcc(const std::string& base, const std::string& system_folder, const std::string& current_folder) {
  // Returns 1 unless both gcc and g++ are found on the PATH.
  if (host::search_path("gcc").empty() || host::search_path("g++").empty()) {
    con("\n\n\n\nCan't find the compilers gcc and g++ on the PATH.\n");
    return 1;
  }
  sim_sources s;
  if (!collect_sim_sources(s)) return 1;
  // -m32 builds 32-bit code. -fcommon lets uninitialised definitions of the same global in several
  // generated files link as one symbol. The __declspec define turns the Windows export markup into
  // default visibility. "-I" and system_folder are passed as separate arguments.
  const std::vector<std::string> flags = {
      "-m32",       "-fPIC",     "-fcommon",     "-w",          "-g", "-O0", "-DWIN32", "-D_DEBUG",
      "-D_WINDOWS", "-D_USRDLL", "-DMIRTOS",     "-DSIMULATION", "-D__declspec(x)=__attribute__((visibility(\"default\")))",
      "-I",         system_folder};
  std::vector<std::string> objects;
  // Every source is compiled under its lower-case name, as the cross build
  // compiles the C_FUNCTION files (the block's FILE text is upper-cased when
  // it is coded): XCP_KEYS.C is xcp_keys.c, and compiled as C.
  for (const auto& named : s.compile) {
    const std::string src = lower_case(named);
    // Only a .cpp ending selects g++; everything else, including .c, goes to gcc with -std=gnu99.
    const bool cpp = src.size() > 4 && src.compare(src.size() - 4, 4, ".cpp") == 0;
    // The _cpp tag keeps foo.c and foo.cpp from sharing one object file: tmp_sim.cpp compiles to
    // debug/tmp_sim_cpp.o.
    const std::string obj = "debug/" + stem(src) + (cpp ? "_cpp" : "") + ".o";
    std::vector<std::string> argv = {cpp ? "g++" : "gcc"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    if (!cpp) argv.push_back("-std=gnu99");
    for (const std::string& a : {std::string("-c"), src, std::string("-o"), obj}) argv.push_back(a);
    // The first failing compile stops the build with status 2, and later sources are not compiled.
    if (run_process(argv, true) != 0) {
      con("Error with build_dll\n");
      return 2;
    }
    objects.push_back(obj);
  }
  const std::string library = "debug/" + base + ".so";
  // --no-undefined makes the link fail on any unresolved symbol instead of leaving it for load
  // time.
  std::vector<std::string> link = {"g++", "-m32", "-shared", "-fPIC", "-Wl,--no-undefined", "-o", library};
  link.insert(link.end(), objects.begin(), objects.end());
  // User object stems and model library stems are used as given, relative to the current folder,
  // with .o and .a appended.
  for (const auto& o : s.objects) link.push_back(o + ".o");
  for (const auto& l : s.libraries) link.push_back(l + ".a");
  // The group lets the linker rescan the three system archives until the references between them
  // resolve, whatever their order.
  for (const std::string& a : {std::string("-Wl,--start-group"), system_folder + "/sim_op.a",
                               system_folder + "/sim_shim.a", system_folder + "/sim_runtime.a",
                               std::string("-Wl,--end-group"), std::string("-ldl"), std::string("-lpthread"),
                               std::string("-lm")})
    link.push_back(a);
  if (run_process(link, true) != 0) {
    con("Error with build_dll\n");
    return 2;
  }
  print_success(base, current_folder + "/" + library);
  return 0;
}

// Prints the system folder, clears earlier outputs, then builds with the gcc back-end and returns
// its status of 0, 1 or 2.
int build_sim_dll(const std::string& base) {
  con("\n");
  con("Building the generated application for Simulation\n");
  const std::string system_folder = simulation_system_folder();
  con("    Using SystemFiles from: %s\n", system_folder.c_str());

  // Clean-up of an earlier build: exact names, no pattern made from application text.
  (void)host::make_directory("debug");
  delete_files("debug/", "tmp_*.*");
  delete_files("debug/", "*.pdb");
  delete_files("", "*.pdb");
  // Removes Objs/<stem>.obj for each distinct user file, for example Objs/USERLIB.obj for
  // USERLIB.C.
  for (const auto& f : without_duplicates(user_c_files)) host::remove_file("Objs/" + stem(f) + ".obj");
  delete_files("debug/", "*.idb");
  host::remove_file(base + ".exe");
  host::remove_file(base + ".rtss");

  // The current directory forms the library path reported on success.
  return build_sim_dll_gcc(base, system_folder, host::current_directory());
}
