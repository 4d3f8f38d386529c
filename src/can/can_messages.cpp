// The CAN message blocks: CAN_WRITE, CAN_READ and CAN_MSG on CANopen, J1939
// and custom networks (their rows in the network's reset function and their
// per-cycle code), and the byte blocks B_PACK8 and B_UNPACK8.
#include "can/can_messages.h"

#include "can/can.h"
#include "can/can_members.h"
#include "can/can_signals.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/sysinfo.h"
#include "core/value_checks.h"

namespace {

enum network_kind { KIND_J1939 = 0, KIND_COPEN = 1, KIND_CUSTOM = 2 };

// True only when the field exists and is wired; a missing field counts as not linked, so callers
// fall through to their constant or default branch.
bool linked(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && f->linked();
}
// A field that is linked never counts here, whatever its value text; only a present, unlinked
// field whose text passes is_true_text does.
bool constant_true(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && !f->linked() && is_true_text(f->value);
}
// Linked, or the constant TRUE.
bool on(ust_block* b, const char* field) { return can_field_enabled(find_block_field(b, field)); }

// The letter comes from the block's own CAN port index, so it is only right once that index has
// been set, which take_signals and setup_can_msg do for the signal blocks.
char letter_of(ust_block* b) { return can_port_letter(b->can_port_index()); }

// The group period in milliseconds.
int period_ms(ust_block* b) { return static_cast<int>(rate_group_table[b->rg].period * base_tick); }

// Any kind other than CANopen or J1939 selects the custom reset piece, so an out-of-range kind is
// treated as custom.
out_file& reset_piece(int kind) {
  return kind == KIND_COPEN ? copen_reset_piece : kind == KIND_J1939 ? j1939_reset_piece : custom_reset_piece;
}

// Only the DATA_ entries that name an existing block come back, unlike data_entries below.
std::vector<ust_block*> signal_blocks(ust_block* b) { return can_group_blocks(b, "RPT", "DATA_"); }

// Every DATA_ entry of the message, also those that name no block.
std::vector<ust_fld*> data_entries(ust_block* b) {
  // The pointers point into the fields of b, so the caller resolves each entry's value to a block
  // itself and must skip entries that name none.
  std::vector<ust_fld*> v;
  for (ust_fld& g : b->flds) {
    // Fields without a template, or whose template is not a kind-1 group named RPT, are passed
    // over.
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != "RPT") continue;
    for (ust_fld& e : g.sub)
      if (e.tpl && e.tpl->name == "DATA_") v.push_back(&e);
  }
  // Entries come back in field order, which is the order their signals are packed or unpacked.
  return v;
}

// The message's signal blocks take its port words (and, for receive and
// triggered messages, its rate group); the total of their widths in bits.
int take_signals(ust_block* b, bool with_rate_group, int (*width)(ust_block*)) {
  // The caller divides the total by 8 for the byte length, e.g. signals of 16 and 8 bits give 24
  // bits and a length of 3; integer division drops a remainder, so 12 bits give 1.
  int bits = 0;
  for (ust_block* s : signal_blocks(b)) {
    // Each signal inherits the message's port, channel, module and chassis words so it generates
    // against the same port rows as its message.
    s->can_port_index() = b->can_port_index();
    s->channel_number() = b->channel_number();
    s->module_number() = b->module_number();
    s->chassis_number() = b->chassis_number();
    // CAN_READ and J1939_MSG pass true so their signals run in the message's rate group; CAN_WRITE
    // passes false and its signals keep their own.
    if (with_rate_group) s->rg = b->rg;
    bits += width(s);
  }
  return bits;
}

}  // namespace

// Only an existing NODE_ID is checked: a non-integer constant is refused, a wired input without a
// reference only warns, and a tunable reference is checked through its HI_LIM, ending the run with
// code 2 when that limit is above limit.
void check_can_node_id(ust_block* b, int limit, const char* note) {
  ust_fld* id = find_block_field(b, "NODE_ID");
  if (!id) return;
  if (is_constant_value(*id) && !integer_text(field_text(*id))) refuse_field_value(b, *id, why_not_integer);
  // A wired input with no reference name has no limit that can be read here, so the check stops
  // after two warnings and the run goes on.
  if (id->linked() && !id->has_refname()) {
    con("\n\n\nWARNING:  Your Limit in %s for NODE_ID may be above the %d limit\n", b->name.c_str(), limit);
    con("WARNING:  The input comes from another block and should be limited to %d\n\n\n", limit);
    return;
  }
  if (!id->has_refname()) return;
  // A reference that names no block, or a block without HI_LIM, leaves the check with nothing to
  // compare.
  ust_block* tune = find_block(block_tree, id->refname());
  ust_fld* hi = tune ? find_block_field(tune, "HI_LIM") : nullptr;
  if (hi) require_number_limit(tune, *hi);
  // The limit is truncated to an int before the compare, e.g. HI_LIM 200 against a limit of 127
  // prints the warnings, the note and exits with 2.
  if (hi && static_cast<int>(rc_value(hi->value)) > limit) {
    con("\n\n\nWARNING:  Your Tunable Limit in %s\n", b->name.c_str());
    con("WARNING:  for NODE_ID is above the %d limit \n", limit);
    if (note) con("%s", note);
    coder_exit(2);
  }
}

