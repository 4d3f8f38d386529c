#include "core/rategroups.h"

#include "core/coder.h"
#include "core/passes.h"
#include "core/reader.h"

rate_group rate_group_table[num_rate_groups];
int rg_thread_count = 0;

void reset_rate_groups() {
  static const struct {
    const char* name;
    int bit;
    int period;
  } init[num_rate_groups] = {
      {"_RNone", 0, 0},     {"_RVLSPL", 0x1, 32}, {"_RLL", 0x2, 32},    {"_R160", 0x4, 32},
      {"_R80", 0x8, 16},    {"_R40", 0x10, 8},    {"_R20", 0x20, 4},    {"_R10", 0x40, 2},
      {"_R5", 0x80, 1},     {"_R1", 0x100, 1},    {"_RNA", 0x200, 1},   {"_RNA", 0x400, 1},
      {"_RNA", 0x800, 1},   {"_RNA", 0x1000, 1},  {"_RNA", 0x2000, 1},  {"_RNA", 0x4000, 1},
  };
  for (int i = 0; i < num_rate_groups; ++i) {
    rate_group& g = rate_group_table[i];
    g = rate_group{};
    g.name = init[i].name;
    g.bit = init[i].bit;
    g.period = init[i].period;
    // Bits of every group with a larger index.
    g.faster_mask = i == 0 ? 0 : (0xFFFF & ~((init[i].bit << 1) - 1));
  }
  rg_thread_count = 0;
}

namespace {
struct table_init {
  table_init() { reset_rate_groups(); }
} table_init_once;
}  // namespace

int rate_group_index(const std::string& text) { return rate_group_of_text(text); }

int rate_group_index_ms(int ms) {
  switch (ms) {
    case 1: return 9;
    case 5: return 8;
    case 10: return 7;
    case 20: return 6;
    case 40: return 5;
    case 80: return 4;
    case 160: return 3;
    default: return 0;
  }
}

void set_rg_bit(int& mask, int index) { mask |= rate_group_table[index].bit; }

// Stand-ins until the rate-group lists are built.
void build_rglists() {}
void setup_exec_order() {}
