// SPN support (DM24): the SPN table merged from the port's DM24, DM25 and
// DM7_30 blocks, and the DM24 request handler that sends the variant the
// run-time enables of DM25 and DM7_30 select.
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/j1939_dm.h"

namespace {

// Reads a field's value text through dm_value and rc_value and narrows the result to int.
int int_of(const ust_fld& f) { return static_cast<int>(rc_value(dm_value(f))); }

// Adds one SPN to the table, keyed by SPN number. A repeated SPN ORs its source bit into the
// existing entry instead of adding a row, so each SPN appears once, in the order it was first
// merged. The source bits are 1 for DM25, 2 for DM24 and 4 for DM7_30; for example, SPN 100 merged
// from DM25 and then from DM24 ends with flags 3.
void merge(std::vector<dm_spn>& table, int spn, unsigned char flag, int length) {
  for (dm_spn& e : table)
    if (e.spn == spn) {
      e.flags |= flag;
      // Only a DM25 merge carries a real byte length. DM24 and DM7_30 pass 255, so they never
      // overwrite a length that DM25 has already set.
      if (flag == 1) e.length = static_cast<unsigned char>(length);
      return;
    }
  dm_spn e;
  e.spn = spn;
  e.flags = flag;
  e.length = static_cast<unsigned char>(length);
  table.push_back(e);
}

// The entry bytes of one variant, padded to 8 bytes when it has fewer than
// two entries.
void write_entries(out_file& h, const dm_context& c, const std::vector<dm_spn>& table, const char* in) {
  const std::string buf = std::string("DMTempBuff") + c.m();
  const char* B = buf.c_str();
  const std::string row = dm_tx_row(c);
  for (size_t n = 0; n < table.size(); ++n) {
    const int i = static_cast<int>(n);
    const dm_spn& e = table[n];
    // Each entry takes 4 bytes at offset 4*i: SPN bits 0-7, then bits 8-15, then a byte with SPN
    // bits 16-18 in its top three bits and 0x18 plus the source flags (at most 7) in its low bits,
    // then the length. For SPN 0x12345 with flags 3 the bytes are 69, 35, (1<<5)|0x18|3 and the
    // length.
    h.print("%s%s[%d] = (uint8)%d;\n", in, B, 4 * i, e.spn & 0xFF);
    h.print("%s%s[%d] = (uint8)%d;\n", in, B, 4 * i + 1, (e.spn >> 8) & 0xFF);
    h.print("%s%s[%d] = 0;\n", in, B, 4 * i + 2);
    h.print("%s%s[%d] = (uint8)(%d <<5);\n", in, B, 4 * i + 2, (e.spn >> 16) & 0xFF);
    h.print("%s%s[%d] |=0x18;\n", in, B, 4 * i + 2);
    h.print("%s%s[%d] |=%d;\n", in, B, 4 * i + 2, e.flags);
    h.print("%s%s[%d] = %d;\n", in, B, 4 * i + 3, e.length);
    // The generated DataLength grows by 4 per entry, so n entries give 4*n bytes.
    h.print("%s%s.DataLength +=4; \n", in, row.c_str());
  }
  // Short replies are padded to 8 bytes. No entry gives 8 bytes of 0xFF, and one entry fills bytes
  // 4-7 with 255. Two or more entries keep their 4*n length.
  if (table.empty()) {
    for (int k = 0; k < 8; ++k) h.print("%s%s[%d] = 0xFF;\n", in, B, k);
    h.print("%s%s.DataLength=8;\n", in, row.c_str());
  } else if (table.size() == 1) {
    for (int k = 4; k < 8; ++k) h.print("%s%s[%d] = 255;\n", in, B, k);
    h.print("%s%s.DataLength = 8;\n", in, row.c_str());
  }
}

void branch(out_file& h, const dm_context& c, const char* head, const std::vector<dm_spn>& table) {
  h.print("      %s\n", head);
  h.print("      {\n");
  write_entries(h, c, table, "         ");
  h.print("      }\n");
}

}  // namespace

// Walks the manager's RPTmsg list, whose values name blocks in quotes. Returns the first listed
// block of the given type, or nullptr when none is listed or found.
ust_block* dm_listed(ust_block* mgr, const char* type) {
  for (const ust_fld& entry : diag_group(mgr, "RPTmsg").sub)
    if (ust_block* b = find_block(block_tree, strip_quotes(entry.value)); b && b->type() == type) return b;
  return nullptr;
}

