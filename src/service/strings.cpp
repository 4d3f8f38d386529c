#include "service/strings.h"

#include <cctype>
#include <cstdlib>

std::string strip_enclosing_quotes(std::string_view text) {
  if (!text.empty() && text.front() == '"' && text.back() == '"') {
    if (text.size() == 1) return "";
    return std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

int extract_number(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(name[i]))) return std::atoi(std::string(name.substr(i)).c_str());
  return 0;
}
