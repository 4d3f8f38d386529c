/*
 * Writes two reports: a dump file listing each block's output fields grouped by rate group, and a
 * memory report written to f_info. dump_blocks goes through the rate groups from index 9 down to 0
 * and calls dump_block_outputs for each block, which descends into repeat groups. memory_report
 * first copies the counters kept by other passes into a memory_figures, then formats that
 * snapshot. The rate-group mask text comes from one static buffer, so each result must be printed
 * before rg_mask_text is called again.
 */
#include "core/listings.h"

#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/passes.h"
#include "core/rategroups.h"
#include "core/storage.h"

int coded_block_count = 0;

namespace {

// Bytes of one value of each type, r i b t c.
constexpr int value_bytes[5] = {4, 2, 1, 8, 40};

}  // namespace

const char* rg_mask_text(int mask) {
  // Holds ten marks plus the terminator and is shared by every call.
  static char text[11];
  static const char marks[] = ".012345678";  // by group index 0 to 9
  // Counts down, so text[0] shows group 9 and text[9] shows group 0. With only group 0's bit in
  // the mask the result is "---------.". A group whose table bit is zero always shows '-'.
  for (int g = 9; g >= 0; --g) {
    int bit = rate_group_table[g].bit;
    text[9 - g] = bit != 0 && (mask & bit) ? marks[g] : '-';
  }
  text[10] = '\0';
  return text;
}

void dump_block_outputs(out_file& f, ust_block* b, std::vector<ust_fld>& flds, int count) {
  // The loop is bounded by both count and the vector size, so a count larger than the vector is
  // harmless.
  for (int i = 0; i < count && i < static_cast<int>(flds.size()); ++i) {
    ust_fld& fld = flds[i];
    if (!fld.tpl) continue;
    // Kind 1 marks a repeat group: its instances' records are listed in its place, using the
    // group's own record count.
    if (fld.tpl->kind == 1) {
      dump_block_outputs(f, b, fld.sub, fld.nsub());
    } else if (fld.tpl->dir.find('>') != std::string::npos) {
      f.print("       R%s : %s %s\n", rg_mask_text(fld.refmask), value_types[field_valuetype(&fld)].cname,
              value_field_part(&fld).c_str());
    }
  }
}

void dump_blocks() {
  std::string name = app_basename + ".dmp";
  out_file f;
  // When the file can't be opened, nothing is written.
  if (!open_output_file(f, name)) return;
  con("Creating %s\n", name.c_str());
  f.print("----------------------------------------------\n");
  f.print("Block Output Reference Maps in RateGroup Order\n");
  f.print("   %s     %s     %s\n", name.c_str(), translation_date.c_str(), translation_time.c_str());
  f.print("----------------------------------------------\n");
  f.print("\n");
  // Uses the same group order as rg_mask_text. A group's block count is printed even when it is
  // zero.
  for (int g = 9; g >= 0; --g) {
    const rate_group& rg = rate_group_table[g];
    int listed = 0;
    for (rg_node* n = rg.blocks; n; n = n->next) {
      ust_block* b = n->blk;
      f.print("%s :: R%s : %s (%s block)\n", rg.name, rg_mask_text(b->refmask), b->name.c_str(), b->type().c_str());
      dump_block_outputs(f, b, b->flds, b->nflds());
      ++listed;
    }
    f.print("\nNumber of %s blocks = %d\n\n", rg.name, listed);
  }
  f.print("\n");
  f.close();
}

memory_figures gather_memory_figures() {
  memory_figures m;
  // temp_pool is indexed by group and then by type; the figures turn this around to type and then
  // group.
  for (int t = 0; t < 5; ++t) {
    m.mr_count[t] = mr_count[t];
    m.up_slots[t] = up_slots[t];
    m.dn_slots[t] = dn_slots[t];
    for (int g = 0; g < 10; ++g) {
      m.tmp_gets[t][g] = temp_pool[g][t].NumTmpGets;
      m.tmp_puts[t][g] = temp_pool[g][t].NumTmpPuts;
      m.tmp_max[t][g] = temp_pool[g][t].MaxValue;
    }
  }
  m.rg_threads = rg_thread_count;
  m.coded_blocks = coded_block_count;
  const storage_stats_t& s = storage_stats;
  m.output_fields = s.output_fields;
  m.real_output_fields = s.real_output_fields;
  // The per-type value counts come from mr_count, not from the storage statistics.
  m.real_values = mr_count[VT_REAL];
  m.int_output_fields = s.int_output_fields;
  m.int_values = mr_count[VT_INT];
  m.bool_output_fields = s.bool_output_fields;
  m.bool_values = mr_count[VT_BOOL];
  m.no_connection_fields = s.no_connection_fields;
  m.no_connection_tunables = s.no_connection_tunables;
  m.one_connection_fields = s.one_connection_fields;
  m.multi_connection_fields = s.multi_connection_fields;
  m.one_connection_special = s.one_connection_special;
  m.two_connections = s.two_connections;
  m.three_connections = s.three_connections;
  m.four_connections = s.four_connections;
  m.more_connections = s.more_connections;
  m.updown_loads = s.updown_loads;
  return m;
}

