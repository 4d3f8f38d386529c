/*
 * Builds the generated application by running external tools in a fixed order: the optional
 * shared-memory and UDS transforms, every compile, the link, the S-record conversion, the download
 * image, the package, and a scan of the link map. BuildApp_ZEPH fills one build_env with the
 * folders, the object list read from the file "ld" and the compiler prefix, then hands it to each
 * step function in turn. A step that returns non-zero stops the build, and its code is returned.
 * Each step prints a command text for messages but runs its tool from a separate argument vector
 * built with tool_path. Steps whose tool has no configured path are skipped and their files are
 * reported as not made.
 */
#include "platform/build_driver.h"

#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <thread>

#include "control/control.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/platform.h"
#include "platform/build_tools.h"
#include "platform/platform.h"
#include "service/stamped_name.h"

// Function pointer, not a direct call: compile_all sets CFLAGS through it, so it can be
// reassigned, and a false return cancels the build with code 1.
bool (*build_set_env)(const std::string&, const std::string&) = host::set_env;

// Names checked in step 11; the warning suggests each name with "f" appended, for example "sqrt"
// becomes "sqrtf".
const std::vector<std::string_view> double_math_functions = {
    "atan",  "cos",    "sin",      "tan",     "tanh",      "frexp",    "modf",      "ceil",     "fabs",  "floor",
    "acos",  "asin",   "atan2",    "cosh",    "sinh",      "exp",      "ldexp",     "log",      "log10", "pow",
    "sqrt",  "fmod",   "exp2",     "scalbln", "tgamma",    "nearbyint", "lrint",    "llrint",   "round", "lround",
    "trunc", "remquo", "copysign", "fdim",    "fmax",      "fmin",     "fma",       "infinity", "nan",   "isnan",
    "isinf", "finite", "copysign", "ilogb",   "asinh",     "cbrt",     "nextafter", "rint",     "scalbn", "log1p",
    "expm1", "acosh",  "atanh",    "remainder", "gamma",   "lgamma",   "erf",       "erfc",     "log2",  "hypot",
};

namespace {

// Text colours passed to host::set_text_colour around the UDS steps and the link-map warnings;
// colour_normal restores the console after each.
constexpr int colour_uds = 2;
constexpr int colour_warning = 0x4E;
constexpr int colour_normal = 15;

// Formats in two passes: the first vsnprintf with a null buffer only measures, and the second
// writes into a string of that size. The va_copy is needed because the first pass consumes ap. For
// example, "tmp_blk%d.c" with 3 measures 10 and yields "tmp_blk3.c". A negative count from a
// formatting error gives an empty string.
[[gnu::format(printf, 1, 2)]] std::string text_of(const char* fmt, ...) {
  va_list ap, again;
  va_start(ap, fmt);
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, again);
  va_end(again);
  return s;
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The folders and programs of one build.
struct build_env {
  std::string app;   // APP
  std::string root;  // R
  std::string sys;   // S
  std::string cur;   // C
  // One entry per non-empty line of "ld", with trailing carriage returns removed; it is read once
  // before any step runs.
  std::vector<std::string> ld;  // the object list as "ld" gives it
  // Set only just before compile_all. It is put into CFLAGS and printed in front of a source name
  // when a compile fails.
  std::string prefix;           // the compiler prefix as the command text writes it

