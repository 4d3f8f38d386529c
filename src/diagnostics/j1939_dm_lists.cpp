// The J1939 diagnostic messages built on the DM framework: the DTC lists
// (DM1 with its immediate send, the on-request lists DM2, DM6, DM12, DM23,
// DM27, DM28), the counts (DM29), the exceedance records (DM32), diagnostic
// readiness (DM5), calibration information (DM19) and the clear requests
// (DM3, DM11).
#include <cstdlib>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/j1939_dm.h"

namespace {

// Generates C source text for the J1939 diagnostic messages by printing into four outputs:
// declarations to f_hdr, variables to f_ram, start-up assignments to f_init, and tasks and request
// handlers to f_vlsp. Each generator resolves its block with dm_lookup and emits nothing when that
// fails. It then writes a periodic task through dm_write_task, which gets the enabled branch and
// the disabled branches as callbacks. Next comes a handler that fills a temporary buffer; most
// handlers are opened by dm_handler_head. The DTC lists share the lamp-byte head, a loop over
// EventMgrRamSize and dm_write_dtc, and both clear requests come from one generator keyed by
// message number.
std::string message_off(const dm_context& c) { return dm_tx_row(c) + ".MessageEnable = FALSE; "; }

// The frame of an on-request message: MessageEnable TRUE when enabled,
// FALSE in every else branch.
void on_request_task(const dm_context& c, const char* label) {
  // Both statements are built once and printed into every branch, so the enable flag of the
  // transmit row is the only thing this task changes.
  const std::string on = dm_tx_row(c) + ".MessageEnable = TRUE; ";
  const std::string off = message_off(c);
  dm_task_frame fr;
  fr.label = label;
  // The lambdas capture on and off by reference, so fr must not be used after this function
  // returns.
  fr.body = [&](out_file& f) { f.print("         %s\n", on.c_str()); };
  fr.off_inner = [&](out_file& f) { f.print("         %s\n", off.c_str()); };
  // The disabled branches are printed at 9, 6 and 3 spaces of indent, one per nesting level of the
  // emitted if chain.
  fr.off_middle = [&](out_file& f) { f.print("      %s\n", off.c_str()); };
  fr.off_outer = [&](out_file& f) { f.print("   %s\n", off.c_str()); };
  dm_write_task(c, fr);
}

// The lamp bytes that open every DTC list.
void list_head(const dm_context& c, const std::string& buf) {
  out_file& h = f_vlsp;
  // Byte 0 gets the low byte and byte 1 the high byte of the manager's 16-bit lamp word, for
  // example 0x1234 gives 0x34 then 0x12.
  h.print("      %s[0] = (uint8)J1939DmMgr%s.J1939DmLampBytes; \n", buf.c_str(), c.m());
  h.print("      %s[1] = (uint8)(J1939DmMgr%s.J1939DmLampBytes>>8); \n", buf.c_str(), c.m());
  // The emitted DataLength and j both advance by two, so the DTC entries written after this head
  // start at buffer index 2.
  h.print("      %s.DataLength+=2;\n", dm_tx_row(c).c_str());
  h.print("      j=2;\n");
}

// Builds the text of one status bit of the record at the current loop position, such as
// "<ram>.status.mil".
std::string flag(const dm_context& c, const char* member) { return dm_ram(c) + ".status." + member; }

// The test of an event DM1 reports: active, or kept by its MIL bit when
// the manager's lists are MIL based.
std::string dm1_reportable(const dm_context& c) {
  const std::string r = dm_ram(c);
  // When the manager's DM1_2_MIL is FALSE, only active records pass. When it is TRUE, a record
  // whose MIL bit is still set passes even after it goes inactive. A record with inputNum 0 never
  // passes.
  return "((" + r + ".inputNum != 0) && (((" + r + ".status.active) == 1) ||((" + r + ".status.mil) == 1))) && !(" +
         dm_text(c.mgr, "DM1_2_MIL") + "==FALSE && ((" + r + ".status.active) == FALSE))";
}

void dm1_off_lines(const dm_context& c, out_file& f, const char* in) {
  const std::string row = dm_tx_row(c);
  // Resets the interval to its full value and clears the transport flag, so a disabled DM1 neither
  // sends nor stays marked as in transport.
  f.print("%s%s.MessageIntervalDec = DM1_MESSAGE_INTERVAL%s ;\n", in, row.c_str(), c.d());
  f.print("%s%s.MessageEnable = FALSE; \n", in, row.c_str());
  f.print("%sJ1939ImagesApp[%d].TpDM1 = FALSE;\n", in, c.image);
  // Reloading 200 makes the first enabled run pass the send gate at once when the gate count is
  // 200 or less, for example at 10 ms, where the gate is 100.
  f.print("%sTimer%s=200;\n", in, c.d());
}

// The on-request DTC lists: what a record must hold to be listed, and its
// occurrence count.
struct list_type {
  // Message number as text; list_selection compares it against "2", "6", "12", "23" and "27".
  const char* type;
  const char* number;
  bool fixed_count;  // 127 (not available) in place of the count
};

// The status bits and report flags of the record a list loop is on.
struct record_terms {
  // The six expression strings are built once per generator and pasted into each emitted
  // condition, so every condition names the record at the loop index i.
  std::string mil, active, pending, logged, emiss, prot;
  explicit record_terms(const dm_context& c)
      : mil(flag(c, "mil")),
        active(flag(c, "active")),
        pending(flag(c, "pending")),
        logged(flag(c, "logged")),
        emiss(dm_rpt(c, "emiss_")),
        prot(dm_rpt(c, "prot_")) {}
};

// Returns the C condition a record must meet to appear in the list for number. Any number not
// matched below gets the DM28 condition.
std::string list_selection(const dm_context& c, const std::string& number) {
  const record_terms t(c);
  if (number == "2")
    return "(" + t.logged + " == 1) && (" + t.active + " != 1) && !((" + dm_text(c.mgr, "DM1_2_MIL") +
           " == TRUE) && (" + t.mil + " == TRUE))";
  if (number == "6") return "(" + t.pending + " == 1) && (" + t.emiss + " == 1)";
  if (number == "12") return "(" + t.mil + " == 1)";
  if (number == "23") return "(" + t.mil + " == 0) && (" + t.logged + " == 1) && (" + t.emiss + " == 1)";
  if (number == "27") return "(" + t.active + " != 1) && (" + t.pending + " == 1)";
  return "(" + t.mil + " == 1) && (" + t.prot + " == 1)";  // DM28
}

void gen_dtc_list(ust_block* b, const char* number, bool fixed_count) {
  dm_context c;
  // A block that does not resolve produces no task and no handler.
  if (!dm_lookup(b, c)) return;
  const std::string label = std::string("DM") + number;
  on_request_task(c, label.c_str());
  const std::string buf = std::string("DMTempBuff") + c.m();
  // The handler receives the buffer name and its local declarations: the buffer pointer, the uint8
  // loop index i and the uint16 write position j that dm_write_dtc advances.
  dm_handler_head(c, number, buf, {"uint8* " + buf + ";", "uint8 i;", "uint16 j;"});
  out_file& h = f_vlsp;
  const std::string row = dm_tx_row(c);
  list_head(c, buf);
  h.print("      for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", c.m());
  h.print("      {\n");
  // inputNum 0 marks an unused record slot, so it is tested before any status bit of that record
  // is read.
  h.print("         if((%s.inputNum != 0) && %s)\n", dm_ram(c).c_str(), list_selection(c, number).c_str());
  h.print("         {\n");
  // fixed_count is true only for DM6 and DM27, whose entries carry the fixed count value in place
  // of the occurrence count.
  dm_write_dtc(c, buf, fixed_count, "            ");
  h.print("         }\n");
  h.print("      }\n");
  // Called after the loop, so padding depends on how many entries the loop wrote.
  dm_pad_list(c, buf, "      ");
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("}\n\n");
}

void gen_clear_request(ust_block* b, const char* number) {
  dm_context c;
  if (!dm_lookup(b, c)) return;
  // Only message 11 takes the DM11 paths below; every other number gets the DM3 form.
  const bool dm11 = std::string(number) == "11";
  const char* m = c.m();
  const char* received = dm_text(b, "RECEIVED");
  // RECEIVED starts FALSE and is raised by the task for only one run after each handled request.
  f_init.print("%s = FALSE; //RECEIVED\n", received);
  const std::string row = dm_tx_row(c);
  const std::string off = message_off(c);
  const std::string label = std::string("DM") + number;
  dm_task_frame fr;
  fr.label = label.c_str();
  fr.body = [&](out_file& f) {
    f.print("         %s.MessageEnable = TRUE;\n", row.c_str());
    f.print("         if(%s == FALSE)   // INHIBIT\n", dm_text(b, "INHIBIT"));
    // Emits both arms of the INHIBIT test: the FALSE pass prints the if block and the TRUE pass
    // prints the else block. The two differ only in the value stored into the manager's inhibit
    // flag, which the handler reads.
    for (const char* inhibit : {"FALSE", "TRUE"}) {
      if (std::string(inhibit) == "TRUE") f.print("         else\n");
      f.print("         {\n");
      f.print("            J1939DmMgr%s.DMStatus.DM%sInhibit = %s;\n", m, number, inhibit);
      // The handler sets DMReceived. This task turns it into a RECEIVED pulse lasting one run and
      // clears DMReceived, so a single request is seen only once.
      f.print("            if(J1939DmMgr%s.DMStatus.DM%sReceived==TRUE) \n", m, number);
      f.print("            {\n");
      f.print("               %s = TRUE; //RECEIVED\n", received);
      f.print("               J1939DmMgr%s.DMStatus.DM%sReceived=FALSE; \n", m, number);
      f.print("            }\n");
      f.print("            else\n");
      f.print("               %s = FALSE; //RECEIVED\n", received);
      f.print("         }\n");
    }
  };
  fr.off_inner = [&](out_file& f) {
    f.print("         %s\n", off.c_str());
    // Every disabled branch also forces RECEIVED to FALSE, so no pulse is seen while the message
    // is off.
    f.print("         %s = FALSE; //RECEIVED\n", received);
  };
  fr.off_middle = [&](out_file& f) {
    f.print("      %s = FALSE; //RECEIVED\n", received);
    f.print("      %s\n", off.c_str());
  };
  fr.off_outer = [&](out_file& f) {
    f.print("   %s = FALSE; //RECEIVED\n", received);
    f.print("   %s\n", off.c_str());
  };
  dm_write_task(c, fr);

  f_hdr.print("extern uint8 DM%sHandler%s(uint8* pMsgSrc,uint8** pTempBuff);\n", number, c.d());
  out_file& h = f_vlsp;
  const std::string r = dm_ram(c);
  // Builds the input-status entry the record's inputNum points to. inputNum is one-based, so entry
  // inputNum-1 is used.
  const std::string stat = std::string("J1939DmMgr") + m + ".pEventInStat[" + r + ".inputNum-1]";
  h.print("uint8 DM%sHandler%s(uint8* pMsgSrc,uint8** pTempBuff)\n", number, c.d());
  h.print("{\n");
  h.print("      uint8 i;\n");
  // Received is set before the inhibit test, so the task pulses RECEIVED even when an inhibited
  // request is refused.
  h.print("      J1939DmMgr%s.DMStatus.DM%sReceived = TRUE;\n", m, number);
  h.print("      if(J1939DmMgr%s.DMStatus.DM%sInhibit == FALSE)\n", m, number);
  h.print("      {\n");
  // Raises the manager's DM25 and DM7_30 reset flags on every accepted request, before any record
  // is changed.
  h.print("         J1939DmMgr%s.DMStatus.DM25Reset=TRUE;\n", m);
  h.print("         J1939DmMgr%s.DMStatus.DM7_30Reset=TRUE;\n", m);
  h.print("         for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", m);
  h.print("         {\n");
  h.print("            if(%s.inputNum != 0)\n", r.c_str());
  h.print("            {\n");
  // A record is cleared only when its latched input equals the current input. The trailing
  // parenthesis closes the emitted if condition.
  const std::string unchanged = "(" + stat + ".latchtemp_ == " + stat + ".temp_))";
  if (dm11)
    h.print("               if((*J1939DmMgr%s.pEventRpt[%s.inputNum-1].prot_==FALSE)  && %s\n", m, r.c_str(),
            unchanged.c_str());
  else
    h.print("               if((%s.status.active == FALSE)&& (*J1939DmMgr%s.pEventRpt[%s.inputNum-1].emiss_== FALSE) "
            "&& (*J1939DmMgr%s.pEventRpt[%s.inputNum-1].prot_== FALSE)  && %s\n",
            r.c_str(), m, r.c_str(), m, r.c_str(), unchanged.c_str());
  h.print("               {\n");
  h.print("                  if(%s.status.pending)\n", r.c_str());
  h.print("                  {\n");
  // DM3 nests its reset lines one block deeper, inside the numEvents test, so its indent is three
  // spaces wider.
  const char* in = dm11 ? "                     " : "                        ";
  if (!dm11) {
    h.print("                     if(%s.numEvents>0)\n", r.c_str());
    h.print("                     {\n");
  }
  // For a pending record, the event count and the four time counters are zeroed and the logged bit
  // is cleared, but the slot stays in use.
  for (const char* member : {"numEvents", "PrevActiveTime", "ActiveTime", "lTime", "rTime"})
    h.print("%s%s.%s = 0;\n", in, r.c_str(), member);
  h.print("%s%s.status.logged = FALSE;\n", in, r.c_str());
  if (!dm11) h.print("                     }\n");
  h.print("                  }\n");
  if (dm11) {
    h.print("                  else if(%s.status.active)\n", r.c_str());
    h.print("                  {\n");
    // A DM11-cleared record that is active but not pending keeps one event with both active times
    // reset, so it restarts counting from this occurrence.
    h.print("                     %s.numEvents = 1;\n", r.c_str());
    h.print("                     %s.PrevActiveTime = 0;\n", r.c_str());
    h.print("                     %s.ActiveTime = 0;\n", r.c_str());
    h.print("                  }\n");
  }
  h.print("                  else\n");
  h.print("                  {\n");
  h.print("                     %s.temp_ = 0;\n", stat.c_str());
  // A record that is neither pending nor, under DM11, active has its input status zeroed and its
  // slot freed by setting inputNum to 0.
  h.print("                     %s.inputNum=0;\n", r.c_str());
  h.print("                  }\n");
  h.print("               }\n");
  h.print("            }\n");
  h.print("         }\n");
  // Increments the event manager's state counter and sets the DMReset flag for this message number
  // once per accepted request, whatever the number of records cleared.
  h.print("         ++%s;\n", dm_text(c.em, "STATE_CNT"));
  h.print("         %sDMReset.DM_%s =1;\n", c.em->cname.c_str(), number);
  if (dm11) {
    // DM11 stores the acknowledgement in the transmit row and returns an MSG_RESPONSE code. DM3
    // returns a PGN_ACK code without touching the row.
    h.print("         %s.Acknowledgement = PGN_ACK_POSITIVE;\n", row.c_str());
    h.print("         return MSG_RESPONSE_ACK_POSITIVE;\n");
  } else {
    h.print("         return PGN_ACK_POSITIVE;\n");
  }
  h.print("      }\n");
  h.print("      else\n");
  h.print("      {\n");
  if (dm11) {
    h.print("         %s.Acknowledgement = PGN_ACK_NEGATIVE;\n", row.c_str());
    h.print("         return MSG_RESPONSE_ACK_NEGATIVE;\n");
  } else {
    h.print("         return PGN_ACK_NEGATIVE;\n");
  }
  h.print("      }\n");
  h.print("}\n\n");
}

}  // namespace

