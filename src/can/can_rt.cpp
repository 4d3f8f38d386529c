// The real-time CAN network: its start-up, the supervised messages of its
// nodes laid out in time slots with their offsets, the checks of the
// message map, and the RT_CAN_NTW block, which every accepted target
// refuses.
#include "can/can_rt.h"

#include <algorithm>
#include <vector>

#include "can/can.h"
#include "can/can_members.h"
#include "can/can_network_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/pieces.h"
#include "core/rategroups.h"
#include "core/rc.h"

// Every registered message, in registration order. add_node_msg_supervision fills the first record
// whose period is 0, so between resets the records fill from index 0 upward.
msg_supervision_entry msg_supervision_table[max_msg_supervision];
int msg_supervision_count = 0;
// Filled by place_messages. After compact_slots, slots 0 to used-1 are occupied and their
// response_us holds the message offset.
msg_supervision_entry rtn_slot_table[max_msg_supervision];
namespace {
// Starts true so that the first reset clears both tables. add_node_msg_supervision and
// layout_rt_message_map set it again.
bool supervision_written = true;
}
// Set by reset_rt_supervision as 1000 >> baud code, so 1000, 500, 250 or 125 us.
int rtn_slot_width = 0;
// Cleared by reset_rt_supervision. layout_rt_message_map reads only indices 3 to 9.
int output_node_count[16] = {};

namespace {

// The network whose nodes register their messages now.
ust_block* rt_network = nullptr;

constexpr const char* network_description = "KestaVin CPU";


// The time a node needs before a message of a supervision kind, in us.
int kind_base_us(int kind) {
  // The index is the supervision kind; kinds outside 1 to 8 give 0. add_node_msg_supervision adds
  // 50 us to this value.
  static const int base[] = {0, 400, 1150, 1000, 1150, 1000, 250, 250, 200};
  return kind >= 1 && kind <= 8 ? base[kind] : 0;
}

// The nominal period in ms of a timed rate-group index (3 to 9).
int group_period_ms(int g) {
  // Indices 0 to 2 and anything outside 0 to 9 give 0. For example, group 6 gives 20 ms.
  static const int period[] = {0, 0, 0, 160, 80, 40, 20, 10, 5, 1};
  return g >= 0 && g <= 9 ? period[g] : 0;
}

// Inverse of group_period_ms over groups 3 to 9; -1 when no group has that period. place_messages
// never matches -1, so such a message is skipped without any violation.
int group_of_period(int ms) {
  for (int g = 3; g <= 9; ++g)
    if (group_period_ms(g) == ms) return g;
  return -1;
}

// Within one rate group, kinds 2 to 5 claim slots first, then kind 1, then kinds 6 to 8. A kind of
// 0 or above 8 falls in no pass and is never placed.
bool in_pass(int kind, int pass) {
  if (pass == 0) return kind >= 2 && kind <= 5;
  if (pass == 1) return kind == 1;
  return kind >= 6 && kind <= 8;
}

// A node's id when it is known at generation time: a constant, or a
// tunable's value as read. A node wired to another block has none.
bool node_id_of(ust_block* node, int* id) {
  // A block without a NODE_ID field has no known id, so its caller skips the duplicate-id check.
  ust_fld* f = find_block_field(node, "NODE_ID");
  if (!f) return false;
  // A tunable uses its initial value rather than the field's current text.
  if (f->has_refname() && f->init_value()) {
    *id = static_cast<int>(rc_value(*f->init_value()));
    return true;
  }
  if (f->linked()) return false;
  *id = static_cast<int>(rc_value(f->value));
  return true;
}

// Walks the groups from 160 ms (3) to 1 ms (9), and each group in the three kind passes. Each
// message takes the highest free slot below its start index, searching downward. Unplaced messages
// are reported, and placing continues so that every one is listed.
void place_messages(ust_block* network, bool* violation) {
  // Ports are reported counting from 1, so channel 0 prints as port 1.
  const int port = network->channel_number() + 1;
  for (int g = 3; g <= 9; ++g) {
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = 0; i < msg_supervision_count; ++i) {
        const msg_supervision_entry& e = msg_supervision_table[i];
        if (!in_pass(e.supervision_kind, pass) || group_of_period(e.period_ms) != g) continue;
        // Example: period 20 ms, kind 6 (response 250+50 = 300), width 250: (2000 - 300) / 250 =
        // 6. The search then starts at slot 5.
        const int start = (e.period_ms * 100 - e.response_us) / rtn_slot_width;
        bool placed = false;
        // The start index is capped at the table size, so the search begins no higher than slot
        // 126.
        for (int s = std::min(start, max_msg_supervision) - 1; s >= 0 && !placed; --s) {
          // A nonzero period marks a slot as taken. A period-0 message is never registered, so
          // this mark is unambiguous.
          if (rtn_slot_table[s].period_ms != 0) continue;
          rtn_slot_table[s] = e;
          placed = true;
        }
        if (placed) continue;
        con(pass == 0 ? "\n\nERROR: Real Time Network Violation.\n" : "ERROR: Real Time Network Violation.\n");
        con("       Block %s could not be allocated on the network.\n", e.name.c_str());
        con("       Network: %s %d, Port %d, (%s)\n", network_description, network->chassis_number(), port,
            network->name.c_str());
        *violation = true;
      }
    }
  }
}

