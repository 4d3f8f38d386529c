// The J1939 diagnostic messages: the DM pre-pass of a network's DM_MANGR
// (list checks, port binding, transmit and receive slots, PGN table rows,
// handler rows, transport sizes), the lookup and frame every DM generator
// shares, and the DM_MANGR block with its lamp bytes.
#include "diagnostics/j1939_dm.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "can/can.h"
#include "can/can_members.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/diagnostics.h"

// Frames the message with seven newlines on each side, then calls coder_exit(2). Every refusal in
// this file goes through here.
void dm_refuse(const std::string& lines) {
  const char* const seven = "\n\n\n\n\n\n\n";
  con("%s%s%s", seven, lines.c_str(), seven);
  coder_exit(2);
}

// The manager comes from dm_mangr_by_port at the block's CAN port index. A port outside 0 to
// num_can_ports-1, or a port with no manager, is refused.
ust_block* dm_port_manager(ust_block* d) {
  const int port = d->can_port_index();
  ust_block* mgr = port >= 0 && port < num_can_ports ? dm_mangr_by_port[port] : nullptr;
  if (!mgr)
    dm_refuse("ERROR:" + d->name + " Not found in Parent.\nMake sure Image is defined in DM_MANGR\n"
              "and DM_MANGR is defined in J1939_NTW\n");
  return mgr;
}