void gen_dm1_msg(ust_block* b) {
  dm_context c;
  if (!dm_lookup(b, c)) return;
  const char* d = c.d();
  const char* m = c.m();
  const std::string row = dm_tx_row(c);
  // The rate group in milliseconds, taken from the block text with its quotes removed; it sets the
  // gate count of 1000/ms task runs, for example 100 runs at 10 ms.
  const int ms = std::atoi(strip_quotes(dm_text(b, "RATEGRP")).c_str());
  // In the 1 ms group the gate count of 1000 needs a 16-bit timer.
  const char* timer_type = ms == 1 ? "uint16" : "uint8 ";
  f_hdr.print(" #define DM1_MESSAGE_INTERVAL%s 1000 \n", d);
  f_hdr.print("extern uint16 TotalOccCountNew%s;\n", d);
  f_hdr.print("extern uint16 TotalOccCountOld%s;\n", d);
  f_hdr.print("extern %s Timer%s;\n", timer_type, d);
  f_hdr.print("extern uint8  SendSts%s ;\n", d);
  // These four variables carry DM1 state between task runs. The New count is rebuilt each run, and
  // Old holds the count as of the last immediate send.
  f_ram.print("uint16 TotalOccCountNew%s;\n", d);
  f_ram.print("uint16 TotalOccCountOld%s;\n", d);
  f_ram.print("%s Timer%s;\n", timer_type, d);
  f_ram.print("uint8  SendSts%s ;\n", d);
  f_init.print("J1939ImagesApp[%d].TpDM1 = FALSE;\n", c.image);
  f_init.print("TotalOccCountNew%s = 0;\n", d);
  f_init.print("TotalOccCountOld%s = 0;\n", d);
  f_init.print("Timer%s = 200;\n", d);
  f_init.print("SendSts%s = FALSE;\n", d);

  const std::string reportable = dm1_reportable(c);
  const std::string r = dm_ram(c);
  dm_task_frame fr;
  fr.label = "DM1";
  fr.body = [&](out_file& f) {
    f.print("         uint8 i;\n");
    f.print("        TotalOccCountNew%s=0;\n", d);
    // Post-increment compares the value from before this run. Once the gate is reached, SendSts
    // clears and another immediate send is allowed, so at most one immediate send happens per gate
    // period.
    f.print("         if((Timer%s++)>=(1000/%d))\n", d, ms);
    f.print("         {\n");
    f.print("            SendSts%s=FALSE;\n", d);
    f.print("            Timer%s=0;\n", d);
    f.print("         }\n");
    f.print("         %s.MessageEnable = TRUE; \n", row.c_str());
    f.print("         for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", m);
    f.print("         {\n");
    // Counts the records that would appear in DM1 with the same test the handler uses.
    f.print("            if(%s)\n", reportable.c_str());
    f.print("               TotalOccCountNew%s++;\n", d);
    f.print("         }\n");
    // An immediate send is made only when the count changed since the last one and none was made
    // in this gate period.
    f.print("         if((TotalOccCountOld%s != TotalOccCountNew%s) && (SendSts%s==FALSE))\n", d, d, d);
    f.print("         {\n");
    // The interval is zeroed around the send and then put back to its full value, so the regular
    // DM1 cycle keeps its period.
    f.print("            %s.MessageInterval =0;\n", row.c_str());
    f.print("            if(J1939TxPgnNow(CANPORT_%c,65226)==STATUS_OK)\n", c.port);
    f.print("            {\n");
    // Old and SendSts change only when the send returns STATUS_OK, so a failed send is tried again
    // on the next run.
    f.print("               TotalOccCountOld%s = TotalOccCountNew%s;\n", d, d);
    f.print("               SendSts%s = TRUE;\n", d);
    f.print("            }\n");
    f.print("            %s.MessageInterval = DM1_MESSAGE_INTERVAL%s ;\n", row.c_str(), d);
    f.print("         }\n");
  };
  fr.off_inner = [&](out_file& f) {
    f.print("         uint8 i;\n");
    dm1_off_lines(c, f, "         ");
    f.print("         TotalOccCountOld%s=0;\n", d);
    f.print("         for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", m);
    f.print("         {\n");
    // Seeds Old with the count of active records only, so on re-enable any difference against the
    // New count triggers an immediate send.
    f.print("            if((%s.inputNum != 0) && ((%s.status.active) == 1))\n", r.c_str(), r.c_str());
    f.print("               TotalOccCountOld%s++;\n", d);
    f.print("         }\n");
  };
  fr.off_middle = [&](out_file& f) { dm1_off_lines(c, f, "      "); };
  fr.off_outer = [&](out_file& f) { dm1_off_lines(c, f, "   "); };
  dm_write_task(c, fr);

  // DM1 builds its list in TempBuff named by c.d(), while the on-request lists use DMTempBuff
  // named by c.m().
  const std::string buf = std::string("TempBuff") + d;
  dm_handler_head(c, "1", buf, {"uint8* " + buf + ";", "uint8 i;", "uint16 j;"});
  out_file& h = f_vlsp;
  list_head(c, buf);
  h.print("      for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", m);
  h.print("      {\n");
  h.print("         if(%s)\n", reportable.c_str());
  h.print("         {\n");
  // Passes false, so each DM1 entry carries its real occurrence count.
  dm_write_dtc(c, buf, false, "            ");
  h.print("         }\n");
  h.print("      }\n");
  // TpDM1 is set once the list is complete. dm_pad_list also receives the statement that clears
  // it.
  h.print("      J1939ImagesApp[%d].TpDM1 = TRUE;\n", c.image);
  const std::string tp_off = "J1939ImagesApp[" + std::to_string(c.image) + "].TpDM1 = FALSE;";
  dm_pad_list(c, buf, "      ", tp_off.c_str());
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("}\n\n");
}

