/*
 * Keeps one doubly linked block list per rate group and puts each list into execution order.
 * build_rglists fills the lists from the block tree and links every linkable input field to the
 * field it reads, marking the reader's group bit on the source. setup_exec_order then follows
 * those links so that each producer runs before its consumers within a group, pins some block
 * types to the front or end, and ends the run on an algebraic loop. The list nodes, the
 * block-to-node map and the numeric block list live in one run-wide state that reset_rate_groups
 * clears together with the table.
 */
#include "core/rategroups.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/passes.h"
#include "core/reader.h"
#include "core/util.h"

// Indexed by rate-group index; each entry's blocks field heads that group's list.
rate_group rate_group_table[num_rate_groups];
// The number of timed groups whose list holds at least one block, counted by setup_exec_order.
int rg_thread_count = 0;

namespace {

// A deque keeps each node at a fixed address as more are added, so the list links and node_of stay
// valid.
struct rg_state {
  std::deque<rg_node> nodes;                            // every list node of the run
  std::unordered_map<const ust_block*, rg_node*> node_of;  // each listed block's node
  std::vector<ust_block*> numeric;                      // the numeric block list
};

rg_state& st() {
  static rg_state s;
  return s;
}

}  // namespace

// Restores every group to its initial name, bit and period, empties all lists and forgets every
// node, so a second run starts from the same table.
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
  // For i = 3 (_R160, bit 0x4) the mask is 0xFFFF & ~0x7 = 0xFFF8, the bits of _R80 and every
  // later entry; group 0 has bit 0 and gets mask 0.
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
  auto& s = st();
  s.nodes.clear();
  s.node_of.clear();
  s.numeric.clear();
}

namespace {
// Its constructor fills the table during static initialization, so the table holds its values
// before the first run resets it.
struct table_init {
  table_init() { reset_rate_groups(); }
} table_init_once;
}  // namespace

int rate_group_index(const std::string& text) { return rate_group_of_text(text); }

// Maps a period in milliseconds to its table index, e.g. 20 to 6 (_R20); any other value gives 0,
// the _RNone group.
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

// Index 0 has bit 0, so it leaves the mask unchanged.
void set_rg_bit(int& mask, int index) { mask |= rate_group_table[index].bit; }