namespace {

// Looks up the block named by a field's text, with quotes stripped. It returns whatever find_block
// gives, so callers check for null and for the type.
ust_block* named_block(ust_block* b, const char* field) {
  return find_block(block_tree, strip_quotes(diag_field(b, field).value));
}

// How a DM type's rows look (one row per type, in dm_port_usage order).
enum length_form { LEN_AFTER_PGN, LEN_ZERO_AFTER_ENABLE, LEN_8_AFTER_ENABLE, LEN_NONE };
// How write_pgn_rows sizes the transmit buffer: the list length or 8, nothing, a fixed 8 or 20,
// the DM32 length, or a size from the SPN table, from dm25_message_size or from the test count.
enum tx_form { TX_LIST, TX_ZERO, TX_8, TX_20, TX_DM32, TX_DM24, TX_DM25, TX_DM7_30 };
// One row of dm_types. length places the DataLength line: after Pgn with the computed length,
// after MessageEnable as 0 or 8, or not at all. enable is the MessageEnable value, and handler is
// a row format holding one %s for the block's cname.
struct dm_type_rows {
  const char* type;
  const char* pgn;
  int interval;
  length_form length;
  bool enable;
  bool dm1_lines;  // DestinationAddress and Acknowledgement after MessageEnable
  bool ack_last;   // Acknowledgement = PGN_ACK_NON after the DataLength line
  const char* handler;
  tx_form tx;
};
// A row's index is its column in dm_port_usage, and setup_dm_messages scans exactly 16 rows, so
// adding a type means changing that bound too. interval is 1000 for DM1 and 0 for every other
// type.
const dm_type_rows dm_types[] = {
    {"DM1_MSG", "0xFECA", 1000, LEN_AFTER_PGN, false, true, false, "{/* DM1 */0,0,DM1Handler%s},\n", TX_LIST},
    {"DM2_MSG", "0xFECB", 0, LEN_AFTER_PGN, false, false, false, "{/* DM2 */0, 0,DM2Handler%s},\n", TX_LIST},
    {"DM3_MSG", "65228", 0, LEN_ZERO_AFTER_ENABLE, false, false, true, "{/* DM3 */0,0,DM3Handler%s},\n", TX_ZERO},
    {"DM5_MSG", "0xFECE", 0, LEN_8_AFTER_ENABLE, true, false, false, "{/* DM5 */0,0,DM5Handler%s},\n", TX_8},
    {"DM6_MSG", "0xFECF", 0, LEN_AFTER_PGN, false, false, false, "{/* DM6 */0,0,DM6Handler%s},\n", TX_LIST},
    {"DM11_MSG", "65235", 0, LEN_ZERO_AFTER_ENABLE, true, false, true, "{/* DM11 */0,0,DM11Handler%s},\n", TX_ZERO},
    {"DM12_MSG", "0xFED4", 0, LEN_AFTER_PGN, false, false, false, "{/* DM12 */0,0,DM12Handler%s},\n", TX_LIST},
    {"DM19_MSG", "0xD300", 0, LEN_NONE, true, false, false, "{/* DM19 */0,0,DM19Handler%s},\n", TX_20},
    {"DM24_MSG", "0xFDB6", 0, LEN_NONE, false, false, false, "{/* DM24 */0,0,DM24Handler%s},\n", TX_DM24},
    {"DM25_MSG", "0xFDB7", 0, LEN_NONE, false, false, false, "{/* DM25 */0,0,DM25Handler%s},\n", TX_DM25},
    {"DM23_MSG", "0xFDB5", 0, LEN_AFTER_PGN, false, false, false, "{/* DM23 */0,0,DM23Handler%s},\n", TX_LIST},
    {"DM28_MSG", "0xFD80", 0, LEN_8_AFTER_ENABLE, true, false, false, "{/* DM28 */0,0,DM28Handler%s},\n", TX_LIST},
    {"DM29_MSG", "0x9E00", 0, LEN_8_AFTER_ENABLE, true, false, false, "{/* DM29 */0,0,DM29Handler%s},\n", TX_8},
    {"DM7_30_MSG", "0xA400", 0, LEN_NONE, false, false, false, "{/* DM7_30 */0,(uint8*)&TempBuff%s,0},\n", TX_DM7_30},
    {"DM27_MSG", "0xFD82", 0, LEN_AFTER_PGN, false, false, false, "{/* DM27 */0,0,DM27Handler%s},\n", TX_LIST},
    {"DM32_MSG", "0xA200", 0, LEN_AFTER_PGN, false, false, false, "{/* DM32 */0,0,DM32Handler%s},\n", TX_DM32},
};

// Replaces the first %s with the name. Each format passed here holds one %s; a format without one
// would make find return npos and replace throw std::out_of_range.
std::string format_row(const char* fmt, const std::string& name) {
  std::string s = fmt;
  s.replace(s.find("%s"), 2, name);
  return s;
}

// Counts whole instances only: 20 sub-fields at 9 per instance give 2.
int group_instances(ust_block* b, const char* group, int per_instance) {
  return diag_group(b, group).nsub() / per_instance;
}

// The rows of one listed and enabled DM block.
void write_pgn_rows(const dm_type_rows& t, ust_block* b, ust_block* mgr, int n) {
  // Port 0 writes to table A and port 1 to table B. The transmit slot is bits 12 to 23 of
  // net_table_index, where setup_dm_messages puts it.
  const int port = b->can_port_index();
  const char p = static_cast<char>('A' + port);
  const int slot = (b->net_table_index() >> 12) & 0xFFF;
  rate_group_table[b->rg].n_gather += 1;
  // DM24 needs its manager, and dm_port_manager refuses when the port has none.
  if (t.tx == TX_DM24) dm_port_manager(b);
  // A list takes 2 bytes plus 4 per memory slot, matching the 4 bytes and DataLength += 4 of each
  // dm_write_dtc, so 10 slots give 42. DM32 takes 8 bytes per slot instead: 223 slots give 1784
  // and pass, while 224 give 1792 and are refused.
  int length = 2 + 4 * n;
  if (t.tx == TX_DM32) {
    length = 8 * n;
    // The transport protocol carries at most 1785 bytes.
    if (length > 1785) {
      con("\n\n\n\nERROR: In %s block total size of DM32 message exceeds 1785 byte limit.\n\n\n\n", b->name.c_str());
      coder_exit(2);
    }
  }
  // Every type writes its lines to the J1939 reset piece in this order; only the optional lines
  // vary by row.
  out_file& r = j1939_reset_piece;
  r.print(" J1939%cPgnTxTable[%d].MessageInterval = %d;\n", p, slot, t.interval);
  r.print(" J1939%cPgnTxTable[%d].Pgn = %s;\n", p, slot, t.pgn);
  if (t.length == LEN_AFTER_PGN) r.print(" J1939%cPgnTxTable[%d].DataLength = %d;\n", p, slot, length);
  r.print(" J1939%cPgnTxTable[%d].MessagePriority = 6;\n", p, slot);
  r.print(" J1939%cPgnTxTable[%d].MessageEnable = %s;\n", p, slot, t.enable ? "TRUE" : "FALSE");
  if (t.dm1_lines) {
    r.print(" J1939%cPgnTxTable[%d].DestinationAddress = 255;\n", p, slot);
    r.print(" J1939%cPgnTxTable[%d].Acknowledgement = PGN_ACK_NON;\n", p, slot);
  }
  if (t.length == LEN_ZERO_AFTER_ENABLE) r.print(" J1939%cPgnTxTable[%d].DataLength = 0;\n", p, slot);
  if (t.length == LEN_8_AFTER_ENABLE) r.print(" J1939%cPgnTxTable[%d].DataLength=8;\n", p, slot);
  if (t.ack_last) r.print(" J1939%cPgnTxTable[%d].Acknowledgement = PGN_ACK_NON;\n", p, slot);
  // The handler row uses the same slot number as the transmit row.
  set_handler_row(pgn_handler_rows, slot, format_row(t.handler, b->cname));

  // Transport buffer size. TX_LIST rounds a short list up to 8, so 1 slot (6 bytes) still reserves
  // 8.
  int tx = 0;
  switch (t.tx) {
    case TX_LIST: tx = std::max(length, 8); break;
    case TX_ZERO: tx = 0; break;
    case TX_8: tx = 8; break;
    case TX_20: tx = 20; break;
    case TX_DM32: tx = length; break;
    case TX_DM24: {
      // The handler fills at least 8 bytes; the transport carries 446 SPNs.
      const int spns = static_cast<int>(build_dm_spn_table(mgr, true, true).size());
      if (spns > 446) {
        con("\n\n\n\nERROR: In %s block total size of DM24 message exceeds 1785 byte limit.\n\n\n\n",
            b->name.c_str());
        coder_exit(2);
      }
      tx = std::max(4 * spns, 8);
      break;
    }
    case TX_DM25: tx = dm25_message_size(b); break;
    // DM7_30 reserves 12 bytes per RPTtest instance of 9 sub-fields.
    case TX_DM7_30: tx = 12 * group_instances(b, "RPTtest", 9); break;
  }
  note_j1939_tp_buffers(p, tx, 0, 0, nullptr);
  // DM7_30 is the only type with a receive row. It uses the slot in the low 12 bits of
  // net_table_index and notes an 8-byte receive buffer.
  if (t.tx == TX_DM7_30) {
    const int rslot = b->net_table_index() & 0xFFF;
    r.print(" J1939%cPgnRxTable[%d].Pgn = 0xE300;\n", p, rslot);
    r.print(" J1939%cPgnRxTable[%d].DataLength = 8;\n", p, rslot);
    r.print(" J1939%cPgnRxTable[%d].SourceAddressFilter = 255;\n", p, rslot);
    r.print(" J1939%cPgnRxTable[%d].NewData = FALSE;\n", p, rslot);
    set_handler_row(pgn_rx_handler_rows, rslot, format_row("{/* DM7_30 */ DM7Handler%s,0},\n", b->cname));
    note_j1939_tp_buffers(p, 0, 8, 0, nullptr);
  }
}

}  // namespace

