#include "core/model.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <unordered_map>

#include "core/coder.h"
#include "core/util.h"

const value_type value_types[5] = {
    {'r', "REAL"}, {'i', "INTEGER"}, {'b', "VLBOOLEAN"}, {'t', "VLTIMER"}, {'c', "STRNG"}};

ust_block* block_tree = nullptr;
const ust_fld_extra fld_extra_ptr::none{};

namespace {

constexpr size_t max_name = 59;

struct model_state {
  std::deque<ust_block> store;
  std::unordered_map<std::string, ust_block*> by_name;     // every block by its full name
  // Every level of the tree by its owner (null: the top level).
  std::unordered_map<const ust_block*, std::map<std::string_view, ust_block*>> levels;
  // The blocks of each type in pre-order (see blocks_of_type).
  std::unordered_map<std::string, std::vector<ust_block*>> type_lists;
  bool type_lists_valid = false;
  ust_block* remembered = nullptr;
  int cname_counter = 1;
};

model_state& ms() {
  static model_state s;
  return s;
}

bool begins_with_parent(std::string_view name, std::string_view parent) {
  return name.size() > parent.size() && name.compare(0, parent.size(), parent) == 0 && name[parent.size()] == '.';
}

}  // namespace

const std::string& ust_block::type() const {
  static const std::string none;
  return tpl ? tpl->name : none;
}

void reset_model() {
  auto& s = ms();
  s.store.clear();
  s.by_name.clear();
  s.levels.clear();
  s.type_lists.clear();
  s.type_lists_valid = false;
  s.remembered = nullptr;
  s.cname_counter = 1;
  block_tree = nullptr;
}

ust_block* GET_UST_BLOCK(std::string_view name) {
  if (name.size() > max_name) {
    con("\n\nERROR:  The block name \"%s\" is too long: %zu characters, at most %zu are allowed.\n\n",
        std::string(name).c_str(), name.size(), max_name);
    coder_exit(2);
  }
  ust_block& b = ms().store.emplace_back();
  b.name = std::string(name);
  return &b;
}

namespace {

// The blocks of one level of the tree by name, so that a level read as a
// sorted chain is searched in logarithmic time.
using level_map = std::map<std::string_view, ust_block*>;

// The smallest block of the level whose name followed by a point begins
// key (the first parent a walk along the sorted chain would meet), not
// below `from` when given.
ust_block* first_parent_in_level(const level_map& level, std::string_view key, size_t skip,
                                 const std::string* from) {
  for (size_t dot = key.find('.', skip); dot != std::string_view::npos; dot = key.find('.', dot + 1)) {
    auto it = level.find(key.substr(0, dot));
    if (it != level.end() && (!from || it->second->name >= *from)) return it->second;
  }
  return nullptr;
}

}  // namespace

