// Expanded freeze frames (DM25): when a listed event becomes active (or
// pending), the current values of the data elements are packed into a
// frame with the event's DTC, kept in RAM and EE, and sent on request. One
// frame per block (single mode) or one per listed event (multiple mode).
#include <cstdlib>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/j1939_dm.h"

namespace {

// Set by the first DM25 block of a run so that the three DM25 state macros reach the header only
// once; reset_dm25_state clears it for the next run.
bool states_defined = false;  // DM25_ACTIVE and the others, once per run

const char* const four = "\n\n\n\n";

// Prints the line between four blank lines on the console, then ends the run with exit code 2; it
// never returns, so callers need no error path after it.
[[noreturn]] void refuse4(const std::string& line) {
  con("%s%s%s", four, line.c_str(), four);
  coder_exit(2);
}

// Reads the RATEGRP text, without its quotes, as an integer through atoi, so text without leading
// digits counts as 0.
int rate_ms(ust_block* b) { return std::atoi(strip_quotes(dm_text(b, "RATEGRP")).c_str()); }

// The shape of one block's freeze frame, worked out once by layout_of and passed to every writer
// so the variables, pack routine, handler and update call agree on sizes and offsets.
struct dm25_layout {
  bool multiple = false;
  int dtcs = 0;   // nDTC
  int bytes = 0;  // B: the data bytes of one frame
  struct element {
    ust_block* w;
    // Byte position of the element's first byte within one frame's data.
    int offset;
  };
  std::vector<element> elements;
};

// The data elements with their offsets; repeated SPNs and frames beyond the
// transport end the run.
dm25_layout layout_of(ust_block* b) {
  dm25_layout l;
  // LOG_MULT true selects multiple mode: one frame per listed event, not one per block.
  l.multiple = is_true_text(dm_text(b, "LOG_MULT"));
  l.dtcs = diag_group(b, "RPTdtc").nsub();
  ust_fld& data = diag_group(b, "RPTdata");
  std::vector<long long> spns;
  // RPTdata holds pairs, the SPN at even k and the value field at k+1; an unpaired last entry is
  // skipped, so with 5 entries only k=0 and k=2 are read.
  for (int k = 0; k + 1 < data.nsub(); k += 2) {
    // A pair whose value names no WRITE_I adds no bytes, but its SPN is still checked for repeats
    // below.
    if (ust_block* w = dm_write_i(data.sub[static_cast<size_t>(k + 1)])) {
      // The offset is the running total before this element, so widths 2 then 1 give offsets 0 and
      // 2 and bytes 3.
      l.elements.push_back({w, l.bytes});
      l.bytes += dm_write_i_bytes(w);
    }
    const long long spn = static_cast<long long>(rc_value(dm_value(data.sub[static_cast<size_t>(k)])));
    // Compares against at most the first 100 earlier SPNs; the message numbers pairs from 1, the
    // earlier one as e+1 and the current one as spns.size()+1.
    for (size_t e = 0; e < spns.size() && e < 100; ++e)
      if (spns[e] == spn)
        refuse4("Error:  " + b->name + " block.Each SPN must be unique,RPT" + std::to_string(e + 1) + " and RPT" +
                std::to_string(spns.size() + 1) + " are the same.");
    spns.push_back(spn);
  }
  // Five header bytes (length, three SPN/FMI bytes, occurrence count) precede the data, the same
  // five the request handler writes.
  const int frame = l.bytes + 5;
  // In multiple mode all frames together must fit, so 20 data bytes give frames of 25, and 72
  // listed events give 1800, which is refused.
  if ((l.multiple ? frame * l.dtcs : frame) > 1785)
    refuse4("ERROR: In " + b->name + " block total size of DM25 message exceeds 1785 byte limit.");
  if (frame > 251) refuse4("ERROR: In " + b->name + " block  size of freeze frame associated with DTCs exceeds 251 byte limit.");
  // The request handler counts the listed events with 8 bits.
  if (l.multiple && l.dtcs > 255)
    refuse4("ERROR: In " + b->name + " block DM25 multiple mode serves at most 255 listed events.");
  return l;
}

// The definition, with its attribute, goes to the RAM file and a matching extern to the header,
// keeping both in step.
void declare(const std::string& definition, const std::string& type_and_name, const std::string& attribute = "") {
  f_ram.print("%s%s;\n", definition.c_str(), attribute.c_str());
  f_hdr.print("extern %s%s;\n", type_and_name.c_str(), attribute.c_str());
}

void write_variables(const dm_context& c, const dm25_layout& l) {
  const std::string d = c.d();
  // The EE copies are placed in eeSection only on ZEPH outside simulation; elsewhere they are
  // plain variables.
  const bool ee = pf_zeph && !simulate_mode;
  const std::string attr = ee ? " __attribute__ ((section (\"eeSection\")))" : "";
  const std::string n = std::to_string(l.dtcs), B = std::to_string(l.bytes);
  f_hdr.print("extern void UpdateDM25Block(struct J1939DM25 *EEmemPtr, struct J1939DM25 *valPtr,struct J1939DM_SM25 "
              "*EEmemLatchPtr,struct J1939DM_SM25 *latchPtr,uint8 DataSpnNum,uint8 DataTotalSPN,VLBOOLEAN Init,uint8 "
              "*DataEE,uint8 *DataRam,uint16 DataCount,uint8 *DataMultiEE,uint8 *DataMultiRam);\n");
  declare("short DataShelf" + d, "short DataShelf" + d);
  // DataReady exists only in single mode and starts FALSE.
  if (!l.multiple) {
    declare("uint8 DataReady_" + d, "uint8 DataReady_" + d);
    f_init.print("DataReady_%s=FALSE;\n", d.c_str());
  }
  declare("uint8  FFReset_" + d, "uint8  FFReset_" + d);
  declare("uint8  FFResetAll_" + d, "uint8  FFResetAll_" + d);
  // The names swap with the mode: here J1939DM25Ram_ is the per-event frame array and
  // J1939DM25RamSM_ the per-event latch array; in single mode J1939DM25Ram_ is the latch array and
  // J1939DM25RamSM_ the one frame.
  if (l.multiple) {
    declare("uint8 J1939DM25RamData_" + d + "[" + n + "][" + B + "]", "uint8 J1939DM25RamData_" + d + "[" + n + "][" + B + "]");
    declare("uint8 J1939DM25EEData_" + d + "[" + n + "][" + B + "]", "uint8 J1939DM25EEData_" + d + "[" + n + "][" + B + "]",
            attr);
    declare("struct J1939DM25 J1939DM25Ram_" + d + "[" + n + "]", "struct J1939DM25 J1939DM25Ram_" + d + "[" + n + "]");
    declare("struct J1939DM25 J1939DM25EE_" + d + "[" + n + "]", "struct J1939DM25 J1939DM25EE_" + d + "[" + n + "]", attr);
    declare("struct J1939DM_SM25 J1939DM25RamSM_" + d + "[" + n + "]", "struct J1939DM_SM25 J1939DM25RamSM_" + d + "[" + n + "]");
    declare("struct J1939DM_SM25 J1939DM25EESM_" + d + "[" + n + "]", "struct J1939DM_SM25 J1939DM25EESM_" + d + "[" + n + "]",
            attr);
  } else {
    // The data array's attribute follows its bracket.
    const std::string data_attr = ee ? "__attribute__ ((section (\"eeSection\")))" : "";
    declare("uint8 J1939DM25RamData_" + d + "[" + B + "]", "uint8 J1939DM25RamData_" + d + "[" + B + "]");
    declare("uint8 J1939DM25EEData_" + d + "[" + B + "]", "uint8 J1939DM25EEData_" + d + "[" + B + "]", data_attr);
    declare("struct J1939DM_SM25 J1939DM25Ram_" + d + "[" + n + "]", "struct J1939DM_SM25 J1939DM25Ram_" + d + "[" + n + "]");
    declare("struct J1939DM_SM25 J1939DM25EE_" + d + "[" + n + "]", "struct J1939DM_SM25 J1939DM25EE_" + d + "[" + n + "]",
            attr);
    // The single frame and its EE copy, whose name carries _SM_ where the RAM name has SM.
    declare("struct J1939DM25 J1939DM25RamSM_" + d, "struct J1939DM25 J1939DM25RamSM_" + d);
    declare("struct J1939DM25 J1939DM25EE_SM_" + d, "struct J1939DM25 J1939DM25EE_SM_" + d, attr);
  }
  // Scratch value that dm_write_i_value fills in the pack routine before it is split into bytes.
  declare("uint32  TempInt" + d, "uint32  TempInt" + d);
  f_hdr.print("extern void DM25PackData%s(uint8 index);\n", d.c_str());
}

// Writes DM25PackData<dm>(index): each element's value is built in TempInt, then stored low byte
// first at its offset; index picks the row in multiple mode and goes unused in single mode.
void write_pack_routine(const dm_context& c, const dm25_layout& l) {
  const char* d = c.d();
  out_file& v = f_vlsp;
  v.print("void DM25PackData%s(uint8 index)\n", d);
  v.print("{\n");
  for (const auto& e : l.elements) {
    dm_write_i_value(v, c, e.w);
    const int width = dm_write_i_bytes(e.w);
    // For width 2 at offset 3, byte 3 gets TempInt>>0 and byte 4 gets TempInt>>8.
    for (int k = 0; k < width; ++k)
      v.print(l.multiple ? "   J1939DM25RamData_%s[index][%d]=(uint8)(TempInt%s>>(8*%d));\n"
                         : "   J1939DM25RamData_%s[%d]=(uint8)(TempInt%s>>(8*%d));\n",
              d, e.offset + k, d, k);
  }
  v.print("}\n\n");
}

// The occurrence count of the record from the event memory's count,
// saturating at 126.
void occurrence(out_file& f, const dm_context& c, const std::string& record, const char* in) {
  // Relies on the loop variable i of the generated event-memory loop that surrounds every call.
  f.print("%sif(J1939DmMgr%s.pEventMgrRam[i].numEvents<127)\n", in, c.m());
  f.print("%s   %s.OccCounter=J1939DmMgr%s.pEventMgrRam[i].numEvents;\n", in, record.c_str(), c.m());
  f.print("%selse\n", in);
  f.print("%s   %s.OccCounter=126;\n", in, record.c_str());
}

// For each listed ID, writes a branch of the generated event-memory loop that marks IdExist[k] and
// latches a frame when the event triggers, and writes that ID's row of the J1939DM25ID table once.
void write_listed_events(const dm_context& c, const dm25_layout& l) {
  const std::string d = c.d();
  const char* m = c.m();
  out_file& f = *f_code;
  ust_fld& ids = diag_group(c.block, "RPTdtc");
  // TRIG_TYPE 0 takes a frame only on active; any other value also takes one on pending.
  const int trigger = static_cast<int>(rc_value(dm_value(diag_field(c.block, "TRIG_TYPE"))));
  // When the block's RATEGRP number exceeds the event manager's, single mode also raises the
  // manager's STATE_CNT each time a frame is taken.
  const bool count_state = rate_ms(c.block) > rate_ms(c.em);
  // The table holds one row per listed event, opened here and closed after the loop.
  f_hdr.print("extern const struct J1939DM25ID J1939DM25ID_%s[%d];\n", d.c_str(), l.dtcs);
  f_ram.print("const struct J1939DM25ID J1939DM25ID_%s[]={\n", d.c_str());
  const char* in = "                     ";
  for (int k = 0; k < l.dtcs; ++k) {
    const ust_fld& id_field = ids.sub[static_cast<size_t>(k)];
    const long long id = static_cast<long long>(rc_value(dm_value(id_field)));
    // Every listed ID must be an event of the manager; otherwise the run ends.
    const int event = dm_event_of_id(c.em, id);
    if (event < 0) {
      con("ERROR:In %s block ID %s not found in %s block", d.c_str(), id_field.value.c_str(), c.em->cname.c_str());
      coder_exit(2);
    }
    const long long spn = static_cast<long long>(rc_value(dm_value(event_field(c.em, event, EV_SPN))));
    const long long fmi = static_cast<long long>(rc_value(dm_value(event_field(c.em, event, EV_FMI))));
    const std::string latch = (l.multiple ? "J1939DM25RamSM_" : "J1939DM25Ram_") + d + "[" + std::to_string(k) + "]";
    const std::string frame = l.multiple ? "J1939DM25Ram_" + d + "[" + std::to_string(k) + "]" : "J1939DM25RamSM_" + d;
    // Row k of J1939DM25Ram_ starts unlatched; it is the frame in multiple mode and the latch in
    // single mode.
    f_init.print("J1939DM25Ram_%s[%d].EventLatch=FALSE;\n", d.c_str(), k);
    auto table_row = [&] {
      // Row: ID, SPN bits 0-7, bits 8-15, then bits 16-18 in the top three bits with the FMI in
      // the low five; SPN 520192 with FMI 3 gives 0, 240, 227.
      f_ram.print("{%lld,%lld,%lld,%lld,%d},\n", id, spn & 0xFF, (spn >> 8) & 0xFF, ((spn >> 11) & 0xE0) | (fmi & 0x1F),
                  l.bytes);
    };
    f.print("               if(ID_ == %lld)\n", id);
    f.print("               {\n");
    f.print("                  IdExist[%d]=1;\n", k);
    if (trigger == 0)
      f.print("                  if(J1939DmMgr%s.pEventMgrRam[i].status.active == 1)\n", m);
    else
      f.print("                  if((J1939DmMgr%s.pEventMgrRam[i].status.active == 1)||"
              "(J1939DmMgr%s.pEventMgrRam[i].status.pending == 1))\n",
              m, m);
    f.print("                  {\n");
    // Tracks a pending-taken frame so that the event turning active clears the latch and takes the
    // frame again.
    if (trigger != 0) {
      // A frame taken while pending is taken again on activation.
      f.print("%sif((J1939DmMgr%s.pEventMgrRam[i].status.active == 1) && (%s.pending == DM25_PENDING))\n", in, m,
              latch.c_str());
      f.print("%s{\n", in);
      f.print("%s   %s.EventLatch=FALSE;\n", in, latch.c_str());
      f.print("%s   %s.pending=DM25_ACTIVE;\n", in, latch.c_str());
      f.print("%s}\n", in);
      f.print("%selse if(J1939DmMgr%s.pEventMgrRam[i].status.pending == 1)\n", in, m);
      f.print("%s   %s.pending=DM25_PENDING;\n", in, latch.c_str());
    }
    // A FALSE latch means this event has no frame yet; once latched, later passes only refresh the
    // occurrence count.
    f.print("%sif(%s.EventLatch==FALSE)\n", in, latch.c_str());
    f.print("%s{\n", in);
    const std::string in2 = std::string(in) + "   ";
    // Multiple mode packs row k, so each event keeps its own frame.
    if (l.multiple) {
      f.print("%sDM25PackData%s(%d);\n", in2.c_str(), d.c_str(), k);
      table_row();
      occurrence(f, c, frame, in2.c_str());
      f.print("%s%s.EventLatch=TRUE;\n", in2.c_str(), latch.c_str());
      f.print("%s%s.EventLatch=TRUE;\n", in2.c_str(), frame.c_str());
      f.print("%sEE_Update%s=TRUE;\n", in2.c_str(), d.c_str());
      f.print("%s}\n", in);
      f.print("%selse\n", in);
      f.print("%s{\n", in);
      occurrence(f, c, frame, in2.c_str());
      f.print("%s}\n", in);
    } else {
      // Single mode has one frame, and each event's latch is separate, so another listed event
      // that triggers with its latch FALSE repacks the frame and takes InputNum.
      f.print("%s%s.InputNum=%d;\n", in2.c_str(), frame.c_str(), k);
      occurrence(f, c, frame, in2.c_str());
      f.print("%sDM25PackData%s(0);\n", in2.c_str(), d.c_str());
      table_row();
      if (count_state) f.print("%s%s++;  //inc EM state count if freeze frame created\n", in2.c_str(), dm_text(c.em, "STATE_CNT"));
      f.print("%s%s.EventLatch=TRUE;\n", in2.c_str(), latch.c_str());
      f.print("%s%s.EventLatch=TRUE;\n", in2.c_str(), frame.c_str());
      f.print("%sEE_Update%s=TRUE;\n", in2.c_str(), d.c_str());
      f.print("%s}\n", in);
      // The count is refreshed only while the frame belongs to this event.
      f.print("%selse if(%s.InputNum==%d)\n", in, frame.c_str(), k);
      f.print("%s{\n", in);
      occurrence(f, c, frame, in2.c_str());
      f.print("%s}\n", in);
    }
    f.print("                  }\n");
    f.print("                  else\n");
    f.print("                  {\n");
    // Once the event no longer triggers, its latch clears and its state returns to inactive; the
    // frame's own EventLatch stays set, so the frame can still be sent until the release step
    // drops it.
    if (l.multiple) occurrence(f, c, frame, in);
    f.print("%s%s.EventLatch=FALSE;\n", in, latch.c_str());
    f.print("%s%s.pending=DM25_INACTIVE;\n", in, latch.c_str());
    f.print("                  }\n");
    f.print("               }\n");
  }
  f_ram.print("};\n");
}

// Frames whose event has left the event memory are dropped.
void write_release(const dm_context& c, const dm25_layout& l) {
  const char* d = c.d();
  out_file& f = *f_code;
  // The latch array's name depends on the mode, as in write_variables.
  const char* latch = l.multiple ? "J1939DM25RamSM_" : "J1939DM25Ram_";
  f.print("         for(i=0;i<%d;i++)\n", l.dtcs);
  f.print("         {\n");
  // IdExist[i] still 0 after the scan means the listed event is in no memory record this pass.
  f.print("            if((IdExist[i]==0) && (%s%s[i].EventLatch==TRUE))\n", latch, d);
  f.print("            {\n");
  f.print("               %s%s[i].EventLatch=FALSE;\n", latch, d);
  f.print("               %s%s[i].pending=DM25_INACTIVE;\n", latch, d);
  f.print("               EE_Update%s=TRUE;\n", d);
  f.print("            }\n");
  f.print("         }\n");
  // Multiple mode also drops each missing event's frame; single mode drops the one frame only when
  // the event named by its InputNum is gone.
  if (l.multiple) {
    f.print("         for(i=0;i<%d;i++)\n", l.dtcs);
    f.print("         {\n");
    f.print("            if((IdExist[i]==0) && (J1939DM25Ram_%s[i].EventLatch==TRUE))\n", d);
    f.print("            {\n");
    f.print("               J1939DM25Ram_%s[i].EventLatch=FALSE;\n", d);
    f.print("               J1939DM25RamSM_%s[i].EventLatch=FALSE;\n", d);
    f.print("               EE_Update%s=TRUE;\n", d);
    f.print("            }\n");
    f.print("         }\n");
  } else {
    f.print("         if((IdExist[J1939DM25RamSM_%s.InputNum]==0) && (J1939DM25RamSM_%s.EventLatch==TRUE))\n", d, d);
    f.print("         {\n");
    f.print("            J1939DM25RamSM_%s.EventLatch=FALSE;\n", d);
    f.print("            EE_Update%s=TRUE;\n", d);
    f.print("         }\n");
  }
}

// Writes the request handler: latched frames are copied into the transport buffer and the transmit
// slot's DataLength counts the bytes.
void write_handler(const dm_context& c, const dm25_layout& l) {
  const char* d = c.d();
  const std::string buf = std::string("DMTempBuff") + c.m();
  const char* B = buf.c_str();
  const std::string row = dm_tx_row(c);
  dm_handler_head(c, "25", buf, {"uint16 t=0;", "uint8 i;", "uint8 j;", "uint8* " + buf + ";"}, "",
                  "DataLength = 0;");
  out_file& h = f_vlsp;
  if (l.multiple) {
    h.print("      for(i=0;i<%d;i++)\n", l.dtcs);
    h.print("      {\n");
    h.print("         if(J1939DM25Ram_%s[i].EventLatch==TRUE)\n", d);
    h.print("         {\n");
    // The length byte counts the three SPN/FMI bytes, the count and the data; with 3 data bytes it
    // is 7 and the entry takes 8 bytes.
    h.print("            %s[t++]=4+J1939DM25ID_%s[i].DataLength;\n", B, d);
    for (const char* m : {"SPNLow", "SPNMid", "SPN_FMI"}) h.print("            %s[t++]=J1939DM25ID_%s[i].%s;\n", B, d, m);
    h.print("            %s[t++]=J1939DM25Ram_%s[i].OccCounter;\n", B, d);
    h.print("            for(j=0;j<J1939DM25ID_%s[i].DataLength;j++)\n", d);
    h.print("               %s[t++]=J1939DM25RamData_%s[i][j];\n", B, d);
    h.print("            %s.DataLength+=5+J1939DM25ID_%s[i].DataLength;\n", row.c_str(), d);
    h.print("         }\n");
    h.print("      }\n");
  } else {
    // Single mode reads the ID row of the event that owns the frame.
    const std::string id = std::string("J1939DM25ID_") + d + "[J1939DM25RamSM_" + d + ".InputNum]";
    h.print("      if(J1939DM25RamSM_%s.EventLatch==TRUE)\n", d);
    h.print("      {\n");
    h.print("         %s[0]=4+%s.DataLength;\n", B, id.c_str());
    h.print("         %s[1]=%s.SPNLow;\n", B, id.c_str());
    h.print("         %s[2]=%s.SPNMid;\n", B, id.c_str());
    h.print("         %s[3]=%s.SPN_FMI;\n", B, id.c_str());
    h.print("         %s[4]=J1939DM25RamSM_%s.OccCounter;\n", B, d);
    h.print("         for(j=0;j<%s.DataLength;j++)\n", id.c_str());
    h.print("            %s[5+j]=J1939DM25RamData_%s[j];\n", B, d);
    h.print("         %s.DataLength=5+%s.DataLength;\n", row.c_str(), id.c_str());
    h.print("      }\n");
  }
  // With no latched frame, five zero bytes and three 255 bytes form an 8-byte answer; shorter
  // answers are padded with 255 up to 8.
  h.print("      if(%s.DataLength==0)\n", row.c_str());
  h.print("      {\n");
  for (int k = 0; k < 5; ++k) h.print("         %s[%d]=0;\n", B, k);
  for (int k = 5; k < 8; ++k) h.print("         %s[%d]=255;\n", B, k);
  h.print("         %s.DataLength=8;\n", row.c_str());
  h.print("      }\n");
  h.print("      else if(%s.DataLength<8)\n", row.c_str());
  h.print("      {\n");
  h.print("         for(i=%s.DataLength;i<8;i++)\n", row.c_str());
  h.print("            %s[i]=255;\n", B);
  h.print("         %s.DataLength=8;\n", row.c_str());
  h.print("      }\n");
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("}\n\n");
}

// Fills the UpdateDM25Block call in the prototype's order; multiple mode passes the frame and
// latch arrays with the row arrays last, single mode passes the one frame, the latch arrays and
// the flat data arrays, and each mode passes 0 for the arrays it lacks.
std::string update_call(const dm_context& c, const dm25_layout& l, const char* init) {
  const std::string d = c.d();
  char text[1024];
  if (l.multiple)
    std::snprintf(text, sizeof text,
                  "UpdateDM25Block(&J1939DM25EE_%s[0],&J1939DM25Ram_%s[0],&J1939DM25EESM_%s[0],&J1939DM25RamSM_%s[0],"
                  "%d,%d,%s,0,0,%d,&J1939DM25EEData_%s[0][0],&J1939DM25RamData_%s[0][0]);",
                  d.c_str(), d.c_str(), d.c_str(), d.c_str(), l.dtcs, l.dtcs, init, l.bytes, d.c_str(), d.c_str());
  else
    std::snprintf(text, sizeof text,
                  "UpdateDM25Block(&J1939DM25EE_SM_%s,&J1939DM25RamSM_%s,&J1939DM25EE_%s[0],&J1939DM25Ram_%s[0],1,%d,"
                  "%s,&J1939DM25EEData_%s[0],&J1939DM25RamData_%s[0],%d,0,0);",
                  d.c_str(), d.c_str(), d.c_str(), d.c_str(), l.dtcs, init, d.c_str(), d.c_str(), l.bytes);
  return text;
}

// EE_Update asks the EE routine to save; EE_Init is cleared in the block's init, and the task code
// waits until it is raised.
void write_ee(const dm_context& c, const dm25_layout& l) {
  const char* d = c.d();
  f_hdr.print("extern void DM25Process%s();\n", d);
  for (const char* name : {"EE_Update", "EE_Init"}) {
    f_ram.print("uint8 %s%s;\n", name, d);
    f_hdr.print("extern uint8 %s%s;\n", name, d);
  }
  f_init.print("EE_Update%s=FALSE;\n", d);
  dm_write_ee_routine("DM25Process", d, [&](const char* init) { return update_call(c, l, init); });
}

// Every else branch of the task code turns off the block's transmit slot.
void message_off(out_file& f, const dm_context& c, const char* in) {
  f.print("%s%s.MessageEnable = FALSE; \n", in, dm_tx_row(c).c_str());
}

}  // namespace