// A linked or true field counts as enabled. Otherwise the template's dir decides: a dir with = or
// > and no < is enabled, so => gives true and <= gives false. A field with no template whose text
// is_true_text rejects is disabled.
bool dm_enabled(const ust_fld& f) {
  if (f.linked() || is_true_text(f.value)) return true;
  return f.tpl && f.tpl->dir.find_first_of("=>") != std::string::npos && f.tpl->dir.find('<') == std::string::npos;
}

const char* dm_text(ust_block* b, const char* field) { return diag_field(b, field).value.c_str(); }

// Scans the network table up to its first empty entry, at most 100 entries, and returns the first
// J1939_NTW whose DM_MANGR field names this manager. If none matches, the manager is refused.
ust_block* dm_network_of(ust_block* mgr) {
  for (int i = 0; i < 100; ++i) {
    ust_block* e = can_network_table[i];
    if (!e) break;
    if (e->type() == "J1939_NTW" && named_block(e, "DM_MANGR") == mgr) return e;
  }
  dm_refuse("ERROR:" + mgr->name + " Not found in Parent.\nMake sure Image is defined in CAN_PORT\n"
            "and CAN_PORT is defined in CHASSIS\n");
}

// Fills the context that the DM generators share: block, manager, network and event manager, and
// the port letter. It also takes the transmit slot from bits 12 to 23 and the receive slot from
// bits 0 to 11 of net_table_index. The network's own table index selects J1939ImagesApp in the
// handlers. Any missing link is refused.
void dm_find(ust_block* d, dm_context& c) {
  c.block = d;
  const int port = d->can_port_index();
  c.mgr = dm_port_manager(d);
  c.net = dm_network_of(c.mgr);
  c.em = named_block(c.mgr, "EVENT_MGR");
  if (!c.em || c.em->type() != "EVENT_MGR") dm_refuse("ERROR: Event manager is not connected.\n");
  c.port = static_cast<char>('A' + port);
  c.tx = (d->net_table_index() >> 12) & 0xFFF;
  c.rx = d->net_table_index() & 0xFFF;
  c.image = c.net->net_table_index();
}

// dm_find runs before the enable tests, so a disabled block with a broken link is still refused.
// The result is false when the block, its manager or the network is disabled, and only enabled
// blocks reach the platform check.
bool dm_lookup(ust_block* d, dm_context& c) {
  dm_find(d, c);
  if (!dm_enabled(diag_field(d, "ENABLE")) || !dm_enabled(diag_field(c.mgr, "ENABLE")) ||
      !dm_enabled(diag_field(c.net, "ACTIVE")))
    return false;
  event_platform_check("EVENT_MGR", d);
  return true;
}

// Opens an if and its brace and leaves both open; dm_write_task closes the brace. Unlike
// gen_dm_mangr's outer condition, this one includes the manager's ENABLE.
std::string dm_enable_condition(const dm_context& c) {
  return std::string("if((") + dm_text(c.net, "ACTIVE") + " == TRUE) && (" + dm_text(c.net, "CAN_NTW_EN") +
         " == TRUE) && (" + dm_text(c.em, "INITDONE") + " == TRUE) && (" + dm_text(c.mgr, "ENABLE") +
         " == TRUE) ){ // enable";
}

std::string dm_tx_row(const dm_context& c) {
  return std::string("J1939") + c.port + "PgnTxTable[" + std::to_string(c.tx) + "]";
}