// Moves the occupied slots down without gaps; their number.
int compact_slots() {
  // Keeps the occupied slots in their order. Each moved slot is cleared at its old place, so after
  // the loop every slot from `used` upward is free.
  int used = 0;
  for (int s = 0; s < max_msg_supervision; ++s) {
    if (rtn_slot_table[s].period_ms == 0) continue;
    if (s != used) {
      rtn_slot_table[used] = rtn_slot_table[s];
      rtn_slot_table[s] = {};
    }
    ++used;
  }
  return used;
}

// For each slot of kinds 2 to 5, compares it with the nearest later slot of the same node. If
// their distinct offsets are closer than the kind's need (1150 us for kinds 2 and 4, 1000 us for 3
// and 5), one of them is delayed by 500 us. A pair is adjusted at most once and is not rechecked.
void resolve_processing_conflicts(int used, bool* violation) {
  for (int j = 0; j < used; ++j) {
    msg_supervision_entry& a = rtn_slot_table[j];
    if (a.supervision_kind < 2 || a.supervision_kind > 5) continue;
    const int d = a.supervision_kind == 2 || a.supervision_kind == 4 ? 1150 : 1000;
    for (int m = j + 1; m < used; ++m) {
      msg_supervision_entry& b = rtn_slot_table[m];
      if (b.cname != a.cname) continue;
      if (b.response_us - a.response_us < d && b.response_us != a.response_us) {
        // The earlier message is delayed if it still stays within period_ms * 100. Otherwise the
        // later one is delayed. If neither fits, it is a violation.
        if (a.response_us + 500 <= a.period_ms * 100) {
          a.response_us += 500;
        } else if (b.response_us + 500 <= b.period_ms * 100) {
          b.response_us += 500;
        } else {
          con("\n\nERROR: Processing Conflict\n");
          con("       Cannot fit %s message %d in the message map.\n", b.name.c_str(), b.message_number);
          *violation = true;
        }
      }
      // Only the first later slot of the same node is compared with `a`.
      break;
    }
  }
}

// `room` is in microseconds, and is divided into slots for the count. For example, 750 us at width
// 250 prints 3.
void collision(ust_block* network, const char* what, int room) {
  con("ERROR: Network: %s %d, (%s)\n", network_description, network->channel_number() + 1, network->name.c_str());
  con("%s", what);
  con("       There must be at least 4 empty message slots\n");
  con("       between messages.\n\n");
  con("       There are %d empty message slots.\n", room / rtn_slot_width);
}

}  // namespace

// Records the network for the overflow message in add_node_msg_supervision. A null network (from
// reset_rt_state) gives baud code 0.
void reset_rt_supervision(ust_block* network) {
  rt_network = network;
  // The tables are cleared only once something was written into them.
  if (supervision_written) {
    for (msg_supervision_entry& e : msg_supervision_table) e = {};
    for (msg_supervision_entry& e : rtn_slot_table) e = {};
    supervision_written = false;
  }
  // The count and the output-node counts are reset on every call, even when the tables themselves
  // are not cleared.
  msg_supervision_count = 0;
  std::fill(std::begin(output_node_count), std::end(output_node_count), 0);
  // A baud code that is not a number counts as 0 (125 kbit/s).
  int code = network ? static_cast<int>(rc_value(fv(network, "CAN_BAUD"))) : 0;
  if (code < 0 || code > 3) code = 0;
  // Baud codes 0 to 3 give slot widths of 1000, 500, 250 and 125 us.
  rtn_slot_width = 1000 >> code;
}