namespace {

// The node id of a CANopen message is limited to 127.
void check_copen_node_id(ust_block* b) {
  // The note is printed only when the tunable limit is too high, after the two limit warnings.
  check_can_node_id(b, 127, "WARNING:  J1939 is the only protocol that will support 512\n\n\n");
}

// The transmit COB-ID of PDO number MSG_NMBR (forced into 1..8) of the
// node NODE_ID, at an outer indentation and two blanks more inside.
void pdo_number_sequence(out_file& r, ust_block* b, int indent) {
  // The ID is computed in the generated code at run time, not here: MSG_NMBR is clamped to 1..8;
  // numbers 1-4 give (n<<8)+0x80+node, numbers 5-8 are reduced by 4 and give (n<<8)+0x100+node.
  // E.g. number 3 with node 5 gives 0x385 and number 6 with node 5 gives 0x305; the result goes
  // both to CAN_ID_OUT and to ti1.
  const std::string o(static_cast<size_t>(indent), ' ');
  const std::string i(static_cast<size_t>(indent + 2), ' ');
  const char* out = fv(b, "CAN_ID_OUT");
  const char* node = fv(b, "NODE_ID");
  // Only the field's text is printed here, so a wired MSG_NMBR is clamped at run time on every
  // reset.
  r.print("%sti2 = %s; // CAN_MSG_NUMBER\n\n", o.c_str(), fv(b, "MSG_NMBR"));
  r.print("%s/* Test CAN_MSG_NUMBER input field against limits */\n", o.c_str());
  r.print("%sif (ti2 < 1) {\n", o.c_str());
  r.print("%sti2 = 1; // CAN_MSG_NUMBER forced to 1\n", i.c_str());
  r.print("%s}\n", i.c_str());
  r.print("%selse if (ti2 > 8) {\n", o.c_str());
  r.print("%sti2 = 8; // CAN_MSG_NUMBER forced to 8\n", i.c_str());
  r.print("%s}\n\n", i.c_str());
  r.print("%sif (ti2 < 5) {\n", o.c_str());
  r.print("%s/* CAN_MSG_NUMBER 1 thru 4 */\n", i.c_str());
  r.print("%s%s = (ti2<<8) + 0x0080 + %s;//CAN_ID_OUT\n", i.c_str(), out, node);
  r.print("%sti1 = (ti2<<8) + 0x0080 + %s;\n", i.c_str(), node);
  r.print("%s}\n", i.c_str());
  r.print("%selse {\n", o.c_str());
  r.print("%s/* CAN_MSG_NUMBER 5 thru 8 */\n", i.c_str());
  r.print("%sti2 -= 4; // CAN_MSG_NUMBER reduced by 4\n", i.c_str());
  r.print("%s%s = (ti2<<8) + 0x0100 + %s;//CAN_ID_OUT\n", i.c_str(), out, node);
  r.print("%sti1 = (ti2<<8) + 0x0100 + %s;\n", i.c_str(), node);
  r.print("%s}\n", i.c_str());
}

// A custom network's message takes its identifier from CAN_ID, which must
// be switched on by the constant TRUE.
void require_custom_id(ust_block* b, const char* type, const char* ignored) {
  // A wired or FALSE CAN_ID_EN ends the run with code 2; the ignored text names the fields a
  // custom network does not use.
  if (constant_true(b, "CAN_ID_EN")) return;
  con("\n\n\nWARNING:  When using CUSTOM_NTW block %s - %s\n", type, b->name.c_str());
  con("WARNING:  CAN_ID_EN must be constant TRUE. \n");
  con("WARNING:  CUSTOM_NTW ignores %s\n\n\n", ignored);
  coder_exit(2);
}

// ---------------------------------------------------------------- per-cycle code

// The message's network and its data rows.
struct network_rows {
  // The network block found by find_parent_network from the message's list names.
  ust_block* network = nullptr;
  int kind = KIND_COPEN;
  // The port letter of the message block; 'A' stays only until parent_rows sets it.
  char l = 'A';
  // The message's row in its network table, the low 12 bits of its net-table index.
  int n = 0;
  std::string prefix, table, index;  // index: "[n]"
  // E.g. a J1939 transmit row 3 on port A gives "J1939APgnTxTable[3]", a CANopen transmit row
  // gives "COAFifoTx[3]" and a CANopen receive row "RxPdoBufferA[3]", because its table text is
  // empty.
  std::string row;                   // prefix, letter, table and index
  // Set only for a custom network whose CUSTOM_ID is 0 when the message's ENDIAN is the constant
  // TRUE; it switches packing and unpacking to the TARQO byte order.
  bool tarqo = false;
};

// The message's network by the lists that hold it; its rows are the
// transmit rows, or the receive rows with receive set.
network_rows parent_rows(ust_block* b, std::initializer_list<const char*> groups, bool receive) {
  // The network's type chooses kind, prefix and table; receive picks the receive table names,
  // otherwise the transmit ones.
  network_rows r;
  r.network = find_parent_network(b, groups);
  const std::string& t = r.network->type();
  r.l = letter_of(b);
  // The mask keeps only the low 12 bits, e.g. an index of 0x1005 gives row 5.
  r.n = b->net_table_index() & 0xFFF;
  if (t == "COPEN_NTW") {
    r.kind = KIND_COPEN;
    r.prefix = receive ? "RxPdoBuffer" : "CO";
    r.table = receive ? "" : "FifoTx";
  } else if (t == "J1939_NTW") {
    r.kind = KIND_J1939;
    r.prefix = "J1939";
    r.table = receive ? "PgnRxTable" : "PgnTxTable";
  } else if (t == "CUSTOM_NTW") {
    r.kind = KIND_CUSTOM;
    r.prefix = "CUSTOM";
    r.table = receive ? "IdRxTable" : "IdTxTable";
  } else {
    // A network of any other type is refused, and the message then has no table names of its own.
    can_refuse("ERROR:Invalid Network block %s.\n", b->name.c_str());
  }
  r.index = '[';
  r.index += std::to_string(r.n);
  r.index += ']';
  r.row = r.prefix + r.l + r.table + r.index;
  // CUSTOM_ID is read through rc_value and truncated, so only a value that truncates to 0 selects
  // TARQO order.
  r.tarqo = r.kind == KIND_CUSTOM && static_cast<int>(rc_value(fv(r.network, "CUSTOM_ID"))) == 0 &&
            constant_true(b, "ENDIAN");
  return r;
}

// Any kind other than CANopen or J1939 is named CUSTOM_NTW, matching reset_piece.
const char* network_type_name(int kind) {
  return kind == KIND_COPEN ? "COPEN_NTW" : kind == KIND_J1939 ? "J1939_NTW" : "CUSTOM_NTW";
}

// The network enable must be wired or the constant TRUE; anything else ends the run with code 2.
void refuse_disabled_network(ust_block* b, const network_rows& r) {
  if (on(r.network, "CAN_NTW_EN")) return;
  con("\n");
  con("ERROR: %s   %s CAN_NTW_EN constant false is not allowed.\n\n", network_type_name(r.kind), b->name.c_str());
  coder_exit(2);
}

// Opens the enable test of a message; false when the message is switched
// off by a constant.
bool open_enable(ust_block* b, const network_rows& r, const char* enable) {
  // The network is checked first, so a switched-off network is refused even when the message
  // itself is switched off.
  refuse_disabled_network(b, r);
  // When false no code and no brace is printed, so callers return at once and must not print their
  // closing braces.
  if (!on(b, enable)) return false;
  // The opened brace holds all three tests (network ACTIVE, network enable, message enable); each
  // caller closes it at the end of its per-cycle code.
  f_code->print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)){ // enable\n", fv(r.network, "ACTIVE"),
                can_enable_text(find_block_field(r.network, "CAN_NTW_EN")),
                can_enable_text(find_block_field(b, enable)));
  return true;
}

// The temporary is both declared in the header and defined in RAM; its name comes from the block's
// cname, so each message gets one.
void declare_write_temp(const std::string& temp) {
  f_hdr.print("extern unsigned int %s;\n", temp.c_str());
  f_ram.print("unsigned int %s;\n", temp.c_str());
}

// TARQO order uses its own packer and ignores big_endian; otherwise big_endian is passed as 1 or
// 0. p and q are a cursor kept across all signals of a message: callers use p as the byte length
// and require q to end at 0.
void pack_signal(ust_block* s, bool tarqo, bool big_endian, const std::string& temp, const std::string& prefix,
                 const std::string& table, const std::string& index, const std::string& member, char l, int* p,
                 int* q) {
  if (tarqo)
    pack_can_signals_tarqo(s, s->type(), temp, prefix, table, member, index, l, p, q);
  else
    pack_can_signals(s, s->type(), temp, prefix, table, member, index, l, p, q, big_endian ? 1 : 0);
}