// The emitted shape starts with the enable condition. With ram_test, an if on EventMgrRamSize != 0
// wraps the block's ENABLE test around body, then inner_else around off_inner, then an else around
// off_middle; without it, only the ENABLE test and inner_else. outer_else surrounds off_outer.
// inner_else and outer_else are printed as given before a brace, so they must be C else forms.
void dm_write_task(const dm_context& c, const dm_task_frame& fr) {
  out_file& f = *f_code;
  f.print("%s\n", dm_enable_condition(c).c_str());
  // Inner lines indent one level deeper when the RAM-size test wraps them.
  const char* in = fr.ram_test ? "      " : "   ";
  if (fr.ram_test) {
    f.print("   if(J1939DmMgr%s.EventMgrRamSize != 0)\n", c.m());
    f.print("   {\n");
  }
  f.print("%sif(%s == TRUE)   //%s  ENABLE\n", in, dm_text(c.block, "ENABLE"), fr.label);
  f.print("%s{\n", in);
  fr.body(f);
  f.print("%s}\n", in);
  f.print("%s%s\n", in, fr.inner_else);
  f.print("%s{\n", in);
  fr.off_inner(f);
  f.print("%s}\n", in);
  if (fr.ram_test) {
    f.print("   }\n");
    f.print("   else\n");
    f.print("   {\n");
    fr.off_middle(f);
    f.print("   }\n");
  }
  f.print("}\n");
  f.print("%s\n", fr.outer_else);
  f.print("{\n");
  fr.off_outer(f);
  f.print("}\n");
}

// Declares and opens DM<type_no>Handler<d> and leaves the body open for the caller. Each call
// resets the row's DataLength through length_reset. Both buffer and *pTempBuff then point at the
// BAM buffer when *pMsgSrc is J1939_ADDR_GLOBAL, and at the RTS buffer otherwise.
void dm_handler_head(const dm_context& c, const char* type_no, const std::string& buffer,
                     const std::vector<std::string>& locals, const char* prototype_end, const char* length_reset) {
  f_hdr.print("extern uint8 DM%sHandler%s(uint8* pMsgSrc,uint8** pTempBuff);%s\n", type_no, c.d(), prototype_end);
  out_file& h = f_vlsp;
  h.print("uint8 DM%sHandler%s(uint8* pMsgSrc,uint8** pTempBuff)\n", type_no, c.d());
  h.print("{\n");
  for (const auto& l : locals) h.print("      %s\n", l.c_str());
  h.print("      %s.%s\n", dm_tx_row(c).c_str(), length_reset);
  h.print("      if(*pMsgSrc != J1939_ADDR_GLOBAL)\n");
  h.print("         *pTempBuff=%s=J1939ImagesApp[%d].TpTxBuffRTS;\n", buffer.c_str(), c.image);
  h.print("      else\n");
  h.print("         *pTempBuff=%s=J1939ImagesApp[%d].TpTxBuffBAM;\n", buffer.c_str(), c.image);
}

// Names the i-th memory slot, so the emitted code needs an index i in scope.
std::string dm_ram(const dm_context& c) { return std::string("J1939DmMgr") + c.m() + ".pEventMgrRam[i]"; }

// Reaches the event's Eventrpt row through the slot's inputNum minus 1, which treats inputNum as
// counting from 1.
std::string dm_rpt(const dm_context& c, const char* member) {
  return std::string("(*J1939DmMgr") + c.m() + ".pEventRpt[" + dm_ram(c) + ".inputNum-1]." + member + ")";
}

// Writes 4 bytes at j and adds 4 to DataLength. Take FMI 3 with SPN 100, stored as 50331748: the
// bytes are 100, then 0. The third byte is bits 16 to 18 of the SPN moved to its top three bits,
// plus the low five bits of the FMI, here 3. The count byte is 127 when fixed; otherwise it is
// numEvents when below 127 and 126 from there up, so 200 events send 126.
void dm_write_dtc(const dm_context& c, const std::string& buf, bool fixed_count, const char* in) {
  const std::string id = std::string("J1939DmMgr") + c.m() + ".pEventMgrID[" + dm_ram(c) + ".inputNum-1]";
  out_file& h = f_vlsp;
  h.print("%s%s[j++] = (uint8)%s;\n", in, buf.c_str(), id.c_str());
  h.print("%s%s[j++] = (uint8)(%s >> 8);\n", in, buf.c_str(), id.c_str());
  h.print("%s%s[j++] = (uint8)(((%s >> 11) & 0xE0) + ((%s >> 24) & 0x1F));\n", in, buf.c_str(), id.c_str(),
          id.c_str());
  if (fixed_count) {
    h.print("%s%s[j++] = 127;\n", in, buf.c_str());
  } else {
    h.print("%sif(%s.numEvents<127)\n", in, dm_ram(c).c_str());
    h.print("%s   %s[j++] = (uint8)%s.numEvents;\n", in, buf.c_str(), dm_ram(c).c_str());
    h.print("%selse\n", in);
    h.print("%s   %s[j++] = 126;\n", in, buf.c_str());
  }
  h.print("%s%s.DataLength+= 4;\n", in, dm_tx_row(c).c_str());
}