  std::string in_sys(const std::string& rel) const { return sys + "/" + rel; }  // in the system folder
  std::string here(const std::string& name) const { return cur + "/" + name; }
};

// The object the link expects for a source: the entry of "ld" that names it
// (in whatever case), else the stem with ".o" (the generated files' objects
// carry the upper-case prefix).
std::string object_for(const build_env& e, const std::string& source) {
  // The stem ends at the first dot, so "a.b.c" gives "a", and a name with no dot is kept whole.
  std::string stem = source.substr(0, source.find('.'));
  std::string want = lower(stem) + ".o";
  // Case-insensitive match: with "ld" holding "TMP_blk2.o", the source "tmp_blk2.c" returns
  // "TMP_blk2.o" exactly as written there.
  for (const auto& o : e.ld)
    if (lower(o) == want) return o;
  // Fallback when "ld" has no match: "tmp_rt.c" gives "TMP_rt.o", while any other name keeps its
  // own case, so "Foo.C" gives "Foo.o".
  if (lower(stem).rfind("tmp_", 0) == 0) return "TMP_" + stem.substr(4) + ".o";
  return stem + ".o";
}

int run(const std::vector<std::string>& argv, bool console) {
  // console picks between run_process and run_process_hidden; the UDS, image and package tools run
  // hidden.
  return console ? run_process(argv, true) : run_process_hidden(argv, true);
}

// One compile into the object the link expects; the failure texts differ by
// file and are printed by the caller.
int compile(const build_env& e, const std::string& source, const std::string& object) {
  // Compiles with the real compiler path and the two include folders, not with the printed prefix;
  // only the compile_options entries whose passed text is non-null are added.
  std::vector<std::string> argv = {tool_path(build_tool::compiler, e.root), "-I", e.sys, "-I", e.in_sys("ZEPH")};
  for (const auto& o : compile_options)
    if (o.passed) argv.push_back(o.passed);
  // The generated header defines the free-running thread's histograms and
  // flags in every file that includes it; the controller's compiler merges
  // such tentative definitions, as GCC does with this option.
  argv.push_back("-fcommon");
  argv.insert(argv.end(), {"-o", object, source});
  return run(argv, true);
}
// Overload for sources whose object name comes from object_for; the C_FUNCTION loop uses the
// three-argument form because it lowercases the source name after picking the object.
int compile(const build_env& e, const std::string& source) { return compile(e, source, object_for(e, source)); }

// A file whose failed compile prints the command text and gives 2.
bool compile_or_report(const build_env& e, const std::string& source) {
  int rc = compile(e, source);
  if (rc == 0) return true;
  con("Compile string =   %s\n", (e.prefix + source).c_str());
  con("Error compiling %s: %d; Cancelling build\n", source.c_str(), rc);
  return false;
}

// True only if the file opens for reading; used to compile the optional generated sources only
// when a generator wrote them.
bool readable(const std::string& name) { return std::ifstream(name).good(); }

std::vector<std::string> read_ld() {
  std::vector<std::string> v;
  std::ifstream in("ld");
  // A missing "ld" gives an empty list; then every object falls back to object_for's default and
  // the response file is empty.
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) v.push_back(l);
  }
  return v;
}

// The link's response file: every object of "ld" as one quoted argument.
bool write_response_file(const std::vector<std::string>& objects, const std::string& name) {
  // Each object is quoted and has '"' and '\\' backslash-escaped, one per line, so a path with
  // spaces stays a single argument: C:\a b becomes "C:\\a b".
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  for (const auto& o : objects) {
    out << '"';
    for (char c : o) {
      if (c == '"' || c == '\\') out << '\\';
      out << c;
    }
    out << "\"\n";
  }
  out.close();
  // Reports failure to open the file as well as failure to write it, because both set the stream's
  // fail state.
  return !out.fail();
}

bool passable_basename(const std::string& app) {
  // A leading '-' would reach the tools as an option, and control characters cannot be passed in
  // the command texts, so both are rejected before any step runs.
  if (app.empty() || app[0] == '-') return false;
  for (unsigned char c : app)
    if (c < 32 || c == 127) return false;
  return true;
}

int build_wait_ms() {
  std::string v = host::get_env("CODER_BUILD_WAIT_MS", "3000");
  try {
    size_t used = 0;
    // Falls back to 3000 unless the whole text is a non-negative number: "250" gives 250, "250ms"
    // stops after 3 of 5 characters and gives 3000, and an out-of-range value makes stoi throw and
    // also gives 3000.
    int ms = std::stoi(v, &used);
    if (used == v.size() && ms >= 0) return ms;
  } catch (const std::exception&) {
  }
  return 3000;
}

