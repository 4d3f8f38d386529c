/*
 * Drives the build driver against fake tools and checks what it prints, which tools it calls with
 * which arguments, and in what order. The build_run fixture records each tool call, and
 * build_outcome exposes those calls as tools(), compiled() and calls[]. The fixture's global
 * switches (pf_shmem, pf_uds, pf_zeph, num_block_files, user_c_files) and environment variables
 * carry over between cases, so loops reset them before each build. fail_at makes the call that
 * carries a given word fail with a chosen code. The tests then check the error text, the return
 * code, and that nothing runs after the failing tool.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "build_fixture.h"
#include "platform/build_tools.h"

namespace {

using e2e::contains;
using strings = std::vector<std::string>;

// These two lists run in parallel: each frame source compiles to the object at the same index,
// with TMP in upper case.
const strings frame_sources = {"tmp_blk.c", "tmp_ee.c",   "tmp_init.c", "tmp_ram.c", "tmp_rt.c",
                               "tmp_rt_v.c", "tmp_rtx.c", "tmp_serv.c", "tmp_vlsp.c"};
const strings frame_objects = {"TMP_blk.o", "TMP_ee.o",   "TMP_init.o", "TMP_ram.o", "TMP_rt.o",
                               "TMP_rt_v.o", "TMP_rtx.o", "TMP_serv.o", "TMP_vlsp.o"};

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The search restarts one character past each hit, so overlapping hits count too: "aa" appears
// twice in "aaa".
size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// The notice the build prints for each double-precision math function found in the link map. It
// names the single-precision variant as the name with f appended.
std::string warning(const std::string& name) {
  return "***This application uses the function: " + name +
         "\nThis function uses double precision math which will\n"
         "likely cause performance issues on this platform. \n"
         "For improved performance consider using the single precision\n"
         "variant: " +
         name + "f   ***********\n\n";
}

TEST_F(build_run, ZephBuildRunsEveryStepInOrderAndPrintsItsProgress) {
  // Points every tool at its fake, including the converter and the packager, so the ZEPH build
  // runs all of its steps.
  configure_all();
  build_outcome r = build();
  ASSERT_EQ(r.code, 0) << r.out;

  std::string expected = "\nBuilding the generated application for VLX PowerPC 55xx with the GNU tools \n\n"
                         "Using SystemFiles from: " +
                         sys() + "\n\n==> Compiling the generated application\n\n\n";
  for (const auto& f : frame_sources) expected += "Compiling  - " + f + " -\n";
  expected += "==> Done.\n\n\n==> Linking the application. Creating file: app.run\n==> Done.\n"
              "\n==> Creating and encrypting file: app.srz\n==> Done.\n"
              "\n==> Creating KIRN file app.kirn\n==> Done.\n"
              "\n\n====================================================\n"
              "Successful build of application \"app\"\n"
              "  " +
              cur() + "\\app.srz: VLX download program.\n  " + cur() + "\\app.kirn: DrumBax XCP download program.\n";
  EXPECT_EQ(r.out, expected);

  // Thirteen calls in all: nine compiles, then the link with gcc, then objcopy, the converter and
  // the packager.
  strings tools(9, "powerpc-linux-gnu-gcc");
  tools.insert(tools.end(), {"powerpc-linux-gnu-gcc", "powerpc-linux-gnu-objcopy", "converter-tool", "packager-tool"});
  ASSERT_EQ(r.tools(), tools);
  EXPECT_EQ(r.compiled(), frame_sources);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(r.calls[i].after("-o"), frame_objects[i]);
    // CFLAGS is set to the printed compile prefix while the compiles run, and it is unset again by
    // the time of the link.
    EXPECT_EQ(r.calls[i].cflags, prefix()) << "CFLAGS holds the compiler prefix during the compiles";
  }

  const tool_call& link = r.calls[9];
  // The link reads its objects from ld.rsp rather than from the command line.
  EXPECT_EQ(link.cflags, "unset");
  EXPECT_EQ(link.args, (strings{"-nostartfiles", "-static", "-Xlinker", "-T", "-Xlinker", sys() + "/ZEPH/ZEPH.ld",
                                "-Xlinker", "-Map=app.map", "-o", "app.elf", "@ld.rsp", sys() + "/ZEPHRelease.a", "-lc",
                                "-lm"}));
  std::string rsp;
  for (const auto& o : frame_objects) rsp += "\"" + o + "\"\n";
  // The ld list that the build reads is left as it was; the quoted forms go into ld.rsp only.
  std::string ld = dir_.read("ld");
  EXPECT_NE(ld.find("TMP_blk.o\nTMP_serv.o\n"), std::string::npos) << "ld stays as written";
  // Sorting the characters of both texts makes the comparison ignore the order of the lines in
  // ld.rsp.
  std::sort(rsp.begin(), rsp.end());
  std::string got = dir_.read("ld.rsp");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, rsp);

  EXPECT_EQ(r.calls[10].args[0], "-O");
  EXPECT_EQ(r.calls[10].args[3], "app.run");
  const tool_call& conv = r.calls[11];
  // The converter arguments use forward slashes, while the printed messages use backslashes.
  EXPECT_TRUE(conv.has("-offsetjoin=" + sys() + "/ZEPH/Gateware/TEMXMainFPGA.pci,0x3E000000"));
  EXPECT_TRUE(conv.has("-map=" + cur() + "/app.map"));
  EXPECT_TRUE(conv.has("-encrypt=" + cur() + "/app.srz"));
  const tool_call& pack = r.calls[12];
  EXPECT_EQ(pack.after("-sid"), cur() + "/app " + stamp + ".sid");
  EXPECT_EQ(pack.after("-app"), cur() + "/app.sr");
  EXPECT_EQ(pack.after("-o"), cur() + "/app.kirn");
  // The build creates the Objs folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Objs"));
}

TEST_F(build_run, ResponseFileQuotesEveryObjectAsOneArgument) {
  // Names with a space, a double quote and a backslash: in ld.rsp each name is quoted, and each
  // quote and each backslash gets a backslash before it.
  set_ld({"MY FUNC.o", "odd\"name\\x.o"});
  configure_all();
  build_outcome r = build();
  ASSERT_EQ(r.code, 0) << r.out;
  std::string rsp = dir_.read("ld.rsp");
  EXPECT_TRUE(contains(rsp, "\"MY FUNC.o\"\n\"odd\\\"name\\\\x.o\"\n")) << rsp;
}

// One failing step. setup switches on what the step needs, fail_word picks the call that fails
// with tool_code, result is the expected build code, tail builds the expected end of the output,
// and last_tool names the tool that must be the last one called.
struct fail_case {
  const char* what;
  std::function<void(build_run&)> setup;
  std::string fail_word;
  int tool_code;
  int result;
  std::function<std::string(build_run&)> tail;  // what the output ends with
  const char* last_tool;
};

class build_failures : public build_run {
 public:
  // Clears the call log, the switches, the user files and CFLAGS before each case, because the
  // fixture keeps them between builds.
  build_outcome run_case(const fail_case& c) {
    std::filesystem::remove(dir_ / "tools.log");
    pf_shmem = pf_uds = 0;
    num_block_files = 0;
    user_c_files.clear();
    host::unset_env("CFLAGS");
    configure_all();
    // setup runs after configure_all, so a case can add to the configured state.
    if (c.setup) c.setup(*this);
    fail_at(c.fail_word, c.tool_code);
    return build();
  }
};

TEST_F(build_failures, EachStepThatFailsReportsItsCommandAndStopsTheBuild) {
  // The expected texts use the system and root folders in backslash form, as the build prints
  // them.
  const std::string S = sys(), R = root();
  auto shm = [](build_run&) { pf_shmem = 1; };
  auto uds = [](build_run&) { pf_uds = 1; };
  // Most steps end the build with 2 and name the command they ran. A failing extra block file ends
  // with 1, and so does the frame file case, by its printed tail. The tool's exit code is shown in
  // the compile errors, for example 7 and 3.
  std::vector<fail_case> cases = {
      {"shared-memory transform", shm, "start-mode", 1, 2,
       [&](build_run&) {
         return "\n\nError executing shared memory region transform----\n\"" + S +
                "\\Build_Support\\7c3d9e12-4ab8-4f06-9d51-b2e8c07f6a43.exe\" -o \"" + cur() +
                "\\UVKSharedMemoryRegionIntermediate.xml\" -m \"qel-coder-process\" \"" + cur() +
                "\\UVKSharedMemoryRegion.xml\" \"" + S + "\\ZEPH\\Transforms\\SharedMemoryRegionCodeGenerator.xsl\"\n";
       },
       "xsltproc"},
      {"code transform", uds, "UDS_CAN_Descriptor_Intermediate.xml", 1, 2,
       [&](build_run&) {
         return "\n\nError executing Coder_Service_ISO15765 transform----\n\"" + S +
                "\\Build_Support\\7c3d9e12-4ab8-4f06-9d51-b2e8c07f6a43.exe\" \"app_2026-01-02_03_04_05_code.xml\" \"" +
                S + "\\ZEPH\\Transforms\\UDS\\BrelCoder.xsl\" IntermediateOutput=UDS_CAN_Descriptor_Intermediate.xml \n";
       },
       "xsltproc"},
      {"ODX transform", uds, "ODX_Intermediate.xml", 1, 2,
       [&](build_run&) {
         return "\n\nError executing ODX transform----\n\"" + S +
                "\\Build_Support\\7c3d9e12-4ab8-4f06-9d51-b2e8c07f6a43.exe\" \"app_2026-01-02_03_04_05_odx.xml\" \"" +
                S + "\\ZEPH\\Transforms\\UDS\\ODX_Transform.xsl\" IntermediateOutput=ODX_Intermediate.xml\n";
       },
       "xsltproc"},
      {"nant", uds, "nant-tool", 1, 2,
       [&](build_run&) {
         return "\n\nERROR: Making Uds .pdx file---\n\"" + S +
                "\\Build_Support\\nant\\bin\\nant\" \"-buildfile:app_odx.build\"\n";
       },
       "nant-tool"},
      {"region source",
       [](build_run& b) {
         pf_shmem = 1;
         b.dir_.write("UVK_SharedMemoryRegion.c", "");
       },
       "UVK_SharedMemoryRegion.c", 1, 2,
       [&](build_run&) {
         return "\nCompiling  - UVK_SharedMemoryRegion.c -Compile string =   " + prefix() +
                "UVK_SharedMemoryRegion.c\nError compiling UVK_SharedMemoryRegion.c: 1; Cancelling build\n";
       },
       "powerpc-linux-gnu-gcc"},
      {"UDS source",
       [](build_run& b) {
         pf_uds = 1;
         b.dir_.write("Coder_Services_ISO15765.c", "");
       },
       "Coder_Services_ISO15765.c", 3, 2,
       [&](build_run&) {
         return "\nCompiling  - Coder_Services_ISO15765.c -Compile string =   " + prefix() +
                "Coder_Services_ISO15765.c\nError compiling Coder_Services_ISO15765.c: 3; Cancelling build\n";
       },
       "powerpc-linux-gnu-gcc"},
      {"block file", nullptr, "tmp_blk.c", 7, 2,
       [&](build_run&) {
         return "\nCompiling  - tmp_blk.c -\nCompile string =   " + prefix() +
                "tmp_blk.c\nError compiling tmp_blk.c: 7; Cancelling build\n";
       },
       "powerpc-linux-gnu-gcc"},
      {"extra block file", [](build_run&) { num_block_files = 3; }, "tmp_blk2.c", 1, 1,
       [](build_run&) { return std::string("Compiling  - tmp_blk2.c -\nError compiling tmp_blk2.c: 1; Cancelling build\n"); },
       "powerpc-linux-gnu-gcc"},
      {"frame file", nullptr, "tmp_rt_v.c", 1, 2,
       [](build_run&) { return std::string("Compiling  - tmp_rt_v.c -\nError compiling tmp_rt_v.c: 1; Cancelling build\n"); },
       "powerpc-linux-gnu-gcc"},
      {"user source", [](build_run&) { user_c_files = {"MYFUNC.C"}; }, "myfunc.c", 1, 2,
       [](build_run&) { return std::string("Compiling  - MYFUNC.C -\nError compiling myfunc.c: 1;Cancelling build\n"); },
       "powerpc-linux-gnu-gcc"},
      {"link", nullptr, "-nostartfiles", 1, 2,
       [&](build_run&) {
         return "\n\nError linking GNU application executable----\n\"" + R +
                "\\Compiler\\GNU4.4.2\\bin\\powerpc-eabispe-gcc\" -nostartfiles -Xlinker -T -Xlinker \"" + S +
                "\\ZEPH\\ZEPH.ld\" -Xlinker -Map=app.map -o app.elf @ld -l:\"" + S +
                "\\ZEPHRelease.a\" -lc -lm -lnosys \n";
       },
       "powerpc-linux-gnu-gcc"},
      {"objcopy", nullptr, "powerpc-linux-gnu-objcopy", 1, 2,
       [&](build_run&) {
         return "\n\nError building GNU application run file---\n\"" + R +
                "\\Compiler\\GNU4.4.2\\bin\\powerpc-eabispe-objcopy\" -O srec \"app.elf\" \"app.run\" -R .isrvectbl "
                "-R .eh_frame -R .eh_frame_hdr -R eeSection  -R eeInitTagSection -R exception_resetSection "
                "-R .fec_buff -R .dma_buff -R uds_lockedSection -R .mr_section -R .retentionhist_bnv_bss_align "
                "-R .retentionhist_bnv_bss -R .electemphist_bnv_bss_align -R .electemphist_bnv_bss \n";
       },
       "powerpc-linux-gnu-objcopy"},
      {"converter", nullptr, "converter-tool", 1, 2,
       [&](build_run&) {
         const std::string C = cur();
         return "\n\nERROR: Making SRZ application file---\n\"" + S +
                "\\Build_Support\\BrelConvert.exe\" -project=MPC55xx -toolchain=GCC -offsetjoin=\"" + S +
                "\\ZEPH\\Gateware\\TEMXMainFPGA.pci\",0x3E000000 -TransformBetween=0x00020000-0x0003FFFF "
                "-TransformBetween=0x00080000-0x002FFFFF -TransformBetween=0xFF03F500-0xFF03F53F "
                "-TransformBetween=0xFF03F800-0xFF03F83F -map=\"" +
                C + "\\app.map\" -srec=\"" + C + "\\app.run\" -out=\"" + C + "\\app.sr\" -encrypt=\"" + C +
                "\\app.srz\"  -crctable=g_pCRCBlockPtr\n";
       },
       "converter-tool"},
      {"package builder", nullptr, "packager-tool", 1, 2,
       [&](build_run&) {
         const std::string C = cur();
         return "\n\nERROR: Making KIRN application file---\n\"" + S + "\\Build_Support\\KIRNBuilder.exe\" -sb \"" + S +
                "\\ZEPH\\Softboot\\ZEPH-7724-381-902_LoadAppXCP_55xxSBOOT_R03_02018_filled.s19\" -app \"" + C +
                "\\app.sr\" -sid \"" + C + "\\app 2026-01-02 03.04.05.sid\"  -o \"" + C +
                "\\app.kirn\"  -maj 0x41,0x41,0x41,0x41,0x41,0x41,0x41,0x41 "
                "-min 0x00,0x01,0x02,0x03,0x0A,0x0B,0x14,0x1E \n";
       },
       "packager-tool"},
  };
  // The same fixture runs every case in turn, and run_case resets it before each one.
  for (const auto& c : cases) {
    build_outcome r = run_case(c);
    EXPECT_EQ(r.code, c.result) << c.what << "\n" << r.out;
    std::string tail = c.tail(*this);
    // On failure only the last 900 characters of the output are shown, or all of it when it is
    // shorter.
    EXPECT_TRUE(ends_with(r.out, tail)) << c.what << ": the output ends\n"
                                         << r.out.substr(r.out.size() > 900 ? r.out.size() - 900 : 0)
                                         << "\ninstead of\n"
                                         << tail;
    ASSERT_FALSE(r.calls.empty()) << c.what;
    // The last call must be the failing one, so no later step ran.
    EXPECT_EQ(r.calls.back().tool, c.last_tool) << c.what << ": the failed tool is the last one run";
    EXPECT_FALSE(contains(r.out, "Successful build")) << c.what;
  }
}

TEST_F(build_run, CompilerThatCannotStartFailsWithMinusOne) {
  // No configure_all here; with PATH pointing at a folder that does not exist, the compiler cannot
  // be started.
  host::set_env("CODER_TOOL_ROOT", dir_.path().string());
  std::string path = host::get_env("PATH");
  host::set_env("PATH", (dir_ / "nowhere").string());
  build_outcome r = build();
  // PATH is restored before the checks, so a failed check does not leave it broken for later
  // tests.
  host::set_env("PATH", path);
  EXPECT_EQ(r.code, 2);
  // A tool that cannot start is reported with the code -1, and the build returns 2.
  EXPECT_TRUE(ends_with(r.out, "Error compiling tmp_blk.c: -1; Cancelling build\n")) << r.out;
}

// The compile runs the options of the printed prefix that the installed
// compiler knows, in the printed order, and drops no other.
TEST_F(build_run, CompileArgumentsFollowThePrintedPrefixThroughTheOptionTable) {
  fail_at("tmp_blk.c");
  build_outcome r = build();
  // The printed prefix is taken apart after the ZEPH include; every word that follows must have a
  // row in compile_options.
  std::string printed = prefix();
  std::string head = "-I \"" + sys() + "\\ZEPH\" ";
  std::istringstream rest(printed.substr(printed.find(head) + head.size()));
  // The two includes are passed as separate arguments with forward slashes, while the printed
  // prefix uses backslashes.
  strings expected = {"-I", sys(), "-I", sys() + "/ZEPH"};
  for (std::string opt; rest >> opt;) {
    auto it = std::find_if(compile_options.begin(), compile_options.end(),
                           [&](const tool_option& o) { return opt == o.written; });
    ASSERT_NE(it, compile_options.end()) << opt << " has no row in the option table";
    // A row with no passed value drops its option from the call; any other row passes its value in
    // the printed order.
    if (it->passed) expected.push_back(it->passed);
  }
  // -fcommon always follows the table options, and the output object and the source come last.
  expected.push_back("-fcommon");
  expected.insert(expected.end(), {"-o", "TMP_blk.o", "tmp_blk.c"});
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].args, expected);
  // These options must not reach the compiler.
  for (const char* gone : {"-mspe=yes", "-mabi=spe", "-mfloat-gprs=single", "-mcpu=8540", "-misel=yes"})
    EXPECT_FALSE(r.calls[0].has(gone)) << gone;
}

TEST_F(build_run, WithoutZephEveryFileIsCompiledAndTheLinkEndsTheRun) {
  // With ZEPH off and one extra block file, tmp_blk1.c is compiled right after tmp_blk.c.
  pf_zeph = 0;
  num_block_files = 1;
  build_outcome r = build();
  EXPECT_EQ(r.code, 2);
  strings all = frame_sources;
  all.insert(all.begin() + 1, "tmp_blk1.c");
  EXPECT_EQ(r.compiled(), all);
  // The call count equals the compile count, so the link never runs. The build ends with 2 and
  // reports an invalid chassis.
  EXPECT_EQ(r.calls.size(), all.size()) << "no link";
  EXPECT_TRUE(contains(r.out, "==> Linking the application. Creating file: app.run\n\n\n\nInvalid chassis in "
                              "BuildApp_ZEPH.\n"))
      << r.out;
}

TEST_F(build_run, OptionalAndExtraSourcesJoinTheCompilesInTheirPlaces) {
  struct source_case {
    const char* what;
    std::function<void(build_run&)> setup;
    strings compiled;  // the compiles besides the frame's nine, at their places
    strings objects;   // their objects
  } cases[] = {
      {"regions with their source",
       [](build_run& b) {
         pf_shmem = 1;
         b.dir_.write("UVK_SharedMemoryRegion.c", "");
       },
       {"UVK_SharedMemoryRegion.c"},
       {"UVK_SharedMemoryRegion.o"}},
      {"regions without their source", [](build_run&) { pf_shmem = 1; }, {}, {}},
      {"UDS with its source",
       [](build_run& b) {
         pf_uds = 1;
         b.dir_.write("Coder_Services_ISO15765.c", "");
         b.set_ld({"Coder_Services_ISO15765.o"});
       },
       {"Coder_Services_ISO15765.c"},
       {"Coder_Services_ISO15765.o"}},
      {"UDS without its source", [](build_run&) { pf_uds = 1; }, {}, {}},
      {"two extra block files", [](build_run&) { num_block_files = 2; }, {"tmp_blk1.c", "tmp_blk2.c"},
       {"TMP_blk1.o", "TMP_blk2.o"}},
      {"continued debug table", [](build_run& b) { b.set_ld({"TMP_ser1.o"}); }, {"tmp_ser1.c"}, {"TMP_ser1.o"}},
  };
  // Removes the optional sources and resets the switches and the ld list before each case, so no
  // case sees files or settings left by the one before.
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "tools.log");
    std::filesystem::remove(dir_ / "UVK_SharedMemoryRegion.c");
    std::filesystem::remove(dir_ / "Coder_Services_ISO15765.c");
    pf_shmem = pf_uds = 0;
    num_block_files = 0;
    set_ld({});
    configure_all();
    c.setup(*this);
    build_outcome r = build();
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.out;
    strings want = frame_sources;
    std::string name = c.compiled.empty() ? "" : c.compiled[0];
    // Region and UDS sources are compiled before tmp_blk.c. Extra block files go right after it.
    // tmp_ser1.c goes just before the last frame source, tmp_vlsp.c. A switch with no source file
    // adds no compile.
    if (name.rfind("UVK", 0) == 0 || name.rfind("Coder", 0) == 0)
      want.insert(want.begin(), c.compiled.begin(), c.compiled.end());
    else if (name.rfind("tmp_blk", 0) == 0)
      want.insert(want.begin() + 1, c.compiled.begin(), c.compiled.end());
    else if (name == "tmp_ser1.c")
      want.insert(want.end() - 1, name);
    EXPECT_EQ(r.compiled(), want) << c.what;
    // Every extra compile writes the object listed for it.
    for (size_t i = 0; i < c.compiled.size(); ++i)
      for (const auto& call : r.calls)
        if (call.has(c.compiled[i])) {
          EXPECT_EQ(call.after("-o"), c.objects[i]) << c.what;
        }
    // The optional sources appear in the output only when they are compiled.
    EXPECT_EQ(contains(r.out, "UVK_SharedMemoryRegion.c"), name.rfind("UVK", 0) == 0) << c.what;
    EXPECT_EQ(contains(r.out, "Coder_Services_ISO15765.c"), name.rfind("Coder", 0) == 0) << c.what;
  }
}

TEST_F(build_run, UserSourcesAreCompiledOnceUnderTheirLowerCaseNames) {
  // The duplicate USER.C and the object FILTER.O are each reported as already compiled. The two C
  // sources are compiled once, under their lower-case names.
  user_c_files = {"USER.C", "USER.C", "FILTER.O", "X.CPP"};
  set_ld({"USER.o", "FILTER.o", "X.o"});
  configure_all();
  build_outcome r = build();
  ASSERT_EQ(r.code, 0) << r.out;
  strings want = frame_sources;
  want.insert(want.end(), {"user.c", "x.cpp"});
  EXPECT_EQ(r.compiled(), want);
  // Calls 9 and 10 are the user compiles after the nine frame compiles; their objects keep the
  // upper-case base name.
  EXPECT_EQ(r.calls[9].after("-o"), "USER.o");
  EXPECT_EQ(r.calls[10].after("-o"), "X.o");
  EXPECT_TRUE(contains(r.out, "Compiling  - tmp_vlsp.c -\nCompiling  - USER.C -\nFile USER.C:  already compiled.\n"
                              "File FILTER.O:  already compiled.\nCompiling  - X.CPP -\n==> Done.\n"))
      << r.out;
}

TEST_F(build_run, LinkMapWarnsOncePerDoublePrecisionRow) {
  std::string every;
  // Every table function appears in two map rows, so a warning for each row would give 120
  // warnings instead of 60.
  for (int pass = 0; pass < 2; ++pass)
    for (auto f : double_math_functions) every += "                0x00081000       0x40 ." + std::string(f) + " \n";
  struct map_case {
    const char* what;
    std::string map;  // "" for no map at all
    size_t warnings;
    std::string shown;  // a part of the output
  } cases[] = {
      {"atan and atan2 on several lines",
       " .text 0x1 .atan  x\n .text 0x2 .atan2 y\n .text 0x3 .atan z\n .text 0x4 .atan2 w\n", 2,
       warning("atan") + warning("atan2")},
      {"every row twice", every, 60, warning("copysign") + warning("copysign")},
      {"no map", "", 0, "\n\n====="},
  };
  // The check of 60 warnings in the second case depends on this table size.
  EXPECT_EQ(double_math_functions.size(), 60u);
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "app.map");
    // Without a map, FAKE_TOOL_NO_MAP tells the fake link to write none; the build then prints no
    // warnings and still succeeds.
    if (c.map.empty())
      host::set_env("FAKE_TOOL_NO_MAP", "1");
    else
      dir_.write("app.map", c.map);
    configure_all();
    build_outcome r = build();
    // Unset right after the build, so the next case gets a map again.
    host::unset_env("FAKE_TOOL_NO_MAP");
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(count(r.out, "***This application uses the function: "), c.warnings) << c.what;
    EXPECT_TRUE(contains(r.out, c.shown)) << c.what << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "Successful build of application \"app\"")) << c.what;
  }
  // The variant name is the function name with a single f appended.
  EXPECT_EQ(count(warning("infinity"), "variant: infinityf   "), 1u);
}

TEST_F(build_run, UnconfiguredProprietaryStepsAreSkippedAndNamed) {
  // No configure_all here, so the converter, the packager and nant stay unconfigured, and the
  // build skips each one with a message naming its variable.
  for (bool uds : {false, true}) {
    std::filesystem::remove(dir_ / "tools.log");
    pf_uds = uds;
    build_outcome r = build();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "==> Creating and encrypting file: app.srz\nImage converter not configured "
                                "(CODER_CONVERTER): app.sr and app.srz not made.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "==> Creating KIRN file app.kirn\nPackage builder not configured (CODER_PACKAGER): "
                                "app.kirn not made.\n"));
    EXPECT_EQ(contains(r.out, "==> Creating the pdx file: app.pdx\nnant not configured (CODER_NANT): app.pdx not "
                              "made.\n"),
              uds);
    EXPECT_FALSE(contains(r.out, "Successful build"));
    // Without these tools the closing line lists the files made and not made, and does not claim
    // success; app.pdx is listed only when UDS is on.
    EXPECT_TRUE(ends_with(r.out, "====================================================\nBuilt application \"app\" in " +
                                     cur() + ": app.elf, app.map, app.run made; app.sr, app.srz, app.kirn" +
                                     (uds ? ", app.pdx" : "") + " not made (tools not configured).\n"))
        << r.out;
    // objcopy is the last call, and nant never runs.
    strings tools = r.tools();
    EXPECT_EQ(tools.back(), "powerpc-linux-gnu-objcopy");
    EXPECT_EQ(std::count(tools.begin(), tools.end(), "nant-tool"), 0);
  }
}

TEST_F(build_run, TransformsRunXsltprocWithTheirParametersBeforeTheCompiles) {
  pf_shmem = pf_uds = 1;
  configure_all();
  build_outcome r = build();
  ASSERT_EQ(r.code, 0) << r.out;
  // Calls 0 to 3 are the region transform, the two UDS transforms and nant, and call 4 is the
  // first compile; all five must exist before indexing.
  ASSERT_GE(r.calls.size(), 5u);
  const std::string ident = "app_2026-01-02_03_04_05";
  EXPECT_EQ(r.calls[0].args, (strings{"--stringparam", "start-mode", "qel-coder-process", "-o",
                                      cur() + "/UVKSharedMemoryRegionIntermediate.xml",
                                      sys() + "/ZEPH/Transforms/SharedMemoryRegionCodeGenerator.xsl",
                                      cur() + "/UVKSharedMemoryRegion.xml"}));
  EXPECT_EQ(r.calls[1].args, (strings{"--stringparam", "IntermediateOutput", "UDS_CAN_Descriptor_Intermediate.xml",
                                      sys() + "/ZEPH/Transforms/UDS/BrelCoder.xsl", ident + "_code.xml"}));
  EXPECT_EQ(r.calls[2].args, (strings{"--stringparam", "IntermediateOutput", "ODX_Intermediate.xml",
                                      sys() + "/ZEPH/Transforms/UDS/ODX_Transform.xsl", ident + "_odx.xml"}));
  EXPECT_EQ(r.calls[3].tool, "nant-tool");
  EXPECT_EQ(r.calls[3].args, strings{"-buildfile:app_odx.build"});
  EXPECT_EQ(r.calls[4].args.back(), "tmp_blk.c");
  EXPECT_TRUE(contains(r.out, "\n\n==> Executing SharedMemoryRegion transform\n==> Done.\n"
                              "\n\n==> Executing Coder_Service_ISO15765 transform \n==> Done.\n\n\n"
                              "==> Executing ODX transform\n==> Done.\n\n"
                              "==> Creating the pdx file: app.pdx\n==> Done.\n\n\n"
                              "==> Compiling the generated application\n"))
      << r.out;
  // The fixture's output is not a terminal, so no colour escapes may appear.
  EXPECT_FALSE(contains(r.out, "\033[")) << "no colour sequences when the output is not a terminal";
}

TEST_F(build_run, EnvironmentThatRefusesCflagsCancelsTheBuildWithOne) {
  // The hook refuses every variable, so setting the compile prefix fails. The build returns 1
  // before any tool call, and the message names CL.
  build_set_env = [](const std::string&, const std::string&) { return false; };
  build_outcome r = build();
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(ends_with(r.out, "==> Compiling the generated application\n\nError setting environment variable CL "
                               "to:\n" +
                                   prefix() + "Cancelling build\n"))
      << r.out;
  EXPECT_TRUE(r.calls.empty());
}

TEST_F(build_run, BasenameThatToolsWouldMisreadIsRefusedBeforeAnyStep) {
  // A name that starts with a dash, or one that holds a tab or a newline, is refused with 2 before
  // any tool runs.
  for (std::string name : {"-app", "a\tb", "a\nb"}) {
    build_outcome r = build(name);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "ERROR:  The basename \"" + name + "\" cannot be passed to the build tools.\n");
    EXPECT_TRUE(r.calls.empty());
  }
}

TEST_F(build_run, BuildWaitsTheSetTimeBeforeTheFirstCompile) {
  // The wait is given in milliseconds; the whole build must take at least this long.
  host::set_env("CODER_BUILD_WAIT_MS", "300");
  configure_all();
  auto start = std::chrono::steady_clock::now();
  build_outcome r = build();
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.code, 0);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST(host_folders, CurrentFolderHasNoLengthLimit) {
  auto saved = std::filesystem::current_path();
  e2e::workdir w;
  std::filesystem::current_path(w.path());
  // Thirty levels of 200-character names make a path of over 6000 characters below the work
  // folder.
  const std::string part(200, 'd');
  std::string want = w.path().string();
  for (int i = 0; i < 30; ++i) {
    std::filesystem::create_directory(part);
    std::filesystem::current_path(part);
    want += "/" + part;
  }
  // Read at the deepest level, before any cleanup.
  std::string here = host::current_directory();
  // Back up one level at a time: the whole path is too long for one call.
  for (int i = 0; i < 30; ++i) {
    std::filesystem::current_path("..");
    std::filesystem::remove(part);
  }
  std::filesystem::current_path(saved);
  // Compared only after the working folder has been restored, so a mismatch does not leave the
  // process in the deep folder.
  EXPECT_EQ(here, want);
}

}  // namespace
