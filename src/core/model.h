// The application model: blocks, their fields and the block tree.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/templates.h"

struct ust_block;
struct fld_name_index;

// The five value types.
enum { VT_REAL = 0, VT_INT = 1, VT_BOOL = 2, VT_TIME = 3, VT_STRING = 4 };
struct value_type {
  char letter;        // r i b t c
  const char* cname;  // REAL INTEGER VLBOOLEAN VLTIMER STRNG
};
extern const value_type value_types[5];

// Members that few field records carry, kept out of the record so that the
// record arrays of a large application stay small; made on the first write.
struct ust_fld_extra {
  std::string vlsplnam;
  std::optional<std::string> init_value;
  int bitpos = 0;  // wide enough for every calibration word index
  int hmi_index = -1;
  unsigned char hmi_added = 0;
};

// Owner of a field record's extra members; copies copy them.
class fld_extra_ptr {
 public:
  fld_extra_ptr() = default;
  fld_extra_ptr(const fld_extra_ptr& o) : p_(o.p_ ? std::make_unique<ust_fld_extra>(*o.p_) : nullptr) {}
  fld_extra_ptr(fld_extra_ptr&&) noexcept = default;
  fld_extra_ptr& operator=(const fld_extra_ptr& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<ust_fld_extra>(*o.p_) : nullptr;
    return *this;
  }
  fld_extra_ptr& operator=(fld_extra_ptr&&) noexcept = default;

  const ust_fld_extra& get() const { return p_ ? *p_ : none; }
  ust_fld_extra& make() {
    if (!p_) p_ = std::make_unique<ust_fld_extra>();
    return *p_;
  }

 private:
  static const ust_fld_extra none;
  std::unique_ptr<ust_fld_extra> p_;
};