// Sizes as layout_of does, without its checks: 3 data bytes in multiple mode with 4 listed events
// give 8*4 = 32.
int dm25_message_size(ust_block* b) {
  int bytes = 0;
  ust_fld& data = diag_group(b, "RPTdata");
  for (int k = 1; k < data.nsub(); k += 2)
    if (ust_block* w = dm_write_i(data.sub[static_cast<size_t>(k)])) bytes += dm_write_i_bytes(w);
  return (bytes + 5) * (is_true_text(dm_text(b, "LOG_MULT")) ? diag_group(b, "RPTdtc").nsub() : 1);
}

void gen_dm25_msg(ust_block* b) {
  dm_context c;
  // A block switched off by a constant writes nothing.
  if (!dm_lookup(b, c)) return;
  const char* d = c.d();
  const char* m = c.m();
  out_file& f = *f_code;
  // Without the free-running thread the EE routine runs with the block.
  if (simulate_mode) f.print("   DM25Process%s();\n", d);
  // The generated task code runs only after the event manager has initialized and the EE copy is
  // loaded.
  f.print("if((%s == TRUE) && (EE_Init%s == TRUE)){\n", dm_text(c.em, "INITDONE"), d);
  f_init.print("EE_Init%s=FALSE;\n", d);
  f_init.print("FFReset_%s=FALSE;\n", d);
  f_init.print("FFResetAll_%s=FALSE;\n", d);
  f.print("uint16  i,d;\n");
  // May end the run on a repeated SPN or an oversized message.
  const dm25_layout l = layout_of(b);
  if (!states_defined) {
    states_defined = true;
    f_hdr.print("#define DM25_ACTIVE  2\n");
    f_hdr.print("#define DM25_PENDING 1\n");
    f_hdr.print("#define DM25_INACTIVE 0\n");
  }
  f.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)  ){ // enable\n", dm_text(c.net, "ACTIVE"),
          dm_text(c.net, "CAN_NTW_EN"), dm_text(c.mgr, "ENABLE"));
  // These write to other files, so the task code continues unbroken.
  write_variables(c, l);
  write_pack_routine(c, l);
  f.print("   if(J1939DmMgr%s.EventMgrRamSize != 0)\n", m);
  f.print("   {\n");
  f.print("      if(%s == TRUE)   //DM25  ENABLE\n", dm_text(b, "ENABLE"));
  f.print("      {\n");
  f.print("         uint16 ID_;\n");
  // Reset on each pass so the release step sees only events found in this pass.
  f.print("         uint8  IdExist[%d];\n", l.dtcs);
  f.print("         %s.MessageEnable = TRUE; \n", dm_tx_row(c).c_str());
  f.print("         for(i=0;i<%d;i++)\n", l.dtcs);
  f.print("            IdExist[i]=0;\n");
  f.print("         for(i=0;i<J1939DmMgr%s.EventMgrRamSize;i++)\n", m);
  f.print("         {\n");
  // inputNum 0 marks an empty record; others index pEventMgrID_ from 1.
  f.print("            if(J1939DmMgr%s.pEventMgrRam[i].inputNum != 0)\n", m);
  f.print("            {\n");
  f.print("               ID_=J1939DmMgr%s.pEventMgrID_[J1939DmMgr%s.pEventMgrRam[i].inputNum-1];\n", m, m);
  write_listed_events(c, l);
  f.print("            }\n");
  f.print("         }\n");
  // Runs after the whole scan, when IdExist is complete.
  write_release(c, l);
  write_handler(c, l);
  const auto off = [&](out_file& o, const char* in) { message_off(o, c, in); };
  // Closes the ENABLE test with an else, then the memory-size test with no else, then the network
  // and init tests, each else turning the message off.
  dm_close_with_else(f, "      ", off);
  f.print("   }\n");
  dm_close_with_else(f, "", off);
  dm_close_with_else(f, "", off);
  write_ee(c, l);
}

// The free-running thread calls the block's EE routine only when the thread pieces are enabled.
void gen_dm25_process_call(const std::string&, ust_block* b, void*) {
  if (!dm_thread_enabled(b)) return;
  f_vlsp.print("      DM25Process%s();\n", b->cname.c_str());
}

// Lets the next run write the DM25 state macros again.
void reset_dm25_state() { states_defined = false; }