void write_memory_report(out_file& f, const memory_figures& m) {
  f.print("\n\n\n");
  f.print("Variable     Number of values              RamSpace\n\n");
  auto line = [&f](const char* name, int n, int bytes) {
    // Example: 100 REAL values at 4 bytes each print as "400 - 0x190".
    int space = n * bytes;
    f.print(" %s         %10d                %6d - 0x%X \n", name, n, space, static_cast<unsigned>(space));
  };
  const int R = VT_REAL, I = VT_INT, B = VT_BOOL, T = VT_TIME, C = VT_STRING;
  line("mr_r", m.mr_count[R], value_bytes[R]);
  line("mr_b", m.mr_count[B], value_bytes[B]);
  line("mr_i", m.mr_count[I], value_bytes[I]);
  line("mr_t", m.mr_count[T], value_bytes[T]);
  line("mr_c", m.mr_count[C], value_bytes[C]);
  line("up_r", m.up_slots[R], value_bytes[R]);
  line("dn_r", m.dn_slots[R], value_bytes[R]);
  line("up_b", m.up_slots[B], value_bytes[B]);
  line("dn_b", m.dn_slots[B], value_bytes[B]);
  line("up_i", m.up_slots[I], value_bytes[I]);
  line("dn_i", m.dn_slots[I], value_bytes[I]);
  line("up_t", m.up_slots[T], value_bytes[T]);
  line("dn_t", m.dn_slots[T], value_bytes[T]);
  line("up_c", m.up_slots[C], value_bytes[C]);
  line("dn_c", m.dn_slots[C], value_bytes[C]);
  f.print("  %d Freerun Threads   %d RateGroup Threads\n\n", 0, m.rg_threads);

  // Timer and string arrays are not counted.
  int used = 0;
  // Only REAL, BOOL and INT are summed. For example, 100 REALs with no up or down slots give 400
  // bytes.
  for (int t : {R, B, I}) used += (m.mr_count[t] + m.up_slots[t] + m.dn_slots[t]) * value_bytes[t];
  // 11000 is the 1000 of RTOS overhead plus the 10000 reserved, both printed below.
  int total = used + 11000;
  f.print("\n\n Memory Used Breakdown:\n");
  f.print("    QEL Blocks      %d \n", used);
  f.print("    RTOS Overhead + %d \n", 1000);
  f.print("    Reserved      + %d \n", 10000);
  f.print("    RG Stacks     + %d \n", 0);
  f.print("    FR Stacks     + %d \n", 0);
  f.print("                    _____\n");
  f.print("    total           %d \n\n", total);
  f.print("    available       %d \n", 36000);
  f.print("    used            %d \n\n", total);
  // Dividing by 360 gives the percentage of the 36000 available. Integer division truncates, so a
  // total of 18000 prints 50 and 18359 also prints 50.
  f.print("    Percent Used    %d\n\n\n", total / 360);
  f.print("    %d QEL blocks   %d mem used  %d percent\n\n", m.coded_blocks, used, used / 360);

  f.print("   Output Fields (Total)                                     = %d\n", m.output_fields);
  f.print("   REAL Output Fields                                        = %d\n", m.real_output_fields);
  f.print("   REALs in this Application                                 = %d\n", m.real_values);
  f.print("   INT Output Fields                                         = %d\n", m.int_output_fields);
  f.print("   INTs in this Application                                  = %d\n", m.int_values);
  f.print("   BOOL Output Fields                                        = %d\n", m.bool_output_fields);
  f.print("   BOOLs in this Application                                 = %d\n", m.bool_values);
  f.print("   Fields with No connections           (Level 1)            = %d\n", m.no_connection_fields);
  f.print("   Fields with No Connections(Tunables)                      = %d\n", m.no_connection_tunables);
  f.print("   Fields with One connections          (Level 2)            = %d\n", m.one_connection_fields);
  f.print("   Fields with More than one connections                     = %d\n", m.multi_connection_fields);
  f.print("   Fields with    One Connection Special  (Breakdown of > 1) = %d\n", m.one_connection_special);
  f.print("   Fields with    Two connections Real    (Breakdown of > 1) = %d\n", m.two_connections);
  f.print("   Fields with    Three connections Real  (Breakdown of > 1) = %d\n", m.three_connections);
  f.print("   Fields with    Four connections Real   (Breakdown of > 1) = %d\n", m.four_connections);
  f.print("   Fields with    >four connections Real  (Breakdown of > 1) = %d\n", m.more_connections);
  f.print("   Fields with    Up/Down loads Real      (Breakdown of > 1) = %d\n", m.updown_loads);

  // These sections print in the order R, B, I, S, T, not in value-type order, and strings are
  // lettered 'S'.
  const struct {
    const char* heading;
    char letter;
    int type;
  } pools[] = {{"\n REALS\n", 'R', R},
               {"\n BOOLEANS\n", 'B', B},
               {"\n INTEGERS\n", 'I', I},
               {"\n STRINGS\n", 'S', C},
               {"\n TIMERS\n", 'T', T}};
  for (const auto& p : pools) {
    f.print("%s", p.heading);
    for (int g = 0; g < 10; ++g)
      f.print("   NumTmpGets%c[%d]=%d,NumTmpPuts%c[%d]=%d,MaxValue%c[%d]=%d\n", p.letter, g, m.tmp_gets[p.type][g],
              p.letter, g, m.tmp_puts[p.type][g], p.letter, g, m.tmp_max[p.type][g]);
  }
}

// The figures are gathered completely before any output, so the report reflects the counters at
// this call.
void memory_report() { write_memory_report(f_info, gather_memory_figures()); }
