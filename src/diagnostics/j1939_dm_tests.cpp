// The non-continuously-monitored tests of a J1939 network: the DM7_30_MSG
// block latches the application's test results, keeps them in RAM and EE,
// sends them as DM30 records, and answers DM7 test requests.
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/j1939_dm.h"

namespace {

// Each test takes 9 consecutive RPTtest fields, indexed by the enum: ID, SLOT, DATA, MIN, MAX,
// enable, the manufacturer and standard request outputs, and the ready input. Test i starts at
// field 9*i.
constexpr int fields_per_test = 9;
enum { TS_ID, TS_SLOT, TS_DATA, TS_MIN, TS_MAX, TS_EN, TS_MFR, TS_STD, TS_RDY };

// One listed test with the event it belongs to.
struct dm_test {
  // Points into the RPTtest group's sub vector, so text and write_i index the 9 fields from here.
  // The pointer stays valid only while that vector is not resized.
  ust_fld* f = nullptr;  // the test's first record
  std::string spn, fmi;  // the event's SPN_ID_ and FMI_ID_ texts
  const char* text(int which) const { return f[which].value.c_str(); }
  ust_block* write_i(int which) const { return dm_write_i(f[which]); }
};

// Rebuilds the SPN from the request bytes: Data[1] gives bits 0-7, Data[2] bits 8-15, and the top
// three bits of Data[3] shifted by 11 give bits 16-18. The FMI is the low five bits of Data[3].
// For Data[3]=0x25 the SPN gains 0x10000 and the FMI is 5. record_head packs the bytes the same
// way.
const char* const request_spn = "Data[1]+(Data[2]<<8)+((Data[3]&0xE0)<<11)";
const char* const request_fmi = "Data[3]&0x1F";

// The tests in list order, each with its event; a linked ID_ or an ID no
// event carries ends the run.
std::vector<dm_test> find_tests(const dm_context& c) {
  ust_fld& group = diag_group(c.block, "RPTtest");
  std::vector<dm_test> tests;
  // Only whole 9-field records count. An ID that is linked rather than constant, or that no event
  // of the event manager carries, stops generation with exit code 2. As a result, every returned
  // test has SPN and FMI texts.
  for (int i = 0; (i + 1) * fields_per_test <= group.nsub(); ++i) {
    dm_test t;
    t.f = &group.sub[static_cast<size_t>(i * fields_per_test)];
    if (t.f[TS_ID].linked()) {
      con("\nERROR:In %s block ID_%d should be constant only.\n", c.d(), i + 1);
      coder_exit(2);
    }
    const long long id = static_cast<long long>(rc_value(dm_value(t.f[TS_ID])));
    const int k = dm_event_of_id(c.em, id);
    if (k < 0) {
      con("ERROR:In %s block ID %lld not found in %s block\n", c.d(), id, c.em->cname.c_str());
      coder_exit(2);
    }
    t.spn = dm_value(event_field(c.em, k, EV_SPN));
    t.fmi = dm_value(event_field(c.em, k, EV_FMI));
    tests.push_back(t);
  }
  return tests;
}

// Integer division drops a partial record; for example, 20 fields give 2 tests.
int test_count(ust_block* b) { return diag_group(b, "RPTtest").nsub() / fields_per_test; }

// The first six bytes of a DM30 record: test identifier, SPN and FMI, SLOT.
void record_head(out_file& f, const dm_context& c, const dm_test& t, const std::string& tid, const char* in) {
  const char* d = c.d();
  // The generated code appends at the running index t: the TID, the SPN's low and middle bytes,
  // SPN bits 16-18 in the top three bits with the FMI in the low five, then SLOT low and high.
  f.print("%sTempBuff%s[t++]=%s;\n", in, d, tid.c_str());
  f.print("%sTempBuff%s[t++]=(uint8)%s;\n", in, d, t.spn.c_str());
  f.print("%sTempBuff%s[t++]=(uint8)(%s>>8);\n", in, d, t.spn.c_str());
  f.print("%sTempBuff%s[t++]=(uint8)(((%s>>11)&0xE0)|((%s)&0x1F));\n", in, d, t.spn.c_str(), t.fmi.c_str());
  const std::string slot = dm_value(t.f[TS_SLOT]);
  f.print("%sTempBuff%s[t++]=(uint8)%s;\n", in, d, slot.c_str());
  f.print("%sTempBuff%s[t++]=(uint8)(%s>>8);\n", in, d, slot.c_str());
}

// A whole record of the latched result i.
void latched_record(out_file& f, const dm_context& c, const dm_test& t, int i, const std::string& tid,
                    const char* in) {
  const char* d = c.d();
  // Six head bytes plus DATA, MAX and MIN at two bytes each make the 12 bytes added to DataLength.
  // Each value is cut to its low 16 bits.
  record_head(f, c, t, tid, in);
  for (const char* m : {"DATA_", "MAX_", "MIN_"}) {
    f.print("%sTempBuff%s[t++]=(uint8)(J1939DM30%s[%d].%s);\n", in, d, d, i, m);
    f.print("%sTempBuff%s[t++]=(uint8)(J1939DM30%s[%d].%s>>8);\n", in, d, d, i, m);
  }
  f.print("%sJ1939%cPgnTxTable[%d].DataLength+=12;\n", in, c.port, c.tx);
}

// The send of test i's record through the transport of the destination:
// RTS to one node, BAM to all.
void send_record(out_file& f, const dm_context& c, const dm_test& t, int i, const char* in) {
  const char* d = c.d();
  // The record's TID is the one the request handler stored for this test.
  const std::string tid = "J1939DM30" + std::string(d) + "[" + std::to_string(i) + "].TestID";
  const std::string in2 = std::string(in) + "   ", in3 = in2 + "   ";
  // A destination address other than 255 uses the RTS buffer, and 255 uses the BAM buffer. While
  // that transport is in process, nothing is emitted and TstWait stays TRUE, so the task code
  // retries next cycle. Once the record is sent, the request outputs and the TST outputs go back
  // to FALSE.
  for (int bam = 0; bam < 2; ++bam) {
    const char* kind = bam ? "BAM" : "RTS";
    f.print(bam ? "%selse\n" : "%sif(DM30DestinationAddress%s != 255)\n", in, d);
    f.print("%s{\n", in);
    f.print("%sif(J1939ImagesApp[%d].TxMultiPacketStatus%s!=J1939TP_INPROCESS)\n", in2.c_str(), c.image, kind);
    f.print("%s{\n", in2.c_str());
    f.print("%sJ1939DM30%s[%d].TstWait=FALSE;\n", in3.c_str(), d, i);
    f.print("%sTempBuff%s=J1939ImagesApp[%d].TpTxBuff%s;\n", in3.c_str(), d, c.image, kind);
    latched_record(f, c, t, i, tid, in3.c_str());
    for (int which : {TS_MFR, TS_STD}) f.print("%s%s=FALSE;\n", in3.c_str(), t.text(which));
    for (const char* out : {"TST_ID", "TST_SPN", "TST_FMI"}) f.print("%s%s=FALSE;\n", in3.c_str(), dm_text(c.block, out));
    f.print("%s}\n", in2.c_str());
    f.print("%s}\n", in);
  }
}

// Clearing test i (an index text): every latched member back to its rest
// value, each change marking the result ready and the EE copy for saving.
void clear_test(out_file& f, const dm_context& c, const char* i, const char* in) {
  const char* d = c.d();
  static const struct {
    const char* member;
    const char* rest;
  } members[] = {{"Logged", "FALSE"}, {"TstLatched", "FALSE"}, {"DATA_", "0"}, {"MIN_", "0"}, {"MAX_", "0"}};
  // A member is written only when it differs from its rest value, so clearing an already clear
  // test sets neither TstReady nor EE_Update.
  for (const auto& m : members) {
    f.print("%sif(J1939DM30%s[%s].%s != %s)\n", in, d, i, m.member, m.rest);
    f.print("%s{\n", in);
    f.print("%s   J1939DM30%s[%s].%s = %s;\n", in, d, i, m.member, m.rest);
    f.print("%s   J1939DM30%s[%s].TstReady = TRUE;\n", in, d, i);
    f.print("%s   EE_Update%s = TRUE;\n", in, d);
    f.print("%s}\n", in);
  }
}

// Clears the tests whose event is not active, all of them or those whose
// ID equals match.
void clear_free_tests(out_file& f, const dm_context& c, int tests, const char* match) {
  const char* d = c.d();
  const char* m = c.m();
  f.print("            for(i=0;i<%d;i++)\n", tests);
  f.print("            {\n");
  f.print("               foundActive = FALSE;\n");
  // A test is kept when its ID belongs to an event RAM entry that has a nonzero inputNum and is
  // active. inputNum-1 indexes pEventMgrID_, and that entry is compared with IDTab[i].
  f.print("               for(d=0;d<J1939DmMgr%s.EventMgrRamSize;d++)\n", m);
  f.print("               {\n");
  f.print("                  if((J1939DmMgr%s.pEventMgrRam[d].inputNum != 0) && "
          "((J1939DmMgr%s.pEventMgrRam[d].status.active) == 1))\n",
          m, m);
  f.print("                  {\n");
  f.print("                     if(J1939DmMgr%s.pEventMgrID_[J1939DmMgr%s.pEventMgrRam[d].inputNum-1] == IDTab%s[i])\n",
          m, m, d);
  f.print("                        foundActive = TRUE;\n");
  f.print("                  }\n");
  f.print("               }\n");
  // With match set, the clear is limited to tests whose IDTab entry equals that text; without it,
  // every free test is cleared.
  if (match)
    f.print("               if((foundActive == FALSE) && (IDTab%s[i] == %s))\n", d, match);
  else
    f.print("               if(foundActive == FALSE)\n");
  f.print("               {\n");
  clear_test(f, c, "i", "                  ");
  f.print("               }\n");
  f.print("            }\n");
}

void reset_tracking(out_file& f, const dm_context& c, int tests) {
  const char* d = c.d();
  const char* rst_num = dm_text(c.em, "RST_NUM");
  // RST clears the tests of RST_NUM (all when 0), RST_ALL every test, each
  // once per rising edge and only where the event is not active.
  static const struct {
    const char* input;
    const char* memory;
    bool by_number;
  } resets[] = {{"RST", "TSTReset_", true}, {"RST_ALL", "TSTResetAll_", false}};
  // Each input is edge-detected through its memory variable. The first TRUE cycle sets the memory
  // and clears the tests, later TRUE cycles do nothing, and the memory drops back only when the
  // input is FALSE.
  for (const auto& k : resets) {
    f.print("   if(%s == TRUE)   // event manager %s\n", dm_text(c.em, k.input), k.input);
    f.print("   {\n");
    f.print("      if(%s%s == FALSE)\n", k.memory, d);
    f.print("      {\n");
    f.print("         %s%s = TRUE;\n", k.memory, d);
    // For RST_ALL this prints nothing, which leaves the following block unconditional, so only RST
    // splits on RST_NUM.
    f.print(k.by_number ? "         if(%s == 0)\n" : "%s", k.by_number ? rst_num : "");
    f.print("         {\n");
    clear_free_tests(f, c, tests, nullptr);
    f.print("         }\n");
    if (k.by_number) {
      f.print("         else\n");
      f.print("         {\n");
      clear_free_tests(f, c, tests, rst_num);
      f.print("         }\n");
    }
    f.print("      }\n");
    f.print("   }\n");
    f.print("   else\n");
    f.print("      %s%s = FALSE;\n", k.memory, d);
  }
  // The manager's DM7_30Reset clears every test, whether its event is active or not, and is
  // acknowledged by setting it FALSE first.
  f.print("         if(J1939DmMgr%s.DMStatus.DM7_30Reset==TRUE)\n", c.m());
  f.print("         {\n");
  f.print("            J1939DmMgr%s.DMStatus.DM7_30Reset=FALSE;\n", c.m());
  f.print("            for(i=0;i<%d;i++)\n", tests);
  f.print("            {\n");
  clear_test(f, c, "i", "               ");
  f.print("            }\n");
  f.print("         }\n");
}

// Writes the extern form to the header and the definition to the RAM file for the same name.
void declare(const char* def, const char* ext, const char* name) {
  f_hdr.print(ext, name);
  f_ram.print(def, name);
}

void write_tables(const dm_context& c, int tests) {
  const char* d = c.d();
  // The EE copy is placed in eeSection only on pf_zeph outside simulation; otherwise it is an
  // ordinary array.
  const bool ee = pf_zeph && !simulate_mode;
  f_hdr.print("extern struct J1939DM30 J1939DM30%s[%d];\n", d, tests);
  f_ram.print("struct J1939DM30 J1939DM30%s[%d];\n", d, tests);
  if (ee) {
    f_hdr.print("extern struct J1939DM30 J1939DM30EE%s[%d] __attribute__ ((section (\"eeSection\")));\n", d, tests);
    f_ram.print("struct J1939DM30 J1939DM30EE%s[%d] __attribute__ ((section (\"eeSection\")));\n", d, tests);
  } else {
    f_hdr.print("extern struct J1939DM30 J1939DM30EE%s[%d];\n", d, tests);
    f_ram.print("struct J1939DM30 J1939DM30EE%s[%d];\n", d, tests);
  }
  declare("uint8 ClearSet%s;\n", "extern uint8 ClearSet%s;\n", d);
  f_init.print("%s=0;\n", dm_text(c.block, "TST_ID"));
  f_init.print("ClearSet%s=FALSE;\n", d);
  f_hdr.print("extern const uint16 IDTab%s[%d];\n", d, tests);
  // Opens the IDTab initializer. gen_dm7_30_msg appends one ID per test and then the closing
  // brace, so nothing else may be written to f_ram in between.
  f_ram.print("const uint16 IDTab%s[]={\n", d);
}

// One test of the task code: the manual denial, the latch of a completed
// test and the send of its record.
void test_code(out_file& f, const dm_context& c, const dm_test& t, int i) {
  const char* d = c.d();
  // RST_RQST withdraws any pending manual request by clearing both request outputs and the TST
  // outputs.
  f.print("         if(%s == TRUE)   // RST_RQST\n", dm_text(c.block, "RST_RQST"));
  f.print("         {\n");
  for (int which : {TS_MFR, TS_STD}) f.print("            %s=FALSE;\n", t.text(which));
  for (const char* out : {"TST_ID", "TST_SPN", "TST_FMI"}) f.print("            %s=0;\n", dm_text(c.block, out));
  f.print("         }\n");
  f.print("         if(%s == TRUE)   // TST_EN_%d\n", t.text(TS_EN), i + 1);
  f.print("         {\n");
  // A result is latched once per rising ready input: TstLatched blocks repeats until TS_RDY goes
  // FALSE.
  f.print("            if((%s == TRUE) && (J1939DM30%s[%d].TstLatched==FALSE))   // TST_RDY_%d\n", t.text(TS_RDY), d, i,
          i + 1);
  f.print("            {\n");
  f.print("               J1939DM30%s[%d].TstReady=%s;\n", d, i, t.text(TS_RDY));
  static const struct {
    int which;
    const char* member;
  } values[] = {{TS_DATA, "DATA_"}, {TS_MAX, "MAX_"}, {TS_MIN, "MIN_"}};
  // Each present WRITE_I emits code that leaves its value in TempInt, which is then copied to the
  // member. A missing WRITE_I leaves the member as it was.
  for (const auto& v : values) {
    ust_block* w = t.write_i(v.which);
    if (!w) continue;
    dm_write_i_value(f, c, w);
    f.print("               J1939DM30%s[%d].%s=(TempInt%s);\n", d, i, v.member, d);
  }
  f.print("               J1939DM30%s[%d].TstLatched=TRUE;\n", d, i);
  f.print("               J1939DM30%s[%d].Logged=TRUE;\n", d, i);
  // A pending 248 or 249 request sends the new result at once through send_record.
  f.print("               if((%s == TRUE) || (%s == TRUE))\n", t.text(TS_MFR), t.text(TS_STD));
  f.print("               {\n");
  f.print("                  J1939DM30%s[%d].TstWait=TRUE;\n", d, i);
  send_record(f, c, t, i, "                  ");
  f.print("               }\n");
  f.print("               EE_Update%s=TRUE;\n", d);
  f.print("            }\n");
  f.print("            else if(%s == FALSE)\n", t.text(TS_RDY));
  f.print("               J1939DM30%s[%d].TstLatched=FALSE;\n", d, i);
  f.print("         }\n");
  // Retries a send left waiting by a busy transport. After a send above, TstWait is already FALSE,
  // so the record is not built twice in one cycle.
  f.print("         if(J1939DM30%s[%d].TstWait==TRUE)\n", d, i);
  f.print("         {\n");
  send_record(f, c, t, i, "            ");
  f.print("         }\n");
}

// Serves as the else body for each closed enable condition: DM7_RCVD drops and the transmit row is
// disabled.
void switch_off(out_file& f, const dm_context& c, const char* in) {
  f.print("%s%s = FALSE;\n", in, dm_text(c.block, "DM7_RCVD"));
  f.print("%sJ1939%cPgnTxTable[%d].MessageEnable = FALSE; \n", in, c.port, c.tx);
}

// The request outputs from the request.
void request_outputs(out_file& f, const dm_context& c, const char* in) {
  f.print("%s%s=Data[0];\n", in, dm_text(c.block, "TST_ID"));
  f.print("%s%s=%s;\n", in, dm_text(c.block, "TST_SPN"), request_spn);
  f.print("%s%s=%s;\n", in, dm_text(c.block, "TST_FMI"), request_fmi);
}

// The record of a result request: the latched result, or the current
// values where none is latched.
void result_record(out_file& f, const dm_context& c, const dm_test& t, int i) {
  // Both branches append 12 bytes at t, using the request's Data[0] as the TID.
  const char* d = c.d();
  const char* in = "                    ";
  f.print("                 if(J1939DM30%s[%d].Logged==TRUE)\n", d, i);
  f.print("                 {\n");
  latched_record(f, c, t, i, "Data[0]", in);
  f.print("                 }\n");
  f.print("                 else\n");
  f.print("                 {\n");
  record_head(f, c, t, "Data[0]", in);
  static const struct {
    int which;
    const char* member;
  } values[] = {{TS_DATA, "DATA_"}, {TS_MAX, "MAX_"}, {TS_MIN, "MIN_"}};
  for (const auto& v : values) {
    ust_block* w = t.write_i(v.which);
    // Without a WRITE_I the kept value holds the record's place.
    if (w)
      dm_write_i_current(f, c, w, in);
    else
      f.print("%sTempInt%s=J1939DM30%s[%d].%s;\n", in, d, d, i, v.member);
    f.print("%sTempBuff%s[t++]=(uint8)(TempInt%s);\n", in, d, d);
    f.print("%sTempBuff%s[t++]=(uint8)((TempInt%s)>>8);\n", in, d, d);
  }
  f.print("%sJ1939%cPgnTxTable[%d].DataLength+=12;\n", in, c.port, c.tx);
  f.print("                 }\n");
}

// The pieces of the request handler's switch, one per TID, filled in one
// walk over the tests.
void write_request_pieces(const dm_context& c, const std::vector<dm_test>& tests, out_file* pieces) {
  const char* d = c.d();
  for (size_t n = 0; n < tests.size(); ++n) {
    const dm_test& t = tests[n];
    const int i = static_cast<int>(n);
    // Pieces 0 and 1 are the 248 and 249 cases. A matching SPN and FMI bumps DataLength by one
    // even for a disabled test, which later tells the handler the request matched. An enabled test
    // clears RetNegative, raises its request output and stores the requester and TID, leaving the
    // record itself to the task code.
    for (int p = 0; p < 2; ++p) {  // 248 manufacturer, 249 standard
      out_file& f = pieces[p];
      f.print("         if(%s==(%s) && %s==(%s))\n", t.spn.c_str(), request_spn, t.fmi.c_str(), request_fmi);
      f.print("         {\n");
      f.print("            J1939%cPgnTxTable[%d].DataLength++;\n", c.port, c.tx);
      f.print("            if(%s!=FALSE)\n", t.text(TS_EN));
      f.print("            {\n");
      f.print("               RetNegative=FALSE;\n");
      request_outputs(f, c, "               ");
      f.print("               %s=TRUE;\n", t.text(p == 0 ? TS_MFR : TS_STD));
      f.print("               DM30DestinationAddress%s=J1939%cPgnRxTable[%d].SourceAddress;\n", d, c.port, c.rx);
      f.print("               J1939DM30%s[%d].TestID=Data[0];\n", d, i);
      f.print("            }\n");
      f.print("         }\n");
    }
    // Piece 2 matches on SPN alone, so each test with that SPN appends its record and one reply
    // can carry several; piece 3 needs both SPN and FMI. Disabled tests add nothing, so
    // RetNegative stays TRUE when no enabled test matched.
    for (int p = 2; p < 4; ++p) {  // 247 every FMI of the SPN, 250 this SPN and FMI
      out_file& f = pieces[p];
      if (p == 2)
        f.print("         if(%s==(%s))\n", t.spn.c_str(), request_spn);
      else
        f.print("         if(%s==(%s) && %s==(%s))\n", t.spn.c_str(), request_spn, t.fmi.c_str(), request_fmi);
      f.print("         {\n");
      f.print("            if(%s !=FALSE)\n", t.text(TS_EN));
      f.print("            {\n");
      f.print("               RetNegative=FALSE;\n");
      request_outputs(f, c, "               ");
      result_record(f, c, t, i);
      f.print("            }\n");
      f.print("         }\n");
    }
  }
}

void write_request_handler(const dm_context& c, const std::vector<dm_test>& tests) {
  const char* d = c.d();
  const char P = c.port;
  // The four cases are generated into temporary files in one walk over the tests. They are then
  // appended into the switch in the order of cases and closed. A failed open exits with code 2.
  out_file pieces[4];
  for (out_file& p : pieces)
    if (!open_tmpfile(p)) {
      con("Error In Open of Can Open DM7_30Temp1 Tmpfile");
      coder_exit(2);
    }
  write_request_pieces(c, tests, pieces);

  f_hdr.print("extern uint8 DM7Handler%s(uint8* Data,uint8* pMsgSrc, uint16 *DataLength);\n", d);
  out_file& h = f_vlsp;
  h.print("uint8 DM7Handler%s(uint8* Data,uint8* pMsgSrc,uint16 *DataLength)\n", d);
  h.print("{\n");
  h.print("   uint16 t=0;\n");
  h.print("   uint32  TempInt%s;\n", d);
  h.print("   uint8  RetNegative=TRUE;\n");
  h.print("   uint8* TempBuff%s;\n", d);
  h.print("   TempBuff%s= 0;\n", d);
  // The generated handler returns a negative ack until the network, event manager and manager are
  // ready and the EE copy is loaded. It also does so when the block is disabled or the TID is 0 or
  // above 250.
  h.print("   if((%s == FALSE) || (%s == FALSE) || (%s == FALSE) || (%s == FALSE) ||  (EE_Init%s==FALSE)){ // enable\n",
          dm_text(c.net, "ACTIVE"), dm_text(c.net, "CAN_NTW_EN"), dm_text(c.em, "INITDONE"), dm_text(c.mgr, "ENABLE"),
          d);
  h.print("           return PGN_ACK_NEGATIVE;\n");
  h.print("   }\n");
  h.print("   if(%s == FALSE)   //DM7_30  ENABLE\n", dm_text(c.block, "ENABLE"));
  h.print("   {\n");
  h.print("      J1939%cPgnRxTable[%d].NewData = FALSE;\n", P, c.rx);
  h.print("      return PGN_ACK_NEGATIVE;\n");
  h.print("   }\n");
  h.print("   if(Data[0]>250 || Data[0]==0)  //DM7_30 TID\n");
  h.print("   {\n");
  h.print("      J1939%cPgnRxTable[%d].NewData = FALSE;\n", P, c.rx);
  h.print("      return PGN_ACK_NEGATIVE;\n");
  h.print("   }\n");
  // TIDs 1 to 246 only publish the request on the TST outputs and return without a reply.
  h.print("   if(Data[0]<247 && Data[0]>0)  //DM7_30 TID\n");
  h.print("   {\n");
  request_outputs(h, c, "      ");
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("   }\n");
  // Only result requests (247, 250) take a transport buffer here: RTS when *pMsgSrc is not the
  // global address, BAM otherwise. A busy transport answers cannot-respond.
  h.print("   if((Data[0] !=248) && (Data[0] !=249))\n");
  h.print("   {\n");
  h.print("        if(*pMsgSrc != J1939_ADDR_GLOBAL)\n");
  for (const char* kind : {"RTS", "BAM"}) {
    if (kind[0] == 'B') h.print("        else\n");
    h.print("        {\n");
    h.print("           if(J1939ImagesApp[%d].TxMultiPacketStatus%s==J1939TP_INPROCESS)\n", c.image, kind);
    h.print("              return PGN_ACK_CANNOT_RESPOND;\n");
    h.print("           TempBuff%s=J1939ImagesApp[%d].TpTxBuff%s;\n", d, c.image, kind);
    h.print("        }\n");
  }
  h.print("   }\n");
  h.print("   J1939%cPgnTxTable[%d].DataLength=0;\n", P, c.tx);
  h.print("   DM30DestinationAddress%s=J1939%cPgnRxTable[%d].SourceAddress;\n", d, P, c.rx);
  h.print("   switch(Data[0])\n");
  h.print("   {\n");
  static const char* const cases[] = {"      case 248:\n", "       case 249:\n", "      case 247:\n", "      case 250:\n"};
  for (int p = 0; p < 4; ++p) {
    h.print("%s", cases[p]);
    append_file(h, pieces[p]);
    close_tmpfile(pieces[p]);
    h.print("         break;\n");
  }
  h.print("      }\n");
  // A DataLength of 0 means no test matched, which gets a negative ack. For 247 and 250, a match
  // with no enabled test is negative; otherwise the reply goes at once to the requester through
  // J1939TxPgnNow with 0xA400 plus its address. For 248 and 249, an enabled match gets a positive
  // ack.
  h.print("      if(J1939%cPgnTxTable[%d].DataLength!=0)\n", P, c.tx);
  h.print("      {\n");
  for (int results = 1; results >= 0; --results) {
    h.print(results ? "         if((Data[0] !=248) && (Data[0] !=249))\n" : "         else\n");
    h.print("         {\n");
    h.print("            if(RetNegative==TRUE)\n");
    h.print("            {\n");
    h.print("               J1939%cPgnRxTable[%d].NewData = FALSE;\n", P, c.rx);
    h.print("               return MSG_RESPONSE_ACK_NEGATIVE;\n");
    h.print("            }\n");
    h.print("            else\n");
    h.print("            {\n");
    request_outputs(h, c, "              ");
    if (results) {
      h.print("              J1939%cPgnTxTable[%d].DestinationAddress = J1939%cPgnRxTable[%d].SourceAddress;\n", P, c.tx,
              P, c.rx);
      h.print("              J1939TxPgnNow(CANPORT_%c,0xA400+J1939%cPgnTxTable[%d].DestinationAddress);\n", P, P, c.tx);
      h.print("              return MSG_RESPONSE_ACK_NONE;\n");
    } else {
      h.print("              return MSG_RESPONSE_ACK_POSITIVE;\n");
    }
    h.print("            }\n");
    h.print("         }\n");
  }
  h.print("      }\n");
  h.print("      J1939%cPgnRxTable[%d].NewData = FALSE;\n", P, c.rx);
  h.print("      return MSG_RESPONSE_ACK_NEGATIVE;\n");
  h.print("}\n\n");
}

// DM30Process<dm>(): loads the EE copy once, then saves it on request.
void write_ee(const dm_context& c, int tests) {
  const char* d = c.d();
  f_hdr.print("extern void DM30Process%s();\n", d);
  // Both flags start FALSE. The task code and the request handler wait for EE_Init to be TRUE, and
  // EE_Update is set wherever a kept result changes.
  declare("uint8 EE_Update%s;\n", "extern uint8 EE_Update%s;\n", d);
  declare("uint8 EE_Init%s;\n", "extern uint8 EE_Init%s;\n", d);
  f_init.print("EE_Init%s=FALSE;\n", d);
  f_init.print("EE_Update%s=FALSE;\n", d);
  // The callback supplies the UpdateDM30Block call over the EE and RAM arrays of all tests, with
  // the init text the routine passes.
  dm_write_ee_routine("DM30Process", d, [&](const char* init) {
    return "UpdateDM30Block(&J1939DM30EE" + std::string(d) + "[0],&J1939DM30" + d + "[0]," + std::to_string(tests) +
           "," + init + ");";
  });
}

}  // namespace