// These four signal types are the only ones a CAN_MSG accepts and the only ones given a simulation
// address when packed.
bool is_write_signal(const std::string& t) {
  return t == "WRITE_B" || t == "WR_BYTE" || t == "WRITE_A" || t == "WRITE_I";
}

// The data words of a COS message's last send, at an indentation.
void cos_words(const std::string& bytes, const char* indent) {
  out_file& c = *f_code;
  for (int w = 0; w < 2; ++w) {
    const int k = 4 * w;
    const char* t = w == 0 ? "ti1" : "ti2";
    c.print("%s%s = 0;\n", indent, t);
    c.print("%s%s = %s[%d]<<24;\n", indent, t, bytes.c_str(), k);
    c.print("%s%s |= %s[%d]<<16;\n", indent, t, bytes.c_str(), k + 1);
    c.print("%s%s |= %s[%d]<<8;\n", indent, t, bytes.c_str(), k + 2);
    c.print("%s%s |= %s[%d];\n", indent, t, bytes.c_str(), k + 3);
  }
}

// The J1939 copy of the sent words, written from the row's data bytes.
void j1939_stored_copy(char l, int n, const char* cname, const char* indent) {
  // Same packing as cos_words, but read from the J1939 transmit row's data, and the result is then
  // stored as the last sent words.
  out_file& c = *f_code;
  for (int w = 0; w < 2; ++w) {
    const int k = 4 * w;
    const char* t = w == 0 ? "ti1" : "ti2";
    c.print("%s%s = 0;\n", indent, t);
    c.print("%s%s =  J1939%cPgnTxTable[%d].Data[%d]<<24;\n", indent, t, l, n, k);
    c.print("%s%s |= J1939%cPgnTxTable[%d].Data[%d]<<16;\n", indent, t, l, n, k + 1);
    c.print("%s%s |= J1939%cPgnTxTable[%d].Data[%d]<<8;\n", indent, t, l, n, k + 2);
    c.print("%s%s |= J1939%cPgnTxTable[%d].Data[%d];\n", indent, t, l, n, k + 3);
  }
  // Storing these words is what lets the next cycle's compare see no change until the data moves
  // again.
  c.print("%s%s_COS_H =  ti1;        \n", indent, cname);
  c.print("%s%s_COS_L =  ti2;        \n", indent, cname);
}

// The J1939 identifier: a PDU1 group (PF below 240) is sent to the row's
// destination address.
void j1939_identifier(const std::string& row, const char* if_indent, const char* ti_indent, const char* else_ti) {
  // The PF is bits 8-15 of Pgn. Below 240 the low byte is replaced by the destination address,
  // e.g. Pgn 0xEF00 gives 0xEF00 plus the address; at 240 or above the Pgn goes out as is, e.g.
  // 0xFEF1. The three indents are for the if and else lines, the then line and the else line.
  out_file& c = *f_code;
  const char* r = row.c_str();
  c.print("%sif (((%s.Pgn>>8)&0xFF)<240)\n", if_indent, r);
  c.print("%sti1 = (%s.Pgn&0x3FF00)+%s.DestinationAddress;\n", ti_indent, r, r);
  c.print("%selse\n", if_indent);
  c.print("%sti1 = %s.Pgn;\n", else_ti, r);
}

// The head of the no-change branch of a COS message with a time-out.
void no_change_head(ust_block* b, int period, bool copen) {
  // Each unchanged cycle adds the group period to PORT; a COS_TMOUT of 0 holds PORT at 0, and once
  // PORT reaches COS_TMOUT a block is opened that the caller fills with the resend and closes.
  // E.g. a 10 ms period with COS_TMOUT 100 resends on the tenth unchanged cycle.
  out_file& c = *f_code;
  const char* port = fv(b, "PORT");
  const char* tmout = fv(b, "COS_TMOUT");
  // The CANopen branch sits three blanks deeper than the J1939 and custom one.
  const std::string o = copen ? "      " : "   ";
  const std::string i = o + "   ";
  const std::string k = i + "   ";
  c.print("%selse { //No data changed\n", o.c_str());
  c.print("%s%s += %d;//PORT\n", i.c_str(), port, period);
  c.print("%sif (%s == 0)  // COS_TMOUT == 0  - Don't use timeout\n", i.c_str(), tmout);
  c.print("%s{\n", k.c_str());
  c.print("%s%s = 0;\n", k.c_str(), port);
  c.print("%s}\n", k.c_str());
  c.print("%selse if (%s >= %s)  // PORT >= COS_TMOUT\n", i.c_str(), port, tmout);
  c.print("%s{\n", k.c_str());
}

// A missing field means no time-out; a wired field, or a constant that is not 0, turns on the
// resend branch and the PORT resets.
bool cos_timeout_active(ust_block* b) {
  ust_fld* f = find_block_field(b, "COS_TMOUT");
  return f && (f->linked() || rc_value(f->value) != 0.0);
}

// The PDO send; 0xff stands for a message without data bytes.
void copen_send(const char* indent, const char* tail, char l, int pdo, int length) {
  // The length is the byte count from packing; 0 is sent as 0xff.
  if (length == 0)
    f_code->print("%sCanOpenSendPdoNow(CANPORT_%c,%d,0xff);%s\n", indent, l, pdo, tail);
  else
    f_code->print("%sCanOpenSendPdoNow(CANPORT_%c,%d,%d);%s\n", indent, l, pdo, length, tail);
}

// CANopen data lives in the row itself; ASYNC sends on every enabled cycle, CYCLIC only sets the
// mapped length and the transmission type, COS sends on change (and on time-out when one is set),
// and ONREQUEST is refused.
void can_write_send_copen(ust_block* b, const network_rows& r, const std::string& type, int length, int period) {
  out_file& c = *f_code;
  const char* cn = b->cname.c_str();
  const std::string bytes = r.row;
  const bool timeout = cos_timeout_active(b);
  // MSG_TYPE is compared with the quotes kept in the field's value text.
  if (type == "\"ASYNC\"") {
    // PDO numbers start at 1, so table row n sends PDO n+1.
    copen_send("      ", " ", r.l, r.n + 1, length);
  } else if (type == "\"CYCLIC\"") {
    // The PDO's mapped sub-index count follows the packed length on every cycle.
    c.print("   TxPdoMappingParms%c%d.SubIndex = %d;\n", r.l, r.n, length);
    // SYNC_SKIP above 240 is capped at 240 as the transmission type.
    c.print("   if(%s > 240)\n", fv(b, "SYNC_SKIP"));
    c.print("      TxPdoCommunicationTable%c%d.TransmissionType = 240;\n", r.l, r.n);
    c.print("   else\n");
    c.print("      TxPdoCommunicationTable%c%d.TransmissionType = %s;\n", r.l, r.n, fv(b, "SYNC_SKIP"));
  } else if (type == "\"COS\"") {
    cos_words(bytes, "   ");
    c.print("      if((ti1 != %s_COS_H)||(ti2 != %s_COS_L)){\n", cn, cn);
    copen_send("            ", "", r.l, r.n + 1, length);
    if (timeout) c.print("         %s = 0;\n", fv(b, "PORT"));
    c.print("      }\n");
    if (timeout) {
      no_change_head(b, period, true);
      copen_send("         ", "", r.l, r.n + 1, length);
      c.print("            %s = 0;\n", fv(b, "PORT"));
      c.print("            }\n");
      c.print("      }\n");
    }
    // The words are rebuilt and stored after the send branches, whether or not a send happened.
    cos_words(bytes, "   ");
    c.print("   %s_COS_H =  ti1;        \n", cn);
    c.print("   %s_COS_L =  ti2;        \n", cn);
  } else if (type == "\"ONREQUEST\"") {
    can_refuse("ERROR:%s Can not be defined as ONREQUEST in CanOpen\n", b->name.c_str());
  }
}

