// The channel dispatcher and the channel link: the node that lists a
// channel block gives the channel generator its outputs.
#include "remote_io/remote_io.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/coder.h"
#include "remote_io/channels.h"

namespace {

using channel_generator = void (*)(ust_block*);

struct channel_type {
  const char* type;
  channel_generator gen;
};

}  // namespace

bool remote_channel_block_codegen(const std::string& type, ust_block* b) {
  static const channel_type types[] = {{"JV_RTD", gen_remote_channel_rtd}, {"JV_TC", gen_remote_channel_tc},
                                       {"JV_AI", gen_remote_channel_ai},   {"JV_AO_420", gen_remote_channel_ao},
                                       {"JV_BIN", gen_remote_channel_bi},  {"JV_BOUT", gen_remote_channel_bo}};
  for (const channel_type& t : types)
    if (type == t.type) {
      t.gen(b);
      return true;
    }
  return false;
}

namespace {

// Where a node lists a channel: the node and the channel's 1-based pin position.
struct channel_place {
  ust_block* node;
  int position;
};
using channel_places = std::unordered_map<const ust_block*, channel_place>;

// The channels the nodes of each type list, by channel block; made in one
// walk over the nodes of the type when the first channel of that type links,
// and kept for the run (the tree and the nodes' channel names no longer
// change once the blocks are coded).
std::unordered_map<std::string, channel_places>& places_by_node_type() {
  static std::unordered_map<std::string, channel_places> m;
  return m;
}

struct place_walk {
  const std::vector<std::string>* pins;
  channel_places* places;
};

// The first pin of a node that names a channel gives its position; a node
// later in walk order that names it too takes it over.
void add_places(const std::string&, ust_block* node, void* arg) {
  auto* w = static_cast<place_walk*>(arg);
  int position = 0;
  for (const std::string& pin : *w->pins) {
    ++position;
    ust_fld* f = find_block_field(node, pin);
    if (!f) continue;
    ust_block* channel = find_block(block_tree, f->value);
    if (!channel) continue;
    auto [it, added] = w->places->try_emplace(channel, channel_place{node, position});
    if (!added && it->second.node != node) it->second = {node, position};
  }
}

std::vector<std::string> numbered(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

const channel_places& places_of(const char* node_type) {
  static const std::vector<std::string> eight = numbered("CH_", 8), sixteen = numbered("CH_", 16);
  static const std::vector<std::string> aio = [] {
    std::vector<std::string> v = numbered("AI_", 8);
    v.push_back("AO_1");
    v.push_back("AO_2");
    return v;
  }();
  auto [it, added] = places_by_node_type().try_emplace(node_type);
  if (added) {
    const std::string t = node_type;
    const std::vector<std::string>& pins =
        t == "JV_AIO_10C" ? aio : (t == "JV_BI_16C" || t == "JV_BO_16C") ? sixteen : eight;
    place_walk w{&pins, &it->second};
    for_each_block_of_type(block_tree, t, add_places, &w);
  }
  return it->second;
}

}  // namespace

ust_block* link_remote_channel(ust_block* channel, const char* node_type) {
  const channel_places& places = places_of(node_type);
  const auto it = places.find(channel);
  if (it == places.end()) {
    channel->node = nullptr;
    con("\n\nERROR:  %s is not wired to a remote I/O node.\n\n", channel->name.c_str());
    coder_exit(2);
  }
  channel->node = it->second.node;
  net_count(channel) = net_count(channel->node);
  chan_num(channel) = it->second.position;
  return channel->node;
}

void reset_channel_links() { places_by_node_type().clear(); }
