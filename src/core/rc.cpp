/*
 * Interns real constants under generated names and prints them as Q16.16 fixed-point defines. Each
 * value is first rounded to seven decimals, so numbers that agree to that precision share one
 * name. rc_state keeps the constants in a deque, whose elements stay in place as it grows, so the
 * two maps can hold pointers and name views into it. rc_reset brings the table back to the lone
 * zero constant.
 */
#include "core/rc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "core/files.h"

namespace {

struct rc_state {
  std::deque<rc_node> list;
  std::unordered_map<double, const rc_node*> by_value;
  // The keys are views of the names stored in list, so they stay valid only while list keeps its
  // nodes; reset clears the maps together with the list.
  std::unordered_map<std::string_view, const rc_node*> by_name;
  rc_state() { reset(); }
  void reset() {
    list.clear();
    by_value.clear();
    by_name.clear();
    add(0.0, "RC_0_0");
  }
  const rc_node& add(double v, std::string name) {
    const rc_node& n = list.emplace_back(rc_node{v, std::move(name)});
    by_value.emplace(v, &n);
    by_name.emplace(n.name, &n);
    return n;
  }
};

rc_state& state() {
  static rc_state s;
  return s;
}

// Rounds by way of the seven-decimal text: 0.12345678 becomes 0.1234568.
double rounded(double v) { return std::atof(rc_normal_text(v).c_str()); }

}  // namespace

std::string rc_normal_text(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%1.7f", v);
  std::string s = buf;
  size_t point = s.find('.');
  if (point != std::string::npos) {
    while (s.size() > point + 2 && s.back() == '0') s.pop_back();
  }
  return s;
}

const std::deque<rc_node>& rc_table() { return state().list; }

const rc_node* rc_find(std::string_view name) {
  const auto& by_name = state().by_name;
  const auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : it->second;
}

const std::string& rclookup(double x) {
  double v = rounded(x);
  if (v == 0.0) v = 0.0;  // -0.0 is the same constant as 0.0
  auto& st = state();
  auto it = st.by_value.find(v);
  if (it != st.by_value.end()) return it->second->name;
  std::string digits = rc_normal_text(std::fabs(v));
  size_t point = digits.find('.');
  if (point != std::string::npos) digits[point] = '_';
  // Example: -2.5 gives the digits 2_5 and the name RCminus_2_5, and 1 gives RC_1_0.
  return st.add(v, (v >= 0 ? "RC_" : "RCminus_") + digits).name;
}

double rc_value(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  auto& st = state();
  auto it = st.by_name.find(text);
  if (it != st.by_name.end()) return it->second->value;
  return std::atof(std::string(text).c_str());
}

std::string rc_fixed_text(double x) {
  double v = rounded(x);
  char text[460];
  char hex[40];
  std::string rt = rc_normal_text(v);
  std::snprintf(text, sizeof text, "RC(%10s", rt.c_str());
  // Half of one 1/65536 step, added away from zero before the truncating cast so the result rounds
  // to nearest: 1.5 gives 98304.5, which is cast to 98304, or 0x00018000.
  const double half_step = 1.0 / 131072.0;
  if (v == 0.0) {
    std::snprintf(hex, sizeof hex, ", 0x00000000");
  } else if (v > 0) {
    // A positive value below about one step still becomes the smallest non-zero code rather than
    // 0; negative values mirror this with -1.
    if (v < 1.5259e-05) {
      std::snprintf(hex, sizeof hex, ", 0x00000001");
    } else {
      double e = v + half_step;
      if (e > 32767.999984741)
        std::snprintf(hex, sizeof hex, ", 0x7FFFFFFF");
      else
        std::snprintf(hex, sizeof hex, ", 0x%08lX", static_cast<unsigned long>(static_cast<int32_t>(e * 65536.0)));
    }
  } else {
    if (v > -1.5259e-05) {
      std::snprintf(hex, sizeof hex, ", 0xFFFFFFFF");
    } else {
      double e = v - half_step;
      if (e < -32767.999984741)
        std::snprintf(hex, sizeof hex, ", 0x80000001");
      else
        std::snprintf(hex, sizeof hex, ", 0x%08lX",
                      static_cast<unsigned long>(static_cast<uint32_t>(static_cast<int32_t>(e * 65536.0))));
    }
  }
  return std::string(text) + hex + ")";
}

void dump_rc_defines() {
  f_hdr.print("\n/* All generated RealConstant reference names */\n");
  for (const auto& n : rc_table()) f_hdr.print("#define %-15s %s\n", n.name.c_str(), rc_fixed_text(n.value).c_str());
}

void rc_reset() { state().reset(); }