// J1939 and custom messages send through their table rows: ASYNC sends every enabled cycle, COS
// sends on change and on time-out, while CYCLIC and ONREQUEST only set MessageEnable from
// CAN_WR_EN and print no send.
void can_write_send_table(ust_block* b, const network_rows& r, const std::string& type, int period) {
  out_file& c = *f_code;
  const char* cn = b->cname.c_str();
  const char* row = r.row.c_str();
  const std::string bytes = r.row + ".Data";
  const bool j1939 = r.kind == KIND_J1939;
  const bool timeout = cos_timeout_active(b);
  const char* port = fv(b, "PORT");
  // With a wired NODE_ID the destination is rebuilt every cycle as NODE_ID plus the low byte of
  // Pgn, as at reset.
  if (j1939 && linked(b, "NODE_ID"))
    c.print("   %s.DestinationAddress = %s+(uint8)(%s.Pgn&0xFF);\n", row, fv(b, "NODE_ID"), row);
  if (type == "\"ASYNC\"") {
    if (j1939) {
      j1939_identifier(r.row, "   ", "      ", "      ");
      c.print("   J1939TxPgnNow(CANPORT_%c,ti1);// ASYNC\n", r.l);
    } else {
      c.print("   CustomTxIdNow(CANPORT_%c,%s.Id);// ASYNC\n", r.l, row);
    }
  } else if (type == "\"COS\"") {
    cos_words(bytes, "   ");
    c.print("   if((ti1 != %s_COS_H)||(ti2 != %s_COS_L)){\n", cn, cn);
    if (j1939) {
      j1939_identifier(r.row, "   ", "      ", "      ");
      c.print("      J1939TxPgnNow(CANPORT_%c,ti1);\n", r.l);
      if (timeout) c.print("      %s = 0;\n", port);
      // J1939 stores its last sent words from the table row's data bytes.
      j1939_stored_copy(r.l, r.n, cn, "   ");
    } else {
      c.print("      CustomTxIdNow(CANPORT_%c,%s.Id);\n", r.l, row);
      if (timeout) c.print("      %s = 0;\n", port);
      // Custom rows rebuild the words from the same data bytes before storing them.
      cos_words(bytes, "   ");
      c.print("      %s_COS_H =  ti1;        \n", cn);
      c.print("      %s_COS_L =  ti2;        \n", cn);
    }
    c.print("      }// COS\n");
    if (timeout) {
      no_change_head(b, period, false);
      if (j1939) {
        j1939_identifier(r.row, "         ", "           ", "            ");
        c.print("         J1939TxPgnNow(CANPORT_%c,ti1);\n", r.l);
        c.print("         %s = 0;\n", port);
        j1939_stored_copy(r.l, r.n, cn, "         ");
      } else {
        c.print("         CustomTxIdNow(CANPORT_%c,%s.Id);\n", r.l, row);
        c.print("         %s = 0;\n", port);
        cos_words(bytes, "   ");
        c.print("         %s_COS_H =  ti1;        \n", cn);
        c.print("         %s_COS_L =  ti2;        \n", cn);
      }
      c.print("         }\n");
      c.print("      }\n");
    }
  } else if (type == "\"CYCLIC\"") {
    c.print("   %s.MessageEnable = %s;// CYCLIC\n", row, fv(b, "CAN_WR_EN"));
  } else if (type == "\"ONREQUEST\"") {
    c.print("   %s.MessageEnable = %s;// ONREQUEST\n", row, fv(b, "CAN_WR_EN"));
  }
}

}  // namespace

// ---------------------------------------------------------------- CAN_WRITE

