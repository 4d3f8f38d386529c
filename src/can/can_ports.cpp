// CAN ports and the network table: the port walks of the CAN start-up, the
// registration of each network with its reset function, and the lookup of a
// member block's network.
#include <string_view>
#include <unordered_map>
#include <utility>

#include "can/can.h"
#include "can/can_members.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/rc.h"
#include "core/rategroups.h"

namespace {

// A CAN_PORT that no main-card field numbered keeps index -1; the start-up
// passes over it and its generator refuses it.
bool port_numbered(ust_block* port) { return port->can_port_index() >= 0 && port->can_port_index() < num_can_ports; }

[[noreturn]] void undefined_network(const std::string& type) {
  can_refuse("ERROR:  CAN Network %s: undefined channel type.\n", type.c_str());
}

// Ties a network type to the piece its reset function is written into, and to the port-level piece
// that piece is appended to. COPEN_NTW and RT_CAN_NTW share both pieces.
struct reset_kind {
  const char* type;
  out_file* piece;       // the network piece
  out_file* port_piece;  // the port-level piece it is appended to
  const char* open_error;
};

// Linear search over the four known types. Any other type gives nullptr, and callers refuse that
// type.
const reset_kind* reset_kind_of(const std::string& type) {
  static const reset_kind kinds[] = {
      {"COPEN_NTW", &copen_reset_piece, &copen_port_piece, "Error In Open of CopenReset Tmpfile"},
      {"RT_CAN_NTW", &copen_reset_piece, &copen_port_piece, "Error In Open of CopenReset Tmpfile"},
      {"J1939_NTW", &j1939_reset_piece, &j1939_port_piece, "Error In Open of 1939Reset Tmpfile"},
      {"CUSTOM_NTW", &custom_reset_piece, &custom_port_piece, "Error In Open of CustomReset Tmpfile"},
  };
  for (const reset_kind& k : kinds)
    if (type == k.type) return &k;
  return nullptr;
}

}  // namespace

// A linked field emits a runtime if/else chain that maps 0..3 to 125, 250, 500 and 1000. A
// constant field emits one assignment, with the note appended only for index 1. A constant outside
// 0..3 emits nothing. Example: a constant 2 writes BaudRate = 500.
void write_baud_lines(out_file& f, const ust_fld* baud, const std::string& image, const char* note) {
  if (!baud) return;
  static const int rates[] = {125, 250, 500, 1000};
  const char* im = image.c_str();
  if (baud->linked()) {
    for (int i = 0; i < 4; ++i) {
      f.print(i == 0 ? "      if(%s == %d)\n" : "      else if(%s == %d)\n", baud->value.c_str(), i);
      f.print("         %s.BaudRate = %d;\n", im, rates[i]);
    }
    return;
  }
  // The cast truncates toward zero, so a constant of 2.7 selects index 2.
  const int v = static_cast<int>(rc_value(baud->value));
  if (v >= 0 && v <= 3) f.print("         %s.BaudRate = %d;%s\n", im, rates[v], v == 1 ? note : "");
}

void mark_can_used(const std::string&, ust_block*, void*) { can_used = 1; }

// Unnumbered ports are skipped. highest_port rises only for a port with at least one network.
// RT_CAN_NTW is counted in copen_count whether or not it is enabled. Any other type halts through
// undefined_network.
void count_port_networks(const std::string&, ust_block* port, void*) {
  if (!port_numbered(port)) return;
  for (ust_block* n : can_group_blocks(port, "RPT", "CAN_NTW_")) {
    if (port->can_port_index() > can_network_counts.highest_port) can_network_counts.highest_port = port->can_port_index();
    const std::string& t = n->type();
    if (t == "COPEN_NTW") {
      if (can_network_enabled(n)) ++can_network_counts.copen_count;
    } else if (t == "RT_CAN_NTW") {
      ++can_network_counts.copen_count;
    } else if (t == "J1939_NTW") {
      if (can_network_enabled(n)) ++can_network_counts.j1939_count;
    } else if (t == "CUSTOM_NTW") {
      if (can_network_enabled(n)) ++can_network_counts.custom_count;
    } else {
      undefined_network(t);
    }
  }
}

