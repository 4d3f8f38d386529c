// Helpers for the tests of the serial family: port blocks read from their
// templates with storage for their outputs and internals, the port list of
// a chosen target, the sio_control and InitEthPorts pieces, and the console
// text and exit code of a generator run.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "blocks/table_blocks_fixture.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "gen_fixture.h"
#include "serial/serial.h"

namespace sio_test {

using gen_test::count_of;
using gen_test::feeds;
using gen_test::has;
using gen_test::rec;
using gen_test::values;

// The console text and exit code of a generator run (-1: the run went on).
using tbt::outcome;
using tbt::run;

// A port block of the type, named name, with the given value lines.
inline std::string port_block(const std::string& type, const std::string& name, const values& v = {}) {
  return gen_test::template_block(type, name, v);
}

// A generator run on a ZEPH target or none, with a fresh port list and the
// sio_control and InitEthPorts pieces open.
class app {
 public:
  gen_fixture g;

  explicit app(bool zeph) {
    pf_zeph = zeph ? 1 : 0;
    init_port_structure();
    sio_control_.open(dir_.path() / "sio_control");
    eth_.open(dir_.path() / "InitEthPorts");
  }
  ~app() {
    f_sio_control.close();
    f_InitEthPorts.close();
    port_list_head = port_list_tail = nullptr;
  }

  void read(const std::string& blocks) {
    g.read(blocks);
    g.clear();
  }

  // The block, its output and internal records given storage from first on
  // (mr_i[first], mr_i[first+1], ...).
  ust_block* block(const std::string& name, int first = 600) {
    ust_block* b = g.block(name);
    if (b) gen_test::give_slots(b, first, gen_test::owns_storage);
    return b;
  }

  // Registers the block's port as the platform set-up would: kind, channel,
  // status and fault from its P_STATUS and FAULT records.
  int add(ust_block* b, int kind, int channel = 0, int service_index = 0) {
    return add_port(kind, channel, 0, 0, 0, b->cname, &rec(b, "P_STATUS").value, &rec(b, "FAULT").value, "NA",
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                    0, service_index);
  }

  // "tmp_init.c", "tmp_hdr.h", "tmp_ram.c", "tmp_serv.c", "sio_control",
  // "InitEthPorts".
  std::string text(const std::string& name) {
    if (name == "sio_control") return sio_control_.text();
    if (name == "InitEthPorts") return eth_.text();
    return g.file(name);
  }

 private:
  // One of the glue pieces, opened on a file of the test folder.
  class piece {
   public:
    piece(out_file& f) : f_(f) {}
    void open(const std::filesystem::path& p) { f_.open(p.string(), "w+"); }
    std::string text() {
      std::fflush(f_.fp());
      return e2e::read_file(f_.path());
    }

   private:
    out_file& f_;
  };
  e2e::workdir dir_;
  piece sio_control_{f_sio_control};
  piece eth_{f_InitEthPorts};
};

// A tunable input: its own storage, flagged as tunable, its constant kept.
inline void make_tunable(ust_fld& f, const std::string& storage) {
  f.set_init_value(f.value);
  f.value = storage;
  f.src = &f;
  f.flags |= 2;
}

}  // namespace sio_test
