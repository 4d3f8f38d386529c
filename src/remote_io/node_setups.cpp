// The network set-up of remote I/O nodes: SDO and NMT lines and COB-IDs in
// the network's reset body, the node-id limit, channel numbering, message
// supervision on real-time networks, and the PDO reception and channel
// unpacking in the scratch file of the network's scan rate. One routine
// serves the five models through their model data.
#include <string>
#include <vector>

#include "can/can.h"
#include "can/can_rt.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "remote_io/node_frame.h"
#include "remote_io/node_setups.h"
#include "remote_io/remote_io.h"

namespace {

// A missing field gives empty text rather than null, so callers can print the result directly.
const char* v(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? f->value.c_str() : "";
}

// Every connected channel on pins first..last has the units text.
bool all_units(ust_block* node, const node_model& nm, int first, int last, const char* units) {
  for (int k = first; k <= last; ++k)
    if (ust_block* c = node_channel(node, nm, k))
      if (std::string(v(c, "UNITS")) != units) return false;
  return true;
}

// A constant NODE_ID must be an integer. One that is not a constant (wired
// to another block, or a tunable with its reference text): the block the
// whole reference text names, the tune block "<node>.NODE_ID", holds the
// high limit, a number, in its second field.
// As check_node_limit of the ignition controller does.
void check_node_id_limit(ust_block* node) {
  // A constant NODE_ID is checked here. The function then returns when the field is absent, or
  // when it is neither linked nor has a reference name.
  require_integer_node_id(node);
  ust_fld* id = find_block_field(node, "NODE_ID");
  if (!id || (!id->linked() && !id->has_refname())) return;
  ust_block* tune = id->has_refname() ? find_block(block_tree, id->refname()) : nullptr;
  if (tune && tune->flds.size() > 1) {
    require_number_limit(tune, tune->flds[1]);
    // The limit 127 itself passes. Any larger value stops the coder with exit code 2.
    if (rc_value(tune->flds[1].value) > 127) {
      con("\n\n\nWARNING:  Your Tunable Limit in %s\n", node->name.c_str());
      con("WARNING:  for NODE_ID is above the 127 limit \n");
      coder_exit(2);
    }
    return;
  }
  // A source that is no tunable (or a reference that names no block) may
  // exceed the limit.
  con("\n\n\nWARNING:  Your Limit in %s for NODE_ID may be above the 127 limit\n", node->name.c_str());
  con("WARNING:  The input comes from another block and should be limited to 127\n\n\n");
}

// Only these six periods have a scratch file. Any other period returns null, which net_setup
// reports as an error.
out_file* rate_piece(int period_ms) {
  switch (period_ms) {
    case 5: return &f_Co_J_Plus_Rg_5;
    case 10: return &f_Co_J_Plus_Rg_10;
    case 20: return &f_Co_J_Plus_Rg_20;
    case 40: return &f_Co_J_Plus_Rg_40;
    case 80: return &f_Co_J_Plus_Rg_80;
    case 160: return &f_Co_J_Plus_Rg_160;
    default: return nullptr;
  }
}

// r is the first receive row, from bits 0-11 of the packed index. t is the transmit row, from bits
// 12-23. P is the port letter. piece is null until net_setup opens its temporary file.
struct setup_ctx {
  ust_block* node;
  const node_model* nm;
  char P;
  int r, t;
  int count;  // the node's network count after this call
  out_file* piece;
};

// "      <word> = bytes hi..lo;" of one receive row as a little-endian word.
void word_copy(setup_ctx& c, const char* word, int row, int top, int bytes) {
  out_file& f = *c.piece;
  const char P = c.P;
  if (bytes == 4)
    f.print("      %s = (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 24) | (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 16) | "
            "(RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 8) | RxPdoBuffer%c[%d].RxPdoBuffer[%d];\n",
            v(c.node, word), P, row, top, P, row, top - 1, P, row, top - 2, P, row, top - 3);
  else if (bytes == 3)
    f.print("      %s = (RxPdoBuffer%c[%d].RxPdoBuffer[2] << 16) | (RxPdoBuffer%c[%d].RxPdoBuffer[1] << 8) | "
            "RxPdoBuffer%c[%d].RxPdoBuffer[0];\n",
            v(c.node, word), P, row, P, row, P, row);
  else
    f.print("      %s = (RxPdoBuffer%c[%d].RxPdoBuffer[1] << 8) | RxPdoBuffer%c[%d].RxPdoBuffer[0];\n",
            v(c.node, word), P, row, P, row);
}

// One message's reception: the flag of this network and the data words.
struct reception {
  int row;
  int message;          // 1, 2 or 3: NEW_MSG<m>1 / NEW_MSG<m>2
  bool flag_comment;    // "//NEW_MSG21" after the flag line
  bool sim_line;        // PdoReceived forced TRUE in SIMULATE
  bool bo_header;       // the binary output node's test line
  const char* words[2];
  int bytes;            // 8 (two words), 4, 3 or 2
};

// The copy and the clearing of PdoReceived are written between disable(&ps) and restore(ps),
// inside the node's guard. The forced PdoReceived line is written only in simulate mode.
void write_reception(setup_ctx& c, const reception& x) {
  out_file& f = *c.piece;
  iomaster_guard_open(f, c.node);
  if (x.sim_line && simulate_mode) f.print("   RxPdoBuffer%c[%d].PdoReceived = TRUE;\n", c.P, x.row);
  f.print("   disable(&ps);\n");
  if (x.bo_header)
    f.print("   if ((RxPdoBuffer%c[%d].PdoReceived) == TRUE) // NEW_MSG BO %s \n", c.P, x.row, c.node->name.c_str());
  else
    f.print("   if ((RxPdoBuffer%c[%d].PdoReceived) == TRUE) // NEW_MSG\n", c.P, x.row);
  f.print("   {\n");
  // The flag is NEW_MSG<message><port>. Port is 2 only on the node's second network setup. For
  // example, message 3 on the second network uses NEW_MSG32.
  const int port = c.count == 2 ? 2 : 1;
  const std::string flag = "NEW_MSG" + std::to_string(x.message) + std::to_string(port);
  if (x.flag_comment)
    f.print("      %s = TRUE; //%s\n", v(c.node, flag.c_str()), flag.c_str());
  else
    f.print("      %s = TRUE;\n", v(c.node, flag.c_str()));
  // Eight bytes fill two words: bytes 3..0 go into words[0] and bytes 7..4 into words[1]. Other
  // sizes read only words[0].
  if (x.bytes == 8) {
    word_copy(c, x.words[0], x.row, 3, 4);
    word_copy(c, x.words[1], x.row, 7, 4);
  } else {
    word_copy(c, x.words[0], x.row, 3, x.bytes);
  }
  f.print("      RxPdoBuffer%c[%d].PdoReceived = FALSE;\n", c.P, x.row);
  f.print("   }\n");
  f.print("   restore(ps);\n");
  iomaster_guard_close(f);
}

// The data word of a 16-bit channel pin: pins 1-2 T_DATA_3 ... 7-8 T_DATA_6.
const char* channel_word(int pin) {
  static const char* const words[] = {"T_DATA_3", "T_DATA_4", "T_DATA_5", "T_DATA_6"};
  // Two 16-bit channels share a word. For example, pin 5 gives (5-1)/2 = 2, which is T_DATA_5.
  return words[(pin - 1) / 2];
}

void frame_test(setup_ctx& c, int channel_ms, int g, int net_ms, const char* tail) {
  // Tests the frame counter in the window from ticks - net_ms/5 (exclusive) to ticks (inclusive).
  // For example, a group period of 8 ticks with a 10 ms network gives a count above 6 and at most
  // 8.
  const int ticks = rate_group_table[g].period;
  c.piece->print("   if ((_R%d_frame_count <= %d) && (_R%d_frame_count > %d))%s\n", channel_ms, ticks, channel_ms,
                 ticks - net_ms / 5, tail);
}

// For each group from 3 to 8 that has channels, writes one guarded block. The frame test uses the
// period of the lowest pin found on that group. A BI channel copies all of T_DATA_1. A BO readback
// tests bit k-1 of T_DATA_1, so pin 3 uses mask 0x4.
void unpack_channels(setup_ctx& c, int net_ms) {
  out_file& f = *c.piece;
  const node_model& nm = *c.nm;
  const int pins = static_cast<int>(nm.pins.size());
  for (int g = 3; g <= 8; ++g) {
    bool open = false, any_ao = false;
    for (int k = 1; k <= pins; ++k) {
      ust_block* ch = node_channel(c.node, nm, k);
      if (!ch || ch->rg != g) continue;
      if (!open) {
        iomaster_guard_open(f, c.node);
        frame_test(c, channel_period_ms(ch), g, net_ms, nm.id == node_model_id::bo ? " //BO RDBK" : "");
        f.print("   {\n");
        open = true;
      }
      const char* raw = v(ch, "RAW");
      switch (nm.id) {
        case node_model_id::bi:
          f.print("      %s = %s;  //chan %d\n", raw, v(c.node, "T_DATA_1"), k);
          break;
        case node_model_id::bo:
          f.print("      if (%s & 0x%X) ", v(c.node, "T_DATA_1"), 1u << (k - 1));
          f.print("%s = TRUE;", v(ch, "RDBK_RAW"));
          f.print(" else  ");
          f.print("%s = FALSE;  /* ch%d*/\n", v(ch, "RDBK_RAW"), k);
          break;
        default: {
          // AIO pins above 8 take T_DATA_1 into RAW_RB. Odd pins then keep the low 16 bits and
          // even pins the high 16 bits. For example, pin 4 takes the high half of T_DATA_4, and
          // pin 10 the high half of T_DATA_1.
          const bool ao = nm.id == node_model_id::aio && k > 8;
          any_ao = any_ao || ao;
          const char* target = ao ? v(ch, "RAW_RB") : raw;
          if (ao)
            f.print("      %s = %s;\n", target, v(c.node, "T_DATA_1"));
          else if (nm.id == node_model_id::tc)
            f.print("      %s = %s;  //TC chan %d\n", target, v(c.node, channel_word(k)), k);
          else
            f.print("      %s = %s;  //chan %d\n", target, v(c.node, channel_word(k)), k);
          if (k % 2 == 1)
            f.print("   %s = (%s & 0xFFFF);\n", target, target);
          else
            f.print("   %s = (%s & 0xFFFF0000) >> 16;\n", target, target);
        }
      }
    }
    if (!open) continue;
    if (nm.id == node_model_id::bo)
      f.print("   }//BO RDBK\n");
    else if (any_ao)
      f.print("   }//AO\n");
    else
      f.print("   }\n");
    iomaster_guard_close(f);
  }
}

// Converts the slowest used group's period from ticks to ms by multiplying by base_tick.
int slowest_group_period_ms() { return static_cast<int>(rate_group_table[slowest_used_group].period * base_tick); }

// The receive-row COB-ID lines of one slot: a message with its define, or
// only the transmission type.
void receive_slot(setup_ctx& c, int slot, int message, int shift, const char* net_node) {
  out_file& r = copen_reset_piece;
  const char* cn = c.node->cname.c_str();
  const int row = c.r + slot;
  if (message > 0) {
    f_hdr.print("#define MSG%dIDOUT_ID_%s ((%d<<8) + 0x0080 + %s) \n", message, cn, shift, v(c.node, "NODE_ID"));
    r.print("      RxPdoCommunicationTable%c%d.CobId = MSG%dIDOUT_ID_%s;\n", c.P, row, message, cn);
    r.print("      RxPdoCommunicationTable%c%d.ChangeCobId = TRUE;\n", c.P, row);
    r.print("      CanOpenChangeCobId(CANPORT_%c,(uint16)%s,(uint16)%d,CAN_MSG_FLAG_RX,MSG%dIDOUT_ID_%s);\n", c.P,
            net_node, row + 1, message, cn);
  }
  r.print("      RxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", c.P, row);
}

void pdo_ids(setup_ctx& c, const char* net_node, bool output) {
  out_file& r = copen_reset_piece;
  const node_model& nm = *c.nm;
  const char* cn = c.node->cname.c_str();
  const char* name = c.node->name.c_str();
  r.print("\n//    %s %s WRITEs\n", name, nm.type);
  r.print("// -----------------------------------\n");
  // Only AIO and BO nodes with an output get a transmit row. For example, an AIO node with NODE_ID
  // 5 gets (4<<8)+0x100+5 = 0x505, and a BO node with the same id gets 0x205.
  if (output && (nm.id == node_model_id::aio || nm.id == node_model_id::bo)) {
    const bool aio = nm.id == node_model_id::aio;
    f_hdr.print("#define MSG4IDOUT_ID_%s ((%d<<8) + 0x0100 + %s) \n", cn, aio ? 4 : 1, v(c.node, "NODE_ID"));
    if (aio) {
      r.print("      TxPdoCommunicationTable%c%d.CobId = MSG4IDOUT_ID_%s; //AIO\n", c.P, c.t, cn);
      r.print("      TxPdoCommunicationTable%c%d.ChangeCobId = TRUE;//AIO\n", c.P, c.t);
      r.print("      CanOpenChangeCobId(CANPORT_%c,(uint16)%s,(uint16)%d,CAN_MSG_FLAG_TX,MSG4IDOUT_ID_%s);//AIO\n", c.P,
              net_node, c.t + 1, cn);
      r.print("      TxPdoMappingParms%c%d.SubIndex = %d;//AIO\n", c.P, c.t, 5);
      r.print("      TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;//AIO\n", c.P, c.t);
    } else {
      r.print("      TxPdoCommunicationTable%c%d.CobId = MSG4IDOUT_ID_%s;\n", c.P, c.t, cn);
      r.print("      TxPdoCommunicationTable%c%d.ChangeCobId = TRUE;\n", c.P, c.t);
      r.print("      CanOpenChangeCobId(CANPORT_%c,(uint16)%s,(uint16)%d,CAN_MSG_FLAG_TX,MSG4IDOUT_ID_%s);\n", c.P,
              net_node, c.t + 1, cn);
      r.print("      TxPdoMappingParms%c%d.SubIndex = %d;\n", c.P, c.t, 3);
      r.print("       TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", c.P, c.t);
    }
  }
  if (nm.id == node_model_id::aio)
    r.print("\n//       %s %s READs\n", name, nm.type);
  else
    r.print("\n//    %s %s READs\n", name, nm.type);
  r.print("// -----------------------------------\n");
  // RTD and TC use slots 0-2 with messages 2 and 3 on slots 1 and 2. AIO adds slot 3 as message 1.
  // BI and BO use only slot 0 as message 1.
  switch (nm.id) {
    case node_model_id::rtd:
    case node_model_id::tc:
      receive_slot(c, 0, 0, 0, net_node);
      receive_slot(c, 1, 2, 2, net_node);
      receive_slot(c, 2, 3, 3, net_node);
      break;
    case node_model_id::aio:
      receive_slot(c, 0, 0, 0, net_node);
      receive_slot(c, 1, 2, 2, net_node);
      receive_slot(c, 2, 3, 3, net_node);
      receive_slot(c, 3, 1, 4, net_node);
      break;
    case node_model_id::bi:
    case node_model_id::bo:
      receive_slot(c, 0, 1, 1, net_node);
      break;
  }
}

// The steps run in a fixed order. First the network count is advanced and the packed index chosen.
// Then the SDO and NMT reset lines are written, the node id is checked and the channels are
// numbered. Next come message presence and supervision, then the reception text for the network's
// period. Last, the row counters move and the PDO COB-ID lines are written. Kind 1 marks Ntw_Init
// and kind 2 is a real-time network.
void net_setup(node_model_id m, int s, char P, ust_block* node, int* rx_rows, int* tx_rows, const char* net_node,
               int kind, int net_ms) {
  const node_model& nm = node_model_of(m);
  out_file& reset = copen_reset_piece;
  int& count = net_count(node);
  // Counts the networks this node has been set up on. The second setup reads
  // second_net_table_index. Any other count reads the node's own index.
  count = count == 0 ? 1 : count + 1;
  const int packed = count == 2 ? second_net_table_index(node) : node->net_table_index();
  setup_ctx c{node, &nm, P, packed & 0xFFF, (packed >> 12) & 0xFFF, count, nullptr};
  const char* id = v(node, "NODE_ID");
  const char* cn = node->cname.c_str();

  // Keeps the 0x780 bits of each COB-ID and puts the node id's low 7 bits below them. For example,
  // 0x7FF with id 3 gives 0x783.
  reset.print("      cSdo%d%c.cCobId = ((cSdo%d%c.cCobId & 0x780) | (%s & 0x7F));\n", s, P, s, P, id);
  reset.print("      cSdo%d%c.sCobId = ((cSdo%d%c.sCobId & 0x780) | (%s & 0x7F));\n", s, P, s, P, id);
  reset.print("      cSdo%d%c.NodeID = %s;\n", s, P, id);
  reset.print("\n//    %s %s NMTs\n", node->name.c_str(), nm.type);
  reset.print("// -----------------------------------\n");
  f_hdr.print("#define MSG_NMT_IDOUT_ID_%s (0x0700 + %s) \n", cn, id);
  reset.print("      NmtErrCntrlSt%d%c.CobId = MSG_NMT_IDOUT_ID_%s;\n", s, P, cn);
  if (kind == 1) reset.print("      ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init= TRUE;\n", cn);
  check_node_id_limit(node);

  const int pins = static_cast<int>(nm.pins.size());
  // Each connected channel is numbered by its pin, from 1 up.
  for (int k = 1; k <= pins; ++k)
    if (ust_block* ch = node_channel(node, nm, k)) chan_num(ch) = k;

  // Which messages are present, and on a real-time network their periods
  // and supervision. On a CANopen network every message counts as present.
  const bool rt = kind == 2;
  const bool readback_on = is_true_text(v(node, "RDBK_EN"));
  int p2 = 0, p3 = 0, readback = 0, output = 0;
  switch (m) {
    case node_model_id::rtd:
    case node_model_id::tc: {
      const char* units = m == node_model_id::rtd ? "\"ohms\"" : "\"mV\"";
      const int plain = m == node_model_id::rtd ? 2 : 4;
      if (rt) {
        p2 = shortest_channel_period(node, nm, 1, 4);
        p3 = shortest_channel_period(node, nm, 5, 8);
        // A range whose channels all carry the model's units gets one more than the plain value.
        // For example, all-ohms RTD pins give 3 instead of 2, and all-mV TC pins give 5 instead of
        // 4.
        add_node_msg_supervision(p2, all_units(node, nm, 1, 4, units) ? plain + 1 : plain, 1, node);
        add_node_msg_supervision(p3, all_units(node, nm, 5, 8, units) ? plain + 1 : plain, 2, node);
      }
      break;
    }
    case node_model_id::aio:
      if (rt) {
        p2 = shortest_channel_period(node, nm, 1, 4);
        p3 = shortest_channel_period(node, nm, 5, 8);
        output = shortest_channel_period(node, nm, 9, 10);
        // No output channels means no readback message. With RDBK_EN set the readback follows the
        // output period. Otherwise it uses the slowest group's period.
        readback = output == 0 ? 0 : readback_on ? output : slowest_group_period_ms();
        add_node_msg_supervision(p2, 1, 1, node);
        add_node_msg_supervision(p3, 1, 2, node);
        add_node_msg_supervision(readback, 8, 3, node);
      }
      break;
    case node_model_id::bi:
      if (rt) {
        p2 = shortest_channel_period(node, nm, 1, 16);
        add_node_msg_supervision(p2, 6, 1, node);
      }
      break;
    case node_model_id::bo:
      if (rt) {
        output = shortest_channel_period(node, nm, 1, 16);
        readback = readback_on ? output : slowest_group_period_ms();
        add_node_msg_supervision(readback, 7, 1, node);
      }
      break;
  }
  if (!rt) {
    // On CANopen these values only mark presence, so 1 stands for every message. A BO readback is
    // still left out when RDBK_EN is off.
    p2 = p3 = 1;
    output = 1;
    readback = m == node_model_id::bo && !readback_on ? 0 : 1;
  }
  // Only real-time outputs count toward the gather total and the output-node count of their
  // period's group.
  if (rt && output != 0 && (m == node_model_id::aio || m == node_model_id::bo)) {
    ++rate_group_table[rate_group_index_ms(output)].n_gather;
    count_output_node_rate(output);
  }

  // Reception and unpacking text goes to a temporary file first, then is appended to the scratch
  // file for net_ms. Any period that has no scratch file stops the coder.
  out_file piece;
  if (!open_tmpfile(piece)) {
    con("Error In Open of Can Open Co_J_Plus Tmpfile");
    coder_exit(2);
  }
  c.piece = &piece;
  switch (m) {
    case node_model_id::rtd:
    case node_model_id::tc: {
      const bool rtd = m == node_model_id::rtd;
      // RTD marks both flags with a comment and forces both in simulate mode. TC comments only
      // message 2's flag and forces neither.
      if (p2) write_reception(c, {c.r + 1, 2, true, rtd, false, {"T_DATA_3", "T_DATA_4"}, 8});
      if (p3) write_reception(c, {c.r + 2, 3, rtd, rtd, false, {"T_DATA_5", "T_DATA_6"}, 8});
      break;
    }
    case node_model_id::aio:
      if (readback) write_reception(c, {c.r + 3, 1, false, false, false, {"T_DATA_1", nullptr}, 4});
      if (p2) write_reception(c, {c.r + 1, 2, false, false, false, {"T_DATA_3", "T_DATA_4"}, 8});
      if (p3) write_reception(c, {c.r + 2, 3, false, false, false, {"T_DATA_5", "T_DATA_6"}, 8});
      break;
    case node_model_id::bi:
      if (p2) write_reception(c, {c.r, 1, false, false, false, {"T_DATA_1", nullptr}, 3});
      break;
    case node_model_id::bo:
      if (readback) write_reception(c, {c.r, 1, false, false, true, {"T_DATA_1", nullptr}, 2});
      break;
  }
  unpack_channels(c, net_ms);
  if (out_file* target = rate_piece(net_ms)) {
    append_file(*target, piece);
  } else {
    close_tmpfile(piece);
    con("\n\nERROR:  %s: no PDO reception for a network period of %d ms.\n\n", node->name.c_str(), net_ms);
    coder_exit(2);
  }
  close_tmpfile(piece);

  // The row counters move by the slots this node uses: 3 for RTD and TC, 4 for AIO with readback
  // (3 without), and 1 for BI. Each AIO or BO output adds one transmit row.
  switch (m) {
    case node_model_id::rtd:
    case node_model_id::tc: *rx_rows += 3; break;
    case node_model_id::aio:
      *rx_rows += readback ? 4 : 3;
      if (output) *tx_rows += 1;
      break;
    case node_model_id::bi: *rx_rows += 1; break;
    case node_model_id::bo:
      if (readback) *rx_rows += 1;
      if (output) *tx_rows += 1;
      break;
  }
  pdo_ids(c, net_node, output != 0);
}

}  // namespace

// Periods other than the six listed are ignored.
void count_output_node_rate(int period_ms) {
  switch (period_ms) {
    case 5:
    case 10:
    case 20:
    case 40:
    case 80:
    case 160: ++output_node_count[rate_group_index_ms(period_ms)]; break;
    default: break;
  }
}

// The generated functions drop the parameters they do not use (the leading block and three ints)
// and pass the rest to net_setup.
#define NODE_SETUP(suffix, m)                                                                                  \
  void gen_remote_node_net_setup_##suffix(ust_block*, int s, int, char P, ust_block* node, int* rx, int* tx,  \
                                          const char* net_node, int, int, int kind, int net_ms) {              \
    net_setup(m, s, P, node, rx, tx, net_node, kind, net_ms);                                                  \
  }
NODE_SETUP(rtd, node_model_id::rtd)
NODE_SETUP(tc, node_model_id::tc)
NODE_SETUP(aio, node_model_id::aio)
NODE_SETUP(bi, node_model_id::bi)
NODE_SETUP(bo, node_model_id::bo)
#undef NODE_SETUP