void add_node_msg_supervision(int period_ms, int kind, int message, ust_block* node) {
  // Period 0 would mark the record as free, so such a message is not stored.
  if (period_ms == 0) return;
  supervision_written = true;
  // Exits with status 2 once 127 (max_msg_supervision) messages are held.
  if (msg_supervision_count >= max_msg_supervision) {
    con("\n\n\nERROR:  RT_CAN_NTW %s: more than 127 supervised messages.\n\n\n",
        rt_network ? rt_network->name.c_str() : "");
    coder_exit(2);
  }
  for (msg_supervision_entry& e : msg_supervision_table) {
    if (e.period_ms != 0) continue;
    // A node count of 0 is stored as 1, which selects the offset name without the _R suffix.
    const int networks = node->kw[KW_NET_COUNT];
    // Names are cut to 60 characters. The response is the kind's base plus 50, e.g. 1150 + 50 =
    // 1200 us for kind 2.
    e = {node->name.substr(0, 60), node->cname.substr(0, 60), period_ms, kind_base_us(kind) + 50, message, kind,
         networks == 0 ? 1 : networks};
    ++msg_supervision_count;
    return;
  }
}

// The steps run in this order: place the messages, compact the slots, turn each slot into an
// offset, resolve processing conflicts, write the offsets, then check the rate-group load and the
// gaps. Every violation is printed before the function returns.
bool layout_rt_message_map(ust_block* network) {
  // Marks the tables dirty so that the next reset clears them.
  supervision_written = true;
  bool violation = false;
  place_messages(network, &violation);
  const int used = compact_slots();
  for (int j = 0; j < used; ++j) {
    // Offset = (slot + 1) * width + response time, rounded up to a multiple of 500. Example: slot
    // 2, width 250, response 300: 750 + 300 = 1050, and 1050 % 500 = 50, so the offset becomes
    // 1500.
    int offset = (j + 1) * rtn_slot_width + rtn_slot_table[j].response_us;
    if (offset % 500 != 0) offset += 500 - offset % 500;
    rtn_slot_table[j].response_us = offset;
  }
  resolve_processing_conflicts(used, &violation);
  for (int j = 0; j < used; ++j) {
    const msg_supervision_entry& e = rtn_slot_table[j];
    // Nodes listed on two networks get the _R form of the offset name.
    f_hdr.print(e.network_count == 1 ? "#define %s_MSG_OFFSET_%d  %d\n" : "#define %s_MSG_OFFSET_%d_R  %d\n",
                e.cname.c_str(), e.message_number, e.response_us);
  }

  const int port = network->channel_number() + 1;
  int total = 0;
  // Sums the output time from the fastest group down. For each group but 9, the output of it and
  // of every faster group must fit in period * 100 - 200. Example: with one output node each in
  // groups 9 and 8 at width 250, the total of 500 exceeds 5 * 100 - 200 = 300, so group 8 is
  // flagged.
  for (int g = 9; g >= 3; --g) {
    total += output_node_count[g] * rtn_slot_width;
    if (g == 9 || group_period_ms(g) * 100 - 200 >= total) continue;
    con("ERROR: Rate Group %d Real Time Network Violation.\n", group_period_ms(g));
    con("       On Network: %s %d, (%s)\n", network_description, port, network->name.c_str());
    con("       Output messages exceed 10%% + processing time limit.\n");
    violation = true;
  }

  // The fastest of groups 9, 8 and 7 that has output nodes; otherwise group 6 (20 ms).
  int g = 6;
  for (int fast : {9, 8, 7}) {
    if (output_node_count[fast] > 0) {
      g = fast;
      break;
    }
  }
  const int out = output_node_count[g] * rtn_slot_width;
  const int p = group_period_ms(g);
  // The period of slot 0 is used when it is shorter; an empty map uses the group period.
  const int m = rtn_slot_table[0].period_ms == 0 ? p : std::min(p, rtn_slot_table[0].period_ms);
  // The free time within that period, in us. Example: 10 ms, no outputs, 4 slots at 250: 10000 -
  // 1000 = 9000 us, i.e. 36 slots, so the defined half-gap is 18.
  const int gap = m * 1000 - out - used * rtn_slot_width;
  f_hdr.print("#define %s_MSG_GAP_DIV_2  %d\n", network->cname.c_str(), (gap / rtn_slot_width) / 2);
  if (gap < 4 * rtn_slot_width) {
    collision(network, "       Message Collision.\n", gap);
    violation = true;
  }
  // Here `total` holds the output time of all of groups 3 to 9.
  const int s2 = p * 1000 - total;
  if (s2 < 4 * rtn_slot_width) {
    collision(network, "       Output / Output Message Collision.\n", s2);
    violation = true;
  }
  return violation;
}

