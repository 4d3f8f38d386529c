// End-to-end runs of the coder on small applications.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/app_builder.h"
#include "e2e.h"

using e2e::contains;
using e2e::workdir;

namespace {

// The system-information block and body under a header line set.
std::string app_text(const std::string& body, const std::string& header = app::header) {
  return header + app::sys_info() + body + "\n";
}

}  // namespace

TEST(Driver, AddLagExampleRunsToCompletion) {
  workdir w;
  w.add_fixture("add_lag");
  auto r = w.run({"add_lag", "AUTORUN"});
  EXPECT_EQ(r.code, e2e::generic_end) << r.out;
  EXPECT_TRUE(contains(r.out, "\n\nCoder Completed.\n\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Application file is \"add_lag\" \n"));
  EXPECT_TRUE(contains(r.out, "End of UST file add_lag.CDR encountered.\n"));
  EXPECT_TRUE(contains(r.out, "QEL Coder  program is completed.\n"));
  auto hdr = w.lines("tmp_hdr.h");
  EXPECT_TRUE(e2e::has_line(hdr, "#define RC_0_0          RC(       0.0, 0x00000000)"));
  EXPECT_TRUE(e2e::has_line(hdr, "#define RC_2_0          RC(       2.0, 0x00020000)"));
  EXPECT_TRUE(e2e::has_line(hdr, "#define RC_1_5          RC(       1.5, 0x00018000)"));
  // A finished run leaves nothing in the scratch folder.
  EXPECT_TRUE(w.scratch_files().empty());
  auto working = w.read("working");
  EXPECT_TRUE(contains(working, "This file is for information only.\n"));
  EXPECT_TRUE(contains(working, "\nCalled readust()\n"));
  // Reading the application file has to come before any block code is generated, so the first
  // readust entry must stand earlier in the log than the first block_codegen entry.
  EXPECT_LT(working.find("\nCalled readust()\n"), working.find("\nCalled block_codegen()\n"));
}

// Without AUTORUN the run ends on an ENTER prompt. The single newline on stdin answers it, and the
// exit code is still the ordinary end.
TEST(Driver, WithoutAutorunWaitsForEnter) {
  workdir w;
  w.add_fixture("add_lag");
  auto r = w.run({"add_lag"}, "\n");
  EXPECT_EQ(r.code, e2e::generic_end);
  EXPECT_TRUE(contains(r.out, "\n\nCoder Completed, Push \"ENTER\" to continue...")) << r.out;
}