ust_block* insert_ust_block(std::string_view name) {
  auto& s = ms();
  std::string key(name);
  if (auto it = s.by_name.find(key); it != s.by_name.end()) return it->second;
  s.type_lists_valid = false;
  ust_block* nb = GET_UST_BLOCK(name);
  s.by_name.emplace(key, nb);
  if (!block_tree) {
    block_tree = nb;
    s.levels[nullptr].emplace(nb->name, nb);
    s.remembered = nb;
    return nb;
  }
  // The search starts at the block remembered from the last insertion when
  // it is not the root and does not sort after the new name.
  const std::string* from = nullptr;
  if (s.remembered && s.remembered != block_tree && s.remembered->name <= key)
    from = &s.remembered->name;
  else
    s.remembered = nullptr;

  ust_block* parent = nullptr;     // owner of the level searched; null: the top level
  ust_block** head = &block_tree;  // the link that holds the level's first block
  ust_block* top = nullptr;        // the top-level block the search first descended from
  while (true) {
    if (!parent && block_tree->left) {
      // The top level has been balanced into a tree: walk it.
      ust_block* cur = from ? s.remembered : block_tree;
      ust_block* prev = nullptr;
      while (true) {
        if (begins_with_parent(key, cur->name)) break;
        if (key < cur->name) {
          if (cur->left) {
            prev = nullptr;
            cur = cur->left;
            continue;
          }
          if (prev && prev->right == cur) {
            prev->right = nb;
            nb->right = cur;
          } else {
            cur->left = nb;
          }
          s.levels[nullptr].emplace(nb->name, nb);
          s.remembered = nb;
          return nb;
        }
        if (!cur->right) {
          cur->right = nb;
          s.levels[nullptr].emplace(nb->name, nb);
          s.remembered = nb;
          return nb;
        }
        prev = cur;
        cur = cur->right;
      }
      top = cur;
      from = nullptr;
      if (!cur->child) {
        cur->child = nb;
        s.levels[cur].emplace(nb->name, nb);
        break;
      }
      parent = cur;
      head = &cur->child;
      continue;
    }
    level_map& level = s.levels[parent];
    size_t skip = parent ? parent->name.size() + 1 : 0;
    if (ust_block* p = first_parent_in_level(level, key, skip, from)) {
      if (!top) top = p;
      from = nullptr;
      if (!p->child) {
        p->child = nb;
        s.levels[p].emplace(nb->name, nb);
        break;
      }
      parent = p;
      head = &p->child;
      continue;
    }
    // Into the sorted chain between the blocks around the new name.
    auto it = level.lower_bound(key);
    ust_block* succ = it != level.end() ? it->second : nullptr;
    ust_block* pred = it != level.begin() ? std::prev(it)->second : nullptr;
    if (pred) {
      pred->right = nb;
      nb->right = succ;
    } else {
      nb->right = *head;
      *head = nb;
    }
    level.emplace(nb->name, nb);
    break;
  }
  s.remembered = top ? top : nb;
  return nb;
}