// A proprietary step whose program no setting names.
bool unconfigured(build_tool t, const build_env& e, const std::string& files) {
  // An empty tool path means no setting names the program. The message names that setting, and the
  // caller returns 0 with its made flag left false, so the build goes on.
  if (!tool_path(t, e.root).empty()) return false;
  const tool_program& p = tool_entry(t);
  const char* what = t == build_tool::nant ? "nant" : t == build_tool::converter ? "Image converter" : "Package builder";
  con("%s not configured (%s): %s not made.\n", what, p.setting, files.c_str());
  return true;
}

void fail_step(const char* message, const std::string& command) {
  con("\n\n");
  con("%s", message);
  con("%s\n", command.c_str());
}

// Runs a step's tool; when it fails, prints the step's message and command text.
bool step_ran(const std::vector<std::string>& argv, bool console, const char* message, const std::string& text) {
  // text is only the printed command text; the argv actually run can differ from it.
  if (run(argv, console) == 0) return true;
  fail_step(message, text);
  return false;
}

// Step 2: the shared-memory region transform.
int shared_memory_transform(const build_env& e) {
  con("\n\n");
  con("==> Executing SharedMemoryRegion transform\n");
  // Command text printed only on failure; the argv below is what actually runs.
  std::string text = text_of(
      "\"%s\\Build_Support\\7c3d9e12-4ab8-4f06-9d51-b2e8c07f6a43.exe\" -o \"%s\\UVKSharedMemoryRegionIntermediate.xml\" "
      "-m \"qel-coder-process\" \"%s\\UVKSharedMemoryRegion.xml\" "
      "\"%s\\ZEPH\\Transforms\\SharedMemoryRegionCodeGenerator.xsl\"",
      e.sys.c_str(), e.cur.c_str(), e.cur.c_str(), e.sys.c_str());
  // XSLT 1.0 has no start mode: the stylesheet gets it as a parameter.
  std::vector<std::string> argv = {tool_path(build_tool::xslt, e.root),
                                   "--stringparam",
                                   "start-mode",
                                   "qel-coder-process",
                                   "-o",
                                   e.here("UVKSharedMemoryRegionIntermediate.xml"),
                                   e.in_sys("ZEPH/Transforms/SharedMemoryRegionCodeGenerator.xsl"),
                                   e.here("UVKSharedMemoryRegion.xml")};
  // Returns 2 to stop the build; on success the intermediate XML is left in the current folder.
  if (!step_ran(argv, true, "Error executing shared memory region transform----\n", text)) return 2;
  con("==> Done.\n");
  return 0;
}