namespace {

// ---------------------------------------------------------------------------
// List primitives (the lists are doubly linked so that moves cost O(1)).

int checked_group(const ust_block* b) {
  // A rate-group index outside the table throws instead of indexing past it.
  if (b->rg < 0 || b->rg >= num_rate_groups)
    throw std::runtime_error("block " + b->name + " has the rate-group index " + std::to_string(b->rg));
  return b->rg;
}

// The node is stored at the deque's end but linked in at the list's head; listing a block again
// would point node_of at the newer node.
void push_front(int g, ust_block* b) {
  auto& s = st();
  rg_node& n = s.nodes.emplace_back(rg_node{b, rate_group_table[g].blocks, nullptr});
  if (n.next) n.next->prev = &n;
  rate_group_table[g].blocks = &n;
  s.node_of[b] = &n;
}

// Clearing both links leaves the node ready for insert_before.
void unlink(int g, rg_node* n) {
  if (n->prev)
    n->prev->next = n->next;
  else
    rate_group_table[g].blocks = n->next;
  if (n->next) n->next->prev = n->prev;
  n->next = n->prev = nullptr;
}

// Expects n to be off every list and pos to be on group g's list; when pos is the head, n becomes
// the new head.
void insert_before(int g, rg_node* n, rg_node* pos) {
  n->next = pos;
  n->prev = pos->prev;
  if (pos->prev)
    pos->prev->next = n;
  else
    rate_group_table[g].blocks = n;
  pos->prev = n;
}

// The node of a block on group g's list, or null.
rg_node* node_in_group(const ust_block* b, int g) {
  auto& s = st();
  auto it = s.node_of.find(b);
  // A block counts as on group g only while its own rg is g, whichever list its node sits on.
  if (it == s.node_of.end() || b->rg != g) return nullptr;
  return it->second;
}

std::vector<rg_node*> list_nodes(int g) {
  std::vector<rg_node*> v;
  for (rg_node* n = rate_group_table[g].blocks; n; n = n->next) v.push_back(n);
  return v;
}

// Rewrites every link in the given order; order must hold each node of the list once, or the ones
// left out drop off it. An empty order leaves the list empty.
void relink(int g, const std::vector<rg_node*>& order) {
  rg_node* prev = nullptr;
  for (rg_node* n : order) {
    n->prev = prev;
    if (prev)
      prev->next = n;
    else
      rate_group_table[g].blocks = n;
    prev = n;
  }
  if (prev) prev->next = nullptr;
  if (order.empty()) rate_group_table[g].blocks = nullptr;
}

// ---------------------------------------------------------------------------
// build_rglists

void link_block_inputs(ust_block* reader) {
  // Only records whose template carries the N attribute are linked. For a C-type record the quotes
  // are stripped first, and the stripped text replaces the value only when it names a field. A
  // resolved source gets the reader's group bit on both its block and its field, and the record
  // keeps a pointer to it for the ordering walk.
  const int bit = rate_group_table[checked_group(reader)].bit;
  for_each_record(reader->flds, [&](ust_fld& f) {
    if (!f.tpl || f.tpl->attrs.find('N') == std::string::npos) return;
    ust_block* sb = nullptr;
    ust_fld* src;
    if (f.tpl->type_letter() == 'C') {
      std::string stripped = strip_quotes(f.value);
      src = find_field_ref(stripped, &sb);
      if (src) f.value = stripped;
    } else {
      src = find_field_ref(f.value, &sb);
    }
    if (!src) return;
    sb->refmask |= bit;
    src->refmask |= bit;
    f.src = src;
  });
}

// ---------------------------------------------------------------------------
// setup_exec_order

const char* const loop_breaker_prefixes[] = {
    "FEEDBACK", "AW_V_",  "BW_V_",   "AR_V_",   "BR_V_", "AW_DR", "BW_DR", "AR_D_",   "BR_D_", "REDUN_",
    "RM_POS_",  "RM_FLT_", "SF_SEL_", "AI_V_",  "AI_D_", "AO_V_", "BI_V_", "BI_D_", "IN_CTRL", "BO_V_"};

// rfind from position 0 can match only at the start, so this tests a prefix.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An input through a template with one of these name prefixes does not pull its source ahead, so
// such a path is never reported as a loop.
bool is_loop_breaker(const std::string& tpl_name) {
  for (const char* p : loop_breaker_prefixes)
    if (starts_with(tpl_name, p)) return true;
  return false;
}

// The records of a block that the ordering walk looks at, in record order.
std::vector<ust_fld*> ordering_inputs(ust_block* b) {
  // Besides the N attribute, the first type string must contain at least one of the letters B, I,
  // C, A or T.
  std::vector<ust_fld*> v;
  for_each_record(b->flds, [&](ust_fld& f) {
    if (!f.tpl || f.tpl->attrs.find('N') == std::string::npos) return;
    if (f.tpl->type.empty() || f.tpl->type[0].find_first_of("BICAT") == std::string::npos) return;
    v.push_back(&f);
  });
  return v;
}

void write_block_line(out_file& f, const ust_block* b) {
  f.print("blkname = %s blockkind = %s\n", b->name.c_str(), b->type().c_str());
}

// Depth-first walk from one block: every producer of the same group that the
// block reads is moved ahead of it, recursively. The walk keeps its own
// stack, so a chain of any length is safe. Returns true when it met a loop.
bool order_from(ust_block* top) {
  // exec_mark is 0 for a block not yet met, 2 while its walk is on the stack and 1 once it is
  // finished; meeting a mark of 2 again is a loop.
  struct frame {
    ust_block* reader;
    std::vector<ust_fld*> inputs;
    size_t next = 0;
    ust_block* walked = nullptr;  // the source whose walk this frame waits for
  };
  bool loop = false;
  std::vector<frame> stack;
  stack.push_back({top, ordering_inputs(top)});
  while (!stack.empty()) {
    // Taken afresh each pass, since a push onto the stack may move every frame.
    frame& fr = stack.back();
    // The source this frame waited for has finished its walk. After a loop each frame's reader is
    // written as it unwinds, so the info file lists the chain from the innermost block outward.
    if (fr.walked) {
      fr.walked->exec_mark = 1;
      if (loop) write_block_line(f_info, fr.reader);
      fr.walked = nullptr;
    }
    // Once a loop is found no more inputs are followed; the stack just unwinds.
    if (loop || fr.next >= fr.inputs.size()) {
      stack.pop_back();
      continue;
    }
    ust_fld* in = fr.inputs[fr.next++];
    ust_fld* src = in->src;
    if (!src) continue;
    ust_block* sb = src->blk;
    // Only producers in the reader's own group are ordered.
    if (!sb || sb->rg != fr.reader->rg) continue;
    if (is_loop_breaker(in->tpl->name) || starts_with(src->name, "SFC_STEP")) continue;
    if (sb == fr.reader) continue;  // a block reading its own output keeps its place
    // The source moves just ahead of the reader, then its own inputs are walked so that their
    // producers move ahead of it in turn.
    if (sb->exec_mark == 0) {
      sb->exec_mark = 2;
      reorder_blocks(sb, fr.reader);
      fr.walked = sb;
      stack.push_back({sb, ordering_inputs(sb)});  // fr is not used after this
    } else if (sb->exec_mark == 2) {
      loop = true;
      f_info.print("\nNew Loop\n");
      write_block_line(f_info, fr.reader);
    }
  }
  return loop;
}

bool type_in(const ust_block* b, std::initializer_list<const char*> types) {
  const std::string& t = b->type();
  for (const char* x : types)
    if (t == x) return true;
  return false;
}

// Moves the blocks of the given types to the end of the list, keeping their order.
void pin_to_end(int g, std::initializer_list<const char*> types) {
  // Example: A (JV_BO_16C), B, C becomes B, C, A; the other blocks keep their order too.
  std::vector<rg_node*> nodes = list_nodes(g), order, tail;
  for (rg_node* n : nodes) (type_in(n->blk, types) ? tail : order).push_back(n);
  order.insert(order.end(), tail.begin(), tail.end());
  relink(g, order);
}

// ZMINUS1 kinds and CAN_WRITE to the end; each CAN_READ met to the very front.
void pin_front_and_end(int g) {
  // Each CAN_READ is inserted at the front of its vector, so reads met as R1, R2 end up R2, R1 at
  // the head; the tail keeps list order.
  std::vector<rg_node*> nodes = list_nodes(g), front, order, tail;
  for (rg_node* n : nodes) {
    if (type_in(n->blk, {"ZMINUS1", "ZMINUS1_B", "ZMINUS1_I", "CAN_WRITE"}))
      tail.push_back(n);
    else if (n->blk->type() == "CAN_READ")
      front.insert(front.begin(), n);
    else
      order.push_back(n);
  }
  front.insert(front.end(), order.begin(), order.end());
  front.insert(front.end(), tail.begin(), tail.end());
  relink(g, front);
}

// Groups are listed from last_timed_group down to 0, empty ones skipped, with the same block lines
// going to both f_blk and f_info.
void write_order_listing() {
  f_blk.print("\n     /* Block exec order list for rate groups \n\n");
  f_info.print("\n    /* Block exec order list for rate groups \n\n");
  for (int g = last_timed_group; g >= 0; --g) {
    if (!rate_group_table[g].blocks) continue;
    for (out_file* f : {&f_blk, &f_info}) {
      f->print("\nBlock exec order list for rate group %s\n\n", rate_group_table[g].name);
      for (rg_node* n = rate_group_table[g].blocks; n; n = n->next) write_block_line(*f, n->blk);
    }
  }
  for (out_file* f : {&f_blk, &f_info}) f->print("\n     end of exec order list for rate groups */\n\n");
}

}  // namespace

