// The channel dispatcher and the channel link: the node that lists a
// channel block gives the channel generator its outputs.
#include "remote_io/remote_io.h"

#include <string>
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

struct link_walk {
  ust_block* channel;
  const std::vector<std::string>* pins;
};

void link_over(const std::string&, ust_block* node, void* arg) {
  auto* w = static_cast<link_walk*>(arg);
  int position = 0;
  for (const std::string& pin : *w->pins) {
    ++position;
    ust_fld* f = find_block_field(node, pin);
    if (!f) continue;
    if (find_block(block_tree, f->value) == w->channel) {
      w->channel->node = node;
      net_count(w->channel) = net_count(node);
      chan_num(w->channel) = position;
      return;
    }
  }
}

std::vector<std::string> numbered(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

}  // namespace

ust_block* link_remote_channel(ust_block* channel, const char* node_type) {
  static const std::vector<std::string> eight = numbered("CH_", 8), sixteen = numbered("CH_", 16);
  static const std::vector<std::string> aio = [] {
    std::vector<std::string> v = numbered("AI_", 8);
    v.push_back("AO_1");
    v.push_back("AO_2");
    return v;
  }();
  const std::string t = node_type;
  const std::vector<std::string>& pins =
      t == "JV_AIO_10C" ? aio : (t == "JV_BI_16C" || t == "JV_BO_16C") ? sixteen : eight;
  channel->node = nullptr;
  link_walk w{channel, &pins};
  // Every node is visited: the last one in walk order that lists the
  // channel keeps it.
  for_each_block_of_type(block_tree, node_type, link_over, &w);
  if (!channel->node) {
    con("\n\nERROR:  %s is not wired to a remote I/O node.\n\n", channel->name.c_str());
    coder_exit(2);
  }
  return channel->node;
}