// Step 3: the UDS transforms and the .pdx package.
int uds_steps(const build_env& e, bool& pdx_made) {
  con("\n\n");
  // The UDS colour is set here and restored on every way out: the fail lambda, the skipped nant
  // step, and the end.
  host::set_text_colour(colour_uds);
  auto fail = [](const char* message, const std::string& text) {
    host::set_text_colour(colour_normal);
    fail_step(message, text);
    return 2;
  };
  // The stamped identifier names the inputs of both transforms, ident_code.xml and ident_odx.xml,
  // which must already exist in the current folder.
  std::string ident = app_stamped_ident();

  con("==> Executing Coder_Service_ISO15765 transform \n");
  std::string text = text_of(
      "\"%s\\Build_Support\\7c3d9e12-4ab8-4f06-9d51-b2e8c07f6a43.exe\" \"%s\" "
      "\"%s\\ZEPH\\Transforms\\UDS\\BrelCoder.xsl\" IntermediateOutput=UDS_CAN_Descriptor_Intermediate.xml ",
      e.sys.c_str(), (ident + "_code.xml").c_str(), e.sys.c_str());
  if (run({tool_path(build_tool::xslt, e.root), "--stringparam", "IntermediateOutput",
           "UDS_CAN_Descriptor_Intermediate.xml", e.in_sys("ZEPH/Transforms/UDS/BrelCoder.xsl"), ident + "_code.xml"},
          false) != 0)
    return fail("Error executing Coder_Service_ISO15765 transform----\n", text);
  con("==> Done.\n");
  con("\n\n");

  con("==> Executing ODX transform\n");
  text = text_of(
      "\"%s\\Build_Support\\7c3d9e12-4ab8-4f06-9d51-b2e8c07f6a43.exe\" \"%s\" "
      "\"%s\\ZEPH\\Transforms\\UDS\\ODX_Transform.xsl\" IntermediateOutput=ODX_Intermediate.xml",
      e.sys.c_str(), (ident + "_odx.xml").c_str(), e.sys.c_str());
  if (run({tool_path(build_tool::xslt, e.root), "--stringparam", "IntermediateOutput", "ODX_Intermediate.xml",
           e.in_sys("ZEPH/Transforms/UDS/ODX_Transform.xsl"), ident + "_odx.xml"},
          false) != 0)
    return fail("Error executing ODX transform----\n", text);
  con("==> Done.\n");
  con("\n");

  con("==> Creating the pdx file: %s.pdx\n", e.app.c_str());
  // Without nant, the transforms have still run, but pdx_made stays false and the summary lists
  // APP.pdx as not made.
  if (unconfigured(build_tool::nant, e, e.app + ".pdx")) {
    con("\n\n");
    host::set_text_colour(colour_normal);
    return 0;
  }
  text = text_of("\"%s\\Build_Support\\nant\\bin\\nant\" \"-buildfile:%s_odx.build\"", e.sys.c_str(), e.app.c_str());
  if (run({tool_path(build_tool::nant, e.root), "-buildfile:" + e.app + "_odx.build"}, false) != 0)
    return fail("ERROR: Making Uds .pdx file---\n", text);
  // Set only after nant succeeds; BuildApp_ZEPH reads it only when pf_uds is on.
  pdx_made = true;
  con("==> Done.\n");
  con("\n\n");
  host::set_text_colour(colour_normal);
  return 0;
}