// Moves source just ahead of reader on source's group list in constant time. The run ends with
// code 255 when the two are the same block, when reader is not in source's group, or when source
// has no node there.
void reorder_blocks(ust_block* source, ust_block* reader) {
  if (source == reader) {
    con("Error 1 in reorder_blocks\n");
    coder_exit(255);
  }
  const int g = checked_group(source);
  rg_node* rn = node_in_group(reader, g);
  if (!rn) {
    con("Error 2 in reorder_blocks\n");
    coder_exit(255);
  }
  rg_node* sn = node_in_group(source, g);
  if (!sn) {
    con("Error 3 in reorder_blocks\n");
    coder_exit(255);
  }
  unlink(g, sn);
  insert_before(g, sn, rn);
}

void build_rglists() {
  // 1. The lists: the tree visited right subtree, block, child tree, left
  //    subtree, each block pushed onto the front of its group's list.
  struct task {
    ust_block* b;
    bool visit;  // false: expand the subtree; true: list the block itself
  };
  std::vector<task> stack;
  // An empty tree leaves every list empty.
  if (block_tree) stack.push_back({block_tree, false});
  while (!stack.empty()) {
    // Left, child, the block and right are pushed in that order, so right comes off the stack
    // first; since each block goes to the front of its list, a group's list reads in the reverse
    // of the visit order.
    task t = stack.back();
    stack.pop_back();
    ust_block* b = t.b;
    if (t.visit) {
      (void)noop_hook_block_supported();
      (void)noop_hook_block_check();
      // A block without a template is reported and left off every list.
      if (!b->tpl) {
        con("Alpha_rgexec: NULL block-template for Block %s\n", b->name.c_str());
        continue;
      }
      push_front(checked_group(b), b);
      continue;
    }
    if (b->left) stack.push_back({b->left, false});
    if (b->child) stack.push_back({b->child, false});
    stack.push_back({b, true});
    if (b->right) stack.push_back({b->right, false});
  }

  // 2. Every linkable input to the field it reads.
  walk_blocks(block_tree, [](ust_block* b) { link_block_inputs(b); });
}