// Each refused command line ends with code 2, and the closing error gives that exit number.
TEST(Driver, CommandLineErrors) {
  workdir w;
  w.add_fixture("add_lag");
  // The misspelled option is not one the driver knows, so the whole run is refused before the
  // application is read.
  auto r = w.run({"add_lag", "VxDbug", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "ERROR:  Do not use the \"code for VxDebug\" option.  This option is\n"));
  EXPECT_TRUE(contains(r.out, "\n\n\nERROR:  Coder Error Exit Number = 2\n\n"));

  // A 260-character parameter is longer than the driver accepts, so it is refused as too long.
  r = w.run({std::string(260, 'a'), "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "ERROR:  Parameter too long!\n"));

  // An RMS_DATE value holding a relative path part is refused. The refusal comes before anything
  // is written to the scratch folder.
  r = w.run({"add_lag", "AUTORUN", "RMS_DATE=../x"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(w.scratch_files().empty());

  // Lower-case options and the in-house words change nothing.
  r = w.run({"add_lag", "autorun", "VxDebug", "DesKTOp", "KQDHD_LARGE_SCP"}, "\n");
  // Lower-case "autorun" is not taken as AUTORUN, so the run still stops at the ENTER prompt, and
  // the fed newline answers it.
  EXPECT_EQ(r.code, e2e::generic_end);
  EXPECT_TRUE(contains(r.out, "Push \"ENTER\""));
}

// With no arguments the first stdin line gives the basename, and its .CDR extension is accepted.
// The second line answers the closing prompt. With empty stdin the prompt gets no answer, and the
// run ends with code 2.
TEST(Driver, PromptsForBasename) {
  workdir w;
  w.add_fixture("add_lag");
  auto r = w.run({}, "add_lag.CDR\n\n");
  EXPECT_TRUE(contains(r.out, "\nEnter basename of UST Application file > ")) << r.out;
  EXPECT_EQ(r.code, e2e::generic_end) << r.out;
  r = w.run({});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "ERROR:  No basename of the application file was given.\n")) << r.out;
}

namespace {

// The files of a folder, apart from the harness's own.
std::set<std::string> folder_files(const workdir& w) {
  // Only the top level is listed. The harness writes .stdin and .stdout on every run, so they are
  // left out, or every case would look as if it had added files.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(w.path())) {
    std::string n = e.path().filename().string();
    if (n != ".stdin" && n != ".stdout") names.insert(n);
  }
  return names;
}

}  // namespace

// None of these command lines may add or remove a file in the folder, and none may leave scratch
// files. With AUTORUN, "--help" is read as a basename and refused, but "-h" or "--help" given
// alone prints the usage line and exits with 0.
TEST(Driver, CommandLinesThatWouldWriteStrayFilesAreRefused) {
  struct {
    std::vector<std::string> args;
    std::string input;
    int code;
    const char* message;
  } cases[] = {
      {{}, "", 2, "ERROR:  No basename of the application file was given.\n"},
      {{}, "\n", 2, "ERROR:  No basename of the application file was given.\n"},
      {{}, "-x\n", 2, "ERROR:  The basename \"-x\" may not begin with '-'.\n"},
      {{"", "AUTORUN"}, "", 2, "ERROR:  No basename of the application file was given.\n"},
      {{"   "}, "", 2, "ERROR:  No basename of the application file was given.\n"},
      {{".CDR", "AUTORUN"}, "", 2, "ERROR:  No basename of the application file was given.\n"},
      {{"-x", "AUTORUN"}, "", 2, "ERROR:  The basename \"-x\" may not begin with '-'.\n"},
      {{"--help", "AUTORUN"}, "", 2, "ERROR:  The basename \"--help\" may not begin with '-'.\n"},
      {{"-h"}, "", 0, "Usage: coder <basename> [AUTORUN] [RMS_DATE=<text>] [SIMULATE]\n"},
      {{"--help"}, "", 0, "Usage: coder <basename> [AUTORUN] [RMS_DATE=<text>] [SIMULATE]\n"},
  };
  for (const auto& c : cases) {
    // The label shows the prompt input when no argument is given; otherwise it shows the first
    // argument.
    std::string label = c.args.empty() ? "prompt: " + c.input : c.args[0];
    workdir w;
    w.add_fixture("add_lag");
    const auto before = folder_files(w);
    auto r = w.run(c.args, c.input);
    EXPECT_EQ(r.code, c.code) << label << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << label << r.out;
    EXPECT_EQ(folder_files(w), before) << label;
    EXPECT_TRUE(w.scratch_files().empty()) << label;
    // Code 0 is the help request: it must neither prompt nor start coding. Each refusal must print
    // the usage line.
    if (c.code == 0) {
      EXPECT_FALSE(contains(r.out, "Enter basename")) << label;
      EXPECT_FALSE(contains(r.out, "Coder Completed")) << label;
    } else {
      EXPECT_TRUE(contains(r.out, "Usage: coder <basename>")) << label;
    }
  }
}

namespace {

// Every file under the folder (the scratch folder too) with its bytes, apart
// from the harness's own.
std::map<std::string, std::string> folder_contents(const workdir& w) {
  // Folders are recorded as "(folder)", so a scratch folder that appears or goes away also counts
  // as a change.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(w.path())) {
    const std::string n = std::filesystem::relative(e.path(), w.path()).string();
    if (n == ".stdin" || n == ".stdout") continue;
    files[n] = e.is_regular_file() ? e2e::read_file(e.path()) : "(folder)";
  }
  return files;
}

}  // namespace