void setup_rt_can_network(ust_block* network, int port_index, int image) {
  out_file& r = copen_reset_piece;
  const char l = can_port_letter(port_index);
  // The nominal period of the network's group (1 ms for _R1), not the
  // COPEN_NTW rule of ticks times the base tick.
  const int period = group_period_ms(network->rg);
  const char* net_node = fv(network, "NODE_ID");
  copen_image_setup(network, port_index, image, period, true);

  // The time-stamp PDO is transmit row 0.
  network->net_table_index() &= ~(0xFFF << 12);
  // Transmit rows start at 1 because row 0 is the time-stamp PDO. `sdo` counts the nodes.
  int rx = 0, tx = 1, sdo = 0;
  const char* cn = network->cname.c_str();
  f_hdr.print("#define MSGTSIDOUT_ID_%s (0x200) \n", cn);
  r.print("         TxPdoCommunicationTable%c%d.CobId = MSGTSIDOUT_ID_%s;\n", l, 0, cn);
  r.print("         TxPdoCommunicationTable%c%d.ChangeCobId = TRUE;\n", l, 0);
  r.print("         CanOpenChangeCobId(CANPORT_%c,(uint16)%s,(uint16)%d,CAN_MSG_FLAG_TX,MSGTSIDOUT_ID_%s);//TS\n", l,
          net_node, 2, cn);
  r.print("         TxPdoMappingParms%c%d.SubIndex = %d;//TS\n", l, 0, 4);
  r.print("          TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;//TS\n", l, 0);
  f_Co_J_Plus_Rt_Ntw.print("   CanOpenNodeGoPreOperational(CANPORT_%c, 00);\n", l);

  // Reset before the node walk, so the tables, the slot width and rt_network all refer to this
  // network while its nodes are set up.
  reset_rt_supervision(network);
  std::vector<ust_block*> nodes;
  std::vector<std::pair<int, ust_block*>> ids;
  // A repeated block name ends generation with status 2.
  for (ust_block* node : can_group_blocks(network, "RPT_RT_DEV", "RT_DEV_")) {
    for (ust_block* earlier : nodes) {
      if (earlier->name != node->name) continue;
      con("\n\n\n\n\n\n\n");
      con("ERROR:  %s defined multiple times in %s.\n", node->name.c_str(), network->name.c_str());
      con("\n\n\n\n");
      coder_exit(2);
    }
    nodes.push_back(node);
    // The set-up routine for the node's type. An unknown type ends generation.
    node_net_setup setup = remote_node_net_setup(node->type());
    if (!setup) {
      con("\n\n\n\n\n");
      con("ERROR:  %s: undefined channel type.\n", node->type().c_str());
      con("\n\n\n\n");
      coder_exit(2);
    }
    node->can_port_index() = network->can_port_index();
    node->chassis_number() = network->chassis_number();
    // The row counters are packed before the node's set-up advances rx and tx.
    const int packed = pack_member_rows(rx, tx, sdo);
    // The node's SDO and NMT objects are numbered from 1.
    const int s = ++sdo;
    // A node already placed on a network keeps those rows; this network's
    // go into its second word.
    if (node->net_table_index() != 0)
      node->kw[KW_TUNE_INDEX] = packed;
    else
      node->net_table_index() = packed;
    setup(node, s, s, l, node, &rx, &tx, net_node, image, port_index, 2, period);
    int id = 0;
    // A node whose id is not known at generation time is not checked for duplicates.
    if (!node_id_of(node, &id)) continue;
    for (const auto& [earlier_id, earlier] : ids) {
      if (earlier_id != id) continue;
      con("\n\n\nERROR:  Duplicate Node ID's on the same network will cause a conflict.\n");
      con("        Node ID %d used in block \n", id);
      con("        %s and \n        %s.\n\n", node->name.c_str(), earlier->name.c_str());
      coder_exit(2);
    }
    ids.emplace_back(id, node);
  }

  // Layout prints every violation first; any violation then ends generation with status 2.
  if (layout_rt_message_map(network)) {
    con("\n\nReal Time Network Violation");
    coder_exit(2);
  }
  // Both PDO tables get at least 4 rows.
  write_id_table(r, l, sdo, std::max(rx, 4), std::max(tx, 4), image);
  r.print("      %s = %d;\n", fv(network, "RCV_MASK"), -1);
}

// In simulation, reserves 5 status registers of 16 bytes each, starting from 0xE0000000. For
// example, a count of 3 gives base 0xE0000030 and raises the count to 8. The block is then always
// refused with status 2.
void gen_rt_can_ntw(ust_block* b) {
  if (simulate_mode) {
    b->sim_status_base() = static_cast<int>(static_cast<unsigned int>(
        0xE0000000UL + 16UL * static_cast<unsigned long>(sim_status_reg_count)));
    sim_status_reg_count += 5;
  }
  con("\n\n\nRT_CAN_NTW is only allowed with the Zolta CPU (CPU_MC7140) or VASK_740 chassis.\n");
  coder_exit(2);
}

// Clears the tables and the network pointer between generations.
void reset_rt_state() {
  reset_rt_supervision(nullptr);
  rt_network = nullptr;
}