void setup_exec_order() {
  // 1.
  rg_thread_count = 0;
  // Only timed groups are counted and ordered; every listed block's mark is cleared so each is
  // walked afresh.
  for (int g = first_timed_group; g <= last_timed_group; ++g) {
    if (rate_group_table[g].blocks) ++rg_thread_count;
    for (rg_node* n = rate_group_table[g].blocks; n; n = n->next) n->blk->exec_mark = 0;
  }

  // 2. Producers ahead of their consumers.
  bool loop_found = false;
  // Each block still at 0 starts a walk. A walk moves its sources ahead of the block it started
  // from and marks them, so the loop, going on from that block, does not start a walk on them
  // again.
  for (int g = first_timed_group; g <= last_timed_group; ++g) {
    for (rg_node* n = rate_group_table[g].blocks; n; n = n->next) {
      ust_block* b = n->blk;
      if (b->exec_mark != 0) continue;
      b->exec_mark = 2;
      // A loop in one group does not stop the ordering of the others; the run ends only after
      // every group is done.
      if (order_from(b)) loop_found = true;
      b->exec_mark = 1;
    }
  }

  // 3. Pinned types.
  for (int g = first_timed_group; g <= last_timed_group; ++g) {
    // A list with fewer than two blocks has nothing to move.
    if (!rate_group_table[g].blocks || !rate_group_table[g].blocks->next) continue;
    // The three passes run in this order, so a list ends with the JV kinds, then RT_CAN_NTW, then
    // the ZMINUS1 kinds and CAN_WRITE, with each CAN_READ at the very front.
    pin_to_end(g, {"JV_BO_16C", "JV_AIO_10C"});
    pin_to_end(g, {"RT_CAN_NTW"});
    pin_front_and_end(g);
  }

  // 4. An algebraic loop ends the run.
  if (loop_found) {
    con("\n\n\n\n\n\n");
    con("  A loop in the application program has been detected.\n");
    con("\n  If a loop is necessary it must be manually broken\n");
    con("  by using one of the loop breaker blocks \n");
    con("  ZMINUS1 or B_ZMINUS1.  All PID blocks\n");
    con("  have an automatic loop breaker function with the \n");
    con("  FEEDBACK inputs.  If a block is looped back\n");
    con("  directly to itself, the loop is automatically broken\n");
    con("  after the output and before the input.");
    con("\n\n\n");
    con("  CHECK \"info\" file for loop information!");
    coder_exit(255);
  }

  // 5.
  write_order_listing();
}

// Tune blocks are left out; the stable sort keeps the walk order among blocks with the same
// number.
void build_numeric_block_list() {
  auto& list = st().numeric;
  list.clear();
  walk_blocks(block_tree, [&](ust_block* b) {
    if (type_in(b, {"A_TUNE", "B_TUNE", "I_TUNE", "T_TUNE"})) return;
    list.push_back(b);
  });
  std::stable_sort(list.begin(), list.end(),
                   [](const ust_block* a, const ust_block* b) { return a->blockNum < b->blockNum; });
}

// Writes the list that build_numeric_block_list built, one line per block.
void write_numeric_block_list() {
  f_info.print("\n\n\n*****************************************************\n");
  f_info.print("List of all block by Numeric Value\n");
  for (const ust_block* b : st().numeric)
    f_info.print("   ID=%2d, Kind=%10s Block=%s\n", b->blockNum, b->type().c_str(), b->name.c_str());
  f_info.print("*****************************************************\n");
}