// Steps 4 to 6: every compile, with CFLAGS holding the compiler prefix.
int compile_all(const build_env& e) {
  con("==> Compiling the generated application\n\n");
  // CFLAGS carries the prefix while the compiles run, and is unset only after all of them succeed.
  if (!build_set_env("CFLAGS", e.prefix)) {
    con("Error setting environment variable CL to:\n");
    con("%s", e.prefix.c_str());
    con("Cancelling build\n");
    return 1;
  }
  // Pauses for CODER_BUILD_WAIT_MS milliseconds, 3000 by default, before the first compile.
  std::this_thread::sleep_for(std::chrono::milliseconds(build_wait_ms()));

  // Compiled only when the platform flag is on and the generator produced the file, so a step that
  // wrote nothing is skipped rather than failing.
  if (pf_shmem && readable("UVK_SharedMemoryRegion.c")) {
    con("\nCompiling  - UVK_SharedMemoryRegion.c -");
    if (!compile_or_report(e, "UVK_SharedMemoryRegion.c")) return 2;
  }
  if (pf_uds && readable("Coder_Services_ISO15765.c")) {
    con("\nCompiling  - Coder_Services_ISO15765.c -");
    if (!compile_or_report(e, "Coder_Services_ISO15765.c")) return 2;
  }
  con("\nCompiling  - tmp_blk.c -\n");
  if (!compile_or_report(e, "tmp_blk.c")) return 2;
  // Block files tmp_blk1.c to tmp_blk<num_block_files>.c follow tmp_blk.c. A failure here returns
  // 1, where the other compile failures return 2.
  for (int n = 1; n <= num_block_files; ++n) {
    con("Compiling  - tmp_blk%d.c -\n", n);
    if (int rc = compile(e, text_of("tmp_blk%d.c", n)); rc != 0) {
      con("Error compiling tmp_blk%d.c: %d; Cancelling build\n", n, rc);
      return 1;
    }
  }
  // The frame sources are compiled in this order, with tmp_vlsp.c always last.
  std::vector<std::string> frame = {"tmp_ee.c",   "tmp_init.c", "tmp_ram.c",  "tmp_rt.c", "tmp_rt_v.c",
                                    "tmp_rtx.c",  "tmp_serv.c"};
  // The debug variable table goes on in tmp_ser1.c when "ld" names its object.
  for (const auto& o : e.ld)
    if (o == "TMP_ser1.o") frame.push_back("tmp_ser1.c");
  frame.push_back("tmp_vlsp.c");
  for (const auto& f : frame) {
    con("Compiling  - %s -\n", f.c_str());
    if (int rc = compile(e, f); rc != 0) {
      con("Error compiling %s: %d; Cancelling build\n", f.c_str(), rc);
      return 2;
    }
  }

  // The C_FUNCTION files: each source once, under its lower-case name; an
  // object or library named by a block is linked as it is.
  std::vector<std::string>& files = user_c_files;
  // repeat[i] is true when an earlier entry is spelled identically. The check runs before any name
  // is lowercased, so "Foo.c" and "foo.c" are both compiled.
  std::vector<bool> repeat(files.size(), false);
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = 0; j < i && !repeat[i]; ++j) repeat[i] = files[i] == files[j];
  for (size_t i = 0; i < files.size(); ++i) {
    // Counts as a source if ".c" or ".C" appears anywhere in the name; other entries, such as
    // "m.a", are reported as already compiled and left for the link.
    const bool source = files[i].find(".C") != std::string::npos || files[i].find(".c") != std::string::npos;
    if (repeat[i] || !source) {
      con("File %s:  already compiled.\n", files[i].c_str());
      continue;
    }
    con("Compiling  - %s -\n", files[i].c_str());
    // The object is picked before the name is lowercased, so an unmatched "Foo.C" still compiles
    // into "Foo.o" while the source passed is "foo.c".
    std::string object = object_for(e, files[i]);
    // Writes back into the global user_c_files through the reference, so later users of that list
    // see the lowercase name.
    files[i] = lower(files[i]);
    if (int rc = compile(e, files[i], object); rc != 0) {
      con("Error compiling %s: %d;Cancelling build\n", files[i].c_str(), rc);
      return 2;
    }
  }
  host::unset_env("CFLAGS");
  con("==> Done.\n");
  con("\n\n");
  return 0;
}

// Step 7: the link into APP.elf and APP.map.
int link_application(const build_env& e) {
  // coder_exit(2) is called when pf_zeph is off, so no build step continues on another chassis.
  if (!pf_zeph) {
    con("\n\n\nInvalid chassis in BuildApp_ZEPH.\n");
    coder_exit(2);
  }
  std::string text = text_of(
      "\"%s\\Compiler\\GNU4.4.2\\bin\\powerpc-eabispe-gcc\" -nostartfiles -Xlinker -T -Xlinker \"%s\\ZEPH\\ZEPH.ld\" "
      "-Xlinker -Map=%s.map -o %s.elf @ld -l:\"%s\\ZEPHRelease.a\" -lc -lm -lnosys ",
      e.root.c_str(), e.sys.c_str(), e.app.c_str(), e.app.c_str(), e.sys.c_str());
  // "ld" stays as the generators wrote it; the link reads each object as
  // one argument from the response file beside it.
  const std::string response = "ld.rsp";
  // The response file is rewritten on every build from the list read at start-up; if it cannot be
  // written, the link is not attempted and the build stops with 2.
  if (!write_response_file(e.ld, response)) {
    fail_step("Error linking GNU application executable----\n", text);
    return 2;
  }
  std::vector<std::string> argv = {tool_path(build_tool::compiler, e.root),
                                   "-nostartfiles",
                                   "-static",
                                   "-Xlinker",
                                   "-T",
                                   "-Xlinker",
                                   e.in_sys("ZEPH/ZEPH.ld"),
                                   "-Xlinker",
                                   "-Map=" + e.app + ".map",
                                   "-o",
                                   e.app + ".elf",
                                   "@" + response,
                                   e.in_sys("ZEPHRelease.a")};
  // Link libraries with a non-null passed text follow the release archive on the command line.
  for (const auto& l : link_libraries)
    if (l.passed) argv.push_back(l.passed);
  if (!step_ran(argv, true, "Error linking GNU application executable----\n", text)) return 2;
  return 0;
}