struct ust_fld {
  const fld_template* tpl = nullptr;
  ust_block* blk = nullptr;
  std::string name;
  std::string value;
  ust_fld* src = nullptr;
  int refmask = 0;
  short nconsumers = 0;
  short kind = 0;
  std::vector<ust_fld> sub;  // repeat groups: the records of every instance
  int slot[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  unsigned char flags = 0;    // 1: in the service table; 2: tunable
  bool used_default = false;  // the value came from the template default
  bool init_empty = false;    // init_value() is set and empty (most storage fields): no extra record
  bool has_ref = false;       // the field has a reference name, "<block>.<field>"
  bool declared_empty = false;  // a repeat group whose count line gives no entry (its placeholder entry is not kept)
  fld_extra_ptr extra;

  int nsub() const { return static_cast<int>(sub.size()); }
  bool linked() const { return src != nullptr; }

  // The reference name other blocks and the service tables know the field
  // by; empty when it has none. Made from the names, not stored.
  bool has_refname() const { return has_ref; }
  std::string refname() const;
  void set_refname(bool on) { has_ref = on; }

  const std::string& vlsplnam() const { return extra.get().vlsplnam; }
  void set_vlsplnam(std::string s) { extra.make().vlsplnam = std::move(s); }
  // The value text before storage replaced it; unset before storage.
  const std::optional<std::string>& init_value() const {
    static const std::optional<std::string> empty{std::string()};
    return init_empty ? empty : extra.get().init_value;
  }
  void set_init_value(std::string s) {
    init_empty = s.empty();
    if (init_empty) {
      if (extra.get().init_value) extra.make().init_value.reset();
    } else {
      extra.make().init_value = std::move(s);
    }
  }
  int bitpos() const { return extra.get().bitpos; }
  void set_bitpos(int n) { extra.make().bitpos = n; }
  int hmi_index() const { return extra.get().hmi_index; }
  void set_hmi_index(int n) { extra.make().hmi_index = n; }
  bool hmi_added() const { return extra.get().hmi_added != 0; }
  void set_hmi_added() { extra.make().hmi_added = 1; }
};

// Indices of the per-kind words of a block.
enum {
  KW_TUNE_MARK = 0,  // tune blocks; else a simulated register address or node reference
  KW_TUNE_INDEX = 1,
  KW_LATCH_AE_NUM = 2,
  KW_NET_MODE = 3,
  KW_NET_TABLE_INDEX = 4,
  KW_NET_COUNT = 5,
  KW_CAN_PORT_INDEX = 6,
  KW_PORT_ATTR1 = 7,
  KW_PORT_ATTR2 = 8,
  KW_CHANNEL_NUMBER = 9,  // port words: channel, module and chassis
  KW_MODULE_NUMBER = 10,
  KW_CHASSIS_NUMBER = 11,
  KW_PORT_TYPE = 12,        // CAN network blocks
  KW_SIM_STATUS_BASE = 13,  // first simulated status register
  KW_CARD_KIND = 14,        // the kind of card a duty-cycle input sits on
  KW_COUNT = 15
};

struct ust_block {
  std::string name;
  std::string cname;
  std::string ucname;
  int blockNum = 0;
  const blk_template* tpl = nullptr;
  ust_block* left = nullptr;
  ust_block* right = nullptr;
  ust_block* child = nullptr;
  std::vector<ust_fld> flds;
  int rg = 0;
  int kw[KW_COUNT] = {0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  int refmask = 0;
  int exec_mark = 0;
  // A remote I/O channel's node: the node block that lists it.
  ust_block* node = nullptr;
  // Lookup index of the field records by upper-case name, built on first use
  // (find_block_field); rebuilt when the record array has changed.
  std::shared_ptr<fld_name_index> field_index;

  int nflds() const { return static_cast<int>(flds.size()); }
  const std::string& type() const;
  int& tune_mark() { return kw[KW_TUNE_MARK]; }
  int& tune_index() { return kw[KW_TUNE_INDEX]; }
  int& latch_ae_num() { return kw[KW_LATCH_AE_NUM]; }
  int& net_table_index() { return kw[KW_NET_TABLE_INDEX]; }
  int& can_port_index() { return kw[KW_CAN_PORT_INDEX]; }
  int& channel_number() { return kw[KW_CHANNEL_NUMBER]; }
  int& module_number() { return kw[KW_MODULE_NUMBER]; }
  int& chassis_number() { return kw[KW_CHASSIS_NUMBER]; }
  int& port_type() { return kw[KW_PORT_TYPE]; }
  int& sim_status_base() { return kw[KW_SIM_STATUS_BASE]; }
  int& card_kind() { return kw[KW_CARD_KIND]; }
};

extern ust_block* block_tree;

// Forgets the whole model (tests and a fresh run).
void reset_model();
ust_block* GET_UST_BLOCK(std::string_view name);
ust_block* insert_ust_block(std::string_view name);
void make_block_cnames(ust_block* b);
const std::string& block_cname(const ust_block* b);
int balance_block_tree(ust_block** root);
ust_block* find_block(ust_block* root, std::string_view name);
ust_block* find_block_of_type(ust_block* root, std::string_view type, int* found);
using block_callback = void (*)(const std::string& type, ust_block* b, void* arg);
void for_each_block_of_type(ust_block* root, std::string_view type, block_callback cb, void* arg);
// Visits every block of the tree in pre-order (node, left, child, right).
template <typename F>
void walk_blocks(ust_block* root, F&& f);
// Visits every plain field record in order, the records of repeat groups in
// place of the group record.
template <typename F>
void for_each_record(std::vector<ust_fld>& recs, F&& f) {
  for (ust_fld& r : recs) {
    if (r.tpl && r.tpl->kind == 1)
      for_each_record(r.sub, f);
    else
      f(r);
  }
}
ust_fld* find_field(ust_fld* records, int count, std::string_view name);
ust_fld* find_field(std::vector<ust_fld>& records, std::string_view name);
// find_field over all of a block's records, through the block's name index:
// the same record as the linear search, at a constant cost per lookup.
ust_fld* find_block_field(ust_block* b, std::string_view name);
// The text of a block's field; "" when the block has no such field.
const char* fv(ust_block* b, std::string_view field);
void split_ref(std::string& text, std::string& field);
ust_fld* find_field_ref(std::string_view ref, ust_block** blk_out);
ust_fld* find_output_ref(std::string_view ref);
std::string value_field_part(const ust_fld* f);
int field_valuetype(const ust_fld* f);

// ----------------------------------------------------------------------
template <typename F>
void walk_blocks(ust_block* root, F&& f) {
  std::vector<ust_block*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    ust_block* b = stack.back();
    stack.pop_back();
    f(b);
    if (b->right) stack.push_back(b->right);
    if (b->child) stack.push_back(b->child);
    if (b->left) stack.push_back(b->left);
  }
}