void gen_dm2_msg(ust_block* b) { gen_dtc_list(b, "2", false); }
void gen_dm6_msg(ust_block* b) { gen_dtc_list(b, "6", true); }
void gen_dm12_msg(ust_block* b) { gen_dtc_list(b, "12", false); }
void gen_dm23_msg(ust_block* b) { gen_dtc_list(b, "23", false); }
void gen_dm27_msg(ust_block* b) { gen_dtc_list(b, "27", true); }
void gen_dm28_msg(ust_block* b) { gen_dtc_list(b, "28", false); }

void gen_dm29_msg(ust_block* b) {
  dm_context c;
  if (!dm_lookup(b, c)) return;
  on_request_task(c, "DM29");
  const std::string buf = std::string("DMTempBuff") + c.m();
  dm_handler_head(c, "29", buf, {"uint8* " + buf + ";", "uint8 i;"});
  out_file& h = f_vlsp;
  // Bytes 0 to 4 are counters and start at zero on every request.
  for (int k = 0; k < 5; ++k) h.print("      %s[%d]=0;\n", buf.c_str(), k);
  h.print("      for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", c.m());
  h.print("      {\n");
  h.print("         if(%s.inputNum != 0)\n", dm_ram(c).c_str());
  h.print("         {\n");
  const record_terms t(c);
  // Byte 0 uses the DM6 condition, byte 1 DM27, byte 3 a DM23-like test on the MIL bit not being
  // 1, byte 4 DM28, and byte 2 counts records with both the MIL bit and the emission flag set.
  const std::string counts[] = {"(" + t.pending + " == 1) && (" + t.emiss + " == 1)",
                                "(" + t.active + " != 1) && (" + t.pending + " == 1)",
                                "(" + t.mil + " == 1) && (" + t.emiss + " == 1)",
                                "(" + t.mil + " != 1) && (" + t.logged + " == 1) && (" + t.emiss + " == 1)",
                                "(" + t.mil + " == 1) && (" + t.prot + " == 1)"};
  for (int k = 0; k < 5; ++k) {
    // Each counter stops at 250, so a larger number of matching records still reports 250.
    h.print("            if((%s) && (%s[%d] < 250))\n", counts[k].c_str(), buf.c_str(), k);
    h.print("               %s[%d]++;\n", buf.c_str(), k);
  }
  h.print("         }\n");
  h.print("      }\n");
  // Bytes 5 to 7 are filled with 0xFF and the length is fixed at 8, whatever the counts.
  for (int k = 5; k < 8; ++k) h.print("      %s[%d]=0xFF;\n", buf.c_str(), k);
  h.print("      %s.DataLength=8;\n", dm_tx_row(c).c_str());
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("}\n\n");
}