// The sections that stay out of the S-record image.
const std::vector<std::string> image_left_out = {
    ".isrvectbl",       ".eh_frame",
    ".eh_frame_hdr",    "eeSection",
    "eeInitTagSection", "exception_resetSection",
    ".fec_buff",        ".dma_buff",
    "uds_lockedSection", ".mr_section",
    ".retentionhist_bnv_bss_align", ".retentionhist_bnv_bss",
    ".electemphist_bnv_bss_align",  ".electemphist_bnv_bss",
};

// Step 8: the S-record file APP.run.
int make_run_file(const build_env& e) {
  std::string text = text_of(
      "\"%s\\Compiler\\GNU4.4.2\\bin\\powerpc-eabispe-objcopy\" -O srec \"%s.elf\" \"%s.run\" -R .isrvectbl -R .eh_frame "
      "-R .eh_frame_hdr -R eeSection  -R eeInitTagSection -R exception_resetSection -R .fec_buff -R .dma_buff "
      "-R uds_lockedSection -R .mr_section -R .retentionhist_bnv_bss_align -R .retentionhist_bnv_bss "
      "-R .electemphist_bnv_bss_align -R .electemphist_bnv_bss ",
      e.root.c_str(), e.app.c_str(), e.app.c_str());
  std::vector<std::string> argv = {tool_path(build_tool::objcopy, e.root), "-O", "srec", e.app + ".elf",
                                   e.app + ".run"};
  for (const auto& s : image_left_out) argv.insert(argv.end(), {"-R", s});
  if (!step_ran(argv, true, "Error building GNU application run file---\n", text)) return 2;
  con("==> Done.\n");
  return 0;
}

// Step 9: the download image APP.sr and its encrypted form APP.srz.
int make_download_image(build_env& e, bool& made) {
  con("\n");
  con("==> Creating and encrypting file: %s.srz\n", e.app.c_str());
  // The current folder is read again here, and e is taken by reference, so the package step also
  // builds its paths from this value.
  e.cur = host::current_directory();
  if (unconfigured(build_tool::converter, e, e.app + ".sr and " + e.app + ".srz")) return 0;
  const char* c = e.cur.c_str();
  const char* a = e.app.c_str();
  std::string text = text_of(
      "\"%s\\Build_Support\\BrelConvert.exe\" -project=MPC55xx -toolchain=GCC "
      "-offsetjoin=\"%s\\ZEPH\\Gateware\\TEMXMainFPGA.pci\",0x3E000000 -TransformBetween=0x00020000-0x0003FFFF "
      "-TransformBetween=0x00080000-0x002FFFFF -TransformBetween=0xFF03F500-0xFF03F53F "
      "-TransformBetween=0xFF03F800-0xFF03F83F -map=\"%s\\%s.map\" -srec=\"%s\\%s.run\" -out=\"%s\\%s.sr\" "
      "-encrypt=\"%s\\%s.srz\"  -crctable=g_pCRCBlockPtr",
      e.sys.c_str(), e.sys.c_str(), c, a, c, a, c, a, c, a);
  std::vector<std::string> argv = {tool_path(build_tool::converter, e.root),
                                   "-project=MPC55xx",
                                   "-toolchain=GCC",
                                   "-offsetjoin=" + e.in_sys("ZEPH/Gateware/TEMXMainFPGA.pci") + ",0x3E000000",
                                   "-TransformBetween=0x00020000-0x0003FFFF",
                                   "-TransformBetween=0x00080000-0x002FFFFF",
                                   "-TransformBetween=0xFF03F500-0xFF03F53F",
                                   "-TransformBetween=0xFF03F800-0xFF03F83F",
                                   "-map=" + e.here(e.app + ".map"),
                                   "-srec=" + e.here(e.app + ".run"),
                                   "-out=" + e.here(e.app + ".sr"),
                                   "-encrypt=" + e.here(e.app + ".srz"),
                                   "-crctable=g_pCRCBlockPtr"};
  // Runs hidden; on success made lets the summary list APP.sr and APP.srz.
  if (!step_ran(argv, false, "ERROR: Making SRZ application file---\n", text)) return 2;
  made = true;
  con("==> Done.\n");
  return 0;
}