// Pads a list to 8 bytes. An empty list (DataLength 2) gets four zero bytes and two 255 bytes; a
// list with one DTC (DataLength 6) gets the two 255 bytes. Longer lists are left alone. When also
// is given, it is added to both branches.
void dm_pad_list(const dm_context& c, const std::string& buf, const char* in, const char* also) {
  out_file& h = f_vlsp;
  const std::string row = dm_tx_row(c);
  h.print("%sif(%s.DataLength==2)\n", in, row.c_str());
  h.print("%s{\n", in);
  h.print("%s   %s[2]=0;\n%s   %s[3]=0;\n%s   %s[4]=0;\n%s   %s[5]=0;\n", in, buf.c_str(), in, buf.c_str(), in,
          buf.c_str(), in, buf.c_str());
  h.print("%s   %s[6]=255;\n%s   %s[7]=255;\n", in, buf.c_str(), in, buf.c_str());
  h.print("%s   %s.DataLength=8;\n", in, row.c_str());
  if (also) h.print("%s   %s\n", in, also);
  h.print("%s}\n", in);
  h.print("%selse if(%s.DataLength==6)\n", in, row.c_str());
  h.print("%s{\n", in);
  h.print("%s   %s[6]=255;\n%s   %s[7]=255;\n", in, buf.c_str(), in, buf.c_str());
  h.print("%s   %s.DataLength=8;\n", in, row.c_str());
  if (also) h.print("%s   %s\n", in, also);
  h.print("%s}\n", in);
}

// For one manager, checks its event manager and memory size, then handles each listed DM block. It
// finds the block type's column in dm_types and refuses a second block of one type on the port. It
// gives the block the manager's port and attributes. When everything is enabled, it takes the next
// transmit slot, and for DM7_30 the next receive slot, from the caller's counters and writes the
// rows. With *tx at 3 the block gets slot 3 and *tx becomes 4.
void setup_dm_messages(ust_block* mgr, int* tx, int* rx) {
  ust_block* em = named_block(mgr, "EVENT_MGR");
  if (!em || em->type() != "EVENT_MGR") dm_refuse("ERROR: Event manager is not connected.\n");
  const int n = event_mgr_size(em).memory;
  // The generated handlers count the memory with 8-bit variables.
  if (n > 255)
    dm_refuse("ERROR:  DM_MANGR " + mgr->name + ": event manager " + em->name + " has " + std::to_string(n) +
              " memory slots; the diagnostic messages serve at most 255.\n");
  const int port = mgr->can_port_index();
  // A network switched off by a constant gets no DM rows: its DM blocks
  // write no handlers.
  bool active = true;
  for (int i = 0; i < 100 && can_network_table[i]; ++i)
    if (can_network_table[i]->type() == "J1939_NTW" && named_block(can_network_table[i], "DM_MANGR") == mgr)
      active = dm_enabled(diag_field(can_network_table[i], "ACTIVE"));
  ust_fld& list = diag_group(mgr, "RPTmsg");
  for (ust_fld& entry : list.sub) {
    ust_block* b = find_block(block_tree, strip_quotes(entry.value));
    // Names that match no block are skipped without a message.
    if (!b) continue;
    const std::string type = b->type();
    int column = -1;
    for (int k = 0; k < 16; ++k)
      if (type == dm_types[k].type) column = k;
    if (column < 0) dm_refuse("ERROR:  " + type + ":  undefined channel type.\n");
    int& used = dm_port_usage[port][column];
    if (used) dm_refuse("ERROR:  " + type + ": already defined in " + mgr->cname + " block.\n");
    used = 1;
    // Port and attributes are copied even for disabled blocks, so dm_port_manager still finds
    // their manager.
    b->can_port_index() = port;
    b->kw[KW_PORT_ATTR1] = mgr->kw[KW_PORT_ATTR1];
    b->kw[KW_PORT_ATTR2] = mgr->kw[KW_PORT_ATTR2];
    if (!active || !dm_enabled(diag_field(mgr, "ENABLE")) || !dm_enabled(diag_field(b, "ENABLE"))) continue;
    int& nti = b->net_table_index();
    // Clears bits 12 to 23 and puts the slot there, keeping the receive slot in the low 12 bits.
    nti = (nti & ~(0xFFF << 12)) | ((*tx)++ << 12);
    if (type == "DM7_30_MSG") nti = (nti & ~0xFFF) | (*rx)++;
    write_pgn_rows(dm_types[column], b, mgr, n);
  }
}

// Memory size of the connected event manager, or 0 when there is none. gen_dm_mangr writes it as
// EventMgrRamSize, the value dm_write_task's RAM test checks.
int dm_event_count(ust_block* mgr) {
  ust_block* em = named_block(mgr, "EVENT_MGR");
  return em ? event_mgr_size(em).memory : 0;
}

