// Whole runs through the service tables: the two end-pass paths, the debug
// and tune tables, their continuation in tmp_ser1.c and the service ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_builder.h"
#include "e2e.h"

namespace {

using e2e::contains;
using e2e::workdir;

// The system-information block with a FLASH_OPT level (RAM_OPT 0).
std::string sys_info_flash(int flash_opt) {
  // The FLASH_OPT level is inserted as one line of an otherwise fixed block, after the RAM_OPT
  // value and before its two last lines.
  return "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
         "\"PLANT1\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n0\n" +
         std::to_string(flash_opt) + "\n50\n0.0\n";
}

std::string app_file(const std::string& body, int flash_opt = 0, bool zeph = false) {
  // The application file is the shared header, the system block, the ZEPH block when asked for,
  // then the body and a closing newline.
  return std::string(app::header) + sys_info_flash(flash_opt) + (zeph ? app::zeph : "") + body + "\n";
}

struct state {
  bool zeph, sim;
};
// All four pairings of ZEPH or generic target with and without simulation.
const state all_states[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Runs the application in one platform state; the generated C must compile
// whatever the run's end.
e2e::result run_in(workdir& w, bool sim) {
  // Every run uses AUTORUN; SIMULATE is added on request.
  std::vector<std::string> args{"app", "AUTORUN"};
  if (sim) args.push_back("SIMULATE");
  e2e::result r = w.run(args);
  // The generated C is compiled even when the run ended early, and only the first 3000 characters
  // of any messages are shown.
  const std::string msgs = w.compile_generated();
  EXPECT_EQ(msgs, "") << msgs.substr(0, 3000);
  return r;
}

// Tunable name blocks with their limits: a real, an integer whose low
// limit is the smallest integer, a timer whose low limit the reader makes
// 1999 ms and a boolean. Made on first use: the template table is not read
// before a test runs.
const std::string& tunables() {
  static const std::string t =
      app::name_block("A_NAME", "T.R", "10", "*5.0") +
      app::block("A_TUNE", "T.R.IN", {{"LO_LIM", "-1.0"}, {"HI_LIM", "10.0"}}) +
      app::name_block("I_NAME", "T.I", "10", "*7") +
      app::block("I_TUNE", "T.I.IN", {{"LO_LIM", "-2147483648"}, {"HI_LIM", "100"}}) +
      app::name_block("T_NAME", "T.T", "10", "*5.0") +
      app::block("T_TUNE", "T.T.IN", {{"LO_LIM", "1.998"}, {"HI_LIM", "60"}}) +
      app::name_block("B_NAME", "T.B", "10", "*FALSE") + app::block("B_TUNE", "T.B.IN", {});
  return t;
}

}  // namespace

TEST(ServiceTablesRun, EndPassPathsInEveryPlatformState) {
  for (const state& s : all_states) {
    SCOPED_TRACE(std::string(s.zeph ? "ZEPH" : "generic") + (s.sim ? " SIMULATE" : ""));
    workdir w;
    w.write("app.CDR", app_file(app::add_1, 0, s.zeph));
    auto r = run_in(w, s.sim);
    const std::string init = w.read("tmp_init.c"), ram = w.read("tmp_ram.c"), hdr = w.read("tmp_hdr.h");
    // Path B is taken on a generic target or in simulation, and only there are the serve and
    // configure header indexes set to -1 and _UseKeyPad declared.
    const bool path_b = !s.zeph || s.sim;
    EXPECT_EQ(contains(init, "   _FIRST_SERV_HDR_INDEX = -1;\n   _FIRST_CONF_HDR_INDEX = -1;\n"), path_b);
    EXPECT_EQ(contains(ram, "int _UseKeyPad;\n"), path_b);
    // HmiDataValsRG appears only in simulation, on ZEPH as well.
    EXPECT_EQ(contains(init, "const int HmiDataValsRG[] = \n"), s.sim);
    EXPECT_FALSE(contains(ram, "QelEventHmiTable"));
    EXPECT_TRUE(contains(init, "} /* close init_blks routine */ \n \n"));
    EXPECT_TRUE(contains(init, "   {-1,   -1,   (void *)-1}\n   };\n"));
    EXPECT_TRUE(contains(init, "void init_first_dbug_service(void)\n{\n   _FIRST_DBUG_HDR_INDEX = 1;\n}\n"));
    // With no tunables each tune array keeps one placeholder row: analog with zeros on every path,
    // integer with -1 fields off simulation, timer with zeros only in simulation.
    EXPECT_TRUE(contains(init, "const struct s_tune_r_blk _an_tune[1] = {{0,0,0}};\nconst INTEGER num_an_tune = 0;\n"));
    EXPECT_EQ(contains(init, "_an_cal"), s.sim) << "only simulation counts the empty calibration arrays";
    EXPECT_EQ(contains(init, "const struct s_tune_i_blk _int_tune[1] = {{(ADDRESS)-1,-1,-1}};\n"), !s.sim);
    EXPECT_EQ(contains(init, "const struct s_tune_t_blk _tmr_tune[1] = {0,0,0};\n"), s.sim);
    // Identification strings on ZEPH, else the service process.
    EXPECT_EQ(contains(ram, "char init_ControlID[MAX_NV_ID_LEN+1] ={\"PLANT1\"};\n"), s.zeph && !s.sim);
    // service_pwds and the identifier strings in tmp_ee.c follow path B, while the init control ID
    // in tmp_ram.c appears only on ZEPH without simulation.
    EXPECT_EQ(contains(w.read("tmp_ee.c"), "short service_pwds[1]={0};\n"), !s.zeph || s.sim);
    // Simulation starts the control ID, indented, with the control's text;
    // a target build declares it empty at the margin.
    const std::string ids = s.sim ? "char ee_ConfigID[MAX_NV_ID_LEN+1]={0};\n"
                                    "      char ee_ControlID[MAX_NV_ID_LEN+1]=\"PLANT1\";\nchar ee_Custom1["
                                  : "char ee_ConfigID[MAX_NV_ID_LEN+1]={0};\n"
                                    "char ee_ControlID[MAX_NV_ID_LEN+1]={0};\nchar ee_Custom1[";
    EXPECT_EQ(contains(w.read("tmp_ee.c"), ids), !s.zeph || s.sim) << w.read("tmp_ee.c");
    // init_service is written only on a generic target without simulation.
    EXPECT_EQ(contains(w.read("tmp_serv.c"), "void init_service(int restart) {\n"), !s.zeph && !s.sim);
    // These header sizes are checked only off simulation.
    if (!s.sim) {
      // Without debug tables only the two dummy rows.
      EXPECT_TRUE(contains(hdr, "#define _SIZE_DBUG_VARS       2\n")) << hdr;
      EXPECT_TRUE(contains(hdr, "#define _LAST_DBUG_HDR_INDEX  0\n")) << hdr;
    }
    // A small application has no debug continuation file to link.
    EXPECT_FALSE(contains(w.read("ld"), "TMP_ser1.o"));
    if (!s.zeph && !s.sim) {
      // Only the generic, non-simulated run is expected to reach the chassis step.
      EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
    }
  }
}

TEST(ServiceTablesRun, TuneArraysAndDebugRows) {
  for (const state& s : all_states) {
    SCOPED_TRACE(std::string(s.zeph ? "ZEPH" : "generic") + (s.sim ? " SIMULATE" : ""));
    workdir w;
    w.write("app.CDR", app_file(tunables(), 4, s.zeph));
    run_in(w, s.sim);
    const std::string init = w.read("tmp_init.c"), serv = w.read("tmp_serv.c");
    // Each tune array holds a row pointing into the matching storage with its limits; the
    // integer's low limit -2147483648 appears as 0x80000000 beside its high limit 100.
    EXPECT_TRUE(contains(init, "const struct s_tune_r_blk _an_tune[1] = { \n   {(ADDRESS)&mr_r[")) << init;
    EXPECT_TRUE(contains(init, "],   0x80000000,   100}\n};\n")) << init;
    EXPECT_TRUE(contains(init, "],   1,   60}\n};\n")) << init;
    // Debug rows of the tunables under the category T, with their group.
    EXPECT_TRUE(contains(serv, " {'A','*',0,(ADDRESS)&_an_tune[0], \"IN\", \"_R10\"},\n")) << serv;
    EXPECT_TRUE(contains(serv, " {'I','*',0,(ADDRESS)&_int_tune[0], \"IN\", \"_R10\"},\n")) << serv;
    EXPECT_TRUE(contains(serv, " {'T','*',0,(ADDRESS)&_tmr_tune[0], \"IN\", \"_R10\"},\n")) << serv;
    EXPECT_TRUE(contains(serv, " {'B','*',0,(ADDRESS)&mr_b[")) << serv;
    EXPECT_TRUE(contains(serv, ", \"T\"},\n")) << "the category's header row";
    EXPECT_TRUE(contains(serv, ", \"_MASTER\"},\n")) << serv;
    EXPECT_TRUE(contains(serv, " {'\\0','\\0',0,(ADDRESS)NULL, \"\", \"\"}, /* Dummy first var */\n")) << serv;
    // The walk starts in the root block's category and lists each new one.
    EXPECT_TRUE(contains(w.read("info"), "DEBUG Service Category _MASTER\n"));
  }
}

TEST(ServiceTablesRun, LongPromptsAreCutAndStillCompile) {
  for (bool sim : {false, true}) {
    workdir w;
    // The 29-character category is at the target limit, so only the 30-character one exceeds it.
    const std::string cat29 = "C2345678901234567890123456789";  // limit 27 + 2
    const std::string cat30 = cat29 + "0";
    w.write("app.CDR", app_file(app::name_block("A_NAME", cat29 + ".A", "10", "1.0") +
                                    app::name_block("A_NAME", cat30 + ".B", "10", "1.0"),
                                4));
    auto r = run_in(w, sim);
    const std::string serv = w.read("tmp_serv.c");
    // Off simulation the long prompt is cut to its first 29 characters with a warning naming both
    // forms; in simulation it is kept whole.
    if (!sim) {
      EXPECT_TRUE(contains(serv, "\"" + cat29 + "\"},\n")) << serv;
      EXPECT_TRUE(contains(r.out, "WARNING! Service prompt string too long.\n" + cat30 + "\nReduced to: " + cat29 +
                                      "\n"))
          << r.out;
    } else {
      EXPECT_TRUE(contains(serv, "\"" + cat30 + "\"},\n")) << "38 + 2 in simulation";
    }
  }
}

TEST(ServiceTablesRun, LongVariableTableGoesOnInSer1) {
  workdir w;
  std::string body;
  char nm[16];
  // S%05d yields S00000 to S30004, 30005 distinct blocks, enough to carry the variable table on
  // into tmp_ser1.c.
  for (int i = 0; i < 30005; ++i) {
    std::snprintf(nm, sizeof nm, "S%05d", i);
    body += app::name_block("A_NAME", nm, "10", "1.0");
  }
  w.write("app.CDR", app_file(body, 4));
  // Called without run_in, so the generated code is not compiled here.
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out.substr(0, 2000);
  const std::string serv = w.read("tmp_serv.c"), ser1 = w.read("tmp_ser1.c");
  EXPECT_TRUE(contains(ser1, "struct s_dbug_var _dbug_var0[]={\n")) << ser1.substr(0, 500);
  EXPECT_TRUE(contains(w.read("ld"), "TMP_ser1.o\n"));
  // Every variable row of both tables is counted in _SIZE_DBUG_VARS.
  int n = 0;
  // Each variable row starts with a newline, a blank and {', so counting that text in both files
  // gives the rows, which must equal _SIZE_DBUG_VARS.
  for (const std::string* t : {&serv, &ser1})
    for (size_t at = t->find("\n {'"); at != std::string::npos; at = t->find("\n {'", at + 1)) ++n;
  const std::string hdr = w.read("tmp_hdr.h");
  EXPECT_TRUE(contains(hdr, "#define _SIZE_DBUG_VARS       " + std::to_string(n) + "\n")) << n;
}

TEST(ServiceTablesRun, ServicePortsOfTheInterfaceBlock) {
  const std::string ports = app::name_block("I_NAME", "P.A", "10", "1") + app::name_block("I_NAME", "P.B", "10", "2") +
                            app::name_block("I_NAME", "P.C", "10", "3") + app::name_block("I_NAME", "P.D", "10", "4");
  {
    workdir w;
    // With four connected service ports the expectations show five _g entries, one l_c setting per
    // connected port, ports 0 to 4 marked used and the SCREEN_POSITION2 cursor call.
    w.write("app.CDR", app_file(ports + app::block("INTERFACE", "IF", {},
                                                   {{{"S_PORT_", "P.A.I_NAME"}},
                                                    {{"S_PORT_", "P.B.I_NAME"}},
                                                    {{"S_PORT_", "P.C.I_NAME"}},
                                                    {{"S_PORT_", "P.D.I_NAME"}}})));
    run_in(w, false);
    const std::string serv = w.read("tmp_serv.c"), init = w.read("tmp_init.c");
    EXPECT_TRUE(contains(serv, "struct s_g _g[5];\n")) << serv;
    size_t n = 0;
    for (size_t at = serv.find("   g_ptr->l_c = 20;\n"); at != std::string::npos;
         at = serv.find("   g_ptr->l_c = 20;\n", at + 1))
      ++n;
    EXPECT_EQ(n, 4u);
    for (int i = 0; i <= 4; ++i)
      EXPECT_TRUE(contains(init, "   serv_ports_used[" + std::to_string(i) + "] = TRUE;\n")) << i;
    EXPECT_TRUE(contains(serv, "      VURE_devControl(p, SCREEN_POSITION2, c, r);\n"));
  }
  {
    workdir w;
    // With the first port left empty and one port connected the expectations show one _g entry,
    // port 1 marked unused and the plain SCREEN_POSITION cursor call.
    w.write("app.CDR", app_file(ports + app::block("INTERFACE", "IF", {},
                                                   {{{"S_PORT_", ""}}, {{"S_PORT_", "P.B.I_NAME"}}})));
    run_in(w, false);
    const std::string serv = w.read("tmp_serv.c");
    EXPECT_TRUE(contains(serv, "void gotoxy(int p, int c, int r)\n   {\n   VURE_devControl(p, SCREEN_POSITION, c, r);\n"));
    EXPECT_TRUE(contains(serv, "struct s_g _g[1];\n"));
    EXPECT_TRUE(contains(w.read("tmp_init.c"), "   serv_ports_used[1] = FALSE;\n"));
  }
}

namespace {

// A LAG block whose special-case tau is tunable, and a quick header over its
// tau and its output under a QUICKSERV or QUICKCONF list.
std::string quick_app(const char* list) {
  return app::block("LAG", "L", {{"RATEGRP", "\"10\""}, {"B_ENABLE", "TRUE"}, {"LAG_TAU", "*1.5"}, {"IN", "1.0"}}) +
         app::block("A_TUNE", "L.LAG_TAU", {{"LO_LIM", "0.0"}, {"HI_LIM", "10.0"}}) +
         app::block("QSERV_HDR", "Q.H", {{"PROMPT", "\"Lag\""}, {"ENBL", "TRUE"}},
                    {{{"PROMPT_", "\"Tau\""}, {"VAR_", "L.LAG_TAU"}}, {{"PROMPT_", "\"Out\""}, {"VAR_", "L.LAG"}}}) +
         app::block(list, "Q.L", {{"RD_SEC", "3"}, {"WR_SEC", "4"}}, {{{"HDR_", "Q.H"}}});
}

}  // namespace

TEST(ServiceTablesRun, QuickHeaders) {
  {
    workdir w;
    // Under QUICKSERV the tau row points at its tune row with an S marker and the prompt Tau, the
    // output row points into mr_r with a blank marker, and the header row carries its prompt and
    // enable flag.
    w.write("app.CDR", app_file(quick_app("QUICKSERV"), 4));
    auto r = run_in(w, false);
    EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
    const std::string serv = w.read("tmp_serv.c"), init = w.read("tmp_init.c");
    EXPECT_TRUE(contains(init, "   _FIRST_DBUG_HDR_INDEX = 1;\n   _FIRST_SERV_HDR_INDEX = 1;\n}\n")) << init;
    EXPECT_TRUE(contains(serv, " {'A','S',0,(ADDRESS)&_an_tune[0], \"Tau\", \"\"},\n")) << serv;
    EXPECT_TRUE(contains(serv, " {'A',' ',0,(ADDRESS)&mr_r[")) << serv;
    EXPECT_TRUE(contains(serv, ", \"Lag\", &(VLBOOLEAN){TRUE}},\n")) << serv;
    EXPECT_TRUE(contains(w.read("tmp_hdr.h"), "#define _LAST_QSERV_HDR_INDEX 1\n"));
  }
  {
    workdir w;
    // The same tunable tau under QUICKCONF is rejected: the run ends with code 2 and an error
    // naming block L.
    w.write("app.CDR", app_file(quick_app("QUICKCONF"), 4));
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.out, "\n\n\n\nERROR:  Block: L\n        Special Case Tunes are not allowed in Quick\n"
                                "        Configure.\n\n\n\n\n"))
        << r.out;
  }
}