// Step 10: the download package APP.kirn.
int make_package(const build_env& e, bool& made) {
  con("\n");
  con("==> Creating KIRN file %s.kirn\n", e.app.c_str());
  if (unconfigured(build_tool::packager, e, e.app + ".kirn")) return 0;
  const char* c = e.cur.c_str();
  const char* a = e.app.c_str();
  std::string text = text_of(
      "\"%s\\Build_Support\\KIRNBuilder.exe\" -sb "
      "\"%s\\ZEPH\\Softboot\\ZEPH-7724-381-902_LoadAppXCP_55xxSBOOT_R03_02018_filled.s19\" -app \"%s\\%s.sr\" "
      "-sid \"%s\\%s %s.sid\"  -o \"%s\\%s.kirn\"  -maj 0x41,0x41,0x41,0x41,0x41,0x41,0x41,0x41 "
      "-min 0x00,0x01,0x02,0x03,0x0A,0x0B,0x14,0x1E ",
      e.sys.c_str(), e.sys.c_str(), c, a, c, a, run_timestamp.c_str(), c, a);
  // The sid file name joins the app name and run_timestamp with a space: app "X" and timestamp T
  // give "X T.sid" in the current folder, passed as one argument.
  std::vector<std::string> argv = {
      tool_path(build_tool::packager, e.root),
      "-sb",
      e.in_sys("ZEPH/Softboot/ZEPH-7724-381-902_LoadAppXCP_55xxSBOOT_R03_02018_filled.s19"),
      "-app",
      e.here(e.app + ".sr"),
      "-sid",
      e.here(e.app + " " + run_timestamp + ".sid"),
      "-o",
      e.here(e.app + ".kirn"),
      "-maj",
      "0x41,0x41,0x41,0x41,0x41,0x41,0x41,0x41",
      "-min",
      "0x00,0x01,0x02,0x03,0x0A,0x0B,0x14,0x1E"};
  if (!step_ran(argv, false, "ERROR: Making KIRN application file---\n", text)) return 2;
  made = true;
  con("==> Done.\n");
  return 0;
}

