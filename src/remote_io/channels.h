// What the channel generators share with the channel dispatcher.
#pragma once
#include <string>

#include "core/model.h"

// Finds the node of the type that lists the channel (the last one in walk
// order), copies its network count and the pin position into the channel;
// a channel no node lists ends the run. The nodes of a type are read once
// per run, on the first channel that links to that type.
ust_block* link_remote_channel(ust_block* channel, const char* node_type);
// Forgets the nodes' channel lists read by link_remote_channel.
void reset_channel_links();

// A thermocouple type letter's row (K J T B E N R S, either case, 0 to 7);
// any other text reads as K.
int tc_index(const std::string& type);