void gen_dm32_msg(ust_block* b) {
  dm_context c;
  if (!dm_lookup(b, c)) return;
  on_request_task(c, "DM32");
  const std::string buf = std::string("DMTempBuff") + c.m();
  dm_handler_head(c, "32", buf, {"int32 tTemp;", "uint8* " + buf + ";", "uint8 i;", "uint16 j;"});
  out_file& h = f_vlsp;
  const std::string r = dm_ram(c);
  const std::string row = dm_tx_row(c);
  const std::string id = std::string("J1939DmMgr") + c.m() + ".pEventMgrID[" + r + ".inputNum-1]";
  // The clock of the event manager: an unlinked REAL_TIME has no seconds.
  ust_fld& clock = diag_field(c.em, "REAL_TIME");
  // A linked REAL_TIME uses the field's value. Otherwise the time comes from MirTosTOD in simulate
  // mode, or from a zero time_event literal.
  const std::string now = clock.linked() ? clock.value : simulate_mode ? "MirTosTOD" : "((struct time_event){0,0})";
  const char* B = buf.c_str();
  h.print("      j=0;\n");
  h.print("      for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", c.m());
  h.print("      {\n");
  // A record is reported when it is in use, active or logged, and flagged for emission. Each
  // reported record adds 8 bytes.
  h.print("         if((%s.inputNum != 0) && ((%s == 1) || (%s == 1)) && (%s == 1))\n", r.c_str(),
          flag(c, "active").c_str(), flag(c, "logged").c_str(), dm_rpt(c, "emiss_").c_str());
  h.print("         {\n");
  h.print("            %s[j++] = (uint8)%s;\n", B, id.c_str());
  h.print("            %s[j++] = (uint8)(%s >> 8);\n", B, id.c_str());
  // The third byte packs bits 16 to 18 of the ID into its top three bits and bits 24 to 28 into
  // its low five bits.
  h.print("            %s[j++] = (uint8)(((%s >> 11) & 0xE0) + ((%s >> 24) & 0x1F));\n", B, id.c_str(), id.c_str());
  for (const char* t : {"ActiveTime", "PrevActiveTime"}) {
    // Each time is divided by 720. For example, 7200 gives 10, which is sent as 0x0A then 0x00;
    // any quotient of 0xFAFF or more is sent as 0xFF then 0xFA.
    h.print("            tTemp=J1939DmMgr%s.pEventMgrRam[i].%s/720;\n", c.m(), t);
    h.print("            if(tTemp<0xFAFF)\n");
    h.print("            {\n");
    h.print("               %s[j++] = (uint8)tTemp;\n", B);
    h.print("               %s[j++] = (uint8)(tTemp>>8);\n", B);
    h.print("            }\n");
    h.print("            else\n");
    h.print("            {\n");
    h.print("               %s[j++] = 0xFF;\n", B);
    h.print("               %s[j++] = 0xFA;\n", B);
    h.print("            }\n");
  }
  // The derate byte is 0xFF for records without the derate flag and 0xFA for flagged records that
  // are not active.
  h.print("            if(%s == 1)\n", dm_rpt(c, "derate_").c_str());
  h.print("            {\n");
  h.print("               if(%s != 1)\n", flag(c, "active").c_str());
  h.print("                  %s[j++] = 0xFA;\n", B);
  h.print("               else\n");
  h.print("               {\n");
  // Remaining derate time in quarter hours, using integer division. For example, DERATE_HRS 10
  // with 7200 s elapsed since rTime gives (36000-7200)/3600 = 8, times 4 = 32; the result is
  // clamped to 0 through 0xFA.
  h.print("                  tTemp=(((%s*3600)-(%s.sec-J1939DmMgr%s.pEventMgrRam[i].rTime))/3600)*4;\n",
          dm_text(c.em, "DERATE_HRS"), now.c_str(), c.m());
  h.print("                  if(tTemp<0)\n");
  h.print("                     %s[j++] = 0;\n", B);
  h.print("                  else if(tTemp<0xFA)\n");
  h.print("                     %s[j++] = (uint8)tTemp;\n", B);
  h.print("                  else\n");
  h.print("                     %s[j++] = 0xFA;\n", B);
  h.print("               }\n");
  h.print("            }\n");
  h.print("            else\n");
  h.print("               %s[j++] = 0xFF;\n", B);
  h.print("            %s.DataLength+=8;\n", row.c_str());
  h.print("         }\n");
  h.print("      }\n");
  // When no record added length, the reply is one 8-byte entry of zeros with 255 in the last byte.
  h.print("      if(%s.DataLength==0)\n", row.c_str());
  h.print("      {\n");
  for (int k = 0; k < 7; ++k) h.print("         %s[%d]=0;\n", B, k);
  h.print("         %s[7]=255;\n", B);
  h.print("         %s.DataLength=8;\n", row.c_str());
  h.print("      }\n");
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("}\n\n");
}

