// The device frame: per-port processes, their pause, the constant
// disable, the parent search, the duplicate listing and the I/O-master
// guard.
#include "canopen/devices_fixture.h"
#include "core/rategroups.h"

using namespace co_test;

namespace {

std::vector<std::string> kvqs(int n) { return can_test::names("S.K", n); }
std::string kvq_blocks(int n, values v = {}) {
  std::string s;
  for (const auto& name : kvqs(n)) s += device("CO_KVQ", name, "1", v);
  return s;
}

// Two devices on one port share a single slow-message process and a single identity process. After
// S.K1, the header already declares them once, but no process body is written and init resumes
// nothing. After S.K2, the bodies appear once, with S.K1's section before S.K2's, and init creates
// and resumes each process once.
TEST(DeviceFrame, OneProcessPairPerPortAndType) {
  app a;
  a.launch(port("S.PA", "S.N") + network("S.N", kvqs(2)) + kvq_blocks(2), {"S.PA"},
           {{"S.K1", 100}, {"S.K2", 300}, {"S.N", 1500}});
  a.mark();
  a.gen("S.K1");
  EXPECT_EQ(count_of(a.hdr(), "extern VLOS_PROCESSID _CANOPEN_KVQSlowMsgPid0;\n"), 1);
  EXPECT_EQ(count_of(a.hdr(), "extern VLOS_PROCESS   KVQ_Tx_Rcv_Identity0(void *pParam);\n"), 1);
  EXPECT_EQ(a.since("tmp_vlsp.c"), "");  // the pieces stay open until the port's last device
  EXPECT_FALSE(has(a.init(), "VLOS_ResumeProcess"));
  a.gen("S.K2");
  const std::string vlsp = a.vlsp();
  EXPECT_EQ(count_of(vlsp, "VLOS_PROCESS CANOPEN_KVQSlowMsg0(void *pParam)\n"), 1);
  EXPECT_EQ(count_of(vlsp, "VLOS_PROCESS KVQ_Tx_Rcv_Identity0(void *pParam)\n"), 1);
  EXPECT_TRUE(has(vlsp, "//             for block name S.K1\n"));
  EXPECT_LT(vlsp.find("for block name S.K1"), vlsp.find("for block name S.K2"));
  // The identity head clears the first device's SDO buffer only.
  EXPECT_TRUE(has(vlsp, "   ClientSDOMessageBuffer1A.Id = 0;\n"));
  EXPECT_FALSE(has(vlsp, "ClientSDOMessageBuffer2A.Id = 0;"));
  // Both devices' sections sit inside one SDO client block, so it closes once. The header still
  // declares one SDO buffer per device.
  EXPECT_EQ(count_of(vlsp, " }  // END SDO Client\n"), 1);
  EXPECT_EQ(count_of(a.hdr(), "extern VLOS_PROCESSID _CANOPEN_KVQSlowMsgPid0;\n"), 1);
  EXPECT_EQ(count_of(a.hdr(), " extern CanOpenMessageSt ClientSDOMessageBuffer"), 2);
  EXPECT_EQ(count_of(a.kill(), "      VLOS_KillProcess(_CANOPEN_KVQSlowMsgPid0);\n"), 1);
  EXPECT_EQ(count_of(a.init(), "   VLOS_ResumeProcess(_CANOPEN_KVQSlowMsgPid0=VLOS_CreateProcess((VLOS_PROCESS)"
                               "CANOPEN_KVQSlowMsg0,REGIONSIZE,prio_COMMUNICATIONS,\"_CANOPEN_KVQSlowMsg\",0));\n"),
            1);
  EXPECT_TRUE(has(a.init(), "   VLOS_ResumeProcess(_KVQ_Tx_Rcv_IdentityPid0=VLOS_CreateProcess((VLOS_PROCESS)"
                            "KVQ_Tx_Rcv_Identity0,REGIONSIZE,prio_COMMUNICATIONS,\"_KVQ_Tx_Rcv_Identity\",0));\n"));
  EXPECT_EQ(a.check(), "");
}

// Each device's section pauses for 750 ms divided by the device count: 1 gives 750 and 2 gives
// 375. Fifteen devices give 50. Sixteen would give about 46, yet the row expects 50, so the pause
// does not drop below 50 here.
TEST(DeviceFrame, SlowPauseSharesSevenHundredFiftyMilliseconds) {
  const std::pair<int, const char*> rows[] = {{1, "       VLOS_SleepMillisec(750);\n"},
                                              {2, "       VLOS_SleepMillisec(375);\n"},
                                              {15, "       VLOS_SleepMillisec(50);\n"},
                                              {16, "       VLOS_SleepMillisec(50);\n"}};
  for (const auto& [n, pause] : rows) {
    app a;
    a.start(port("S.PA", "S.N") + network("S.N", kvqs(n)) + kvq_blocks(n), {"S.PA"});
    for (const auto& name : kvqs(n)) a.gen(name);
    // The count includes the leading newline, so only whole pause lines count. There is one per
    // device.
    EXPECT_EQ(count_of(a.vlsp(), std::string("\n") + pause), n) << n;
  }
}

// A device whose enable is the constant FALSE adds nothing to any file, the task code or the kill
// list. As the port's last device, it still closes the shared processes that the enabled one left
// open.
TEST(DeviceFrame, ConstantDisableWritesNothingButCountsDown) {
  {
    app a;
    a.start(port("S.PA", "S.N") + network("S.N", kvqs(1)) + kvq_blocks(1, {{"CO_KVQ_EN", "FALSE"}}), {"S.PA"});
    // The files are emptied after start-up, so the emptiness checked below comes from gen alone.
    a.clear();
    a.gen("S.K1");
    for (const char* f : {"tmp_hdr.h", "tmp_ram.c", "tmp_init.c", "tmp_vlsp.c"}) EXPECT_EQ(a.file(f), "") << f;
    EXPECT_EQ(a.code(), "");
    EXPECT_EQ(a.kill(), "");
  }
  {
    app a;
    a.start(port("S.PA", "S.N") + network("S.N", kvqs(2)) + device("CO_KVQ", "S.K1") +
                device("CO_KVQ", "S.K2", "2", {{"CO_KVQ_EN", "false"}}),
            {"S.PA"});
    a.gen("S.K1");
    // S.K1 is not the port's last device, so the processes are not yet started.
    EXPECT_FALSE(has(a.init(), "VLOS_ResumeProcess"));
    a.gen("S.K2");
    EXPECT_TRUE(has(a.init(), "VLOS_ResumeProcess(_CANOPEN_KVQSlowMsgPid0="));
    EXPECT_FALSE(has(a.vlsp(), "for block name S.K2"));
  }
}

// A port's number is its position in the list: S.PA is 0, the empty entry leaves 1 unused, and
// S.PC is 2. The process names and Pids carry that number.
TEST(DeviceFrame, PortsNumberTheirProcesses) {
  app a;
  a.start(port("S.PA", "S.N") + port("S.PC", "S.M") + network("S.N", {"S.K1"}) + network("S.M", {"S.K2"}) +
              kvq_blocks(2),
          {"S.PA", "", "S.PC"});
  a.gen("S.K1");
  a.gen("S.K2");
  EXPECT_EQ(count_of(a.vlsp(), "VLOS_PROCESS CANOPEN_KVQSlowMsg0(void *pParam)\n"), 1);
  EXPECT_EQ(count_of(a.vlsp(), "VLOS_PROCESS CANOPEN_KVQSlowMsg2(void *pParam)\n"), 1);
  EXPECT_EQ(count_of(a.init(), "VLOS_ResumeProcess(_KVQ_Tx_Rcv_IdentityPid2="), 1);
  // The device on port 2 reads the receive buffers lettered C.
  EXPECT_TRUE(has(a.code(), "RxPdoBufferC[0].PdoReceived"));
}

// Both refusals end the run with exit code 2. A network that lists no devices cannot place S.K1,
// and a name listed twice is refused.
TEST(DeviceFrame, ParentAndListingRefusals) {
  {
    app a;
    a.start(port("S.PA", "S.N") + network("S.N", {}) + kvq_blocks(1), {"S.PA"});
    auto [code, out] = can_test::expect_exit_of([&] { a.gen("S.K1"); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\n\n\n\nERROR:S.K1 Not found in Parent.\nMake sure Image is defined in CAN_PORT\n"
                         "and CAN_PORT is defined in CHASSIS\n\n\n\n\n\n\n\n"))
        << out;
  }
  {
    // Listed twice, the countdown would never reach 0.
    app a;
    a.start(port("S.PA", "S.N") + network("S.N", {"S.K1", "S.K1"}) + kvq_blocks(1), {"S.PA"});
    auto [code, out] = can_test::expect_exit_of([&] { a.gen("S.K1"); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\n\n\n\nERROR:  S.K1 is listed more than once in CANopen networks.\n\n\n\n\n\n\n\n"))
        << out;
  }
}

// The age step is added to MSG1ODATA on each run. With the block's own group, the step is 10. With
// the first field set to group 1, the step is 5, and MSG2ODATA is compared with its value plus the
// same 5.
TEST(DeviceFrame, AgeStepIsTicksTimesBasePeriod) {
  app a;
  a.start(port("S.PA", "S.N") + network("S.N", kvqs(1)) + kvq_blocks(1), {"S.PA"});
  ust_block* k = a.slots("S.K1", 100);
  a.gen("S.K1");
  EXPECT_TRUE(has(a.code(), "     " + slot(k, "MSG1ODATA") + " += 10;//MSG1ODATA\n"));
  a.clear();
  app b;
  b.start(port("S.PA", "S.N") + network("S.N", kvqs(1)) + kvq_blocks(1), {"S.PA"});
  k = b.slots("S.K1", 100);
  k->flds[0].value = "\"1\"";  // the 1 ms group: one tick of 5 ms
  b.gen("S.K1");
  EXPECT_TRUE(has(b.code(), " += 5;//MSG1ODATA\n"));
  EXPECT_TRUE(has(b.code(), "(REAL)(" + slot(k, "MSG2ODATA") + " + 5)"));
}

// Platform switches, rate group and chassis for one row, with the expected master opening, backup
// opening, and whether a closing brace is written.
struct guard_row {
  int vme, redundant, tmr, rg, chassis;
  const char* open;
  const char* backup;
  bool closes;
};

// Without a VME master, no guard is written. With redundant CPUs, the master and backup tests on
// VmeMasterController gain a chassis-status term only for group 9 with a non-zero chassis. The TMR
// rows open a bare brace for group 7 with no chassis, and only a master test for group 9 with
// chassis 3; neither has a backup test.
TEST(IoMasterGuard, FormsByPlatformGroupAndChassis) {
  const guard_row rows[] = {
      {0, 0, 0, 9, 2, "", "", false},
      {1, 0, 0, 9, 2, "", "", false},
      {1, 1, 0, 9, 2, "   if((VmeMasterController == TRUE) && (RmtChassisTStat[2] != FAIL))  { /*IOMaster*/\n",
       "   if((VmeMasterController == FALSE) && (RmtChassisTStat[2] != FAIL))  { /*IOBackup*/\n", true},
      {1, 1, 0, 7, 2, "   if(VmeMasterController == TRUE)  { /*IOMaster*/\n",
       "   if(VmeMasterController == FALSE)  { /*IOBackup*/\n", true},
      {1, 1, 0, 9, 0, "   if(VmeMasterController == TRUE)  { /*IOMaster*/\n",
       "   if(VmeMasterController == FALSE)  { /*IOBackup*/\n", true},
      {1, 0, 1, 7, 0, "   {\n", "", true},
      // Any non-zero chassis switch that closes the guard also opens it.
      {1, 0, 2, 7, 0, "   {\n", "", true},
      {1, 0, 1, 9, 3, "   if((VmeMasterController == TRUE) && (RmtChassisTStat[3] != FAIL))  { /*IOMaster*/\n", "",
       true},
  };
  for (const guard_row& r : rows) {
    app a;
    a.read(device("CO_KVQ", "S.K"));
    ust_block* b = a.block("S.K");
    b->rg = r.rg;
    b->chassis_number() = r.chassis;
    pf_vme_master = r.vme;
    pf_redundant_cpus = r.redundant;
    pf_tmr_chassis = r.tmr;
    // The calls run in the order open, close, open backup, so the expected text is the master
    // opening, the close, and then the backup opening.
    iomaster_guard_open(*f_code, b);
    iomaster_guard_close(*f_code);
    iomaster_guard_open(*f_code, b, guard_side::backup);
    const std::string close = r.closes ? "   } /*IOMasterClose*/\n" : "";
    EXPECT_EQ(a.code(), r.open + close + r.backup) << r.vme << r.redundant << r.tmr << r.rg;
    a.clear();
    // The else form is written only in the rows where a close is written.
    iomaster_guard_else(*f_code);
    EXPECT_EQ(a.code(), r.closes ? "   } /*IOMasterElse*/\n   else { /*IOMasterElse*/\n" : "");
  }
}

}  // namespace