void setup_can_write(ust_block* b, int, int kind, int) {
  // Each CAN_WRITE counts one more gather in its rate group.
  ++rate_group_table[b->rg].n_gather;
  out_file& r = reset_piece(kind);
  const char* out = fv(b, "CAN_ID_OUT");
  const char* id = fv(b, "CAN_ID");
  // CAN_ID_EN picks the ID three ways: wired selects at run time between CAN_ID and the PDO number
  // sequence, the constant TRUE takes CAN_ID, and anything else uses the PDO number sequence
  // alone.
  if (kind == KIND_COPEN) {
    check_copen_node_id(b);
    if (linked(b, "CAN_ID_EN")) {
      r.print("      if(%s == TRUE){//CAN_ID_EN\n", fv(b, "CAN_ID_EN"));
      r.print("         %s = %s;//CAN_ID_OUT = CAN_ID\n", out, id);
      r.print("         ti1 = %s;\n", id);
      r.print("         }\n");
      r.print("      else {\n");
      pdo_number_sequence(r, b, 9);
      r.print("         }\n");
    } else if (constant_true(b, "CAN_ID_EN")) {
      r.print("      %s = %s;//CAN_ID_OUT\n", out, id);
      r.print("      ti1 = %s;\n", id);
    } else {
      pdo_number_sequence(r, b, 7);
    }
  } else if (kind == KIND_J1939) {
    // On J1939 MSG_NMBR is the PGN itself; ti1 carries it into the row's Pgn below.
    r.print("      ti1 = %s;\n", fv(b, "MSG_NMBR"));
    r.print("      %s = %s;//CAN_ID_OUT\n", out, fv(b, "MSG_NMBR"));
  } else {
    // Marks the port's rate group as used by a custom message.
    custom_rg_usage[b->can_port_index()][b->rg] = 1;
    require_custom_id(b, "CAN_WRITE", "MSG_NMBR and PRIORITY");
    r.print("      %s = %s;//CAN_ID_OUT\n", out, id);
    r.print("      ti1 = %s;\n", id);
  }
  // Signals keep their own rate groups here; the length in bytes is written to the J1939 and
  // custom rows.
  const int length = take_signals(b, false, can_write_signal_bits) / 8;

  const std::string type = fv(b, "MSG_TYPE");
  const char l = letter_of(b);
  const int n = b->net_table_index() & 0xFFF;
  const int period = period_ms(b);
  const char* skip = fv(b, "SYNC_SKIP");
  // Only a COS message with an active time-out clears its PORT counter at reset.
  const bool cos_port = type == "\"COS\"" && cos_timeout_active(b);
  if (kind == KIND_COPEN) {
    // CYCLIC uses SYNC_SKIP as the transmission type, capped at 240; ASYNC and COS use 0xFE, and
    // other types set no transmission type.
    if (type == "\"CYCLIC\"") {
      r.print("      if(%s > 240)\n", skip);
      r.print("         TxPdoCommunicationTable%c%d.TransmissionType = 240;\n", l, n);
      r.print("      else\n");
      r.print("         TxPdoCommunicationTable%c%d.TransmissionType = %s;\n", l, n, skip);
    } else if (type == "\"ASYNC\"" || type == "\"COS\"") {
      r.print("      TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", l, n);
      if (cos_port) r.print("      %s = 0;\n", fv(b, "PORT"));
    }
  } else if (kind == KIND_J1939) {
    if (type == "\"CYCLIC\"") {
      r.print("      J1939%cPgnTxTable[%d].MessageEnable = %s;\n", l, n, fv(b, "CAN_WR_EN"));
      // The interval is SYNC_SKIP times the period in ms, capped at 65535, e.g. SYNC_SKIP 5 with a
      // 20 ms group gives 100.
      r.print("      if((%s*%d) > 65535)\n", skip, period);
      r.print("         J1939%cPgnTxTable[%d].MessageInterval = 65535;\n", l, n);
      r.print("      else\n");
      r.print("         J1939%cPgnTxTable[%d].MessageInterval = %s * %d;\n", l, n, skip, period);
    } else {
      // Every non-cyclic J1939 message gets an interval of 0.
      r.print("      J1939%cPgnTxTable[%d].MessageInterval = 0;\n", l, n);
      if (cos_port) r.print("      %s = 0;\n", fv(b, "PORT"));
    }
    r.print("      J1939%cPgnTxTable[%d].Pgn = ti1;\n", l, n);
    r.print("      J1939%cPgnTxTable[%d].MessagePriority = %s;\n", l, n, fv(b, "PRIORITY"));
    r.print("      J1939%cPgnTxTable[%d].DataLength = %d;\n", l, n, length);
    // Each transmit row gets an empty handler row at its own index.
    set_handler_row(pgn_handler_rows, n, "{/*CAN_WRITE */0,0,0},\n");
    // Records the transmit length for the port's transport sizes; the receive size passed is 0.
    note_j1939_tp_buffers(l, length, 0, 0, nullptr);
    // The destination is NODE_ID plus the low byte of the Pgn just set, so this must come after
    // the Pgn line.
    r.print("   J1939%cPgnTxTable[%d].DestinationAddress = %s+(uint8)((J1939%cPgnTxTable[%d].Pgn)&0xFF);\n", l, n,
            fv(b, "NODE_ID"), l, n);
  } else {
    // CYCLIC sets enable, interval and RateGroup to the period; ONREQUEST and COS use interval 0
    // and RateGroup 0; any other type (ASYNC) uses interval 0 with RateGroup set to the period.
    if (type == "\"CYCLIC\"") {
      r.print("      CUSTOM%cIdTxTable[%d].MessageEnable = %s;\n", l, n, fv(b, "CAN_WR_EN"));
      r.print("      if((%s*%d) > 65535)\n", skip, period);
      r.print("         CUSTOM%cIdTxTable[%d].MessageInterval = 65535;\n", l, n);
      r.print("      else\n");
      r.print("         CUSTOM%cIdTxTable[%d].MessageInterval = %s * %d;\n", l, n, skip, period);
      r.print("      CUSTOM%cIdTxTable[%d].RateGroup = %d;\n", l, n, period);
    } else if (type == "\"ONREQUEST\"" || type == "\"COS\"") {
      r.print("      CUSTOM%cIdTxTable[%d].MessageInterval = 0;\n", l, n);
      r.print("      CUSTOM%cIdTxTable[%d].RateGroup = 0;\n", l, n);
      if (cos_port) r.print("      %s = 0;\n", fv(b, "PORT"));
    } else {
      r.print("      CUSTOM%cIdTxTable[%d].MessageInterval = 0;\n", l, n);
      r.print("      CUSTOM%cIdTxTable[%d].RateGroup = %d;\n", l, n, period);
    }
    r.print("      CUSTOM%cIdTxTable[%d].Id = ti1;\n", l, n);
    r.print("      CUSTOM%cIdTxTable[%d].DataLength = %d;\n", l, n, length);
  }
}

// The message is found through the RPTpdo or RPTtx lists and uses the transmit rows.
void gen_can_write(ust_block* b) {
  out_file& c = *f_code;
  const network_rows r = parent_rows(b, {"RPTpdo", "RPTtx"}, false);
  const char* cn = b->cname.c_str();
  const std::string type = fv(b, "MSG_TYPE");
  // The COS words are declared before the enable test, so they exist even when a constant switches
  // the message off.
  if (type == "\"COS\"") {
    f_ram.print("int %s_COS_H;\n", cn);
    f_ram.print("int %s_COS_L;\n", cn);
    f_hdr.print("extern int %s_COS_H;\n", cn);
    f_hdr.print("extern int %s_COS_L;\n", cn);
  }
  if (!open_enable(b, r, "CAN_WR_EN")) return;
  // CAN_ID_OUT follows the row's Pgn or Id every cycle, so a change made at reset shows up.
  if (r.kind == KIND_J1939) c.print("   %s = %s.Pgn;\n", fv(b, "CAN_ID_OUT"), r.row.c_str());
  if (r.kind == KIND_CUSTOM) c.print("   %s = %s.Id;\n", fv(b, "CAN_ID_OUT"), r.row.c_str());
  if (r.tarqo) c.print("// TARQO data order\n");
  // CANopen rows hold the bytes themselves; the other tables keep them in .Data.
  const std::string member = r.kind == KIND_COPEN ? "" : ".Data";
  const std::string bytes = r.row + member;
  // All 8 bytes are cleared each cycle so bits no signal writes go out as 0.
  for (int k = 0; k < 8; ++k) c.print("   %s[%d] = 0;\n", bytes.c_str(), k);

  const std::string temp = b->cname + "_TEMP_I";
  declare_write_temp(temp);
  const bool big = constant_true(b, "ENDIAN");
  int p = 0, q = 0;
  for (ust_fld* e : data_entries(b)) {
    // In simulation every signal packs from byte 0 again, with that byte cleared first.
    if (simulate_mode) {
      p = 0;
      c.print("\n   %s[0] = 0;\n", bytes.c_str());
    }
    ust_block* s = find_block(block_tree, e->value);
    // Entries that name no block are skipped.
    if (!s) continue;
    if (simulate_mode && is_write_signal(s->type())) take_sim_address(s, 0xF8000000UL);
    pack_signal(s, r.tarqo, big, temp, r.prefix, r.table, r.index, member, r.l, &p, &q);
  }
  // After all signals the bit remainder must be 0 and at most 8 bytes used, or the block is
  // refused.
  if (q != 0 || p > 8) can_refuse("ERROR:invalid CAN_WRITE size in block %s.\n", b->name.c_str());

  const int period = period_ms(b);
  // The packed byte count p is the CANopen PDO length.
  if (r.kind == KIND_COPEN)
    can_write_send_copen(b, r, type, p, period);
  else
    can_write_send_table(b, r, type, period);

  // CANopen closes the image enable; a CYCLIC PDO also gets an else branch that, on an active
  // network with the message off, sets its transmission type back to 0xFE.
  if (r.kind == KIND_COPEN) {
    c.print("   } // Image enable CO\n");
    if (type == "\"CYCLIC\"") {
      c.print("else if (%s == TRUE){// enable\n", fv(r.network, "ACTIVE"));
      c.print("   TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", r.l, r.n);
      c.print("   } // enable\n");
    }
  } else {
    // On J1939 and custom tables a message switched off at run time on an active network has its
    // MessageEnable cleared.
    c.print("   } // enable\n");
    c.print("else if (%s == TRUE){// enable\n", fv(r.network, "ACTIVE"));
    c.print("   %s.MessageEnable = FALSE;\n", r.row.c_str());
    c.print("   } // enable\n");
  }
}