// Step 11: one warning per double-precision function the link map names.
void scan_link_map(const std::string& app) {
  std::ifstream in(app + ".map");
  // A missing map file gives no warnings and no error.
  if (!in) return;
  std::vector<std::string> search;
  // Each pattern is a dot, the name and a space, for example ".sqrt ", so a longer name that
  // begins with it, such as ".sqrtf", does not match.
  for (auto f : double_math_functions) search.push_back(std::string(".").append(f).append(" "));
  std::vector<bool> reported(search.size(), false);
  for (std::string line; std::getline(in, line);) {
    for (size_t k = 0; k < search.size(); ++k) {
      // reported limits each pattern to one warning per build. Warnings follow the order of the
      // lines in the map, then the order of the list within a line.
      if (reported[k] || line.find(search[k]) == std::string::npos) continue;
      reported[k] = true;
      std::string name(double_math_functions[k]);
      host::set_text_colour(colour_warning);
      con("***This application uses the function: %s\n", name.c_str());
      con("This function uses double precision math which will\n");
      con("likely cause performance issues on this platform. \n");
      con("For improved performance consider using the single precision\n");
      con("variant: %s   ***********\n\n", (name + "f").c_str());
      host::set_text_colour(colour_normal);
    }
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  // Comma-separated, with no separator before the first name: {"a","b"} gives "a, b".
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

int BuildApp_ZEPH(const std::string& app) {
  // Checked before anything is printed or created, so a bad name leaves the folder untouched.
  if (!passable_basename(app)) {
    con("ERROR:  The basename \"%s\" cannot be passed to the build tools.\n", app.c_str());
    return 2;
  }
  build_env e;
  e.app = app;

  // 1. Folders.
  con("\n");
  con("Building the generated application for VLX PowerPC 55xx with the GNU tools \n\n");
  e.root = coder_tool_root();
  e.sys = coder_system_folder();
  con("Using SystemFiles from: %s\n\n", e.sys.c_str());
  (void)host::make_directory("Objs");
  e.cur = host::current_directory();
  // "ld" is read from the current folder once, before any step, and the same list feeds object
  // naming, the tmp_ser1.c check and the response file.
  e.ld = read_ld();

  // 2-3. Transforms and the UDS package.
  if (pf_shmem)
    if (int rc = shared_memory_transform(e)) return rc;
  bool pdx_made = false;
  if (pf_uds)
    if (int rc = uds_steps(e, pdx_made)) return rc;

  // 4-6. Compiles.
  e.prefix = text_of(
      "\"%s\\Compiler\\GNU4.4.2\\bin\\powerpc-eabispe-gcc\" -I \"%s\" -I \"%s\\ZEPH\" -Os -fsingle-precision-constant "
      "-fno-toplevel-reorder -Wall -Wno-unused -Wno-comment -c -fmessage-length=0 -misel=yes -mspe=yes -mregnames "
      "-gdwarf-2 -Wa,-mregnames -Wa,-mbooke32 -Wa,-me500 -Wa,--defsym,FLASH_RUN=1 -mstrict-align -mcpu=8540 "
      "-mfloat-gprs=single -mhard-float -mno-string -mabi=spe -meabi ",
      e.root.c_str(), e.sys.c_str(), e.sys.c_str());
  // The prefix must be set before this call: compile_all puts it into CFLAGS and prints it on a
  // compile failure.
  if (int rc = compile_all(e)) return rc;
  con("==> Linking the application. Creating file: %s.run\n", app.c_str());

  // 7-10. Link, S-records, download image and package.
  if (int rc = link_application(e)) return rc;
  if (int rc = make_run_file(e)) return rc;
  // Both flags stay false when the converter or packager is unconfigured; the build still returns
  // 0, and those files are listed as missing.
  bool image_made = false, package_made = false;
  if (int rc = make_download_image(e, image_made)) return rc;
  if (int rc = make_package(e, package_made)) return rc;

  // 11. Performance warnings.
  scan_link_map(app);

  // 12.
  con("\n\n");
  con("====================================================\n");
  // The elf, map and run files always count as made, since reaching this point means each of their
  // steps succeeded.
  std::vector<std::string> made = {app + ".elf", app + ".map", app + ".run"}, missing;
  auto note = [&](bool done, std::initializer_list<std::string> files) {
    for (const auto& f : files) (done ? made : missing).push_back(f);
  };
  note(image_made, {app + ".sr", app + ".srz"});
  note(package_made, {app + ".kirn"});
  if (pf_uds) note(pdx_made, {app + ".pdx"});
  e.cur = host::current_directory();
  // The success message naming the srz and kirn files is printed only when every expected file was
  // made; otherwise one line lists the made and missing files, and 0 is still returned.
  if (missing.empty()) {
    con("Successful build of application \"%s\"\n", app.c_str());
    con("  %s\\%s.srz: VLX download program.\n", e.cur.c_str(), app.c_str());
    con("  %s\\%s.kirn: DrumBax XCP download program.\n", e.cur.c_str(), app.c_str());
  } else {
    con("Built application \"%s\" in %s: %s made; %s not made (tools not configured).\n", app.c_str(),
        e.cur.c_str(), joined(made).c_str(), joined(missing).c_str());
  }
  return 0;
}