void gen_dm5_msg(ust_block* b) {
  dm_context c;
  if (!dm_lookup(b, c)) return;
  on_request_task(c, "DM5");
  const std::string buf = std::string("DMTempBuff") + c.m();
  const char* B = buf.c_str();
  dm_handler_head(c, "5", buf, {"uint8 t1=0;", "uint8 i;", "uint8* " + buf + ";"});
  out_file& h = f_vlsp;
  const std::string r = dm_ram(c);
  h.print("      %s[0]=0;\n", B);
  h.print("      %s[1]=0;\n", B);
  h.print("      for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", c.m());
  h.print("      {\n");
  // Byte 0 counts active records and byte 1 counts logged records that are not active, so no
  // record is counted in both.
  h.print("         if((%s.inputNum != 0) && ((%s.status.active) == 1))\n", r.c_str(), r.c_str());
  h.print("            %s[0]++;\n", B);
  h.print("         else if((%s.inputNum != 0) && ((%s.status.logged) == 1) && (%s.status.active != 1))\n", r.c_str(),
          r.c_str(), r.c_str());
  h.print("            %s[1]++;\n", B);
  h.print("      }\n");
  // The OBD level is pasted as given from the block text.
  h.print("      %s[2]=%s;\n", B, dm_text(b, "OBD_LVL"));
  for (int k = 3; k < 8; ++k) h.print("      %s[%d] =0;\n", B, k);
  // Each entry names a block field and the byte and bit it drives. Supported and status bits for
  // the same monitor sit in separate bytes.
  static const struct {
    const char* field;
    int byte;
    int mask;
  } bits[] = {{"MISFR_SUP", 3, 0x01},  {"FUEL_SUP", 3, 0x02},   {"COMP_SUP", 3, 0x04},   {"MISFR_STAT", 3, 0x10},
              {"FUEL_STAT", 3, 0x20},  {"COMP_STAT", 3, 0x40},  {"CAT_SUP", 4, 0x01},    {"HTCAT_SUP", 4, 0x02},
              {"EVAP_SUP", 4, 0x04},   {"AIR_SUP", 4, 0x08},    {"AC_SUP", 4, 0x10},     {"O2SNS_SUP", 4, 0x20},
              {"O2HTR_SUP", 4, 0x40},  {"EGR_SUP", 4, 0x80},    {"START_SUP", 5, 0x01},  {"BOOST_SUP", 5, 0x02},
              {"DPF_SUP", 5, 0x04},    {"NOX_SUP", 5, 0x08},    {"NMHC_SUP", 5, 0x10},   {"CAT_STAT", 6, 0x01},
              {"HTCAT_STAT", 6, 0x02}, {"EVAP_STAT", 6, 0x04},  {"AIR_STAT", 6, 0x08},   {"AC_STAT", 6, 0x10},
              {"O2SNS_STAT", 6, 0x20}, {"O2HTR_STAT", 6, 0x40}, {"EGR_STAT", 6, 0x80},   {"START_STAT", 7, 0x01},
              {"BOOST_STAT", 7, 0x02}, {"DPF_STAT", 7, 0x04},   {"NOX_STAT", 7, 0x08},   {"NMHC_STAT", 7, 0x10}};
  for (const auto& k : bits) {
    const std::string f = k.field;
    const bool blank = f == "FUEL_STAT" || f == "COMP_STAT";
    // FUEL_STAT, COMP_STAT and EGR_STAT choose other format strings only to change the spacing of
    // the emitted text.
    h.print(blank ? "      if(%s == TRUE )\n" : "      if(%s == TRUE)\n", dm_text(b, k.field));
    h.print("         %s[%d] |=0x%02X;\n", B, k.byte, k.mask);
    h.print("      else\n");
    // The clear mask is the bit's complement in 8 bits, for example 0x10 gives 0xEF.
    h.print(f == "EGR_STAT" ? "      %s[%d] &=0x%02X;\n" : "         %s[%d] &=0x%02X;\n", B, k.byte, 0xFF & ~k.mask);
  }
  h.print("      %s.DataLength=8;\n", dm_tx_row(c).c_str());
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("}\n\n");
}