// ---------------------------------------------------------------- CAN_READ

void setup_can_read(ust_block* b, int, int kind, int) {
  // Each CAN_READ counts one more gather in its rate group.
  ++rate_group_table[b->rg].n_gather;
  out_file& r = reset_piece(kind);
  const char* out = fv(b, "CAN_ID_OUT");
  const char* id = fv(b, "CAN_ID");
  const char* msg_to = fv(b, "MSG_TO");
  if (kind == KIND_COPEN) {
    check_copen_node_id(b);
    // MSG_TO starts FALSE at every reset on all three network kinds.
    r.print("      %s = FALSE;  // MSG_TO\n", msg_to);
    if (linked(b, "CAN_ID_EN")) {
      r.print("      if(%s == TRUE){\n", fv(b, "CAN_ID_EN"));
      r.print("         %s = %s;//CAN_ID_OUT\n", out, id);
      r.print("         ti1 = %s;\n", id);
      r.print("         }\n");
      r.print("      else{\n");
      pdo_number_sequence(r, b, 9);
      r.print("         }\n");
    } else if (constant_true(b, "CAN_ID_EN")) {
      r.print("      %s = %s;//CAN_ID_OUT\n", out, id);
      r.print("      ti1 = %s;\n", id);
    } else {
      // This sequence starts at an indent of 6, one blank less than the same case of CAN_WRITE.
      pdo_number_sequence(r, b, 6);
    }
  } else if (kind == KIND_J1939) {
    r.print("      %s = FALSE;  // MSG_TO\n", msg_to);
    r.print("      ti1 = %s;\n", fv(b, "MSG_NMBR"));
    r.print("      %s = %s;//CAN_ID_OUT\n", out, fv(b, "MSG_NMBR"));
  } else {
    custom_rg_usage[b->can_port_index()][b->rg] = 1;
    r.print("      %s = FALSE;  // MSG_TO\n", msg_to);
    require_custom_id(b, "CAN_READ", "MSG_NMBR and NODE_ID");
    r.print("      %s = %s;//CAN_ID_OUT\n", out, id);
    r.print("      ti1 = %s;\n", id);
  }
  // Signals take the message's rate group, so they unpack in the cycle that reads the message.
  const int length = take_signals(b, true, can_read_signal_bits) / 8;
  const char l = letter_of(b);
  const int n = b->net_table_index() & 0xFFF;
  if (kind == KIND_COPEN) {
    // Every CANopen receive PDO gets transmission type 0xFE, whatever MSG_TYPE holds.
    r.print("      RxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", l, n);
  } else if (kind == KIND_J1939) {
    r.print("      J1939%cPgnRxTable[%d].Pgn = ti1;\n", l, n);
    r.print("      J1939%cPgnRxTable[%d].DataLength = %d;\n", l, n, length);
    note_j1939_tp_buffers(l, 0, length, 0, nullptr);
    // Frames are filtered on NODE_ID as source address; READ_ID starts as NODE_ID and is
    // overwritten each cycle with the sender's address.
    r.print("      J1939%cPgnRxTable[%d].SourceAddressFilter = %s;\n", l, n, fv(b, "NODE_ID"));
    r.print("      %s = %s; // READ_ID = NODE_ID\n", fv(b, "READ_ID"), fv(b, "NODE_ID"));
    // Each receive row gets an empty handler row at its own index.
    set_handler_row(pgn_rx_handler_rows, n, "{0,0},\n");
  } else {
    r.print("      CUSTOM%cIdRxTable[%d].Id = ti1;\n", l, n);
    r.print("      CUSTOM%cIdRxTable[%d].DataLength = %d;\n", l, n, length);
  }
}

namespace {

// The per-cycle code of a receive message: new-data fetch, the signals,
// the data rate, and the defaults once the message times out.
void receive_code(ust_block* b, const network_rows& r, read_style style) {
  // Used by CAN_READ and J1939_MSG; the style passes through to unpacking and defaults.
  out_file& c = *f_code;
  if (!open_enable(b, r, "CAN_RD_EN")) return;
  // CANopen marks new data in PdoReceived and keeps its bytes in RxPdoBuffer; the other tables use
  // NewData and Data.
  const char* fresh = r.kind == KIND_COPEN ? ".PdoReceived" : ".NewData";
  const std::string bytes = r.row + (r.kind == KIND_COPEN ? ".RxPdoBuffer" : ".Data");
  const char* row = r.row.c_str();
  const char* new_data = fv(b, "NEW_DATA");
  // In simulation the flag is forced TRUE so the signals are unpacked every cycle.
  if (simulate_mode) c.print("   %s%s = TRUE;\n", row, fresh);
  // The flag is copied into NEW_DATA and cleared within one disable and restore pair, and
  // everything after works on the copy.
  c.print("   disable(&ps);\n");
  c.print("   if ((%s = %s%s) == TRUE) // NEW_DATA\n", new_data, row, fresh);
  c.print("   {\n");
  c.print("      %s%s = FALSE;\n", row, fresh);
  c.print("   }\n");
  c.print("   restore(ps);\n");
  c.print("   if(%s == TRUE){ // if NEW_DATA == TRUE\n", new_data);
  // J1939 reports the actual sender's source address in READ_ID.
  if (r.kind == KIND_J1939) c.print("      %s = %s.SourceAddress;//    producers SourceAddress\n", fv(b, "READ_ID"), row);

  const bool big = constant_true(b, "ENDIAN");
  // TARQO order wins over ENDIAN; otherwise a constant TRUE ENDIAN gives Motorola order and
  // anything else Intel order.
  const can_order order = r.tarqo ? can_order::tarqo : big ? can_order::motorola : can_order::intel;
  int p = 0, q = 0;
  for (ust_fld* e : data_entries(b)) {
    if (simulate_mode) p = 0;
    ust_block* s = find_block(block_tree, e->value);
    if (!s) continue;
    // Each signal has its own temporary, named after the signal block.
    const std::string temp = s->cname + "_TEMP_I";
    declare_read_temp(s, temp);
    if (simulate_mode) take_sim_address(s, 0xF0000000UL);
    unpack_can_signal(s, temp, bytes, order, big, &p, &q, style);
  }
  // Same size rule as CAN_WRITE: no remaining bits and at most 8 bytes.
  if (q != 0 || p > 8) can_refuse("ERROR:invalid CAN_READ size in block %s.\n", b->name.c_str());

  const int period = period_ms(b);
  const char* rate = fv(b, "DATA_RATE");
  const char* old = fv(b, "OLD_DATA");
  const char* msg_to = fv(b, "MSG_TO");
  // DATA_RATE is a running average of the time between messages: rate = (rate*9 + OLD_DATA +
  // period) / 10, e.g. rate 10 with OLD_DATA 0 and a 10 ms period stays 10, while after three
  // silent cycles OLD_DATA is 30 and the rate becomes 13.
  c.print("      %s = REAL_DIV(REAL_ADD(REAL_MUL(%s,%s),(REAL)(%s + %d)),%s);//DATA_RATE\n", rate, rate,
          rclookup(9.0).c_str(), old, period, rclookup(10.0).c_str());
  c.print("      %s = 0;//OLD_DATA\n", old);
  c.print("      %s = FALSE;//MSG_TO\n", msg_to);
  c.print("      } //New Data == TRUE\n");
  c.print("   else { //New Data == FALSE\n");
  // Without new data OLD_DATA grows by the period; once it reaches TIMEOUT, MSG_TO is set and the
  // defaults are written only that once, because MSG_TO stays TRUE until the next message clears
  // it.
  c.print("      %s += %d;//OLD_DATA\n", old, period);
  c.print("      if (%s == FALSE)  // MSG_TO\n", msg_to);
  c.print("         {\n");
  c.print("         if (%s >= %s)  // OLD_DATA >= TIMEOUT\n", old, fv(b, "TIMEOUT"));
  c.print("            {\n");
  c.print("            %s = TRUE;//MSG_TO\n", msg_to);
  // The defaults are written for every signal block of the message.
  for (ust_block* s : signal_blocks(b)) can_signal_defaults(s, s->cname + "_TEMP_I", style);
  c.print("            }\n");
  c.print("         }\n");
  c.print("      } //New Data == FALSE\n");
  c.print("   } // Image enable \n");
}

}  // namespace

