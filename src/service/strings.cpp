#include "service/strings.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/model.h"

std::string strip_enclosing_quotes(std::string_view text) {
  if (!text.empty() && text.front() == '"' && text.back() == '"') {
    if (text.size() == 1) return "";
    return std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

int extract_number(std::string_view name) {
  size_t i = 0;
  while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  long long v = 0;
  for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
    v = std::min<long long>(v * 10 + (name[i] - '0'), INT_MAX);
  return static_cast<int>(v);
}

bool input_enabled(const ust_fld* f) {
  if (!f) return false;
  if (f->src) return true;
  const std::string& v = f->value;
  if (v.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(v[i])) != "TRUE"[i]) return false;
  return true;
}

ust_block* named_block_of_type(const std::string& text, const char* type) {
  const std::string name = strip_enclosing_quotes(text);
  if (name.empty()) return nullptr;
  ust_block* b = find_block(block_tree, name);
  return b && b->type() == type ? b : nullptr;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}
