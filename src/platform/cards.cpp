// The card walk of the ZEPH platform block. Every pin of a card or channel
// group is a field naming the block that uses the hardware behind it; the
// walk gives each I/O block its channel (and an AI_PWM block its card kind),
// counts it for its group's I/O gathering, registers the controller's ports,
// numbers the CAN ports and, on the target, writes the free-running thread.
// A temperature input that no pin places, and that would share its channel
// with another, is refused.
#include "platform/cards.h"

#include <set>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/value_checks.h"
#include "platform/freerun.h"
#include "platform/freerun_pieces.h"
#include "platform/io_addressing.h"
#include "platform/io_blocks.h"
#include "platform/ports.h"
#include "platform/sh_mem.h"

ai_intrvl_table_t ai_intrvl_table;
int ai_ego_count = 0;
int trig_out_max_rg = 0;
int tcp_mod_port_count = 0;

namespace {

// The channel blocks and the temperature group that a pin of the cards has placed.
std::set<const ust_block*> placed;

// The block that pin i of a card or group names: field 3 i (each pin field
// is followed by its description and identifier texts); none when the pin
// is empty or names no block.
ust_block* pin_block(ust_block* card, int i) {
  const size_t slot = static_cast<size_t>(3 * i);
  if (slot >= card->flds.size() || card->flds[slot].value.empty()) return nullptr;
  return find_block(block_tree, card->flds[slot].value);
}

// A channel block of a group: its channel, counted for the group's I/O gathering.
void assign_channel(ust_block* b, int channel) {
  placed.insert(b);
  b->channel_number() = channel;
  if (b->rg >= 0 && b->rg < num_rate_groups) ++rate_group_table[b->rg].n_gather;
}

void assign_pwm(ust_block* b, int channel, int kind) {
  assign_channel(b, channel);
  b->card_kind() = kind;
}

void invalid_card_set() {
  con("ERROR: Invlaid ZEPH HW configuration\n");
  con("Acceptable configurations include:\n");
  con("Main only\n");
  con("Main + Eid\n");
  con("Main + Aux\n");
  con("Main + Aux + Eid\n");
  coder_exit(2);
}

[[noreturn]] void low_side_only(const char* type) {
  con("\n\n\n\n\n\n\n");
  con("ERROR: %s block only allowed on LS_B0_1 through LS_BO_12\n", type);
  con("\n\n\n\n\n\n\n");
  coder_exit(2);
}

// A block that a field of another block names must exist.
ust_block* named_block(ust_block* owner, const ust_fld& f) {
  ust_block* b = find_block(block_tree, f.value);
  if (!b) {
    con("ERROR:  Block %s: %s names no block (\"%s\").\n", owner->name.c_str(), f.name.c_str(), f.value.c_str());
    coder_exit(2);
  }
  return b;
}

// A serial port of the CPU on COMM_1 or COMM_2.
void cpu_serial_port(ust_block* port, int channel) {
  port->channel_number() = channel;
  port->net_table_index() = sio_board_count;
  ust_fld* status = find_block_field(port, "P_STATUS");
  ust_fld* fault = find_block_field(port, "FAULT");
  register_port(port_kind_cpu_serial, channel, port->cname, status ? &status->value : nullptr,
                fault ? &fault->value : nullptr, 0);
  if (ust_fld* s = find_block_field(port, "STATUS")) s->value = std::to_string(2);
}

// A CAN port and the network its single entry names share the port index.
void can_port(ust_block* port, int index) {
  ust_block* network = nullptr;
  for (ust_fld& group : port->flds)
    for (ust_fld& entry : group.sub)
      if (entry.name.rfind("CAN_NTW_", 0) == 0 && !entry.value.empty()) network = named_block(port, entry);
  for (ust_block* b : {port, network}) {
    if (!b) continue;
    b->channel_number() = index;
    b->can_port_index() = index;
    b->chassis_number() = 0;
  }
}

// The channel blocks whose code defines a state of their channel by its
// number (a temperature input's "TempOpen_<channel>", in the target build):
// two of them on one channel cannot be written.
bool defines_channel_state(ust_block* b) {
  return !simulate_mode && b->type() == "AI_TEMPERATURE" &&
         platform_io::enable_of(b, false) != platform_io::enable_kind::off;
}

// The temperature group one of whose pins names b; none when no group does.
ust_block* group_of(ust_block* b) {
  ust_block* found = nullptr;
  walk_blocks(block_tree, [&](ust_block* g) {
    if (g->type() != "ZEPH_TEMPERATURE") return;
    for (int i = 0; i < 9; ++i)
      if (pin_block(g, i) == b) found = g;
  });
  return found;
}

// A channel block that no pin places keeps channel 0. When another block of
// its kind has that channel too, the channel's state would be defined twice:
// the run is refused, naming the main card's connector when the block's group
// is on no card, else the block.
void check_unplaced_channels(ust_block* main_card) {
  std::vector<ust_block*> blocks;
  walk_blocks(block_tree, [&](ust_block* b) {
    if (defines_channel_state(b)) blocks.push_back(b);
  });
  for (ust_block* b : blocks) {
    if (placed.count(b)) continue;
    for (ust_block* other : blocks) {
      if (other == b || other->channel_number() != b->channel_number()) continue;
      const std::string shared =
          "has no channel of its own: it shares channel " + std::to_string(b->channel_number()) + " with " + other->name;
      ust_block* group = group_of(b);
      if (group && !placed.count(group))
        if (ust_fld* connector = find_block_field(main_card, group->type().c_str()))
          refuse_field_value(main_card, *connector,
                             "leaves the group " + group->name + " on no card, so " + b->name + " " + shared);
      con("\n\nERROR:  %s: is on no pin of the cards, so it %s\n\n", b->name.c_str(), shared.c_str());
      coder_exit(2);
    }
  }
}

}  // namespace