// Receive rows found through the RPTpdo or RPTrcv lists.
void gen_can_read(ust_block* b) { receive_code(b, parent_rows(b, {"RPTpdo", "RPTrcv"}, true), read_style::can_read); }

// ---------------------------------------------------------------- J1939_MSG

void setup_j1939_msg(ust_block* b, int, int, int) {
  // Same reset lines as a J1939 CAN_READ, but written to the general receive table PgnGenRxTable.
  ++rate_group_table[b->rg].n_gather;
  out_file& r = j1939_reset_piece;
  r.print("      %s = FALSE;  // MSG_TO\n", fv(b, "MSG_TO"));
  r.print("      ti1 = %s;\n", fv(b, "MSG_NMBR"));
  r.print("      %s = %s;//CAN_ID_OUT\n", fv(b, "CAN_ID_OUT"), fv(b, "MSG_NMBR"));
  const int length = take_signals(b, true, can_read_signal_bits) / 8;
  const char l = letter_of(b);
  const int n = b->net_table_index() & 0xFFF;
  r.print("      J1939%cPgnGenRxTable[%d].Pgn = ti1;\n", l, n);
  r.print("      J1939%cPgnGenRxTable[%d].DataLength = %d;\n", l, n, length);
  note_j1939_tp_buffers(l, 0, length, 0, nullptr);
  r.print("      J1939%cPgnGenRxTable[%d].SourceAddressFilter = %s;\n", l, n, fv(b, "NODE_ID"));
  r.print("      %s = %s; // READ_ID = NODE_ID\n", fv(b, "READ_ID"), fv(b, "NODE_ID"));
}

void gen_j1939_msg(ust_block* b) {
  // parent_rows gives PgnRxTable, so the table and the row text built from it are replaced before
  // unpacking.
  network_rows r = parent_rows(b, {"RPTrcv"}, true);
  r.table = "PgnGenRxTable";
  r.row = r.prefix + r.l + r.table + r.index;
  receive_code(b, r, read_style::j1939_msg);
}

// ---------------------------------------------------------------- CAN_MSG

void setup_can_msg(ust_block* b, int, int) {
  // Marks a custom rate group even for CAN_MSG on other networks, as no network kind is passed in
  // here.
  custom_rg_usage[b->can_port_index()][b->rg] = 1;
  ++rate_group_table[b->rg].n_gather;
  for (ust_block* s : signal_blocks(b)) {
    s->chassis_number() = b->chassis_number();
    s->module_number() = b->module_number();
    s->channel_number() = b->channel_number();
    s->can_port_index() = b->can_port_index();
    s->rg = b->rg;
    // Every signal of a CAN_MSG must be one of the four write types, or it is refused.
    if (!is_write_signal(s->type())) can_refuse("ERROR:  %s: undefined channel type.\n", s->type().c_str());
  }
}

