/*
 * Text helpers for the generators that keep no state between calls. named_block_of_type strips the
 * quotes before it searches block_tree. number_in_word first tries integer_text on the trimmed
 * text, then falls back to a local decimal-real grammar.
 */
#include "service/strings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/model.h"
#include "core/util.h"
#include "core/value_checks.h"

std::string strip_enclosing_quotes(std::string_view text) {
  if (!text.empty() && text.front() == '"' && text.back() == '"') {
    // A lone quote counts as both enclosing quotes, so the result is empty text.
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
  // A connected input is enabled whatever its text says.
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

namespace {

// [+-] digits [. digits] or [+-] . digits, then [eE [+-] digits].
bool is_decimal_real(std::string_view t) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    return i > from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool whole = digits();
  bool fraction = false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    fraction = digits();
  }
  // This accepts "5." and ".5" but rejects "." and a bare sign.
  if (!whole && !fraction) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // An exponent needs digits, so "1e" and "1e+" fail; trailing text such as "1.5x" fails at the
    // final end check.
    if (!digits()) return false;
  }
  return i == t.size();
}

}  // namespace

word_fit number_in_word(std::string_view text) {
  const std::string t = rtrim(ltrim(text));
  if (const auto v = integer_text(t)) return *v >= INT32_MIN && *v <= UINT32_MAX ? word_fit::fits : word_fit::too_large;
  if (!is_decimal_real(t)) return word_fit::not_number;
  // Reals are truncated toward zero and checked against the signed range only: "2147483647.9"
  // fits, while "4294967295" fits as an integer but "4294967295.0" is too_large.
  const double v = std::trunc(std::strtod(t.c_str(), nullptr));
  return v >= INT32_MIN && v <= INT32_MAX ? word_fit::fits : word_fit::too_large;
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