void make_block_cnames(ust_block* b) {
  std::string c = b->name;
  for (char& ch : c)
    if (!is_ident_char(static_cast<unsigned char>(ch))) ch = '_';
  if (b->type() != "LATCH_AE") {
    c += '_';
    c += std::to_string(ms().cname_counter++);
  }
  if (c.size() > max_name) {
    con("\n\nERROR:  The C name \"%s\" of block %s is too long: %zu characters, at most %zu are allowed.\n\n",
        c.c_str(), b->name.c_str(), c.size(), max_name);
    coder_exit(2);
  }
  b->cname = c;
  b->ucname = c;
  for (char& ch : b->ucname) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

const std::string& block_cname(const ust_block* b) { return b->cname; }

namespace {

// The shape balance_block_tree gives a chain of sorted blocks: the block at
// position n/2 on top, the blocks after it balanced on its right, those
// before it on its left; two blocks or fewer stay a chain.
ust_block* build_balanced(const std::vector<ust_block*>& v, size_t lo, size_t hi) {
  size_t n = hi - lo;
  if (n == 0) return nullptr;
  if (n <= 2) {
    v[lo]->right = n == 2 ? v[lo + 1] : nullptr;
    if (n == 2) v[lo + 1]->right = nullptr;
    return v[lo];
  }
  size_t mid = lo + n / 2;
  v[mid]->right = build_balanced(v, mid + 1, hi);
  v[mid]->left = build_balanced(v, lo, mid);
  return v[mid];
}

// The same, step by step on a chain whose blocks may already have left links.
int balance_chain(ust_block** root) {
  int count = 0;
  for (ust_block* b = *root; b; b = b->right) ++count;
  if (count <= 2) return 0;
  ust_block* before = nullptr;
  ust_block* mid = *root;
  for (int i = 0; i < count / 2; ++i) {
    before = mid;
    mid = mid->right;
  }
  if (mid->left) return 0;
  balance_chain(&mid->right);
  if (before) before->right = nullptr;
  balance_chain(root);
  mid->left = *root;
  *root = mid;
  return 1;
}

}  // namespace

int balance_block_tree(ust_block** root) {
  ms().type_lists_valid = false;
  std::vector<ust_block*> chain;
  for (ust_block* b = *root; b; b = b->right) {
    if (b->left) return balance_chain(root);
    chain.push_back(b);
  }
  if (chain.size() <= 2) return 0;
  *root = build_balanced(chain, 0, chain.size());
  return 1;
}

std::string ust_fld::refname() const {
  if (!has_ref) return std::string();
  return blk ? blk->name + "." + name : name;
}

ust_block* find_block(ust_block* root, std::string_view name) {
  auto& s = ms();
  std::string copy(name.substr(0, name.find(' ')));
  std::string key = copy;
  if (copy.size() > 2 && copy.compare(0, 2, "_R") == 0 && copy.find('.') != std::string::npos)
    key = copy.substr(copy.find('.') + 1);
  bool pending = false;
  size_t first = copy.find('.');
  if (first != std::string::npos) {
    size_t second = copy.find('.', first + 1);
    if (second != std::string::npos) {
      key = copy.substr(0, second);
      pending = true;
    }
  }
  ust_block* result = nullptr;
  // Entering a level that is a sorted chain, go straight to the first block
  // the walk would stop at: a parent of the key, or the first name not below it.
  auto jump = [&](ust_block* owner, ust_block* first) -> ust_block* {
    if (!first || first->left) return first;
    auto lv = s.levels.find(owner);
    if (lv == s.levels.end()) return first;
    size_t skip = owner ? owner->name.size() + 1 : 0;
    if (ust_block* p = first_parent_in_level(lv->second, key, skip, nullptr)) return p;
    auto it = lv->second.lower_bound(key);
    return it == lv->second.end() ? nullptr : it->second;
  };
  for (ust_block* b = root == block_tree ? jump(nullptr, root) : root; b;) {
    if (b->name == key) {
      if (!pending) {
        result = b;
        break;
      }
      pending = false;
      key = copy;
    }
    if (begins_with_parent(key, b->name))
      b = jump(b, b->child);
    else if (key < b->name)
      b = b->left;
    else
      b = b->right;
  }
  return result;
}

namespace {

// The blocks of every type in pre-order, built on the first walk of the
// whole tree after it last changed, so that the many walks over one type
// cost the blocks of that type only.
const std::vector<ust_block*>* blocks_of_type(ust_block* root, std::string_view type) {
  auto& s = ms();
  if (root != block_tree) return nullptr;
  if (!s.type_lists_valid) {
    s.type_lists.clear();
    walk_blocks(block_tree, [&](ust_block* b) {
      if (b->tpl) s.type_lists[b->tpl->name].push_back(b);
    });
    s.type_lists_valid = true;
  }
  static const std::vector<ust_block*> none;
  auto it = s.type_lists.find(std::string(type));
  return it == s.type_lists.end() ? &none : &it->second;
}

}  // namespace

ust_block* find_block_of_type(ust_block* root, std::string_view type, int* found) {
  ust_block* hit = nullptr;
  if (const auto* list = blocks_of_type(root, type)) {
    if (!list->empty()) hit = list->front();
  } else {
    std::vector<ust_block*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
      ust_block* b = stack.back();
      stack.pop_back();
      if (b->tpl && b->tpl->name == type) {
        hit = b;
        break;
      }
      if (b->right) stack.push_back(b->right);
      if (b->child) stack.push_back(b->child);
      if (b->left) stack.push_back(b->left);
    }
  }
  if (hit && found) *found = 1;
  return hit;
}

void for_each_block_of_type(ust_block* root, std::string_view type, block_callback cb, void* arg) {
  std::string t(type);
  if (const auto* list = blocks_of_type(root, type)) {
    // A copy: a callback may not change the tree, but it may walk it again.
    const std::vector<ust_block*> blocks = *list;
    for (ust_block* b : blocks) cb(t, b, arg);
    return;
  }
  walk_blocks(root, [&](ust_block* b) {
    if (b->tpl && b->tpl->name == t) cb(t, b, arg);
  });
}