void reset_platform_state() {
  placed.clear();
  ai_intrvl_table = {};
  ai_ego_count = 0;
  trig_out_max_rg = 0;
  tcp_mod_port_count = 0;
  reset_freerun_pieces();
  reset_platform_io();
  reset_sh_mem();
}

void configure_platform_cards(ust_block* zeph) {
  int main_cards = 0, aux_cards = 0, eid_cards = 0;
  ust_block* main_card = nullptr;
  for (int slot = 0; slot < 3 && slot < zeph->nflds(); ++slot) {
    const std::string& name = zeph->flds[static_cast<size_t>(slot)].value;
    ust_block* card = name.empty() ? nullptr : find_block(block_tree, name);
    if (!card) continue;
    const std::string& type = card->type();
    if (type == "ZEPH_MAIN") {
      ++main_cards;
      configure_main_card(card);
      main_card = card;
    } else if (type == "ZEPH_EID") {
      ++eid_cards;
      configure_eid_card(card);
    } else if (type == "ZEPH_AUX") {
      ++aux_cards;
      configure_aux_card(card);
    }
  }
  if (main_cards != 1 || aux_cards > 1 || eid_cards > 1) invalid_card_set();
  check_unplaced_channels(main_card);
}

void configure_aux_card(ust_block* card) {
  for (int i = 0; i < 3; ++i) {
    ust_block* b = pin_block(card, i);
    if (!b) continue;
    const std::string& type = b->type();
    if (type == "AUX_SS_DF")
      b->channel_number() = i;
    else if (type == "AI_PWM")
      assign_pwm(b, i + 3, card_aux);
    else if (type == "AI_MPU_ENG")
      assign_channel(b, i + 3);
  }
}

void configure_eid_card(ust_block* card) {
  for (int i = 0; i < 2; ++i) {
    ust_block* b = pin_block(card, i);
    if (!b) continue;
    const std::string& type = b->type();
    if (type == "AI_PWM")
      assign_pwm(b, i + 6, card_eid);
    else if (type == "AI_MPU_ENG")
      assign_channel(b, i + 6);
  }
}

