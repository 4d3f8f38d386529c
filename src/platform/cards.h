// The platform's cards and I/O channels: the card set of the ZEPH block,
// the channel of every I/O block on a pin, the controller's ports and the
// free-running thread.
#pragma once
#include <array>

#include "core/model.h"
#include "platform/platform.h"

// Checks the card set of a ZEPH platform block and configures each card.
void configure_platform_cards(ust_block* zeph);
void configure_main_card(ust_block* card);
void configure_aux_card(ust_block* card);
void configure_eid_card(ust_block* card);
void assign_b_in_channels(ust_block* group);
void assign_b_out_channels(ust_block* group);
void assign_analog_channels(ust_block* group);
void assign_temperature_channels(ust_block* group);
// The Ethernet set-up of the main card's ZEPH_ETH_CFG block.
void configure_ethernet_ports(ust_block* eth);

// The card kind of an AI_PWM block: main card, auxiliary card, EID card,
// boolean-input group.
enum { card_main = 0, card_aux = 1, card_eid = 2, card_b_in = 3 };

// The AI_INTRVL blocks of the analog group, in pin order: their channels
// and their filter sizes, pair by pair.
constexpr int max_ai_intrvl = 4;
struct ai_intrvl_table_t {
  std::array<int, 5> channel{};
  int channel_count = 0;
  std::array<int, 5> filt_size{};
  int filt_size_count = 0;
};
extern ai_intrvl_table_t ai_intrvl_table;
extern int ai_ego_count;
// The highest rate-group index (the fastest group) of the TRIG_OUT blocks.
extern int trig_out_max_rg;
// 1 once the TCP Modbus port is registered.
extern int tcp_mod_port_count;