// A basename with a typo names no application file: the run ends before any
// output file is created or truncated, and the last build stays as it was.
TEST(Driver, AMistypedBasenameChangesNoFile) {
  workdir w;
  w.add_fixture("add_lag");
  // A good run first fills the folder with outputs. With more than 20 entries and a non-empty
  // tmp_blk.c, a later run that truncated or rewrote an output would show up in the comparison.
  auto good = w.run({"add_lag", "AUTORUN"});
  ASSERT_TRUE(e2e::ended_at_chassis(good)) << good.out;
  const auto before = folder_contents(w);
  ASSERT_GT(before.size(), 20u);
  ASSERT_NE(w.read("tmp_blk.c"), "");
  struct {
    std::vector<std::string> args;
    std::string input;
    const char* file;
    const char* end;
  } cases[] = {
      {{"pmup", "AUTORUN"}, "", "pmup.CDR", "\n\nCoder Completed.\n\n"},
      {{"add_lga.CDR", "AUTORUN"}, "", "add_lga.CDR", "\n\nCoder Completed.\n\n"},
      {{"add_lag.b.CDR", "AUTORUN"}, "", "add_lag.b.CDR", "\n\nCoder Completed.\n\n"},
      {{}, "pmup\n\n", "pmup.CDR", "\n\nCoder Completed, Push \"ENTER\" to continue..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = w.run(c.args, c.input);
    EXPECT_EQ(r.code, 2) << r.out;
    // The open error, the exit number 2 and then the closing banner must come in this order. Which
    // banner appears depends on whether AUTORUN was given.
    EXPECT_TRUE(contains(r.out, std::string("Reading Application file ....Error in READUST: Unable to open "
                                            "Application file ") +
                                    c.file + "\n\n\n\nERROR:  Coder Error Exit Number = 2\n\n" + c.end))
        << r.out;
    // A "Creating " line would mean an output file had been opened.
    EXPECT_FALSE(contains(r.out, "Creating ")) << r.out;
    const auto after = folder_contents(w);
    // Both directions are checked: every earlier file must still be there with the same bytes, and
    // no file may be new.
    for (const auto& [name, bytes] : before) {
      auto it = after.find(name);
      EXPECT_TRUE(it != after.end() && it->second == bytes) << name << " changed or went";
    }
    for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " is new";
  }
}

// Only the text after the last point is cut off. So "plant.b.CDR" has the basename "plant.b", and
// its symbol file is plant.b.SYM.
TEST(Driver, BasenameIsCutAtItsLastPoint) {
  workdir w;
  w.write("plant.b.CDR", app_text(app::add_1));
  auto r = w.run({"plant.b.CDR", "AUTORUN"});
  EXPECT_EQ(r.code, e2e::generic_end) << r.out;
  EXPECT_TRUE(contains(r.out, "End of UST file plant.b.CDR encountered."));
  EXPECT_TRUE(std::filesystem::exists(w / "plant.b.SYM"));
}

// A version below 3.11, or a header line without the %% markers around the version, is refused
// with code 2. Leading blank lines, a number before the markers and a short date are all accepted.
// A differing full template date with no SID File line ends with the warning and code 4.
TEST(Reader, HeaderVersionAndTemplateDate) {
  struct {
    const char* header;
    int code;
    const char* message;
  } cases[] = {
      {"%% QEL 3.10%% 09/22/16 17:01:18\nEND_HDR_INFO\n", 2,
       "Error:  This version of the QEL Coder only supports applications created by QEL 3.11 or higher revisions\n"},
      {"QEL 3.11 09/22/16 17:01:18\nEND_HDR_INFO\n", 2, "or higher revisions\n"},
      {"%% QEL 4.00%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n", e2e::generic_end, "Coder Completed."},
      {"  \n\n12 %% QEL 3.11%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n", e2e::generic_end, "Coder Completed."},
      {"%% QEL 3.11%% 1/1\nSID File = From QEL, same namespace\nEND_HDR_INFO\n", e2e::generic_end, "Coder Completed."},
      {"%% QEL 3.11%% 01/01/20 10:00:00\nEND_HDR_INFO\n", 4,
       "WARNING:  The template date used to make this file is \"01/01/20 10:00:00\"\n"
       "          The expected source template date string is \"09/22/16 17:01:18\"\n\n"
       "          This is likely to cause serious errors and should be corrected!\n"},
  };
  for (const auto& c : cases) {
    workdir w;
    w.write("app.CDR", app_text(app::add_1, c.header));
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, c.code) << c.header << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << c.header << r.out;
  }
}

