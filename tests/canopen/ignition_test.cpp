// The ignition controller: its network set-up and COB-ID defines, the node
// number checks, the platform refusal, its tables, its free-running line,
// and its task code run on the host.
#include "canopen/ignition_fixture.h"
#include "can/can.h"

using namespace ign_test;

namespace {

// Joins the six generated files, so a check finds a line whichever file it landed in.
std::string everything(app& a) {
  std::string s;
  for (const char* f : {"tmp_hdr.h", "tmp_ram.c", "tmp_init.c", "tmp_rtx.c", "tmp_rt.c", "tmp_vlsp.c"}) s += a.file(f);
  return s;
}

// One controller on port A's network (slots from 100), the network's records
// slotted from 1500; optional coils slotted from 300 on, 40 apart.
struct one_controller : app {
  ust_block* d = nullptr;
  ust_block* net = nullptr;
  // A coil is given slots only if its name appears in extra. Its first slot is 300 plus 40 times
  // its position in the coil list. For {"S.C1", "S.K"}, with both in extra, S.C1 starts at 300 and
  // S.K at 340. The text written by start-up is marked, so since() later shows only what gen adds.
  one_controller(values v = {}, const std::vector<std::string>& coils = {}, const std::string& extra = "",
                 const std::set<std::string>& wired = {}) {
    std::vector<std::pair<std::string, int>> slotted = {{"S.D", 100}, {"S.N", 1500}};
    for (size_t i = 0; i < coils.size(); ++i)
      if (extra.find(coils[i]) != std::string::npos)
        slotted.emplace_back(coils[i], 300 + 40 * static_cast<int>(i));
    start(port("S.PA", "S.N") + network("S.N", {"S.D"}) + controller("S.D", "7", v, coils) + extra, {"S.PA"}, slotted,
          wired);
    d = block("S.D");
    net = block("S.N");
    mark();
  }
};

// Node 7 on port A. The SDO channel's COB-ID keeps its 0x780 bits and takes 7 in the low seven.
// The defines add the node to a shifted message number and a base. For example, MSG4 is (1<<8) +
// 0x100 + 7 = 0x207, and MSG3 is (3<<8) + 0x80 + 7 = 0x387.
TEST(IgnitionNetSetup, ResetLinesAndCobIds) {
  one_controller a({}, {"S.C1", "S.K"}, coil("S.C1") + block("CO_SDO", "S.K", input_constants("CO_SDO", {{"NODE_ID", "9"}})));
  const std::string all = everything(a);
  const std::string cn = a.d->cname;
  // Channel 1 of port A, aimed at node 7.
  EXPECT_TRUE(has(all, "      cSdo1A.cCobId = ((cSdo1A.cCobId & 0x780) | (7 & 0x7F));\n")) << all;
  EXPECT_TRUE(has(all, "      cSdo1A.NodeID = 7;\n"));
  EXPECT_TRUE(has(all, "      ((CO_IC4730_Status*)COIC4730_" + cn + ".Status_)->Rd_Id_Trg_t= TRUE;\n"));
  EXPECT_TRUE(has(all, "      ((CO_IC4730_Status*)COIC4730_" + cn + ".Status_)->Current_SDO = 0;\n"));
  // The one COIL_CNFG entry counts; the CO_SDO entry does not.
  EXPECT_TRUE(has(all, "      for (ti1=0; ti1<1;ti1++)\n      {\n         *Coil_Up_" + cn + "[ti1].Use_Curr_1_ = 0;\n"));
  EXPECT_TRUE(has(all, "         ((Coil_Status*)Coil_Dn_" + cn + "[ti1].Apply_Stat_)->State = 0;\n      }\n"));
  EXPECT_TRUE(has(all, "      RxPdoBufferA[2].PdoReceived = FALSE;  // Drive NEW_MSG3\n"));
  EXPECT_TRUE(has(all, "      COAFifoTx[0][7] = 0;\n"));
  EXPECT_TRUE(has(all, "#define MSG4IDOUT_ID_" + cn + " ((1<<8) + 0x0100 + 7) \n"));
  EXPECT_TRUE(has(all, "#define MSG3IDOUT_ID_" + cn + " ((3<<8) + 0x0080 + 7) \n"));
  EXPECT_TRUE(has(all, "      CanOpenChangeCobId(CANPORT_A,(uint16)5,(uint16)1,CAN_MSG_FLAG_TX,MSG4IDOUT_ID_" + cn + ");\n"));
  EXPECT_TRUE(has(all, "      " + slot(a.d, "MSG2IDOUT") + " = MSG2IDOUT_ID_" + cn + " ; // MSG2IDOUT\n"));
  EXPECT_TRUE(has(all, "      RxPdoCommunicationTableA2.TransmissionType = 0xFE;\n"));
  EXPECT_TRUE(has(all, "      TxPdoMappingParmsA0.SubIndex = 4;\n"));
  // A constant SYNC_SKIP is written as it stands, without a clamp.
  EXPECT_TRUE(has(all, "      TxPdoCommunicationTableA0.TransmissionType = 1;\n"));
  EXPECT_FALSE(has(all, "TransmissionType = 240;"));
  // The controller holds row 0 of the message table with state 1, the value an enabled controller
  // gets. A constant-disabled one gets 2, as in the next test.
  EXPECT_EQ(can_msg_table[0].state, 1);
  EXPECT_EQ(a.d->net_table_index(), 0);
}

// With SYNC_SKIP wired, its value is only known at run time, so a clamp to 240 is written instead
// of a constant.
TEST(IgnitionNetSetup, CobIdsOnTheHostAndTheRunTimeClamp) {
  one_controller a({}, {}, "", {"SYNC_SKIP"});
  const std::string cn = a.d->cname;
  const std::string all = everything(a);
  EXPECT_TRUE(has(all, "      if(" + slot(a.d, "SYNC_SKIP") + " > 240)\n      { \n         TxPdoCommunicationTableA0.TransmissionType = 240;\n"));
  // Only the header from the MSG4IDOUT define onward is compiled, with a main that prints the four
  // IDs in hex.
  std::string c = "#include <stdio.h>\n" + a.file("tmp_hdr.h").substr(a.file("tmp_hdr.h").find("#define MSG4IDOUT")) +
                  "\nint main(void) { printf(\"%X %X %X %X\\n\", MSG4IDOUT_ID_" + cn + ", MSG1IDOUT_ID_" + cn +
                  ", MSG2IDOUT_ID_" + cn + ", MSG3IDOUT_ID_" + cn + "); return 0; }\n";
  // The printed order is MSG4, MSG1, MSG2, MSG3. Node 7 appears in the low byte of each.
  EXPECT_EQ(co_test::compile_and_run(c), "207 187 287 387\n");
}

// S.D is listed first but disabled, so it writes no record. Its message-table row has state 2, and
// S.E's has state 1.
TEST(IgnitionNetSetup, ConstantDisableTakesNoRows) {
  app a;
  a.start(port("S.PA", "S.N") + network("S.N", {"S.D", "S.E"}) + controller("S.D", "7", {{"ENABLE", "FALSE"}}) +
              controller("S.E", "8"),
          {"S.PA"}, {{"S.D", 100}, {"S.E", 300}});
  const std::string all = everything(a);
  EXPECT_FALSE(has(all, "COIC4730_" + a.block("S.D")->cname)) << all;
  EXPECT_EQ(can_msg_table[0].state, 2);
  EXPECT_EQ(can_msg_table[1].state, 1);
  // The enabled one takes the first rows and the second SDO channel.
  EXPECT_TRUE(has(all, "      RxPdoBufferA[0].PdoReceived = FALSE;  // Drive NEW_MSG1\n"));
  EXPECT_TRUE(has(all, "      cSdo2A.NodeID = 8;\n"));
}

// Node numbers are checked during start-up. Two controllers with 7 on one network end the run with
// code 2, naming both blocks. A tunable limit over 127 also ends the run. A number wired from
// another block only draws a warning.
TEST(IgnitionNetSetup, NodeNumberChecks) {
  {
    app a;
    const std::string out = gen_test::console_of([&] {
      EXPECT_EQ(app::exit_code_of([&] {
                  a.start(port("S.PA", "S.N") + network("S.N", {"S.D", "S.E"}) + controller("S.D", "7") +
                              controller("S.E", "7"),
                          {"S.PA"}, {});
                }),
                2);
    });
    EXPECT_TRUE(has(out, "\n\n\nERROR:  Duplicate Node ID's \"7\" on the same CAN network for the same CAN message will "
                         "cause a conflict, \n        in the S.E block and in S.D block. Change Node ID. \n              "))
        << out;
  }
  {
    // On two ports the same number is accepted.
    app a;
    a.start(port("S.PA", "S.N") + network("S.N", {"S.D"}) + port("S.PB", "S.M") + network("S.M", {"S.E"}) +
                controller("S.D", "7") + controller("S.E", "7"),
            {"S.PA", "S.PB"}, {});
    EXPECT_TRUE(has(everything(a), "      cSdo1B.NodeID = 7;\n"));
  }
  {
    // A tunable whose upper limit is above 127 is refused.
    app a;
    const std::string out = gen_test::console_of([&] {
      EXPECT_EQ(app::exit_code_of([&] {
                  a.start(port("S.PA", "S.N") + network("S.N", {"S.D"}) + controller("S.D", "*7") +
                              block("I_TUNE", "S.D.NODE_ID", {{"LO_LIM", "1"}, {"HI_LIM", "200"}}),
                          {"S.PA"}, {});
                }),
                2);
    });
    EXPECT_TRUE(has(out, "\n\n\nWARNING:  Your Tunable Limit in S.D\nWARNING:  for NODE_ID is above the 127 limit \n")) << out;
  }
  {
    // Wired from another block: warned, and the run goes on.
    app a;
    const std::string out = gen_test::console_of([&] {
      a.start(port("S.PA", "S.N") + network("S.N", {"S.D"}) + controller("S.D", "7"), {"S.PA"}, {{"S.D", 100}},
              {"NODE_ID"});
    });
    EXPECT_TRUE(has(out, "\n\n\nWARNING:  Your Limit in S.D for NODE_ID may be above the 127 limit\n"
                         "WARNING:  The input comes from another block and should be limited to 127\n\n\n"))
        << out;
    // After the warning, the COB-ID defines are still written.
    EXPECT_TRUE(has(everything(a), "MSG4IDOUT_ID_"));
  }
}

// With neither platform flag set, gen ends with code 2 for both enable values, so the platform
// check comes before the enable. Setting pf_cpu_565 lets the same call return without that exit,
// and the helper reports -1.
TEST(IgnitionController, RefusedOffTheSupportedPlatforms) {
  for (const char* enable : {"TRUE", "FALSE"}) {
    one_controller a(values{{"ENABLE", enable}});
    pf_eval5553_class = 0;
    const std::string out = gen_test::console_of([&] { EXPECT_EQ(app::exit_code_of([&] { a.gen("S.D"); }), 2); });
    EXPECT_TRUE(has(out, "\n\nERROR:CO_IC4730 is only supported for the 565 and 5553 platforms.\n\n")) << out;
    pf_cpu_565 = 1;
    EXPECT_EQ(app::exit_code_of([&] { a.gen("S.D"); }), -1) << enable;
  }
}

TEST(IgnitionController, RecordsAndCoilTables) {
  const std::string coils = coil("S.C1", {{"APPLY", "FALSE"}, {"CURRENT_2", "75.0"}}) + coil("S.C2") +
                            co_test::device("CO_KVQ", "S.K", "3");
  one_controller a(values{{"SD_OUT_MAP", "3"}}, {"S.C1", "S.X", "S.K", "S.C2"}, coils);
  // S.K's port is set to 4 before gen, so the later check shows that gen leaves a non-coil entry's
  // port alone.
  a.block("S.K")->can_port_index() = 4;
  a.gen("S.D");
  const std::string cn = a.d->cname, c1 = a.block("S.C1")->cname, c2 = a.block("S.C2")->cname;
  const std::string ram = a.since("tmp_ram.c"), hdr = a.since("tmp_hdr.h"), init = a.since("tmp_init.c");
  // Constant inputs become named constants in RAM, and the controller record points at them or at
  // their slots.
  EXPECT_TRUE(has(ram, "const int " + cn + "_SD_OUT_MAP = 3;\n")) << ram;
  EXPECT_TRUE(has(ram, "const VLBOOLEAN " + cn + "_RD_ID_TRG= FALSE;\n"));
  EXPECT_TRUE(has(ram, "const CO_IC4730_Block COIC4730_" + cn + " = \n{\n   (SdoCommunicationStruct*)&cSdo1A,\n   (int*)&" +
                           slot(a.d, "TIMER_T") + ",\n"));
  EXPECT_TRUE(has(ram, "   (int*)&" + cn + "_SD_OUT_MAP,\n"));
  EXPECT_TRUE(has(ram, "   (VLBOOLEAN*)&" + cn + "_EN_TEST_MD,\n};\n"));
  EXPECT_TRUE(has(hdr, "extern const CO_IC4730_Block COIC4730_" + cn + ";\n"));
  // Two rows: the missing block and the valve controller are skipped.
  EXPECT_TRUE(has(hdr, "extern const CO_IC4730_Coil_Dn Coil_Dn_" + cn + "[2];\n"));
  EXPECT_TRUE(has(ram, "const VLBOOLEAN " + c1 + "_APPLY = FALSE;\n"));
  // The constant 75.0 is written through the name RC_75_0.
  EXPECT_TRUE(has(ram, "const REAL " + c1 + "_CURRENT_2 = RC_75_0;\n"));
  EXPECT_TRUE(has(ram, "   {(int*)&" + c1 + "_COIL_NUM, (REAL*)&" + c1 + "_CURRENT_1,"));
  EXPECT_TRUE(has(ram, " (VLBOOLEAN*)&" + c1 + "_APPLY, (VLBOOLEAN*)&" + slot(a.block("S.C1"), "APPLY_CMPT") + ","));
  EXPECT_TRUE(has(ram, "(VLBOOLEAN*)&" + c2 + "_REFRESH, (VLBOOLEAN*)&" + slot(a.block("S.C2"), "RFRSH_CMPT") + ", "));
  // The status count matches the two table rows, not the four list entries.
  EXPECT_TRUE(has(init, "   ((CO_IC4730_Status*)COIC4730_" + cn + ".Status_)->Num_Coil_Cnfg = 2;\n"));
  EXPECT_TRUE(has(init, "   ((CO_IC4730_Status*)COIC4730_" + cn + ".Status_)->CanPort = CANPORT_A;\n"));
  // The coil configurations get the controller's port; the valve keeps its own.
  EXPECT_EQ(a.block("S.C2")->can_port_index(), 0);
  EXPECT_EQ(a.block("S.K")->can_port_index(), 4);
  // The compile check includes the char arrays that the string outputs name.
  EXPECT_EQ(a.check_all(), "");
}

// With only an unknown entry in the coil list, both tables have length 0 and every coil loop runs
// zero times. The result still compiles.
TEST(IgnitionController, NoCoilConfigurations) {
  one_controller a({}, {"S.X"});
  a.gen("S.D");
  const std::string cn = a.d->cname;
  EXPECT_TRUE(has(a.since("tmp_hdr.h"), "extern const CO_IC4730_Coil_Dn Coil_Dn_" + cn + "[0];\n"));
  EXPECT_TRUE(has(a.since("tmp_hdr.h"), "extern const CO_IC4730_Coil_Up Coil_Up_" + cn + "[0];\n"));
  EXPECT_TRUE(has(a.since("tmp_init.c"), "->Num_Coil_Cnfg = 0;\n"));
  EXPECT_TRUE(has(a.code(), "   for (ti1=0; ti1<0 ; ti1++)\n"));
  EXPECT_TRUE(has(everything(a), "      for (ti1=0; ti1<0;ti1++)\n"));
  EXPECT_EQ(a.check_all(), "");
}

TEST(IgnitionController, ConstantDisableWritesNothing) {
  // Lower-case "false" is taken as the constant disable too.
  one_controller a(values{{"ENABLE", "false"}});
  a.gen("S.D");
  EXPECT_EQ(a.code(), "");
  EXPECT_EQ(a.since("tmp_ram.c"), "");
}

// The task code against a fake runtime: decoding, time-outs, latches, the
// coils' completion pulses and the transmitted word.
TEST(IgnitionHost, TaskCode) {
  // Inputs set by the host body need slots linked as driven inputs. Without them, the body's
  // assignments would have no storage to reach.
  const std::set<std::string> wired = {"SD", "RD_ID_TRG", "SYNC_SKIP", "PROFILE_1", "PROFILE_16", "RST_MAINT",
                                       "EN_TEST_MD", "TIMEOUT1", "SD_OUT_MAP", "REFRESH", "APPLY"};
  one_controller a({}, {"S.C1"}, coil("S.C1"), wired);
  a.gen("S.D");
  const std::string cn = a.d->cname;
  const std::string st = "((CO_IC4730_Status*)COIC4730_" + cn + ".Status_)->";
  const std::string up = "((Coil_Status*)Coil_Up_" + cn + "[0].Rfrsh_Stat_)->";
  // These helpers build C statements: set assigns a slot, print prints a slot with a format, and
  // pstat prints a member of the controller's status record.
  auto set = [&](ust_block* b, const std::string& f, const std::string& v) { return slot(b, f) + " = " + v + ";\n"; };
  auto print = [&](ust_block* b, const std::string& f, const char* format = "%d") {
    return "printf(\"" + f + " " + format + "\\n\", " + slot(b, f) + ");\n";
  };
  auto pstat = [&](const std::string& m) { return "printf(\"" + m + " %d\\n\", " + st + m + ");\n"; };
  ust_block* c1 = a.block("S.C1");
  const std::string body =
      "int i;\ninit();\n" + slot(a.net, "ACTIVE") + " = TRUE;\n" + set(a.d, "TIMEOUT1", "30") +
      set(a.d, "SYNC_SKIP", "0") + pstat("Rd_Id_Trg_l") + pstat("Sdo_Map_l") + st + "Rd_Id_Trg_l = 0; " + st +
      "Sdo_Map_l = 0;\n"
      // PDO 1: status bits 0x05 and 0x80, profile 3, speed 2000 half-rpm, 100 - 40 degrees.
      "RxPdoBufferA[0].PdoReceived = TRUE; memcpy(RxPdoBufferA[0].RxPdoBuffer, (uint8[8]){0x05, 0x80, 3, 0, 0xD0, 0x07, "
      "100, 0}, 8);\n" +
      set(a.d, "RD_ID_TRG", "TRUE") + set(a.d, "SD", "TRUE") + set(a.d, "PROFILE_16", "TRUE") +
      set(a.d, "RST_MAINT", "TRUE") + set(c1, "REFRESH", "TRUE") + "cycle();\n" + print(a.d, "STALLED") +
      print(a.d, "ENABLED") + print(a.d, "FIRING") + print(a.d, "PEND_SD") + print(a.d, "PRFILE_USE") +
      print(a.d, "EST_SPEED", "%.1f") + print(a.d, "ELEC_TEMP", "%.1f") + pstat("Rd_Id_Trg_l") + "printf(\"" +
      "TX %02X %02X %02X %02X\\n\", COAFifoTx[0][0], COAFifoTx[0][1], COAFifoTx[0][2], COAFifoTx[0][3]);\n" +
      "printf(\"TT %d\\n\", TxPdoCommunicationTableA0.TransmissionType);\n" + "printf(\"TRIG %d\\n\", " + up +
      "Trig_l);\n" + st + "Rd_Id_Trg_l = 0;\n" + up + "Trig_l = 0;\n" + set(a.d, "SYNC_SKIP", "300") +
      "for (i = 0; i < 3; i++) cycle();\n" + pstat("Rd_Id_Trg_l") + "printf(\"TRIG %d\\n\", " + up + "Trig_l);\n" +
      "printf(\"TT %d\\n\", TxPdoCommunicationTableA0.TransmissionType);\n" + print(a.d, "MSG_TO1") +
      print(a.d, "STALLED") + print(a.d, "PEND_SD") + print(a.d, "EST_SPEED", "%.1f") +
      // The runtime reports a read-back complete: one cycle of RFRSH_CMPT.
      up + "Trig_c = 1;\ncycle();\n" + print(c1, "RFRSH_CMPT") + "cycle();\n" + print(c1, "RFRSH_CMPT") +
      set(a.d, "EN_TEST_MD", "TRUE") + "cycle();\n" + pstat("Sdo_Map_l") + st + "Sdo_Map_l = 0;\ncycle();\n" +
      pstat("Sdo_Map_l") + set(a.d, "SD_OUT_MAP", "9") + "cycle();\n" + pstat("Sdo_Map_l") +
      print(a.d, "TIMER_T");
  // Declares the transmit table that the body prints, along with the char arrays named by the
  // string slots, in the header the host program includes.
  f_hdr.print("PdoCommunicationStruct TxPdoCommunicationTableA0;%s\n", a.strings().c_str());
  const std::string out = co_test::host_run(a, body);
  EXPECT_TRUE(has(out, "Rd_Id_Trg_l 1\nSdo_Map_l 1\n")) << out;
  // Speed bytes 0xD0, 0x07 make 2000, printed as 1000.0. Temperature byte 100 less 40 gives 60.0.
  EXPECT_TRUE(has(out, "STALLED 1\nENABLED 1\nFIRING 0\nPEND_SD 1\nPRFILE_USE 3\nEST_SPEED 1000.0\nELEC_TEMP 60.0\n"
                       "Rd_Id_Trg_l 1\n"))
      << out;
  // SD in bit 0 of byte 0, RST_MAINT 0x10 of byte 1, PROFILE_16 0x80 of byte 3.
  EXPECT_TRUE(has(out, "TX 01 10 00 80\nTT 1\nTRIG 1\n")) << out;
  // Held TRUE: no second request; 30 ms of silence times PDO 1 out.
  EXPECT_TRUE(has(out, "Rd_Id_Trg_l 0\nTRIG 0\nTT 240\nMSG_TO1 1\nSTALLED 0\nPEND_SD 0\nEST_SPEED 0.0\n")) << out;
  EXPECT_TRUE(has(out, "RFRSH_CMPT 1\nRFRSH_CMPT 0\n")) << out;
  // The SDO map latch sets when EN_TEST_MD turns on and stays clear on a cycle with no change. It
  // sets again when SD_OUT_MAP changes to 9.
  EXPECT_TRUE(has(out, "Sdo_Map_l 1\nSdo_Map_l 0\nSdo_Map_l 1\n")) << out;
  // Nine cycles of the 10 ms group.
  EXPECT_TRUE(has(out, "TIMER_T 90\n")) << out;
}

// Each enabled controller writes one thread line, in the order of the calls (S.C before S.A). The
// disabled S.B writes nothing.
TEST(IgnitionFreerun, OneLinePerEnabledController) {
  app a;
  a.start(port("S.PA", "S.N") + network("S.N", {"S.A", "S.B", "S.C"}) + controller("S.A", "1") +
              controller("S.B", "2", {{"ENABLE", "FALSE"}}) + controller("S.C", "3") + controller("S.Z", "4"),
          {"S.PA"}, {});
  a.mark();
  gen_co_ignition_freerun("CO_IC4730", a.block("S.C"), nullptr);
  gen_co_ignition_freerun("CO_IC4730", a.block("S.B"), nullptr);
  gen_co_ignition_freerun("CO_IC4730", a.block("S.A"), nullptr);
  const std::string c = a.block("S.C")->cname, x = a.block("S.A")->cname;
  EXPECT_EQ(a.since("tmp_vlsp.c"), "      Process_CO_IC4730Sdo(COIC4730_" + c + ",Coil_Dn_" + c + ",Coil_Up_" + c +
                                       ");\n      Process_CO_IC4730Sdo(COIC4730_" + x + ",Coil_Dn_" + x + ",Coil_Up_" +
                                       x + ");\n");
  // S.Z is not in any network's list, so it cannot be placed, and the run ends with code 2.
  const std::string out = gen_test::console_of([&] {
    EXPECT_EQ(app::exit_code_of([&] { gen_co_ignition_freerun("CO_IC4730", a.block("S.Z"), nullptr); }), 2);
  });
  EXPECT_TRUE(has(out, "ERROR:S.Z Not found in Parent.\naa Make sure Image is defined in CHASSIS\n")) << out;
}

}  // namespace