// Refuses an unconnected event manager and writes nothing for a disabled manager or an inactive
// network. Otherwise it points J1939DmMgr<m> at the event manager's memory, DM1 and ID tables,
// report rows and input states. It then writes per-pass code that rebuilds the lamp bytes from the
// manager's fields.
void gen_dm_mangr(ust_block* mgr) {
  ust_block* net = dm_network_of(mgr);
  ust_block* em = named_block(mgr, "EVENT_MGR");
  if (!em || em->type() != "EVENT_MGR") dm_refuse("ERROR: Event manager is not connected.\n");
  if (!dm_enabled(diag_field(mgr, "ENABLE")) || !dm_enabled(diag_field(net, "ACTIVE"))) return;
  event_platform_check("EVENT_MGR", mgr);
  const char* m = mgr->cname.c_str();
  const char* e = em->cname.c_str();
  out_file& f = *f_code;
  // The final print of this function closes this opening brace.
  f.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)){ // enable\n", dm_text(net, "ACTIVE"),
          dm_text(net, "CAN_NTW_EN"), dm_text(em, "INITDONE"));
  f_hdr.print(" #define  FLASH_SOLID%s 0 \n", m);
  f_hdr.print(" #define  FLASH_SLOW%s  1 \n", m);
  f_hdr.print(" #define  FLASH_FAST%s  2 \n", m);
  f_hdr.print("extern struct J1939DmMgr J1939DmMgr%s; \n", m);
  f_ram.print("struct J1939DmMgr J1939DmMgr%s; \n", m);
  // pEventMgrID takes the FMI/SPN table that dm_write_dtc splits into bytes; pEventMgrID_ takes
  // the plain ID table.
  f_init.print("J1939DmMgr%s.pEventMgrRam = (struct EventMgr*)&EventMgrMem%s[0];\n", m, e);
  f_init.print("J1939DmMgr%s.pEventMgrID  = (int*)&EventMgrDM1ID%s[0];\n", m, e);
  f_init.print("J1939DmMgr%s.pEventMgrID_ = (int*)&EventMgrID%s[0];\n", m, e);
  f_init.print("J1939DmMgr%s.EventMgrRamSize = %d;\n", m, dm_event_count(mgr));
  f_init.print("J1939DmMgr%s.pEventRpt = (struct EventMgrrpt*)&Eventrpt%s[0];\n", m, e);
  f_init.print("J1939DmMgr%s.pEventInStat = (struct EventrptStat*)&InStat%s[0];\n", m, e);
  f_init.print("J1939DmMgr%s.J1939DmLampSts.DmMgrLampStsBytes=0;\n", m);
  f_init.print("J1939DmMgr%s.J1939DmLampBytes=0;\n", m);

  f.print("   if(%s == TRUE)   //DM_MANGR ENABLE\n", dm_text(mgr, "ENABLE"));
  f.print("   {\n");
  f.print("      struct OBDLampStatus* pLampStatus = &J1939DmMgr%s.J1939DmLampSts.DmMgrLampStsBits;\n", m);
  f.print("      struct J1939DmMgr*    pEventMgr = &J1939DmMgr%s;\n", m);
  // Both lamp words start from 0 on each pass. The eight manager fields are then copied into the
  // status bits, and the lamp masks are applied.
  f.print("      J1939DmMgr%s.J1939DmLampSts.DmMgrLampStsBytes=0;\n", m);
  f.print("      J1939DmMgr%s.J1939DmLampBytes=0;\n", m);
  static const struct {
    const char* member;
    const char* field;
    const char* comment;
  } copies[] = {{"MilLampStatus", "MIL_STATUS", "MIL_STATUS"}, {"RedLampStatus", "RED_STATUS", "RED_STATUS"},
                {"AmberLampStatus", "AMBR_STAT", "AMBR_STAT"},   {"ProtectLampStatus", "PROT_STAT", "PROT_STAT"},
                {"MilLampControl", "MIL_FLASH", "MIL_CNTR"},     {"RedLampControl", "RED_FLASH", "RED_CNTR"},
                {"AmberLampControl", "AMBR_FLASH", "AMBR_CNTR"}, {"ProtectLampControl", "PROT_FLASH", "PROT_CNTR"}};
  for (const auto& k : copies)
    f.print("      pLampStatus->%-19s= %s; //%s \n", k.member, dm_text(mgr, k.field), k.comment);
  static const struct {
    const char* lamp;
    const char* on;
    const char* clear;
    const char* solid;
    const char* slow;
    const char* fast;
  } lamps[] = {{"Protect", "0x01", "0xFFFE", "0x0300", "0xFCFF", "0x0100"},
               {"Amber", "0x04", "0xFFFB", "0x0C00", "0xF3FF", "0x0400"},
               {"Red", "0x10", "0xFFEF", "0x3000", "0xCFFF", "0x1000"},
               {"Mil", "0x40", "0xFFBF", "0xC000", "0x3FFF", "0x4000"}};
  // Status masks come first, then flash-control masks, for the same four lamps in the same order.
  // A TRUE status ORs in its on mask; otherwise its clear mask is ANDed.
  for (const auto& l : lamps) {
    f.print("      if(pLampStatus->%sLampStatus == TRUE)\n", l.lamp);
    f.print("      {\n         pEventMgr->J1939DmLampBytes|=%s;\n      }\n", l.on);
    f.print("      else\n");
    f.print("      {\n         pEventMgr->J1939DmLampBytes&=%s;\n      }\n", l.clear);
  }
  // A control equal to FLASH_SOLID or FLASH_FAST ORs in a mask, and FLASH_SLOW ANDs one. Any other
  // value leaves the bytes unchanged.
  for (const auto& l : lamps) {
    f.print("      if(pLampStatus->%sLampControl == FLASH_SOLID%s)\n", l.lamp, m);
    f.print("      {\n         pEventMgr->J1939DmLampBytes|=%s;\n      }\n", l.solid);
    f.print("      else if(pLampStatus->%sLampControl == FLASH_SLOW%s)\n", l.lamp, m);
    f.print("      {\n         pEventMgr->J1939DmLampBytes&=%s;\n      }\n", l.slow);
    f.print("      else if(pLampStatus->%sLampControl == FLASH_FAST%s)\n", l.lamp, m);
    f.print("      {\n         pEventMgr->J1939DmLampBytes|=%s;\n      }\n", l.fast);
  }
  f.print("   }\n");
  f.print("}\n");
}