TEST(Reader, TemplateDateWarningWaitsForAKeyWithoutAutorun) {
  workdir w;
  w.write("app.CDR", app_text(app::add_1, "%% QEL 3.11%% 01/01/20 10:00:00\nSID File = From QEL, same namespace\nEND_HDR_INFO\n"));
  // One newline answers the warning's key press, and the other answers the closing ENTER prompt.
  auto r = w.run({"app"}, "\n\n");
  EXPECT_EQ(r.code, e2e::generic_end) << r.out;
  EXPECT_TRUE(contains(r.out, "Press any key to continue...\n"));
}

// An unknown block type, a "#" tunable and a field count that differs from the template are
// refused with code 2; the last message names the block, the type and both counts. A rate group
// that is quoted but not one the coder knows, or empty, ends with 255.
TEST(Reader, BodyErrors) {
  struct {
    std::string body;
    int code;
    std::vector<std::string> messages;
  } cases[] = {
      {"ADDX\nB1\n", 2,
       {"Error: ADDX template block name not found.\n", "Fatal error during load of UST file app.CDR\n"}},
      {"ADD\nA1\n4 field count\n\"15\"\nTRUE\n1\n1.0\nEND_REPEAT\n", 255, {"Bad Rate Group > \"15\" < encountered!\n"}},
      {"ADD\nA1\n4 field count\n\nTRUE\n1\n1.0\nEND_REPEAT\n", 255, {"Bad Rate Group >  < encountered!\n"}},
      {"LAG\nL1\n8 field count\n\"10\"\nTRUE\n#0.5\n1.0\n", 2,
       {"Configurable # variables are not allowed in this Platform.\n", "Change your #tunables to *tunables.\n"}},
      {"ADD\nA1\n5 field count\n\"10\"\nTRUE\n1\n1.0\nEND_REPEAT\n", 2, {"A1", "ADD", "5", "4"}},
      {"ADD\nA1\n4 field count\n\"10\"\nTRUE\n2\n1.0\n2\n", 2, {"repeat group RPT of block A1"}},
      {"A_TUNE\nL1.LAG_TAU\n2 field count\n1.0\n:x\n", 2, {"ERROR:  In convert_timer, invalid time."}},
  };
  // The last case's body is replaced before the loop runs, so the invalid-time check is made on a
  // T_TUNE line rather than the A_TUNE one.
  cases[6].body = "T_TUNE\nL1.T\n2 field count\n1.0\n:x\n";
  for (const auto& c : cases) {
    workdir w;
    w.write("app.CDR", app_text(c.body));
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, c.code) << c.body << r.out;
    for (const auto& m : c.messages) EXPECT_TRUE(contains(r.out, m)) << m << "\n---\n" << r.out;
    // Even a refused or failed run leaves the scratch folder empty.
    EXPECT_TRUE(w.scratch_files().empty());
  }
}

// A repeat group's count line only sizes the record array: a count that is
// too small, unreadable or far beyond what the file holds reads the same
// three instances as the right one.
TEST(Reader, RepeatCountLineDoesNotChangeWhatIsRead) {
  // "3" matches the three instances given. The other counts are too small, zero, negative,
  // unreadable or far larger than the file holds.
  for (const char* count : {"3", "1", "0", "-7", "x", "9000000000000000000"}) {
    workdir w;
    w.write("app.CDR", app_text(std::string("ADD\nA1\n4 field count\n\"10\"\nTRUE\n") + count +
                                "\n1.0\n2\n2.5\n3\n-4.0\nEND_REPEAT\n"));
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, e2e::generic_end) << count << "\n" << r.out;
    // The values 1.0, 2.5 and -4.0 fold into right-nested REAL_ADD calls named by their real
    // constants. The lines "2" and "3" only mark where the next instance begins.
    EXPECT_TRUE(contains(w.read("tmp_blk.c"),
                         "   mr_r[0] = \n       REAL_ADD(RC_1_0, \n       REAL_ADD(RC_2_5, RCminus_4_0));\n"))
        << count;
  }
}