void assign_b_in_channels(ust_block* group) {
  for (int i = 0; i < 16; ++i) {
    ust_block* b = pin_block(group, i);
    if (!b) continue;
    const std::string& type = b->type();
    if (type == "AI_PWM")
      assign_pwm(b, i, card_b_in);
    else if (type == "BOOL_IN")
      assign_channel(b, i);
  }
}

void assign_b_out_channels(ust_block* group) {
  for (int i = 0; i < 36; ++i) {
    ust_block* b = pin_block(group, i);
    if (!b) continue;
    const std::string& type = b->type();
    const bool low_side = i >= 8 && i <= 19;
    if (type == "BO_W_STS") {
      assign_channel(b, i);
    } else if (type == "AO_PWM" || type == "AO_PWM_FLT") {
      if (!low_side) low_side_only(type.c_str());
      assign_channel(b, i);
    } else if (type == "TRIG_OUT") {
      assign_channel(b, i - 20);
      if (b->rg > trig_out_max_rg) trig_out_max_rg = b->rg;
    } else if (type == "BOOL_OUT") {
      assign_channel(b, i - 24);
    }
  }
}

void assign_analog_channels(ust_block* group) {
  for (int i = 0; i < 41; ++i) {
    ust_block* b = pin_block(group, i);
    if (!b) continue;
    const std::string& type = b->type();
    if (type == "AN_IN") {
      assign_channel(b, i);
    } else if (type == "AI_INTRVL") {
      // The limit holds in every build; the filter size is kept beside the
      // channel so that the two tables pair up block by block.
      note_ai_intrvl_channel(b, i);
      assign_channel(b, i);
    } else if (type == "AI_EGO") {
      ++ai_ego_count;
      assign_channel(b, i);
    } else if (type == "AO_ZEPH") {
      assign_channel(b, i - 37);
    } else if (type == "AI_UEGO") {
      assign_channel(b, i - 39);
    }
  }
}

void assign_temperature_channels(ust_block* group) {
  for (int i = 0; i < 9; ++i) {
    ust_block* b = pin_block(group, i);
    if (!b) continue;
    const std::string& type = b->type();
    if (type == "AI_TEMPERATURE")
      assign_channel(b, i);
    else if (type == "AI_CJ_ZEPH")
      assign_channel(b, i - 8);
  }
}

void configure_main_card(ust_block* card) {
  for (int i = 0; i < 19; ++i) {
    ust_block* b = pin_block(card, i);
    if (!b) continue;
    const std::string& type = b->type();
    if (type == "ZEPH_B_IN")
      assign_b_in_channels(b);
    else if (type == "ZEPH_B_OUT")
      assign_b_out_channels(b);
    else if (type == "ZEPH_ANALOG")
      assign_analog_channels(b);
    else if (type == "ZEPH_TEMPERATURE") {
      placed.insert(b);
      assign_temperature_channels(b);
    }
    else if (type == "ZEPH_ETH_CFG")
      configure_ethernet_ports(b);
    else if (type == "MAIN_SS_DF")
      b->channel_number() = i - 4;
    else if (type == "AI_MPU_ENG")
      assign_channel(b, i - 5);
    else if (type == "AI_PWM")
      assign_pwm(b, i - 5, card_main);
    else if (type == "STATUS_ZEPH")
      assign_channel(b, i - 9);
    else if (type == "RTC")
      assign_channel(b, i - 11);
    else if (type == "SIO_PORT" || type == "MOD_PORT")
      cpu_serial_port(b, i - 11);
    else if (type == "CAN_PORT")
      can_port(b, i - 14);
  }
  gen_init_can_protocols(block_tree);
  if (pf_xcp) gen_xcp(block_tree);
  if (simulate_mode) return;
  write_freerun_thread(card);
}
