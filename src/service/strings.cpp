#include "service/strings.h"

#include <cctype>
#include <algorithm>
#include <climits>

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