// The message is found through the RPTnmt or RPTmsg lists; its data goes into the port's
// NmtCanMessageBuffer rather than a table row.
void gen_can_msg(ust_block* b) {
  out_file& c = *f_code;
  const network_rows r = parent_rows(b, {"RPTnmt", "RPTmsg"}, false);
  if (!open_enable(b, r, "CAN_MS_EN")) return;
  // J1939 and custom CAN_MSG use only CAN_ID, so a wired or FALSE CAN_ID_EN ends the run with code
  // 2.
  if (r.kind != KIND_COPEN && !constant_true(b, "CAN_ID_EN")) {
    const char* net = network_type_name(r.kind);
    con("\n\n\nWARNING:  When using %s block CAN_MSG - %s\n", net, b->name.c_str());
    con("WARNING:  CAN_ID_EN must be constant TRUE. \n");
    con("WARNING:  %s ignores MSG_NMBR and NODE_ID\n\n\n", net);
    coder_exit(2);
  }
  // A CANopen message masks its identifier: the explicit one, or the base
  // and the node id.
  if (r.kind == KIND_COPEN) {
    // A wired CAN_ID_EN needs all three fields as integer constants, the constant TRUE needs only
    // CAN_ID, and any other value needs MSG_NMBR and NODE_ID.
    const bool explicit_id = constant_true(b, "CAN_ID_EN");
    if (explicit_id || linked(b, "CAN_ID_EN")) require_integer_constant(b, "CAN_ID");
    if (!explicit_id) {
      require_integer_constant(b, "MSG_NMBR");
      require_integer_constant(b, "NODE_ID");
    }
  }
  const char* oneshot = fv(b, "ONESHOT");
  const char* trigger = fv(b, "MSG_TRG");
  // One frame is sent per trigger: ONESHOT is set on the send and cleared only when the trigger
  // goes FALSE, so a trigger held TRUE for five cycles sends once.
  c.print(" if((%s == TRUE) && (%s == FALSE)){ // Triggered && !ONESHOT\n", trigger, oneshot);
  c.print("   %s = TRUE; // clear ONESHOT\n", oneshot);
  if (r.tarqo) c.print("// TARQO data order\n");
  // The buffer is cleared only on a send cycle.
  for (int k = 0; k < 8; ++k) c.print(" NmtCanMessageBuffer%c.DataByte[%d] = 0;\n", r.l, k);

  const std::string temp = b->cname + "_TEMP_I";
  declare_write_temp(temp);
  const bool big = constant_true(b, "ENDIAN");
  int p = 0, q = 0;
  for (ust_fld* e : data_entries(b)) {
    if (simulate_mode) p = 0;
    ust_block* s = find_block(block_tree, e->value);
    if (!s) continue;
    if (simulate_mode && is_write_signal(s->type())) take_sim_address(s, 0xF0000000UL);
    // No table or index is used; the bytes go to the port's buffer under .DataByte.
    pack_signal(s, r.tarqo, big, temp, "NmtCanMessageBuffer", "", "", ".DataByte", r.l, &p, &q);
  }
  if (q != 0 || p > 8) can_refuse("ERROR:invalid CAN_MSG size in block %s.\n", b->name.c_str());

  const char* out = fv(b, "CAN_ID_OUT");
  const char* id = fv(b, "CAN_ID");
  const char* base = fv(b, "MSG_NMBR");
  const char* node = fv(b, "NODE_ID");
  const char l = r.l;
  // CANopen IDs are masked to their low 11 bits, e.g. base 0x700 plus node 5 gives 0x705.
  if (r.kind == KIND_COPEN) {
    if (linked(b, "CAN_ID_EN")) {
      c.print("   if (%s == FALSE) {\n", fv(b, "CAN_ID_EN"));
      c.print("      CanOpenSendNmtNow(CANPORT_%c,((%s+%s) & 0x000007FF),&NmtCanMessageBuffer%c,%d);\n", l, base, node,
              l, p);
      c.print("      %s = ((%s+%s) & 0x000007FF);\n", out, base, node);
      c.print("      }\n");
      c.print("   else {\n");
      c.print("      CanOpenSendNmtNow(CANPORT_%c,(%s & 0x000007FF),&NmtCanMessageBuffer%c,%d);\n", l, id, l, p);
      c.print("      %s = (%s & 0x000007FF);\n", out, id);
      c.print("      }\n");
    } else if (constant_true(b, "CAN_ID_EN")) {
      c.print("   CanOpenSendNmtNow(CANPORT_%c,(%s & 0x000007FF),&NmtCanMessageBuffer%c,%d);\n", l, id, l, p);
      c.print("   %s = (%s & 0x000007FF);\n", out, id);
    } else {
      c.print("   CanOpenSendNmtNow(CANPORT_%c,((%s+%s) & 0x000007FF),&NmtCanMessageBuffer%c,%d);\n", l, base, node, l,
              p);
      c.print("   %s = ((%s+%s) & 0x000007FF);\n", out, base, node);
    }
  } else {
    // J1939 and custom sends pass CAN_ID without the 11-bit mask.
    if (r.kind == KIND_J1939)
      c.print("   J1939SendMsgNow(CANPORT_%c,%s,&NmtCanMessageBuffer%c,%d);\n", l, id, l, p);
    else
      c.print("   CustomSendMsgNow(CANPORT_%c,%s,&NmtCanMessageBuffer%c,%d);\n", l, id, l, p);
    c.print("   %s = %s;\n", out, id);
  }
  c.print("   } // triggerred && oneshot\n");
  c.print(" else if (%s == FALSE) // trigger\n", trigger);
  c.print("   %s = FALSE; // reset oneshot\n", oneshot);
  // Closes the brace that open_enable opened.
  c.print(r.kind == KIND_COPEN ? "} // enable CanOpen\n" : "} // enable Custom\n");
}

// ---------------------------------------------------------------- B_PACK8 and B_UNPACK8

namespace {

// The enable of the byte blocks: a wired or tunable B_ENABLE wraps the
// body; a constant other than TRUE switches the block off (refused with
// dummy outputs).
bool open_byte_block(ust_block* b, bool* wrapped) {
  // A wired field, or one with flag value 2 set, wraps the body in a run-time test; a missing
  // field or a constant TRUE runs the body unwrapped; any other constant generates nothing and is
  // refused when ram_opt_dummies is 1.
  ust_fld* en = find_block_field(b, "B_ENABLE");
  *wrapped = en && (en->linked() || (en->flags & 2));
  if (*wrapped) {
    f_code->print("if(%s == TRUE){\n", en->value.c_str());
    return true;
  }
  if (!en || is_true_text(en->value)) return true;
  if (ram_opt_dummies == 1) {
    con("Error on block: %s.  Do not use B_ENABLE constant FALSE with EQEL.\n", b->name.c_str());
    coder_exit(2);
  }
  return false;
}

}  // namespace

// B_IN_1 gives the start value (its own value when nonzero, else 0); each of B_IN_2..8 that is
// nonzero adds bit k-1, e.g. B_IN_3 and B_IN_8 add 0x04 and 0x80.
void gen_b_pack8(ust_block* b) {
  bool wrapped = false;
  if (!open_byte_block(b, &wrapped)) return;
  out_file& c = *f_code;
  const char* out = fv(b, "I_OUT");
  c.print("   if(%s)\n", fv(b, "B_IN_1"));
  c.print("      %s = %s;\n", out, fv(b, "B_IN_1"));
  c.print("   else\n");
  c.print("      %s = 0;\n", out);
  for (int k = 2; k <= 8; ++k) {
    c.print("   if(%s)\n", fv(b, ("B_IN_" + std::to_string(k)).c_str()));
    c.print("      %s += 0x%02X;\n", out, 1u << (k - 1));
  }
  // The brace is closed only when open_byte_block opened one.
  if (wrapped) c.print("   }\n");
}

// Each output k is TRUE when bit k-1 of INPUT is set, e.g. INPUT 0x05 sets B_OUT_1 and B_OUT_3 and
// clears the rest.
void gen_b_unpack8(ust_block* b) {
  bool wrapped = false;
  if (!open_byte_block(b, &wrapped)) return;
  require_integer_constant(b, "INPUT");  // masked bit by bit
  out_file& c = *f_code;
  const char* in = fv(b, "INPUT");
  for (int k = 1; k <= 8; ++k) {
    // The mask is printed as two hex digits, from 0x01 for B_OUT_1 up to 0x80 for B_OUT_8.
    const unsigned int m = 1u << (k - 1);
    c.print("   if((%s & 0x%02X) == 0x%02X)\n", in, m, m);
    c.print("      %s = TRUE;\n", fv(b, ("B_OUT_" + std::to_string(k)).c_str()));
    c.print("   else\n");
    c.print("      %s = FALSE;\n", fv(b, ("B_OUT_" + std::to_string(k)).c_str()));
  }
  if (wrapped) c.print("   }\n");
}