// Unlinked enables are rewritten through can_enable_text, while linked ones keep their link. This
// walk does not check port_numbered.
void settle_network_enables(const std::string&, ust_block* port, void*) {
  for (ust_block* n : can_group_blocks(port, "RPT", "CAN_NTW_")) {
    if (n->type() == "RT_CAN_NTW") continue;  // its CAN_NTW_EN is storage of its own
    ust_fld* en = find_block_field(n, "CAN_NTW_EN");
    if (en && !en->linked()) en->value = can_enable_text(en);
  }
}

// Each enabled network's piece is opened as a tmpfile before setup_port_networks writes into it.
// It is then appended to the port-level piece and closed. The network's table index is passed on
// as the image index.
void gen_port_network_reset(const std::string&, ust_block* port, void*) {
  if (!port_numbered(port)) return;
  for (ust_block* n : can_group_blocks(port, "RPT", "CAN_NTW_")) {
    const reset_kind* k = reset_kind_of(n->type());
    if (!k) undefined_network(n->type());
    if (!can_network_enabled(n)) continue;
    if (!open_tmpfile(*k->piece)) {
      con("%s", k->open_error);
      coder_exit(2);
    }
    setup_port_networks(port, port->can_port_index(), n->net_table_index());
    append_file(*k->port_piece, *k->piece);
    close_tmpfile(*k->piece);
  }
}

// Each network of the port is registered while the table has room. The nullptr written after the
// newest entry is what stops build_parent_index's scan when the table is not full.
void setup_port_networks(ust_block* port, int port_index, int image_index) {
  int handled = 0;
  for (ust_block* n : can_group_blocks(port, "RPT", "CAN_NTW_")) {
    if (can_network_count < max_can_networks) {
      can_network_table[can_network_count++] = n;
      can_network_table[can_network_count] = nullptr;
    }
    const std::string& t = n->type();
    const reset_kind* k = reset_kind_of(t);
    if (!k) can_refuse("ERROR: %s: undefined channel type.\n", t.c_str());
    n->can_port_index() = port->can_port_index();
    if (!can_network_enabled(n)) continue;
    const char* c = n->cname.c_str();
    const bool rt = t == "RT_CAN_NTW";
    if (rt) rt_can_network_present = 1;
    // The first enabled network's init line opens the chain and later ones start with else. Only
    // enabled networks count toward handled.
    f_init.print(handled == 0 ? "   " : "   else ");
    ++handled;
    out_file& f = *k->piece;
    if (t == "COPEN_NTW" || rt) {
      f_hdr.print("extern void %s_InitForCopenReset();\n", c);
      f.print("void %s_InitForCopenReset()\n", c);
    } else if (t == "J1939_NTW") {
      f_hdr.print("extern void %s_InitFor1939Reset();\n", c);
      f.print("void %s_InitFor1939Reset()\n", c);
    } else {
      f_hdr.print("extern void %s_InitForCustomReset();\n", c);
      f.print("void %s_InitForCustomReset()\n", c);
    }
    f.print("{\n");
    f.print("   uint32 ti1,ti2,ti3;\n");
    if (t == "COPEN_NTW") {
      setup_copen_network(n, port_index, image_index);
      f.print("}\n");
      // One rate group is kept per port, so a later CANopen or RT network on the same port
      // overwrites it.
      co_network_rate_group[port_index] = rate_group_index(find_block_field(n, "RATEGRP")->value);
    } else if (rt) {
      setup_rt_can_network(n, port_index, image_index);
      f.print("}\n");
      co_network_rate_group[port_index] = n->rg;
    } else if (t == "J1939_NTW") {
      setup_j1939_network(n, port_index);
      f.print("}\n");
      j1939_port_used[port_index] = 1;
    } else {
      setup_custom_network(n, port_index, image_index);
      // The baud lines go inside the reset function, before its closing brace. Example: image
      // index 3 gives CUSTOMImagesApp[3].BaudRate.
      write_baud_lines(f, find_block_field(n, "CAN_BAUD"), "CUSTOMImagesApp[" + std::to_string(image_index) + "]",
                       "//Fixed 1");
      f.print("}\n");
      custom_network_rate_group[port_index] = rate_group_index(find_block_field(n, "RATEGRP")->value);
    }
  }
}