// Merges DM25 SPNs first, then DM24, then DM7_30, so DM25 entries lead the table. The two flags
// leave out the DM25 and DM7_30 sources, so each run-time combination gets its own table; DM24
// SPNs are always included.
std::vector<dm_spn> build_dm_spn_table(ust_block* mgr, bool with_dm25, bool with_dm7_30) {
  std::vector<dm_spn> table;
  if (ust_block* dm25 = with_dm25 ? dm_listed(mgr, "DM25_MSG") : nullptr) {
    ust_fld& data = diag_group(dm25, "RPTdata");
    // RPTdata holds pairs of SPN and element; a trailing unpaired field is ignored, and an element
    // whose block is not found is skipped. The length is the WRITE_I's byte count, or 255 when
    // there is no WRITE_I.
    for (int k = 0; k + 1 < data.nsub(); k += 2) {
      const ust_fld& element = data.sub[static_cast<size_t>(k + 1)];
      if (!find_block(block_tree, strip_quotes(element.value))) continue;
      ust_block* w = dm_write_i(element);
      merge(table, int_of(data.sub[static_cast<size_t>(k)]), 1, w ? dm_write_i_bytes(w) : 255);
    }
  }
  if (ust_block* dm24 = dm_listed(mgr, "DM24_MSG"))
    for (const ust_fld& spn : diag_group(dm24, "RPTds_spn").sub) merge(table, int_of(spn), 2, 255);
  ust_block* em = find_block(block_tree, strip_quotes(diag_field(mgr, "EVENT_MGR").value));
  // DM7_30 adds SPNs only when the manager's EVENT_MGR block exists. Each 9-field RPTtest record
  // gives a test ID, and every event carrying that ID merges its SPN with flag 4. With 20 fields,
  // t takes 0 and 9, and the partial third record is dropped.
  if (ust_block* dm7 = with_dm7_30 && em ? dm_listed(mgr, "DM7_30_MSG") : nullptr) {
    ust_fld& tests = diag_group(dm7, "RPTtest");
    const int events = event_mgr_size(em).events;
    for (int t = 0; t + 9 <= tests.nsub(); t += 9) {
      const int id = int_of(tests.sub[static_cast<size_t>(t)]);
      for (int k = 0; k < events; ++k)
        if (int_of(event_field(em, k, EV_ID)) == id) merge(table, int_of(event_field(em, k, EV_SPN)), 4, 255);
    }
  }
  return table;
}

void gen_dm24_msg(ust_block* b) {
  dm_context c;
  if (!dm_lookup(b, c)) return;
  const std::string row = dm_tx_row(c);
  const char* enable = dm_text(b, "ENABLE");
  out_file& f = *f_code;
  // The DM24 message is enabled only while the network, the CAN network, the event manager's init
  // and the manager are all TRUE, the block's ENABLE is TRUE and the manager has event RAM; in any
  // other case it is disabled.
  f.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE) && (%s == TRUE)){ // enable\n", dm_text(c.net, "ACTIVE"),
          dm_text(c.net, "CAN_NTW_EN"), dm_text(c.em, "INITDONE"), dm_text(c.mgr, "ENABLE"));
  f.print("   if(%s == TRUE)   //DM24  ENABLE\n", enable);
  f.print("   {\n");
  f.print("      %s.MessageEnable = TRUE; \n", row.c_str());
  f.print("      if(J1939DmMgr%s.EventMgrRamSize != 0)\n", c.m());
  f.print("      {\n");
  f.print("         if(%s == TRUE)   //DM24  ENABLE\n", enable);
  f.print("            %s.MessageEnable = TRUE; \n", row.c_str());
  f.print("         else\n");
  f.print("            %s.MessageEnable = FALSE; \n", row.c_str());
  f.print("      }\n");
  f.print("      else\n");
  f.print("         %s.MessageEnable = FALSE; \n", row.c_str());
  f.print("   }\n");
  f.print("   else\n");
  f.print("      %s.MessageEnable = FALSE; \n", row.c_str());
  f.print("}\n");
  f.print("else\n");
  f.print("   %s.MessageEnable = FALSE; \n", row.c_str());

  const std::vector<dm_spn> all = build_dm_spn_table(c.mgr, true, true);
  const std::vector<dm_spn> only = build_dm_spn_table(c.mgr, false, false);
  const std::vector<dm_spn> with25 = build_dm_spn_table(c.mgr, true, false);
  const std::vector<dm_spn> with7 = build_dm_spn_table(c.mgr, false, true);
  const std::string buf = std::string("DMTempBuff") + c.m();
  dm_handler_head(c, "24", buf, {"uint8 i;", "uint8* " + buf + ";"}, "", "DataLength =0; ");
  out_file& h = f_vlsp;
  ust_block* dm7 = dm_listed(c.mgr, "DM7_30_MSG");
  ust_block* dm25 = dm_listed(c.mgr, "DM25_MSG");
  // With both blocks listed, the reply picks its table from their run-time ENABLE texts. Both
  // FALSE sends only the DM24 SPNs, either one TRUE adds that block's SPNs, and both TRUE sends
  // all of them. With one block listed, its ENABLE chooses between the DM24-only table and the
  // full table. With neither listed, the DM24 table is written unconditionally.
  if (dm25 && dm7) {
    const char* e25 = dm_text(dm25, "ENABLE");
    const char* e7 = dm_text(dm7, "ENABLE");
    std::string head = std::string("if((") + e25 + " == FALSE) && (" + e7 + " == FALSE)) //DM25  ENABLE   DM7_30  ENABLE ";
    branch(h, c, head.c_str(), only);
    head = std::string("else if((") + e25 + " == FALSE) && (" + e7 + " == TRUE)) //DM25  ENABLE   DM7_30  ENABLE";
    branch(h, c, head.c_str(), with7);
    head = std::string("else if((") + e25 + " == TRUE) && (" + e7 + " == FALSE)) //DM25  ENABLE   DM7_30  ENABLE";
    branch(h, c, head.c_str(), with25);
    branch(h, c, "else", all);
  } else if (dm7 || dm25) {
    const std::string head =
        std::string("if(") + dm_text(dm7 ? dm7 : dm25, "ENABLE") + (dm7 ? " == FALSE) //DM7_30  ENABLE" : " == FALSE) //DM25  ENABLE");
    branch(h, c, head.c_str(), only);
    branch(h, c, "else", all);
  } else {
    write_entries(h, c, only, "      ");
  }
  h.print("      return MSG_RESPONSE_ACK_NONE;\n");
  h.print("}\n\n");
}
