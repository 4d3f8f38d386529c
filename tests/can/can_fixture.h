// Small CAN applications for the CAN start-up and network tests: ports,
// networks and members written from their templates, the ports numbered as
// the main card numbers them, and the start-up run in-process.
#pragma once
#include <string>
#include <vector>

#include "can/can.h"
#include "gen_fixture.h"

namespace can_test {

using gen_test::count_of;
using gen_test::has;
using gen_test::values;

// A block of the 10 ms group (or of the group rg) with the given values
// and repeat-group entries: group -> entry field -> block names.
struct list {
  std::string group;
  std::string entry;
  std::vector<std::string> names;
};
inline std::string block(const std::string& type, const std::string& name, values v = {},
                         const std::vector<list>& lists = {}, const std::string& rg = "10") {
  v.emplace("RATEGRP", "\"" + rg + "\"");
  gen_test::counts n;
  for (const list& l : lists) {
    if (l.names.empty()) continue;  // one empty entry
    n[l.group] = static_cast<int>(l.names.size());
    for (size_t i = 0; i < l.names.size(); ++i) v[l.entry + std::to_string(i + 1)] = l.names[i];
  }
  return gen_test::template_block(type, name, v, n);
}

inline std::string port(const std::string& name, const std::string& network, values v = {}) {
  v["CAN_NTW_1"] = network;
  return block("CAN_PORT", name, v);
}

// n member blocks of one type named prefix1, prefix2, ...
inline std::vector<std::string> names(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}
inline std::string blocks(const std::string& type, const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += block(type, n);
  return s;
}

struct app : gen_fixture {
  // Gives a port and its network the port index, as the main card does.
  void number(const std::string& port_name, int index) {
    ust_block* p = block(port_name);
    p->can_port_index() = index;
    p->channel_number() = index;
    p->chassis_number() = 0;
    if (ust_block* n = can_port_network(p)) n->can_port_index() = index;
  }
  // Reads the blocks, numbers the ports in the given order from 0 (an empty
  // name skips an index) and runs the start-up.
  void start(const std::string& blocks, const std::vector<std::string>& ports) {
    read(blocks);
    for (size_t i = 0; i < ports.size(); ++i)
      if (!ports[i].empty()) number(ports[i], static_cast<int>(i));
    gen_init_can_protocols(block_tree);
  }
  std::string hdr() { return file("tmp_hdr.h"); }
  std::string init() { return file("tmp_init.c"); }
  std::string ram() { return file("tmp_ram.c"); }
};

// The CAN_PORT blocks in the order the block walker visits them.
inline std::vector<ust_block*> ports_in_walk_order() {
  std::vector<ust_block*> v;
  for_each_block_of_type(
      block_tree, "CAN_PORT", [](const std::string&, ust_block* b, void* a) { static_cast<std::vector<ust_block*>*>(a)->push_back(b); },
      &v);
  return v;
}

// Runs f, which must end the run; the exit code and the console text.
template <typename F>
std::pair<int, std::string> expect_exit_of(F f) {
  testing::internal::CaptureStdout();
  const int code = gen_fixture::exit_code_of(f);
  return {code, testing::internal::GetCapturedStdout()};
}

}  // namespace can_test