// Dispatches by block type. false tells the caller the type is not one of these.
bool dm_block_codegen(const std::string& type, ust_block* b) {
  static const std::unordered_map<std::string, void (*)(ust_block*)> generators = {
      {"DM_MANGR", gen_dm_mangr}, {"DM1_MSG", gen_dm1_msg},   {"DM2_MSG", gen_dm2_msg},
      {"DM3_MSG", gen_dm3_msg},   {"DM5_MSG", gen_dm5_msg},   {"DM6_MSG", gen_dm6_msg},
      {"DM11_MSG", gen_dm11_msg}, {"DM12_MSG", gen_dm12_msg}, {"DM19_MSG", gen_dm19_msg},
      {"DM23_MSG", gen_dm23_msg}, {"DM27_MSG", gen_dm27_msg}, {"DM28_MSG", gen_dm28_msg},
      {"DM29_MSG", gen_dm29_msg}, {"DM32_MSG", gen_dm32_msg}, {"DM7_30_MSG", gen_dm7_30_msg},
      {"DM24_MSG", gen_dm24_msg}, {"DM25_MSG", gen_dm25_msg},
      {"J1939_DMA", gen_j1939_dma}};
  auto it = generators.find(type);
  if (it == generators.end()) return false;
  it->second(b);
  return true;
}

// Returns the index of the first event whose ID equals id, compared as long long through rc_value,
// or -1 when none matches.
int dm_event_of_id(ust_block* em, long long id) {
  const int events = event_mgr_size(em).events;
  for (int k = 0; k < events; ++k)
    if (static_cast<long long>(rc_value(event_field(em, k, EV_ID).value)) == id) return k;
  return -1;
}

// An empty field value is written as 0.
std::string dm_value(const ust_fld& f) { return f.value.empty() ? "0" : f.value; }

// Returns the block named by the field only when it is a WRITE_I; anything else gives null.
ust_block* dm_write_i(const ust_fld& f) {
  ust_block* w = find_block(block_tree, strip_quotes(f.value));
  return w && w->type() == "WRITE_I" ? w : nullptr;
}

// Bytes rounded up: BITS 12 gives 2, BITS 16 gives 2 and BITS 17 gives 3.
int dm_write_i_bytes(ust_block* w) {
  const int bits = static_cast<int>(rc_value(diag_field(w, "BITS").value));
  return bits / 8 + (bits % 8 ? 1 : 0);
}

namespace {

// The mask of the unused bits of a linked IIN; a constant IIN must fit.
void write_i_mask(out_file& f, const dm_context& c, ust_block* w, const char* in) {
  // Widths of 32 or more need no mask. BITS 12 gives mask 0xfff: a linked IIN is ANDed with it in
  // the emitted code, while a constant IIN of 5000 does not fit and is refused.
  const int bits = static_cast<int>(rc_value(diag_field(w, "BITS").value));
  if (bits >= 32) return;
  const ust_fld& iin = diag_field(w, "IIN");
  const unsigned mask = (1u << bits) - 1;
  if (iin.linked()) {
    f.print("%sTempInt%s &= (unsigned int)0x%x;// mask off unused bits\n", in, c.d(), mask);
    return;
  }
  const long long v = static_cast<long long>(rc_value(dm_value(iin)));
  if ((v & mask) != v) dm_refuse("ERROR:IIN is out of its bit range in block " + c.block->name + ".");
}

}  // namespace