void gen_dm19_msg(ust_block* b) {
  dm_context c;
  dm_find(b, c);
  const std::string cal = dm_text(b, "CAL_ID");
  // CAL_ID is checked before dm_lookup, so an overlong or non-ASCII value ends generation with
  // exit code 2 even for a block that would not resolve. The emitted handler still caps the copy
  // at 16 bytes.
  if (cal.size() > 18) {
    con("\n\n\n\n\n\n\nERROR:%s CAL_ID string is too long.\n\n\n\n\n\n\n\n", b->name.c_str());
    coder_exit(2);
  }
  for (char ch : cal)
    if (static_cast<unsigned char>(ch) > 0x7F) {
      con("\n\n\n\n\n\n\nERROR:%s CAL_ID char %c is not a ASCI char.\n\n\n\n\n\n\n\n", b->name.c_str(), ch);
      coder_exit(2);
    }
  if (!dm_lookup(b, c)) return;
  const std::string row = dm_tx_row(c);
  const std::string neg = row + ".Acknowledgement =  MSG_RESPONSE_ACK_NEGATIVE ; ";
  const std::string off = message_off(c);
  dm_task_frame fr;
  fr.label = "DM19";
  // DM19 turns off the RAM test of the task frame, gives its own else labels and sets no middle
  // disabled branch.
  fr.ram_test = false;
  fr.inner_else = "else  //if( DM19 ENABLE == TRUE)  ";
  fr.outer_else = "else //  if(( == TRUE) && ( == TRUE) && ( == TRUE) && ( == TRUE) ){  enable ";
  fr.body = [&](out_file& f) { f.print("      %s.MessageEnable = TRUE; \n", row.c_str()); };
  fr.off_inner = [&](out_file& f) {
    f.print("      %s\n", off.c_str());
    // Both disabled branches also store a negative acknowledgement in the transmit row.
    f.print("      %s\n", neg.c_str());
  };
  fr.off_outer = [&](out_file& f) {
    f.print("   %s\n", off.c_str());
    f.print("   %s\n", neg.c_str());
  };
  dm_write_task(c, fr);

  const std::string buf = std::string("DMTempBuff") + c.m();
  const char* B = buf.c_str();
  // The extra final argument is passed only for DM19.
  dm_handler_head(c, "19", buf, {"uint32 ti1=0;", "uint8 i=0;", "uint8* " + buf + ";"}, " ");
  out_file& h = f_vlsp;
  const ust_fld& cvn = diag_field(b, "CVN");
  // An empty CVN value is emitted as 0.
  const std::string cvn_text = cvn.value.empty() ? "0" : cvn.value;
  std::string test, value;
  if (cvn.linked()) {
    test = cvn.value;
    value = cvn.value;
  } else {
    // An unlinked CVN is evaluated now. A nonzero value is emitted as an unsigned long literal,
    // and zero makes the emitted test a constant 0.
    test = static_cast<long long>(rc_value(cvn_text)) != 0 ? cvn_text + "UL" : "0";
    value = cvn_text + "UL";
  }
  h.print("      for(i=0; i < 20; i++) \n");
  h.print("         %s[i]=0;\n", B);
  // A zero CVN answers busy with the message disabled and no data.
  h.print("      if( (%s) == 0)\n", test.c_str());
  h.print("      {\n");
  h.print("         %s.Acknowledgement = MSG_RESPONSE_ACK_BUSY; \n", row.c_str());
  h.print("         %s.MessageEnable = FALSE; \n", row.c_str());
  h.print("         %s.DataLength=0;\n", row.c_str());
  h.print("         // send NACK TempBuff%s[3] |=0x01;\n", c.d());
  h.print("         return MSG_RESPONSE_ACK_BUSY;\n");
  h.print("      }\n");
  h.print("      else // if( (DM19->CVN) == 0) \n");
  h.print("      {\n");
  h.print("         %s.MessageEnable = TRUE; \n", row.c_str());
  h.print("         %s.Acknowledgement =  MSG_RESPONSE_ACK_NONE ; \n", row.c_str());
  h.print("         %s.DataLength=20;\n", row.c_str());
  // The 32-bit CVN goes into bytes 0 to 3, low byte first, for example 0x12345678 gives 78 56 34
  // 12.
  h.print("         %s[0] = (uint8) (%s & 0x0FF);\n", B, value.c_str());
  h.print("         %s[1] = (uint8) ((%s & 0xFF00) >> 8) ;\n", B, value.c_str());
  h.print("         %s[2] = (uint8) ((%s & 0xFF0000) >> 16) ;\n", B, value.c_str());
  h.print("         %s[3] = (uint8) ((%s & 0xFF000000) >> 24) ;\n", B, value.c_str());
  h.print("         ti1 = strlen( %s ); \n", cal.c_str());
  h.print("         if( ti1 > 16 ) \n");
  h.print("            ti1 = 16; \n");
  // The calibration text fills bytes 4 to 19, cut at 16 bytes. The rest stays zero from the loop
  // above, so the reply length stays 20.
  h.print("         memcpy((char *)&%s[4], (char *) %s, ti1 );  \n", B, cal.c_str());
  h.print("         return MSG_RESPONSE_ACK_NONE;\n");
  h.print("      }  // if( (DM19->CVN) == 0) \n");
  h.print("}\n\n");
}

// DM3 and DM11 differ only in the message number passed; gen_clear_request derives the clearing
// rules and acknowledgement form from it.
void gen_dm3_msg(ust_block* b) { gen_clear_request(b, "3"); }
void gen_dm11_msg(ust_block* b) { gen_clear_request(b, "11"); }
