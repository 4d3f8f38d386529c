#include "core/model.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "core/coder.h"
#include "core/util.h"

const value_type value_types[5] = {
    {'r', "REAL"}, {'i', "INTEGER"}, {'b', "VLBOOLEAN"}, {'t', "VLTIMER"}, {'c', "STRNG"}};

ust_block* block_tree = nullptr;

namespace {

constexpr size_t max_name = 59;

struct model_state {
  std::deque<ust_block> store;
  std::unordered_map<std::string, ust_block*> by_name;     // every block by its full name
  std::unordered_map<std::string, ust_block*> find_cache;  // find_block results of the current tree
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
  s.find_cache.clear();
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

ust_block* insert_ust_block(std::string_view name) {
  auto& s = ms();
  std::string key(name);
  if (auto it = s.by_name.find(key); it != s.by_name.end()) return it->second;
  s.find_cache.clear();
  ust_block* nb = GET_UST_BLOCK(name);
  s.by_name.emplace(key, nb);
  if (!block_tree) {
    block_tree = nb;
    s.remembered = nb;
    return nb;
  }
  ust_block* cur;
  if (s.remembered && s.remembered != block_tree && s.remembered->name <= key) {
    cur = s.remembered;
  } else {
    cur = block_tree;
    s.remembered = nullptr;
  }
  ust_block** head = &block_tree;  // link that holds the first block of the level
  ust_block* prev = nullptr;       // block visited before on the same level
  ust_block* top = nullptr;        // top-level block the search first descended from
  while (true) {
    if (begins_with_parent(key, cur->name)) {
      if (!top) top = cur;
      if (!cur->child) {
        cur->child = nb;
        break;
      }
      head = &cur->child;
      prev = nullptr;
      cur = cur->child;
      continue;
    }
    if (key < cur->name) {
      if (cur->left) {
        prev = nullptr;
        cur = cur->left;
        continue;
      }
      if (prev && prev->right == cur) {
        prev->right = nb;
        nb->right = cur;
      } else if (cur == *head) {
        nb->right = cur;
        *head = nb;
      } else {
        cur->left = nb;
      }
      break;
    }
    if (cur->right) {
      prev = cur;
      cur = cur->right;
      continue;
    }
    cur->right = nb;
    break;
  }
  s.remembered = top ? top : cur;
  return nb;
}

void make_block_cnames(ust_block* b) {
  std::string c = b->name;
  for (char& ch : c)
    if (!is_ident_char(static_cast<unsigned char>(ch))) ch = '_';
  if (b->type() != "LATCH_AE") c += "_" + std::to_string(ms().cname_counter++);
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

int balance_block_tree(ust_block** root) {
  ms().find_cache.clear();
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
  balance_block_tree(&mid->right);
  if (before) before->right = nullptr;
  balance_block_tree(root);
  mid->left = *root;
  *root = mid;
  return 1;
}

ust_block* find_block(ust_block* root, std::string_view name) {
  auto& s = ms();
  const bool cacheable = root == block_tree;
  std::string whole(name);
  if (cacheable) {
    if (auto it = s.find_cache.find(whole); it != s.find_cache.end()) return it->second;
  }
  std::string copy = whole.substr(0, whole.find(' '));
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
  for (ust_block* b = root; b;) {
    if (b->name == key) {
      if (!pending) {
        result = b;
        break;
      }
      pending = false;
      key = copy;
    }
    if (begins_with_parent(key, b->name))
      b = b->child;
    else if (key < b->name)
      b = b->left;
    else
      b = b->right;
  }
  if (cacheable) s.find_cache.emplace(std::move(whole), result);
  return result;
}

ust_block* find_block_of_type(ust_block* root, std::string_view type, int* found) {
  ust_block* hit = nullptr;
  std::vector<ust_block*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty() && !hit) {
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
  if (hit && found) *found = 1;
  return hit;
}

void for_each_block_of_type(ust_block* root, std::string_view type, block_callback cb, void* arg) {
  std::string t(type);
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
  std::string block_part(ref.substr(0, 199));
  std::string field_part;
  split_ref(block_part, field_part);
  if (block_part.empty()) return nullptr;
  ust_block* b = find_block(block_tree, block_part);
  if (blk_out) *blk_out = b;
  if (!b) return nullptr;
  return find_field(b->flds, field_part);
}

ust_fld* find_output_ref(std::string_view ref) {
  ust_block* b = nullptr;
  if (ust_fld* f = find_field_ref(ref, &b)) return f;
  b = find_block(block_tree, ref);
  if (!b || !b->tpl) return nullptr;
  return find_field(b->flds, b->tpl->name);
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