// Emits the task code in nesting order: a gate on event-manager init and a loaded EE copy, then
// the reset handling, then the network, event RAM and block ENABLE gates around the per-test code,
// CLEAR, the receive flag and the send. write_tables must run before the test loop because it
// opens IDTab.
void gen_dm7_30_msg(ust_block* b) {
  dm_context c;
  if (!dm_lookup(b, c)) return;
  const char* d = c.d();
  const char P = c.port;
  const int n = test_count(b);
  out_file& f = *f_code;
  // Without the free-running thread the EE routine runs with the block.
  if (simulate_mode) f.print("   DM30Process%s();\n", d);
  f.print("if((%s == TRUE) && (EE_Init%s == TRUE)){\n", dm_text(c.em, "INITDONE"), d);
  // These memories back the edge detection in reset_tracking.
  declare("uint8  TSTReset_%s;\n", "extern uint8  TSTReset_%s;\n", d);
  declare("uint8  TSTResetAll_%s;\n", "extern uint8  TSTResetAll_%s;\n", d);
  f.print("         uint8 i;\n");
  f.print("         uint8 d;\n");
  f.print("         uint8 foundActive;\n");
  reset_tracking(f, c, n);

  f.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)  ){ // enable\n", dm_text(c.net, "ACTIVE"),
          dm_text(c.net, "CAN_NTW_EN"), dm_text(c.mgr, "ENABLE"));
  f.print("   if(J1939DmMgr%s.EventMgrRamSize != 0)\n", c.m());
  f.print("   {\n");
  declare("uint8* TempBuff%s;\n", "extern uint8* TempBuff%s;\n", d);
  f_hdr.print("extern void UpdateDM30Block(struct J1939DM30 *EEmemPtr, struct J1939DM30 *valPtr,uint8 DataSpnNum,"
              "uint8 Init);\n");
  f_hdr.print("#define J1939TP_INPROCESS       255\n");
  f_hdr.print("#define J1939TP_DONE            0\n");
  f_hdr.print("#define J1939TP_FAILED          1\n");
  f.print("      if(%s == TRUE)   //DM7_30  ENABLE\n", dm_text(b, "ENABLE"));
  f.print("      {\n");
  f.print("         uint16 t=0;\n");
  f.print("         uint8  InExist%s=0;\n", d);
  f.print("         uint32 TempInt%s;\n", d);
  // DataLength starts at 0 each cycle, so only records that send_record builds this cycle trigger
  // the send further down.
  f.print("         J1939%cPgnTxTable[%d].DataLength=0;\n", P, c.tx);
  write_tables(c, n);

  const std::vector<dm_test> tests = find_tests(c);
  for (size_t i = 0; i < tests.size(); ++i) {
    const dm_test& t = tests[i];
    // IDs go into IDTab in test order, so IDTab[i] and J1939DM30[i] describe the same test.
    f_ram.print("%lld,\n", static_cast<long long>(rc_value(dm_value(t.f[TS_ID]))));
    f_init.print("         %s=FALSE;\n", t.text(TS_MFR));
    f_init.print("         %s=FALSE;\n", t.text(TS_STD));
    f_init.print("         J1939DM30%s[%zu].TstWait=FALSE;\n", d, i);
    test_code(f, c, t, static_cast<int>(i));
  }
  f_ram.print("};\n");

  const char* clear = dm_text(b, "CLEAR");
  // CLEAR acts once per rising edge, remembered in ClearSet. Unlike RST, it clears every test
  // regardless of active events.
  f.print("         if((%s == TRUE) && (ClearSet%s == FALSE))   // CLEAR\n", clear, d);
  f.print("         {\n");
  f.print("            ClearSet%s = TRUE;\n", d);
  f.print("            for(i=0;i<%d;i++)\n", n);
  f.print("            {\n");
  for (const char* m : {"Logged", "TstLatched"}) f.print("               J1939DM30%s[i].%s=FALSE;\n", d, m);
  for (const char* m : {"DATA_", "MIN_", "MAX_"}) f.print("               J1939DM30%s[i].%s=0;\n", d, m);
  f.print("               J1939DM30%s[i].TstReady=TRUE;\n", d);
  f.print("            }\n");
  f.print("            EE_Update%s=TRUE;\n", d);
  f.print("         }\n");
  f.print("         else if(%s == FALSE)\n", clear);
  f.print("            ClearSet%s = FALSE;\n", d);

  const char* rcvd = dm_text(b, "DM7_RCVD");
  // DM7_RCVD is TRUE for exactly the cycle that consumes a received request.
  f.print("         if(J1939%cPgnRxTable[%d].NewData == TRUE)\n", P, c.rx);
  f.print("         {\n");
  f.print("            J1939%cPgnRxTable[%d].NewData = FALSE;\n", P, c.rx);
  f.print("            %s = TRUE;\n", rcvd);
  f.print("         }\n");
  f.print("         else\n");
  f.print("            %s = FALSE;\n", rcvd);

  f.print("         J1939%cPgnTxTable[%d].MessageEnable = TRUE; \n", P, c.tx);
  f.print("         J1939%cPgnTxTable[%d].Acknowledgement = PGN_ACK_POSITIVE; \n", P, c.tx);
  // A record built this cycle goes to DM30DestinationAddress, after which TST_ID goes back to 0.
  f.print("         if(J1939%cPgnTxTable[%d].DataLength != 0)\n", P, c.tx);
  f.print("         {\n");
  f.print("            J1939%cPgnTxTable[%d].MessageEnable = TRUE;\n", P, c.tx);
  f.print("            J1939%cPgnTxTable[%d].DestinationAddress = DM30DestinationAddress%s;\n", P, c.tx, d);
  f.print("            J1939TxPgnNow(CANPORT_%c,0xA400+DM30DestinationAddress%s);\n", P, d);
  f.print("            %s = 0;\n", dm_text(b, "TST_ID"));
  f.print("         }\n");

  declare("uint8 DM30DestinationAddress%s;\n", "extern uint8 DM30DestinationAddress%s;\n", d);
  write_request_handler(c, tests);
  const auto off = [&](out_file& o, const char* in) { switch_off(o, c, in); };
  // Closes the four open ifs innermost first (ENABLE, event RAM, network, init), giving each
  // switch_off as its else body.
  for (const char* in : {"      ", "   ", "", ""}) dm_close_with_else(f, in, off);
  write_ee(c, n);
}

// Emits the DM30Process call only for blocks whose thread is enabled; the name and data arguments
// are unused.
void gen_dm30_process_call(const std::string&, ust_block* b, void*) {
  if (!dm_thread_enabled(b)) return;
  f_vlsp.print("      DM30Process%s();\n", b->cname.c_str());
}