// ---------------------------------------------------------------- parent lookup
//
// Every member generator asks for its network; scanning the table's member
// lists for each of them is quadratic in the messages of a port. The table
// is final once the start-up has run, so an index from (member, list) to the
// first network in table order answers each question at once.
namespace {

// One entry of a member block in a group of one network.
struct listing {
  std::string group;
  int network;  // position in can_network_table
};

struct parent_index {
  // Compared with can_network_count, so registering another network forces a rebuild. The value -1
  // forces the first build.
  int built_for = -1;  // can_network_count the index was built for
  std::unordered_map<const ust_block*, std::vector<listing>> members;
};

parent_index& index_store() {
  static parent_index idx;
  return idx;
}

// Networks are scanned in ascending table index. Each vector therefore lists networks in table
// order, and all listings for one network sit next to each other. Only sub-fields of kind-1 fields
// with a '%' template that name an existing block are recorded.
void build_parent_index(parent_index& idx) {
  idx.members.clear();
  for (int i = 0; i < max_can_networks && can_network_table[i]; ++i) {
    for (ust_fld& g : can_network_table[i]->flds) {
      if (!g.tpl || g.tpl->kind != 1) continue;
      for (ust_fld& s : g.sub) {
        if (!s.tpl || s.tpl->type_letter() != '%') continue;
        ust_block* m = find_block(block_tree, s.value);
        if (!m) continue;
        std::vector<listing>& v = idx.members[m];
        bool seen = false;
        // Skips a repeat of the same group and network, so a block named twice in one group is
        // listed once.
        for (const listing& l : v) seen = seen || (l.group == g.tpl->name && l.network == i);
        if (!seen) v.push_back({g.tpl->name, i});
      }
    }
  }
  idx.built_for = can_network_count;
}

}  // namespace

// Forces a rebuild on the next lookup even when can_network_count has not changed.
void reset_parent_lookup() {
  index_store().members.clear();
  index_store().built_for = -1;
}

// Returns the lowest-indexed network that lists the member in any of the given groups, or nullptr
// if none does. Example: listed in RPTrcv of networks 2 and 5, the member gets network 2.
ust_block* lookup_parent_network(ust_block* member, std::initializer_list<const char*> groups) {
  parent_index& idx = index_store();
  if (idx.built_for != can_network_count) build_parent_index(idx);
  int best = -1;
  if (auto it = idx.members.find(member); it != idx.members.end()) {
    for (const listing& l : it->second)
      for (const char* g : groups)
        if (l.group == g && (best < 0 || l.network < best)) best = l.network;
  }
  return best < 0 ? nullptr : can_network_table[best];
}

// Comparing with the last entry found is enough to drop repeats, because one network's listings
// are adjacent. A member in two groups of the same network yields that network once.
std::vector<ust_block*> listing_networks(ust_block* member, std::initializer_list<const char*> groups) {
  parent_index& idx = index_store();
  if (idx.built_for != can_network_count) build_parent_index(idx);
  std::vector<ust_block*> found;
  if (auto it = idx.members.find(member); it != idx.members.end()) {
    // Listings are kept in table order.
    for (const listing& l : it->second)
      for (const char* g : groups)
        if (l.group == g && (found.empty() || found.back() != can_network_table[l.network]))
          found.push_back(can_network_table[l.network]);
  }
  return found;
}

// Same answer as lookup_parent_network, except that no match prints the placement hints and exits
// with code 2.
ust_block* find_parent_network(ust_block* member, std::initializer_list<const char*> groups) {
  ust_block* network = lookup_parent_network(member, groups);
  if (!network) {
    con("\n\n\n\n\n\n\n");
    con("ERROR:%s Not found in Parent.\n", member->name.c_str());
    con("Make sure Image is defined in CAN_PORT\n");
    con("and CAN_PORT is defined in CHASSIS\n");
    con("\n\n\n\n\n\n\n");
    coder_exit(2);
  }
  return network;
}