TEST(Reader, QelFilesSection) {
  workdir w;
  // The first line after the section keyword is skipped. Each later line splits at its first run
  // of spaces into a name and a path, and the path keeps its inner spaces. In the C strings,
  // backslashes appear doubled.
  w.write("app.CDR", app_text(std::string("QEL_FILES\nunused line\nmain C:\\qel\\main.qel\nsub   D:\\x y\\sub.qel\nEND\n") +
                         app::add_1));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  auto ram = w.read("tmp_ram.c");
  EXPECT_TRUE(contains(ram, "char* const qel_definitions[] =\n   {\n   \"main\",\n   \"C:\\\\qel\\\\main.qel\",\n"
                            "   \"sub\",\n   \"D:\\\\x y\\\\sub.qel\",\n   };\nint num_qel_files;\n"))
      << ram;
  auto hdr = w.read("tmp_hdr.h");
  EXPECT_TRUE(contains(hdr, "extern char* const qel_definitions[];\n"));
  EXPECT_TRUE(contains(hdr, "extern int num_qel_files;\n"));

  workdir bad;
  // A line with a name but no path is refused with code 2.
  bad.write("app.CDR", app_text("QEL_FILES\nx\nonlyname\nEND\n"));
  r = bad.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "Error: Qel name list error in save file.\n"));
}

TEST(Reader, NoQelFilesSectionDeclaresNone) {
  workdir w;
  w.write("app.CDR", app_text(app::add_1));
  ASSERT_EQ(w.run({"app", "AUTORUN"}).code, e2e::generic_end);
  // Without the section, the array holds a single "none" entry and the count is only declared.
  EXPECT_TRUE(contains(w.read("tmp_ram.c"), "int num_qel_files;\nchar* const qel_definitions[] = {\"none\"};\n"));
}

// Each count must match the number of lines before END. The names list must be followed directly
// by the UserBlock Output Table header; otherwise it is refused as not found.
TEST(Reader, UserBlockSections) {
  struct {
    std::string section;
    int code;
    const char* message;
  } cases[] = {
      {"UserBlock Names\n2\nU1\nU2\nEND\nUserBlock Output Table\n1\nU1.OUT=A.B\nEND\n", e2e::generic_end, "Coder Completed."},
      {"UserBlock Names\n2\nU1\nEND\n", 2, "Error: UserBlock name list error in .cdr file.\n"},
      {"UserBlock Names\n1\nU1\nU2\n", 2, "Error: UserBlock name list error in .cdr file.\n"},
      {"UserBlock Names\n1\nU1\nEND\nOutput Table\n", 2,
       "Error: UserBlock Output Table not found in expected location of .cdr file.\n"},
      {"UserBlock Names\n1\nU1\nEND\nUserBlock Output Table\n2\nM1\nEND\n", 2,
       "Error: UserBlockOutput name list error in .cdr file.\n"},
      {"UserBlock Names\n1\nU1\nEND\nUserBlock Output Table\n1\nM1\n", 2,
       "Error: UserBlockOutput name list error in .cdr file.\n"},
  };
  for (const auto& c : cases) {
    workdir w;
    w.write("app.CDR", app_text(c.section + app::add_1));
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, c.code) << c.section << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << c.section << r.out;
  }
}

TEST(Reader, LongLinesCrlfAndComments) {
  workdir w;
  // A "!" followed by a number is a comment. A "!" line without a number is read as a block type,
  // and no such type exists.
  std::string body = std::string("!12 a comment\n! not a comment is an unknown type\n");
  w.write("app.CDR", app_text(body));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "Error: ! not a comment is an unknown type template block name not found.\n"));

  workdir crlf;
  // A "MirTos code" line and the one after it are passed over. With CR before every LF the run
  // must still end normally.
  std::string text = app_text(std::string("MirTos code\nskipped\n") + app::add_1);
  std::string with_cr;
  for (char c : text) {
    if (c == '\n') with_cr += '\r';
    with_cr += c;
  }
  crlf.write("app.CDR", with_cr);
  r = crlf.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, e2e::generic_end) << r.out;

  workdir longline;
  // A 250-character block name is cut to 199 characters, and a notice shows the cut line. The cut
  // name is still too long, so the run is refused.
  longline.write("app.CDR", app_text(std::string("ADD\n") + std::string(250, 'B') + "\n4 field count\n\"10\"\nTRUE\n1\n1.0\nEND_REPEAT\n"));
  r = longline.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;  // the cut name is longer than a block name may be
  EXPECT_TRUE(contains(r.out, "Truncating a coder input line to the following:\n" + std::string(199, 'B') + "\n"));
}