namespace {
bool same_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

ust_fld* find_field(ust_fld* records, int count, std::string_view name) {
  for (int i = 0; i < count; ++i) {
    ust_fld& f = records[i];
    if (f.tpl && f.tpl->kind == 1) {
      if (ust_fld* hit = find_field(f.sub.data(), f.nsub(), name)) return hit;
    } else if (same_ci(f.name, name)) {
      return &f;
    }
  }
  return nullptr;
}

ust_fld* find_field(std::vector<ust_fld>& records, std::string_view name) {
  return find_field(records.data(), static_cast<int>(records.size()), name);
}

struct fld_name_index {
  const ust_fld* data = nullptr;  // the record array the index was built over
  size_t size = 0;
  std::unordered_map<std::string, ust_fld*> by_name;  // upper-case name -> first record so named
};

namespace {
std::string upper_key(std::string_view s) {
  std::string k(s);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

// Indexes records in find_field's search order: a repeat group's records in
// place of the group record, the first record of a name winning.
void index_records(std::vector<ust_fld>& records, fld_name_index& idx) {
  struct frame {
    std::vector<ust_fld>* recs;
    size_t i;
  };
  std::vector<frame> stack{{&records, 0}};
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.i >= top.recs->size()) {
      stack.pop_back();
      continue;
    }
    ust_fld& f = (*top.recs)[top.i++];
    if (f.tpl && f.tpl->kind == 1)
      stack.push_back({&f.sub, 0});
    else
      idx.by_name.emplace(upper_key(f.name), &f);
  }
}
}  // namespace

ust_fld* find_block_field(ust_block* b, std::string_view name) {
  if (!b) return nullptr;
  auto& idx = b->field_index;
  if (!idx || idx->data != b->flds.data() || idx->size != b->flds.size()) {
    idx = std::make_shared<fld_name_index>();
    idx->data = b->flds.data();
    idx->size = b->flds.size();
    index_records(b->flds, *idx);
  }
  auto it = idx->by_name.find(upper_key(name));
  return it == idx->by_name.end() ? nullptr : it->second;
}

const char* fv(ust_block* b, std::string_view field) {
  ust_fld* f = find_block_field(b, field);
  return f ? f->value.c_str() : "";
}

void split_ref(std::string& text, std::string& field) {
  size_t p = text.rfind('.');
  if (p == std::string::npos) {
    field = text;
    text.clear();
  } else {
    field = text.substr(p + 1);
    text.resize(p);
  }
}

ust_fld* find_field_ref(std::string_view ref, ust_block** blk_out) {
  if (blk_out) *blk_out = nullptr;
  if (ref.empty()) return nullptr;
  // The block part runs to the last '.', the field part follows it.
  const std::string_view text = ref.substr(0, 199);
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return nullptr;
  ust_block* b = find_block(block_tree, text.substr(0, dot));
  if (blk_out) *blk_out = b;
  if (!b) return nullptr;
  return find_block_field(b, text.substr(dot + 1));
}

ust_fld* find_output_ref(std::string_view ref) {
  ust_block* b = nullptr;
  if (ust_fld* f = find_field_ref(ref, &b)) return f;
  b = find_block(block_tree, ref);
  if (!b || !b->tpl) return nullptr;
  return find_block_field(b, b->tpl->name);
}

std::string value_field_part(const ust_fld* f) {
  size_t p = f->value.rfind('.');
  return p == std::string::npos ? f->value : f->value.substr(p + 1);
}

namespace {
int letter_type(char c) {
  switch (c) {
    case 'A': return VT_REAL;
    case 'I': case 'R': case 'U': return VT_INT;
    case 'B': return VT_BOOL;
    case 'T': return VT_TIME;
    case 'C': case '%': case 'F': case '"': return VT_STRING;
    default: return -1;
  }
}
}  // namespace

int field_valuetype(const ust_fld* f) {
  char c = f->tpl ? f->tpl->type_letter() : '\0';
  if (c == 'S') {
    // The type of the output the field reads; U and the text types give string.
    char sc = f->src && f->src->tpl ? f->src->tpl->type_letter() : '\0';
    switch (sc) {
      case 'A': return VT_REAL;
      case 'B': return VT_BOOL;
      case 'I': case 'R': return VT_INT;
      case 'T': return VT_TIME;
      default: return VT_STRING;
    }
  }
  int t = letter_type(c);
  if (t < 0) {
    con("Error in field_valuetype: DataType {%s} not found.\n",
        f->tpl && !f->tpl->type.empty() ? f->tpl->type[0].c_str() : "");
    return VT_STRING;
  }
  return t;
}