// Chooses the value of TempInt<d>. Only byte-multiple widths get the NOT_SUP and ERROR values,
// shifted down into a bits-wide field: BITS 8 gives shift 24, so 0xFF and 0xFE. A linked NOT_SUP
// is tested first, then a linked ERROR, then constant TRUE flags. Other widths always take IIN,
// and the mask is applied after every branch.
void dm_write_i_value(out_file& f, const dm_context& c, ust_block* w) {
  const int bits = static_cast<int>(rc_value(diag_field(w, "BITS").value));
  const int shift = 32 - bits;
  const ust_fld& not_sup = diag_field(w, "NOT_SUP");
  const ust_fld& error = diag_field(w, "ERROR");
  const std::string value = dm_value(diag_field(w, "IIN"));
  const char* d = c.d();
  const bool whole = bits % 8 == 0;
  if (whole && not_sup.linked()) {
    f.print("   if(%s == TRUE)\n", not_sup.value.c_str());
    f.print("      TempInt%s = (0xFF000000 >> %d);\n", d, shift);
    if (error.linked()) {
      f.print("   else if(%s == TRUE) {\n", error.value.c_str());
      f.print("      TempInt%s = (0xFE000000 >> %d);\n", d, shift);
      f.print("      }\n");
    }
    f.print("   else \n");
    f.print("     TempInt%s=%s;\n", d, value.c_str());
  } else if (whole && error.linked()) {
    f.print("   if(%s == TRUE){\n", error.value.c_str());
    f.print("      TempInt%s = (0xFE000000 >> %d);\n", d, shift);
    f.print("      }\n");
    f.print("   else\n");
    f.print("         TempInt%s=%s;\n", d, value.c_str());
  } else if (whole && is_true_text(not_sup.value)) {
    f.print("   TempInt%s = (0xFF000000 >> %d);\n", d, shift);
  } else if (whole && is_true_text(error.value)) {
    f.print("   TempInt%s = (0xFE000000 >> %d);\n", d, shift);
  } else {
    f.print("                        TempInt%s=%s;\n", d, value.c_str());
  }
  write_i_mask(f, c, w, "                      ");
}

// Takes the current IIN without the NOT_SUP and ERROR choices, then applies the same mask.
void dm_write_i_current(out_file& f, const dm_context& c, ust_block* w, const char* in) {
  f.print("%sTempInt%s=%s;\n", in, c.d(), dm_value(diag_field(w, "IIN")).c_str());
  write_i_mask(f, c, w, in);
}

// Checks the same three enables as dm_lookup but resolves only the manager and the network, so no
// event manager is needed.
bool dm_thread_enabled(ust_block* d) {
  ust_block* mgr = dm_port_manager(d);
  return dm_enabled(diag_field(mgr, "ENABLE")) && dm_enabled(diag_field(d, "ENABLE")) &&
         dm_enabled(diag_field(dm_network_of(mgr), "ACTIVE"));
}

// Closes the open block and adds an else whose body, written by off, sits three spaces further in.
void dm_close_with_else(out_file& f, const char* in, const std::function<void(out_file&, const char*)>& off) {
  const std::string inner = std::string(in) + "   ";
  f.print("%s}\n", in);
  f.print("%selse\n", in);
  f.print("%s{\n", in);
  off(f, inner.c_str());
  f.print("%s}\n", in);
}

// Writes routine<dm>(). The first call after start runs call("TRUE") and sets EE_Init. After that,
// each EE_Update request is cleared before call("FALSE") runs, so a request set during the update
// is kept for the next run. On pf_zeph targets outside simulation each call is wrapped in
// ee_update_sem. The UpdateEventEE piece also calls call("FALSE") once EE_Init is set, without the
// semaphore.
void dm_write_ee_routine(const char* routine, const char* dm, const std::function<std::string(const char*)>& call) {
  const bool ee = pf_zeph && !simulate_mode;
  out_file& v = f_vlsp;
  const auto update = [&](const char* init) {
    if (ee) v.print("         VLOS_WaitSemaphore(ee_update_sem, VLOS_NOTIMELIMIT);\n");
    v.print("         %s\n", call(init).c_str());
    if (ee) v.print("         VLOS_SignalSemaphore(ee_update_sem);\n");
  };
  v.print("void %s%s()\n", routine, dm);
  v.print("{\n");
  v.print("      if(EE_Init%s==FALSE)\n", dm);
  v.print("      {\n");
  update("TRUE");
  v.print("         EE_Init%s=TRUE;\n", dm);
  v.print("      }\n");
  v.print("      if(EE_Update%s==TRUE)\n", dm);
  v.print("      {\n");
  v.print("         EE_Update%s=FALSE;\n", dm);
  update("FALSE");
  v.print("      }\n");
  v.print("}\n\n");
  f_UpdateEventEE.print("      if(EE_Init%s==TRUE)//do not save until init is done\n", dm);
  f_UpdateEventEE.print("      {\n");
  f_UpdateEventEE.print("         %s\n", call("FALSE").c_str());
  f_UpdateEventEE.print("      }\n");
}
