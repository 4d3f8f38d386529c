#include "core/value_checks.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "core/coder.h"
#include "core/declared_names.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/storage.h"
#include "core/util.h"

bool is_password_field(const ust_block* b, const ust_fld& f) {
  if (!b || !f.tpl) return false;
  const std::string& t = b->type();
  return (t == "PASSWORD" && f.tpl->name == "PWD_VAL") || (t == "J1939_DMA" && f.tpl->name == "PASSWD_");
}

namespace {

// The value as the author wrote it: a real the reader named (RC_2_0) is
// shown as its number again, after its tunable mark.
std::string shown_text(const ust_fld& f) {
  std::string v = field_text(f);
  if (!f.tpl || f.tpl->type_letter() != 'A') return v;
  const size_t at = value_mark_length(v);
  const std::string_view name = std::string_view(v).substr(at);
  if (const rc_node* n = rc_find(name)) return v.substr(0, at) + rc_normal_text(n->value);
  return v;
}

// A password goes to the security rows only, never to the console.
[[noreturn]] void refuse(const std::string& block, const std::string& field, bool password, std::string_view shown,
                         std::string_view why) {
  if (password)
    con("\n\nERROR:  %s.%s: the password %s\n\n", block.c_str(), field.c_str(), std::string(why).c_str());
  else
    con("\n\nERROR:  %s.%s: '%s' %s\n\n", block.c_str(), field.c_str(), std::string(shown).c_str(),
        std::string(why).c_str());
  coder_exit(2);
}

}  // namespace

void refuse_field_value(const ust_block* b, const ust_fld& f, std::string_view why) {
  const bool password = is_password_field(b, f);
  refuse(b->name, f.name, password, password ? std::string() : shown_text(f), why);
}

void refuse_field(const ust_block* b, const ust_fld& f, std::string_view why) {
  con("\n\nERROR:  %s.%s: %s\n\n", b->name.c_str(), f.name.c_str(), std::string(why).c_str());
  coder_exit(2);
}

void refuse_bare_name(const std::string& block, const std::string& field, bool password, std::string_view name) {
  refuse(block, field, password, name, why_undeclared);
}

const std::string& field_text(const ust_fld& f) {
  const auto& before = f.init_value();
  return before && f.src == &f ? *before : f.value;
}

bool is_tunable_value(const ust_fld& f) {
  if (f.flags & 2) return true;
  // A field that cannot be tuned keeps a leading mark as part of its text.
  if (f.tpl && !is_tunable_field(f.tpl)) return false;
  const std::string& v = field_text(f);
  if (v.empty()) return false;
  if (v[0] == '*' || v[0] == '#' || (v.size() >= 4 && iequals(std::string_view(v).substr(0, 4), "$mp "))) return true;
  // A tunable string keeps its mark inside the quotes.
  return v[0] == '"' && v.size() > 1 && (v[1] == '*' || v[1] == '#' || v[1] == '$');
}

bool is_constant_value(const ust_fld& f) {
  if (f.src && f.src != &f) return false;
  return !field_text(f).empty() && !is_tunable_value(f);
}

std::optional<long long> integer_text(std::string_view text) {
  const std::string t = rtrim(text);
  if (t.empty()) return std::nullopt;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  int base = 10;
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) base = 16;
  if (i >= t.size()) return std::nullopt;
  for (size_t k = i + (base == 16 ? 2 : 0); k < t.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(t[k]);
    if (!(base == 16 ? std::isxdigit(c) : std::isdigit(c))) return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, base);
  if (errno == ERANGE || !end || *end) return std::nullopt;
  return v;
}

bool is_number_text(std::string_view s) {
  const std::string t = rtrim(s);
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end && *end == '\0' && end != t.c_str();
}

bool is_identifier(std::string_view s) {
  if (s.empty() || !is_ident_start(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!is_ident_char(static_cast<unsigned char>(c))) return false;
  return true;
}

size_t value_mark_length(std::string_view value) {
  if (!value.empty() && (value[0] == '*' || value[0] == '#')) return 1;
  return value.size() >= 4 && iequals(value.substr(0, 4), "$mp ") ? 4 : 0;
}

std::optional<std::string> canonical_integer_text(std::string_view text) {
  const std::string t = rtrim(text);
  const auto v = integer_text(t);
  if (!v) return std::nullopt;
  std::string canonical = std::to_string(*v);
  if (canonical == t) return std::nullopt;
  return canonical;
}

void require_input(const ust_block* b, const ust_fld& f) {
  if (f.src && f.src != &f) return;
  if (rtrim(field_text(f)).empty()) refuse_field_value(b, f, why_empty);
}

namespace {

// The template range "(lo hi)" of a field; false when it gives none.
bool template_range(const ust_fld& f, long long& lo, long long& hi) {
  if (!f.tpl) return false;
  std::string r = f.tpl->range;
  if (r.size() < 5 || r.front() != '(' || r.back() != ')') return false;
  r = r.substr(1, r.size() - 2);
  const size_t blank = r.find(' ');
  if (blank == std::string::npos) return false;
  const auto a = integer_text(r.substr(0, blank));
  const auto z = integer_text(ltrim(r.substr(blank + 1)));
  if (!a || !z) return false;
  lo = *a;
  hi = *z;
  return true;
}

// A text that reads like a link to an output: a dotted name.
bool looks_like_reference(std::string_view s) {
  return !s.empty() && is_ident_start(static_cast<unsigned char>(s[0])) && s.find('.') != std::string_view::npos;
}

bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

using field_key = std::pair<std::string_view, std::string_view>;

// Integer settings whose value only the coder reads, with its number
// reader: their text never reaches the generated files, so any number text
// of a whole value is taken (and kept as its decimal text).
bool read_only_as_number(const ust_block* b, const fld_template* t) {
  static const std::set<field_key> keys = {
      {"SYS_INFO", "RD_SEC"},       {"SYS_INFO", "WR_SEC"},        {"SYS_INFO", "BROWSE_SEC"},
      {"SYS_INFO", "CTL_RD_SEC"},   {"SYS_INFO", "CTL_WR_SEC"},    {"SYS_INFO", "CTL_SS_SEC"},
      {"SYS_INFO", "RAM_OPT"},      {"SYS_INFO", "FLASH_OPT"},     {"SYS_INFO", "BLK_CNT"},
      {"HMI_ENUM", "RD_SEC"},       {"HMI_ENUM", "WR_SEC"},        {"HMI_ENUM", "ORDER"},
      {"HMI_PT", "RD_SEC"},         {"HMI_PT", "WR_SEC"},          {"HMI_PT", "ORDER"},
      {"QUICKCONF", "RD_SEC"},      {"QUICKCONF", "WR_SEC"},       {"QUICKSERV", "RD_SEC"},
      {"QUICKSERV", "WR_SEC"},      {"PASSWORD", "PWD_LEVEL"},     {"LATCH_AE", "RD_SEC"},
      {"EVENT_MGR", "ID_"},         {"EVENT_MGR", "K_ID_"},        {"EVENT_MGR", "MAX_EVENTS"},
      {"A_CURVE2", "NUM_PTS"},      {"A_CURVE3", "NUM_X_PTS"},     {"A_CURVE3", "NUM_Y_PTS"},
      {"CAL_CURVE2", "NUM_PTS"},    {"CAL_CURVE3", "NUM_X_PTS"},   {"CAL_CURVE3", "NUM_Y_PTS"},
      {"MATLAB", "INTERNAL_NUM"},   {"MATLAB", "AI_NUM_"},         {"MATLAB", "BI_NUM_"},
      {"MATLAB", "II_NUM_"},        {"MATLAB", "S_NUM_"},          {"MATLAB", "AO_NUM_"},
      {"MATLAB", "BO_NUM_"},        {"MATLAB", "IO_NUM_"},         {"DATA_LOG", "MEM_SIZE_KB"},
      {"SPI_RD", "SPI_DEVICE"},     {"SPI_WR", "SPI_DEVICE"},      {"COPEN_NTW", "RCV_BF_SZ"},
      {"CUSTOM_NTW", "CUSTOM_ID"},  {"CUSTOM_NTW", "RCV_BF_SZ"},   {"J1939_NTW", "RCV_BF_SZ"},
      {"RT_CAN_NTW", "CAN_BAUD"},   {"READ_I", "BITS"},            {"WRITE_I", "BITS"},
      {"J1939_DMA", "SEC_TYPE"},    {"J1939_DMA", "RX_BUF_SZ"},    {"DM24_MSG", "SPN_ID_"},
      {"DM25_MSG", "TRIG_TYPE"},    {"DM25_MSG", "ID_"},           {"DM25_MSG", "SPN_"},
      {"DM7_30_MSG", "ID_"},        {"UDS_CAN", "RCV_BF_SZ"},      {"UDS_CAN", "TX_BF_SZ"},
      {"UDS_CAN", "ID_SIZE"},       {"XCP_CAN", "RCV_BF_SZ"},      {"XCP_CAN", "RX_ID_TYPE"},
      {"XCP_CAN", "TX_ID_TYPE"},    {"XCP_CAN", "DAQ_COUNT"},      {"XCP_CAN", "ODT_COUNT"},
      {"XCP_ETH", "MAX_CTO"},       {"XCP_ETH", "MAX_DTO"},        {"XCP_ETH", "RCV_BF_SZ"},
      {"XCP_ETH", "DAQ_COUNT"},     {"XCP_ETH", "ODT_COUNT"},      {"XCP_ETH", "ODT_SIGNALS"},
      {"XCP_SECURITY", "P_SEED_SZ_"}, {"XCP_SECURITY", "P_KEY_SZ_"}, {"XCP_SECURITY", "SEED_SZ_"},
      {"XCP_SECURITY", "KEY_SZ_"},  {"XCP_SECURITY", "LEVEL_"},
  };
  return keys.count({b->type(), t->name}) != 0;
}

// Every setting (":") whose template takes a tunable, with what the program
// does with it, and the inputs that take one but are read by the coder. Read at run time: the generated code names the tunable's
// storage (a comparison, a start-up assignment, a runtime record's pointer,
// a tune case that recomputes what depends on it). Fixed when built: the
// coder reads the number itself, so a tunable would give it a storage name
// to read.
const std::map<field_key, tunable_setting>& tunable_settings() {
  using enum tunable_setting;
  static const std::map<field_key, tunable_setting> table = {
      // A tunable function type selects the sampling set-up at start-up.
      {{"AI_MPU_ENG", "FUNC_TYPE"}, read_at_run_time},
      // The unit of a fieldbus I/O block is a column of the master's record
      // table, a constant initialiser.
      {{"FBUS_AI", "UNIT_ID"}, fixed_when_built},
      {{"FBUS_AIO", "UNIT_ID"}, fixed_when_built},
      {{"FBUS_AO", "UNIT_ID"}, fixed_when_built},
      {{"FBUS_INITA", "UNIT_ID"}, fixed_when_built},
      {{"FBUS_BI", "UNIT_ID"}, fixed_when_built},
      {{"FBUS_ESTAT", "UNIT_ID"}, fixed_when_built},
      {{"FBUS_BO", "UNIT_ID"}, fixed_when_built},
      {{"FBUS_INITB", "UNIT_ID"}, fixed_when_built},
      // The initial values are read by the block's move-data routine.
      {{"FBUS_INITA", "INIT_A_"}, read_at_run_time},
      {{"FBUS_INITB", "INIT_B_"}, read_at_run_time},
      // The scan period is the number of milliseconds the start-up writes.
      {{"MODBUS_M", "SCAN_RATE"}, fixed_when_built},
      {{"MOMNTARY_B", "TIME_OUT"}, read_at_run_time},
      {{"MOMNTARY_B", "IN_"}, read_at_run_time},
      {{"QU_INPUTS", "IN_"}, read_at_run_time},
      // The service link's write lock and serial addresses.
      {{"QUILLANE", "LOCK_WRITE"}, read_at_run_time},
      {{"QUILLANE", "SER_ADDR_"}, read_at_run_time},
      // Message time-outs are compared with the data's age every cycle.
      {{"CAN_READ", "TIMEOUT"}, read_at_run_time},
      {{"CO_WXJ", "TIMEOUT1"}, read_at_run_time},
      {{"CO_WXJ", "TIMEOUT2"}, read_at_run_time},
      {{"CO_KVQ", "TIMEOUT1"}, read_at_run_time},
      {{"CO_KVQ", "TIMEOUT2"}, read_at_run_time},
      {{"CO_ZMR", "TIMEOUT1"}, read_at_run_time},
      {{"CO_ZMR", "TIMEOUT2"}, read_at_run_time},
      {{"CO_MORVIX", "TIMEOUT1"}, read_at_run_time},
      {{"CO_MORVIX", "TIMEOUT2"}, read_at_run_time},
      {{"CO_MORVIX", "TIMEOUT3"}, read_at_run_time},
      {{"J1939_MVIX", "TIMEOUT1"}, read_at_run_time},
      {{"J1939_MVIX", "TIMEOUT2"}, read_at_run_time},
      {{"J1939_MVIX", "TIMEOUT3"}, read_at_run_time},
      {{"J1939_MVIX", "TIMEOUT4"}, read_at_run_time},
      // The receive FIFO's depth sizes its arrays.
      {{"COPEN_NTW", "RCV_BF_SZ"}, fixed_when_built},
      {{"J1939_NTW", "RCV_BF_SZ"}, fixed_when_built},
      {{"CUSTOM_NTW", "RCV_BF_SZ"}, fixed_when_built},
      // The identifier size is set in the network's image at start-up; the
      // data order chooses the code of the network's messages.
      {{"CUSTOM_NTW", "ID_SIZE"}, read_at_run_time},
      {{"CUSTOM_NTW", "CUSTOM_ID"}, fixed_when_built},
      // The SPNs are packed into the DM24 message and its length when the
      // program is written.
      {{"DM24_MSG", "SPN_ID_"}, fixed_when_built},
      // The event manager's runtime records point at the values.
      {{"EVENT_MGR", "DERATE_HRS"}, read_at_run_time},
      {{"EVENT_MGR", "PROT_"}, read_at_run_time},
      {{"EVENT_MGR", "EMISS_"}, read_at_run_time},
      {{"EVENT_MGR", "DERATE_"}, read_at_run_time},
      {{"EVENT_MGR", "PEND_"}, read_at_run_time},
      // Identifiers compared with each received message and given to the boot.
      {{"UDS_CAN", "RX_ID"}, read_at_run_time},
      {{"UDS_CAN", "FUNC_RX_ID"}, read_at_run_time},
      {{"UDS_CAN", "TX_ID"}, read_at_run_time},
      {{"XCP_ETH", "XCP_PORT"}, read_at_run_time},
      // Curve points: the runtime computes the segments at start-up and in
      // the tune case of a point.
      {{"CURVE_2D_S", "BIAS_"}, read_at_run_time},
      {{"CURVE_2D_S", "X_"}, read_at_run_time},
      {{"CURVE_2D_S", "Y_"}, read_at_run_time},
      {{"SPLINE_3", "Q"}, read_at_run_time},
      {{"SPLINE_3", "X_"}, read_at_run_time},
      {{"SPLINE_3", "Y_"}, read_at_run_time},
      // Controller gains and limits: members of the runtime records, copied
      // every cycle when they have storage.
      {{"PID", "PROP_GN"}, read_at_run_time},
      {{"PID", "PROP_ONLY"}, read_at_run_time},
      {{"PID", "INT_GN"}, read_at_run_time},
      {{"PID", "INT_GN_MIN"}, read_at_run_time},
      {{"PID", "S_D_R"}, read_at_run_time},
      {{"PID_DB", "PROP_GN"}, read_at_run_time},
      {{"PID_DB", "PROP_ONLY"}, read_at_run_time},
      {{"PID_DB", "INT_GN"}, read_at_run_time},
      {{"PID_DB", "INT_GN_MIN"}, read_at_run_time},
      {{"PID_DB", "S_D_R"}, read_at_run_time},
      {{"PID_2", "INT_GN_MIN"}, read_at_run_time},
      {{"PID_2", "THRESH"}, read_at_run_time},
      {{"PID_SAMPLE", "PROP_ONLY"}, read_at_run_time},
      {{"PID_SAMPLE", "INT_GN_MIN"}, read_at_run_time},
      {{"PID_SAMPLE", "THRESH"}, read_at_run_time},
      // The sampled tunables themselves.
      {{"SAMP_TUNE", "TUNE"}, read_at_run_time},
      {{"SAMP_ITUNE", "TUNE"}, read_at_run_time},
      {{"SAMP_BTUNE", "TUNE"}, read_at_run_time},
      {{"SAMP_CTUNE", "TUNE"}, read_at_run_time},
      // Inputs the coder reads when it writes the program: an RTD channel's
      // curve, resistance and units choose its conversion constants and the
      // node's set-up codes.
      {{"JV_RTD", "CURVE"}, fixed_when_built},
      {{"JV_RTD", "OHM_VAL"}, fixed_when_built},
      {{"JV_RTD", "UNITS"}, fixed_when_built},
  };
  return table;
}

// A number text of a whole value, in a field that takes one, is kept as the
// decimal text of that value; a fraction or a value beyond 32 bits is
// refused. False when the field takes no such text.
bool take_whole_number(ust_block* b, ust_fld& f, const std::string& text) {
  if (!is_number_text(text)) return false;
  const double v = std::strtod(text.c_str(), nullptr);
  // An I_DIVIDE whose divisor is the constant zero, however written, divides
  // nothing: its code assigns zero and never writes the divisor.
  const bool zero_divisor = b->type() == "I_DIVIDE" && f.tpl->name == "IN_2" && v == 0.0;
  if (!zero_divisor && !read_only_as_number(b, f.tpl)) return false;
  if (!std::isfinite(v) || v != std::trunc(v)) refuse_field_value(b, f, why_not_integer);
  if (v < static_cast<double>(INT32_MIN) || v > static_cast<double>(INT32_MAX)) refuse_field_value(b, f, why_too_large);
  f.value = std::to_string(static_cast<long long>(v));
  return true;
}

// A number typed into an integer field whose template gives a real default
// reaches C as one text for every spelling of its value: the decimal text
// of a whole value, the normal text of a fraction ("+100", "100.0" and
// "1e2" as "100"; "02.50" as "2.5").
void take_real_of_integer_field(const ust_block* b, ust_fld& f, const std::string& text) {
  const double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v)) refuse_field_value(b, f, why_beyond_real);
  if (v != std::trunc(v)) {
    f.value = rc_normal_text(v);
    return;
  }
  if (v < static_cast<double>(INT32_MIN) || v > static_cast<double>(INT32_MAX)) refuse_field_value(b, f, why_too_large);
  f.value = std::to_string(static_cast<long long>(v));
}

// A constant, or the first value of a tunable (its text after the mark),
// must be of the field's kind.
void check_constant(ust_block* b, ust_fld& f, const std::string& value, bool first_value_of_tunable) {
  const std::string text = rtrim(value);
  if (text.empty()) return;
  const char letter = f.tpl->type_letter();
  const bool linkable = has(f.tpl->attrs, 'N') && !first_value_of_tunable;
  // A dotted name that is not a block is a link to nothing.
  if (looks_like_reference(text) && !find_block(block_tree, text)) {
    if (linkable && letter != 'C') refuse_field_value(b, f, why_no_output);
  }
  const bool quoted = text[0] == '"' || text[0] == '\'';
  switch (letter) {
    case 'I':
    case 'R':
    case 'U': {
      if (is_identifier(text)) return note_bare_name(b, f, text);
      const auto v = integer_text(text);
      if (!v) {
        if (!quoted && !first_value_of_tunable && take_whole_number(b, f, text)) return;
        // A real is no integer, unless the template itself gives one ("1.0").
        if (quoted || !is_number_text(text) || !is_number_text(f.tpl->dflt) || integer_text(f.tpl->dflt))
          refuse_field_value(b, f, why_not_integer);
        if (!first_value_of_tunable && !f.used_default) take_real_of_integer_field(b, f, text);
        return;
      }
      const long long lo = letter == 'U' ? 0 : INT32_MIN;
      const long long hi = letter == 'U' ? UINT32_MAX : INT32_MAX;
      if (*v < lo || *v > hi) refuse_field_value(b, f, why_too_large);
      // Every reader of a setting gets the decimal text its number reader gives.
      if (!first_value_of_tunable && read_only_as_number(b, f.tpl)) f.value = std::to_string(*v);
      return;
    }
    case 'A':
      if (is_identifier(text)) return note_bare_name(b, f, text);
      if (quoted || !is_number_text(text)) refuse_field_value(b, f, why_not_number);
      if (!std::isfinite(std::strtod(text.c_str(), nullptr))) refuse_field_value(b, f, why_beyond_real);
      return;
    case 'B':
      if (is_identifier(text)) return note_bare_name(b, f, text);
      if (quoted || !is_number_text(text)) refuse_field_value(b, f, why_not_boolean);
      return;
    case 'T':
      if (is_identifier(text)) return note_bare_name(b, f, text);
      if (quoted || !is_number_text(text)) refuse_field_value(b, f, why_not_time);
      return;
    default:
      return;
  }
}

}  // namespace

std::optional<tunable_setting> tunable_setting_of(std::string_view type, std::string_view field) {
  const auto& table = tunable_settings();
  const auto it = table.find({type, field});
  if (it == table.end()) return std::nullopt;
  return it->second;
}

void require_in_range(const ust_block* b, const ust_fld& f) {
  if (!is_constant_value(f)) return;
  long long lo = 0, hi = 0;
  const auto v = integer_text(field_text(f));
  if (!v) refuse_field_value(b, f, why_not_integer);
  if (!template_range(f, lo, hi) || (*v >= lo && *v <= hi)) return;
  refuse_field_value(b, f, "is outside the range " + f.tpl->range);
}

namespace {

// A block switched off by a constant enable writes nothing of its inputs
// (LATCH_F, whose code takes no notice of a constant enable, is never off).
bool switched_off(ust_block* b) {
  if (b->type() == "LATCH_F") return false;
  const ust_fld* en = find_block_field(b, "B_ENABLE");
  return en && en->tpl && has(en->tpl->dir, '<') && is_constant_value(*en) && !iequals(field_text(*en), "TRUE");
}

// Required inputs whose code reads an empty, unlinked value as a default of
// its own: a switch's control as its normal-closed side (a switch checks the
// side it writes), a trigger, reset or enable as FALSE, a selector as no
// channel, a time as zero, a watched variable as none; and the link-only
// inputs whose blocks refuse an unlinked one in their own words (EGD ports
// and items, the MIL's event manager).
const std::set<field_key>& empty_reads_as_default() {
  static const std::set<field_key> keys = {
      {"A_MUX_N_1", "SEL"},     {"A_MUX_S_N", "SEL_"},
      {"A_SW", "CTRL"},         {"A_SW", "NC"},
      {"A_SW", "NO"},           {"A_SW_REV", "CTRL"},
      {"ACCUM", "ENBL"},        {"B_ACTION", "ACT_Q"},
      {"B_MON", "FB_0"},        {"B_MON", "FB_1"},
      {"B_MUX_N_1", "SEL"},     {"B_MUX_S_N", "SEL_"},
      {"B_SW", "CTRL"},         {"B_SW", "NC"},
      {"B_SW", "NO"},           {"B_SW_REV", "CTRL"},
      {"DEADBAND", "ENBL"},     {"DELAY", "TRIGGER"},
      {"HMI_ENUM", "VAR"},      {"HMI_PT", "VAR"},
      {"I_ADD", "IN_"},         {"I_DIVIDE", "IN_2"},
      {"I_MUX_N_1", "SEL"},     {"I_MUX_S_N", "SEL_"},
      {"I_SUBTRACT", "IN_1"},   {"I_SW", "CTRL"},
      {"I_SW", "NC"},           {"I_SW", "NO"},
      {"I_TO_STR", "IN"},       {"JMP_RATE", "ENBL"},
      {"JMP_RATE", "RATE_D_1"}, {"JMP_RATE", "RATE_U_1"},
      {"JMP_RATE_1", "ENBL"},   {"LATCH", "RST"},
      {"LATCH", "TRIGGER"},     {"LATCH1", "IN_"},
      {"LATCH_R", "TRIGGER"},   {"LOAD_VAR", "RAMP_RATE"},
      {"ONE_SHOT", "TRIGGER"},  {"PASSWORD", "PWD_LEVEL"},
      {"QSERV_HDR", "VAR_"},    {"RAMP", "P_SEL_"},
      {"RAMP", "R_SEL_"},       {"RAMP", "R_SP_"},
      {"S_MUX_N_1", "SEL"},     {"S_MUX_S_N", "SEL_"},
      {"S_SW", "CTRL"},         {"SAMP_HOLD", "TRIGGER"},
      {"T_3_RM", "ALLFAIL_EQ"}, {"T_3_RM", "IN_1"},
      {"T_3_RM", "IN_2"},       {"T_3_RM", "IN_3"},
      {"T_3_RM", "MAXDIFF_SP"}, {"T_MUX_N_1", "IN_"},
      {"T_MUX_N_1", "SEL"},     {"T_MUX_S_N", "IN_"},
      {"T_MUX_S_N", "SEL_"},    {"T_SW", "CTRL"},
      {"T_SW", "NC"},           {"T_SW", "NO"},
      {"EGD_CON", "PORT_"},
      {"EGD_PROD", "EGD_P_"},   {"EGD_PROD", "PORT_"},
      {"MIL", "EVENT_MGR"},
  };
  return keys;
}

// Optional inputs (no template default) that the code still reads as they
// stand, so an empty one cannot be written.
const std::set<field_key>& optional_inputs_read_as_written() {
  static const std::set<field_key> keys = {
      {"AI_TEMPERATURE", "CJ"}, {"AI_UEGO", "RANGE"},   {"AI_UEGO", "SENSR_COLD"}, {"AI_UEGO", "START_CAL"},
      {"AO_PWM", "MAX_FREQ"},   {"AO_PWM", "MIN_FREQ"}, {"J1939_NTW", "NODE_ID"},  {"SPI_RD", "BYTES"},
      {"SPI_RD", "REGISTER"},   {"SPI_RD", "TRIGGER"},  {"SPI_WR", "BYTES"},       {"SPI_WR", "DATA"},
      {"SPI_WR", "REGISTER"},   {"SPI_WR", "TRIGGER"},  {"WRITE_A", "AIN"},
      // The EGD exchange's identifiers and the producer's consumer address.
      {"EGD_CON", "P_ID_1_"},   {"EGD_CON", "P_ID_2_"}, {"EGD_CON", "P_ID_3_"},    {"EGD_CON", "P_ID_4_"},
      {"EGD_CON", "EXC_NUM_"},  {"EGD_PROD", "P_ID_1_"}, {"EGD_PROD", "P_ID_2_"}, {"EGD_PROD", "P_ID_3_"},
      {"EGD_PROD", "P_ID_4_"},  {"EGD_PROD", "EXC_NUM_"}, {"EGD_PROD", "P_IP_1_"}, {"EGD_PROD", "P_IP_2_"},
      {"EGD_PROD", "P_IP_3_"},  {"EGD_PROD", "P_IP_4_"},
  };
  return keys;
}

// Fields the code writes as they stand, in an assignment, an argument list
// or as a name it declares, that no other rule refuses when empty: an empty
// one is refused, "is empty: the block's code needs a value".
const std::set<field_key>& code_needs_a_value() {
  static const std::set<field_key> keys = {
      // A signal's value, a valve's address and its flow demand.
      {"WRITE_I", "IIN"}, {"J1939_MVIX", "NODE_ID"}, {"J1939_MVIX", "FLOW_RATE"},
      // The names the calculation blocks declare and assign, the function
      // a user-code block calls.
      {"CALCULATE", "NAME_"}, {"CALC_PLUS", "AO_NAME_"}, {"CALC_PLUS", "IO_NAME_"}, {"CALC_PLUS", "BO_NAME_"},
      {"CALC_PLUS", "AI_NAME_"}, {"CALC_PLUS", "II_NAME_"}, {"CALC_PLUS", "BI_NAME_"}, {"B_FUNCTION", "NAME_"},
      {"C_FUNCTION", "FUNCT"},
      // A fieldbus master's port rows: the port, time-out and address
      // pointers of its record.
      {"FBUS_M", "PORT_"}, {"FBUS_M", "TIME_OUT_"}, {"FBUS_M", "IP_ADR_1_"}, {"FBUS_M", "IP_ADR_2_"},
      {"FBUS_M", "IP_ADR_3_"}, {"FBUS_M", "IP_ADR_4_"},
      // The EGD exchange's identifiers and addresses, copied into their
      // temporaries at start-up unless linked.
      {"EGD_CON", "P_ID_1_"}, {"EGD_CON", "P_ID_2_"}, {"EGD_CON", "P_ID_3_"}, {"EGD_CON", "P_ID_4_"},
      {"EGD_CON", "EXC_NUM_"}, {"EGD_PROD", "P_ID_1_"}, {"EGD_PROD", "P_ID_2_"}, {"EGD_PROD", "P_ID_3_"},
      {"EGD_PROD", "P_ID_4_"}, {"EGD_PROD", "EXC_NUM_"}, {"EGD_PROD", "P_IP_1_"}, {"EGD_PROD", "P_IP_2_"},
      {"EGD_PROD", "P_IP_3_"}, {"EGD_PROD", "P_IP_4_"},
      // A PID's gains, only ever tunables, whose storage the runtime
      // record points at.
      {"PID", "PROP_GN"}, {"PID", "INT_GN"}, {"PID_DB", "PROP_GN"}, {"PID_DB", "INT_GN"},
  };
  return keys;
}

// Fields whose code is written only while something else asks for it; an
// empty one is refused only then (as the tables say, else as
// code_needs_a_value's), and not judged otherwise:
//   an adaptive curve's adaptation values while its SET_Z is linked or
//   tunable (a constant SET_Z writes no adaptation call);
//   a 2-D curve's biases, and the X of every point but a curve's first (each
//   compared with the input), while it reads no data file;
//   a valve's flow demand while its own switch, J_MV_EN, is linked, tunable
//   or TRUE (its address is written in the network's rows all the same);
//   a signal's value while a block that packs the signal writes it
//   (signal_value_read).
enum class read_when {
  other_linked,  // while the other field is linked or tunable
  other_empty,   // while the other field is empty
  other_on,      // while the other field is linked, tunable or TRUE
  packed,        // while the signal is packed with its value
};
struct read_while {
  field_key key;
  read_when when;
  const char* other = nullptr;
  bool first_entry = true;  // also the first entry of its list
};
const read_while* read_while_of(const field_key& key) {
  static const read_while rules[] = {
      {{"A_CURVE2", "SEL_X"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE2", "NEW_Z"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE2", "HI_LIM"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE2", "LO_LIM"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE2", "SLEW_RATE"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE3", "SEL_Y"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE3", "SEL_X"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE3", "NEW_Z"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE3", "HI_LIM"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE3", "LO_LIM"}, read_when::other_linked, "SET_Z"},
      {{"A_CURVE3", "SLEW_RATE"}, read_when::other_linked, "SET_Z"},
      {{"CURVE_2D_S", "BIAS_"}, read_when::other_empty, "FILE"},
      {{"CURVE_2D_S", "X_"}, read_when::other_empty, "FILE", false},
      {{"J1939_MVIX", "FLOW_RATE"}, read_when::other_on, "J_MV_EN"},
      {{"WRITE_I", "IIN"}, read_when::packed},
      {{"WRITE_A", "AIN"}, read_when::packed},
  };
  for (const read_while& r : rules)
    if (r.key == key) return &r;
  return nullptr;
}

// Lists whose code joins its entries into one expression: an empty entry
// among others adds nothing, but with every entry empty the expression is
// empty, and the first entry is refused as code_needs_a_value's.
bool list_needs_an_entry(const field_key& key) {
  static const std::set<field_key> keys = {{"I_ADD", "IN_"}, {"CALCULATE", "FUNCT_"}, {"B_FUNCTION", "FUNCT_"}};
  return keys.count(key) != 0;
}

// Fields whose generator judges an empty value itself, where only it knows
// whether its code reads the field (a port chosen by another input, a
// value read unless the block reads a data file): it refuses the empty
// value naming block and field ("'' is empty: the input needs a link or a
// value", or in the words of its family).
const std::set<field_key>& refused_by_their_generators() {
  static const std::set<field_key> keys = {
      // Serial output and logging blocks: their controls and chosen ports.
      {"DATA_LOG", "START_LOG"}, {"DATA_LOG", "STOP_LOG"}, {"DATA_LOG", "PRINT"}, {"DATA_LOG", "MEM_SEL"},
      {"DATA_LOG", "F_PORT"}, {"DATA_LOG", "T_PORT"}, {"DATA_OUT", "CTRL"}, {"DATA_OUT", "RST"},
      {"DATA_OUT", "F_PORT"}, {"DATA_OUT", "T_PORT"}, {"DATA_OUT", "A_IN_"}, {"DATA_OUT", "B_IN_"},
      {"MESSAGEOUT", "F_PORT"}, {"MESSAGEOUT", "T_PORT"}, {"MESSAGEOUT", "CTRL_"}, {"MESSAGEOUT", "RST_"},
      // Modbus master and slave: ports, modes and addresses.
      {"MODBUS_M", "PORT_1"}, {"MODBUS_M", "PORT_2"}, {"MODBUS_M", "ASCII_RTU"}, {"MODBUS_M", "S_ADD_"},
      {"MODBUS_S", "RST"}, {"MODBUS_S", "INIT_MOD"}, {"MODBUS_S", "PORT_"}, {"MODBUS_S", "TIME_OUT_"},
      {"MODBUS_S", "ASC_RTU_"}, {"MODBUS_S", "NET_ADDR_"},
      // Port blocks: the settings a port's control calls take.
      {"SIO_PORT", "BAUD"}, {"SIO_PORT", "BITS"}, {"SIO_PORT", "STOP"}, {"SIO_PORT", "PARITY"},
      {"SIO_PORT", "MODE"}, {"SIO_PORT", "FLOW"}, {"SIO_PORT", "ECHO"}, {"SIO_PORT", "ENDLINE"},
      {"SIO_PORT", "IGNCR"}, {"SIO_PORT", "DRIVER"}, {"SIO232PORT", "BAUD"}, {"SIO232PORT", "BITS"},
      {"SIO232PORT", "STOP"}, {"SIO232PORT", "PARITY"}, {"SIO232PORT", "MODE"}, {"SIO232PORT", "FLOW"},
      {"SIO232PORT", "ECHO"}, {"SIO232PORT", "ENDLINE"}, {"SIO232PORT", "IGNCR"}, {"MOD_PORT", "BAUD"},
      {"MOD_PORT", "STOP"}, {"MOD_PORT", "PARITY"}, {"MOD_PORT", "DRIVER"}, {"MOD232PORT", "BAUD"},
      {"MOD232PORT", "STOP"}, {"MOD232PORT", "PARITY"}, {"TCP_P", "RMT_IP_1"}, {"TCP_P", "RMT_IP_2"},
      {"TCP_P", "RMT_IP_3"}, {"TCP_P", "RMT_IP_4"}, {"UDP_P", "RMT_IP_1"}, {"UDP_P", "RMT_IP_2"},
      {"UDP_P", "RMT_IP_3"}, {"UDP_P", "RMT_IP_4"}, {"UDP_P", "RMT_PORT"},
      // CANopen devices: every input without a template default.
      {"CO_WXJ", "NODE_ID"}, {"CO_WXJ", "DEMAND"}, {"CO_WXJ", "KP"}, {"CO_WXJ", "KI"}, {"CO_WXJ", "NULL_I"},
      {"CO_WXJ", "NULL_I_OFF"}, {"CO_WXJ", "MANUAL_IN"}, {"CO_WXJ", "MA_MIN_POS"}, {"CO_WXJ", "MA_MAX_POS"},
      {"CO_KVQ", "NODE_ID"}, {"CO_KVQ", "DEMAND"}, {"CO_KVQ", "TRK_MX_DIF"}, {"CO_KVQ", "TRK_TIME"},
      {"CO_KVQ", "RES_MX_DF1"}, {"CO_KVQ", "RES_MX_DF2"}, {"CO_ZMR", "NODE_ID"}, {"CO_ZMR", "DEMAND"},
      {"CO_IC4730", "NODE_ID"}, {"CO_SDO", "NODE_ID"}, {"CO_MORVIX", "NODE_ID"}, {"CO_MORVIX", "DEMAND"},
      // Remote I/O nodes and channels: node addresses, ranges and set points.
      {"JV_RTD_8C", "NODE_ID"}, {"JV_TC_8C", "NODE_ID"}, {"JV_BI_16C", "NODE_ID"}, {"JV_BO_16C", "NODE_ID"},
      {"JV_AIO_10C", "NODE_ID"}, {"JV_AI", "VAL_MIN"}, {"JV_AI", "VAL_MAX"}, {"JV_AI", "LO_SP"},
      {"JV_AI", "HI_SP"}, {"JV_AO_420", "IN"}, {"JV_AO_420", "VAL_4"}, {"JV_AO_420", "VAL_20"},
      {"JV_BOUT", "IN"}, {"JV_RTD", "LO_SP"}, {"JV_RTD", "HI_SP"}, {"JV_TC", "LO_SP"}, {"JV_TC", "HI_SP"},
      // The logged values, the event manager's message identifiers, the
      // curve a J1939 curve message sends.
      {"NV_LOG", "IN_"}, {"DM25_MSG", "ID_"}, {"J1939_CURV", "CURVE_BLK"},
      // A curve's points unless it reads a data file; its table names in
      // that file.
      {"CURVES_2", "X_"}, {"CURVES_2", "Y_"}, {"A_CURVE2", "X_TABLE"}, {"A_CURVE3", "X_TABLE"},
      {"A_CURVE3", "Y_TABLE"}, {"CAL_CURVE2", "X_TABLE"}, {"CAL_CURVE2", "Z_TABLE"}, {"CAL_CURVE3", "X_TABLE"},
      {"CAL_CURVE3", "Y_TABLE"}, {"CAL_CURVE3", "Z_TABLE"}, {"CURVES_3", "D_TABLE"},
      // The sampled tunables (while switched off the value checks refuse
      // the empty ones of SAMP_TUNE and SAMP_ITUNE, whose start-up still
      // assigns them).
      {"SAMP_TUNE", "TUNE"}, {"SAMP_ITUNE", "TUNE"}, {"SAMP_BTUNE", "TUNE"},
      // The security block's key and seed calls: no platform codes the
      // block, whose generator refuses it by name.
      {"SECURE", "KEY_FUNCT"}, {"SECURE", "SEED_FUNCT"},
      // The fieldbus I/O blocks' register addresses.
      {"FBUS_AI", "AI_ADD"}, {"FBUS_AIO", "AI_ADD"}, {"FBUS_AIO", "AO_ADD"}, {"FBUS_AO", "AO_ADD"},
      {"FBUS_INITA", "AO_ADD"}, {"FBUS_BI", "BI_ADD"}, {"FBUS_BO", "BO_ADD"}, {"FBUS_INITB", "BO_ADD"},
  };
  return keys;
}

// Fields without a template default whose generator writes code that
// compiles when they are left empty, with why.
const std::map<field_key, const char*>& empty_coped_with() {
  static const char* const zero = "written as 0, the number the coder reads of an empty text";
  static const char* const skipped = "left out of the code (or of its list) when empty";
  static const char* const coder_only = "read only by the coder, as a number (0)";
  static const char* const text = "written as the empty string";
  static const char* const start_up = "its storage starts at 0";
  static const std::map<field_key, const char*> table = {
      // Fieldbus I/O scaling, read as numbers when the record tables are
      // written; values written only when linked or given.
      {{"FBUS_AI", "AI_BL_"}, coder_only}, {{"FBUS_AI", "AI_BH_"}, coder_only},
      {{"FBUS_AI", "AI_RL_"}, coder_only}, {{"FBUS_AI", "AI_RH_"}, coder_only},
      {{"FBUS_AIO", "AI_BL_"}, coder_only}, {{"FBUS_AIO", "AI_BH_"}, coder_only},
      {{"FBUS_AIO", "AI_RL_"}, coder_only}, {{"FBUS_AIO", "AI_RH_"}, coder_only},
      {{"FBUS_AIO", "AO_BL_"}, coder_only}, {{"FBUS_AIO", "AO_BH_"}, coder_only},
      {{"FBUS_AIO", "AO_RL_"}, coder_only}, {{"FBUS_AIO", "AO_RH_"}, coder_only},
      {{"FBUS_AO", "AO_BL_"}, coder_only}, {{"FBUS_AO", "AO_BH_"}, coder_only},
      {{"FBUS_AO", "AO_RL_"}, coder_only}, {{"FBUS_AO", "AO_RH_"}, coder_only},
      {{"FBUS_AIO", "AO_V_"}, skipped}, {{"FBUS_AO", "AO_V_"}, skipped},
      {{"FBUS_BO", "BO_V_"}, skipped}, {{"FBUS_INITA", "INIT_A_"}, skipped},
      {{"FBUS_INITB", "INIT_B_"}, skipped},
      // Modbus master: the scan period and start addresses as numbers, the
      // written values only when given.
      {{"MODBUS_M", "SCAN_RATE"}, zero}, {{"MODBUS_M", "BW_ADD_"}, skipped},
      {{"MODBUS_M", "BR_ADD_"}, skipped}, {{"MODBUS_M", "AR_ADD_"}, skipped},
      {{"MODBUS_M", "AW_ADD_"}, skipped}, {{"MODBUS_M", "BW_V_"}, skipped},
      {{"MODBUS_M", "AW_V_"}, skipped}, {{"MODBUS_S", "BR_V_"}, skipped},
      {{"MODBUS_S", "AR_V_"}, skipped},
      // The service link's serial ports and addresses; the interface's ports.
      {{"QUILLANE", "SER_PORT_"}, skipped}, {{"QUILLANE", "SER_ADDR_"}, zero},
      {{"INTERFACE", "S_PORT_"}, skipped},
      // J1939 diagnostics: numbers of the messages' code.
      {{"DM19_MSG", "CVN"}, zero}, {{"DM25_MSG", "SPN_"}, coder_only},
      {{"DM7_30_MSG", "SLOT_"}, zero}, {{"J1939_DMA", "LEVEL_"}, zero},
      {{"J1939_DMA", "PASSWD_"}, zero},
      // The controller's network set-up and its real-time clock.
      {{"ZEPH_ETH_CFG", "IP_ADDR1"}, zero}, {{"ZEPH_ETH_CFG", "IP_ADDR2"}, zero},
      {{"ZEPH_ETH_CFG", "IP_ADDR3"}, zero}, {{"ZEPH_ETH_CFG", "IP_ADDR4"}, zero},
      {{"ZEPH_ETH_CFG", "GW_ADDR1"}, zero}, {{"ZEPH_ETH_CFG", "GW_ADDR2"}, zero},
      {{"ZEPH_ETH_CFG", "GW_ADDR3"}, zero}, {{"ZEPH_ETH_CFG", "GW_ADDR4"}, zero},
      {{"ZEPH_ETH_CFG", "SUBNET1"}, zero}, {{"ZEPH_ETH_CFG", "SUBNET2"}, zero},
      {{"ZEPH_ETH_CFG", "SUBNET3"}, zero}, {{"ZEPH_ETH_CFG", "SUBNET4"}, zero},
      {{"ZEPH_ETH_CFG", "SNTP_IP1"}, zero}, {{"ZEPH_ETH_CFG", "SNTP_IP2"}, zero},
      {{"ZEPH_ETH_CFG", "SNTP_IP3"}, zero}, {{"ZEPH_ETH_CFG", "SNTP_IP4"}, zero},
      {{"ZEPH_ETH_CFG", "SNTP_RATE"}, zero}, {{"ZEPH_ETH_CFG", "SNTP_TIMEOUT"}, zero},
      {{"ZEPH_ETH_CFG", "SNTP_ENABLE"}, zero}, {{"RTC", "YEAR_IN"}, start_up},
      {{"RTC", "MONTH_IN"}, start_up}, {{"RTC", "DAY_IN"}, start_up},
      {{"RTC", "DOW_IN"}, start_up}, {{"RTC", "HOUR_IN"}, start_up},
      {{"RTC", "MIN_IN"}, start_up}, {{"RTC", "SEC_IN"}, start_up},
      // The event manager's groups.
      {{"EVENT_MGR", "GROUP_"}, skipped},
      // Security levels of the service interface, read by the coder.
      {{"HMI_ENUM", "RD_SEC"}, coder_only}, {{"HMI_ENUM", "WR_SEC"}, coder_only},
      {{"HMI_PT", "RD_SEC"}, coder_only}, {{"HMI_PT", "WR_SEC"}, coder_only},
      {{"LATCH_AE", "RD_SEC"}, coder_only}, {{"QUICKCONF", "RD_SEC"}, coder_only},
      {{"QUICKCONF", "WR_SEC"}, coder_only}, {{"QUICKSERV", "RD_SEC"}, coder_only},
      {{"QUICKSERV", "WR_SEC"}, coder_only}, {{"SYS_INFO", "RD_SEC"}, coder_only},
      {{"SYS_INFO", "WR_SEC"}, coder_only}, {{"SYS_INFO", "BROWSE_SEC"}, coder_only},
      {{"SYS_INFO", "CTL_RD_SEC"}, coder_only}, {{"SYS_INFO", "CTL_WR_SEC"}, coder_only},
      {{"SYS_INFO", "CTL_SS_SEC"}, coder_only}, {{"SYS_INFO", "TS_CLOCK"}, skipped},
      {{"MATLAB", "S_NUM_"}, coder_only},
      // A tunable's limits, read by the coder into its tune record.
      {{"A_TUNE", "LO_LIM"}, coder_only}, {{"A_TUNE", "HI_LIM"}, coder_only},
      {{"I_TUNE", "LO_LIM"}, coder_only}, {{"I_TUNE", "HI_LIM"}, coder_only},
      {{"T_TUNE", "LO_LIM"}, coder_only}, {{"T_TUNE", "HI_LIM"}, coder_only},
      // A 2-D curve's Y values: storage that starts at 0.
      {{"CURVE_2D_S", "Y_"}, start_up},
      // Settings of the ':=' kind, a constant or a tunable's first value.
      {{"A_FORCE", "TUNE"}, zero}, {{"B_FORCE", "TUNE"}, zero},
      {{"B_CTL_T", "MAN_SP"}, zero}, {{"LAG", "LAG_TAU"}, zero},
      {{"LEAD", "LEAD_TAU"}, zero}, {{"LEAD_LAG", "LAG_TAU"}, zero},
      {{"LEAD_LAG", "LEAD_TAU"}, zero},
      // The bits of the packing blocks: a bit not given stays 0.
      {{"B16_TO_A", "IN_1_"}, skipped}, {{"B16_TO_A", "IN_2_"}, skipped},
      {{"B16_TO_A", "IN_3_"}, skipped}, {{"B16_TO_A", "IN_4_"}, skipped},
      {{"B16_TO_A", "IN_5_"}, skipped}, {{"B16_TO_A", "IN_6_"}, skipped},
      {{"B16_TO_A", "IN_7_"}, skipped}, {{"B16_TO_A", "IN_8_"}, skipped},
      {{"B16_TO_A", "IN_9_"}, skipped}, {{"B16_TO_A", "IN_10_"}, skipped},
      {{"B16_TO_A", "IN_11_"}, skipped}, {{"B16_TO_A", "IN_12_"}, skipped},
      {{"B16_TO_A", "IN_13_"}, skipped}, {{"B16_TO_A", "IN_14_"}, skipped},
      {{"B16_TO_A", "IN_15_"}, skipped}, {{"B16_TO_A", "IN_16_"}, skipped},
      {{"B32_TO_I", "IN_1_"}, skipped}, {{"B32_TO_I", "IN_2_"}, skipped},
      {{"B32_TO_I", "IN_3_"}, skipped}, {{"B32_TO_I", "IN_4_"}, skipped},
      {{"B32_TO_I", "IN_5_"}, skipped}, {{"B32_TO_I", "IN_6_"}, skipped},
      {{"B32_TO_I", "IN_7_"}, skipped}, {{"B32_TO_I", "IN_8_"}, skipped},
      {{"B32_TO_I", "IN_9_"}, skipped}, {{"B32_TO_I", "IN_10_"}, skipped},
      {{"B32_TO_I", "IN_11_"}, skipped}, {{"B32_TO_I", "IN_12_"}, skipped},
      {{"B32_TO_I", "IN_13_"}, skipped}, {{"B32_TO_I", "IN_14_"}, skipped},
      {{"B32_TO_I", "IN_15_"}, skipped}, {{"B32_TO_I", "IN_16_"}, skipped},
      {{"B32_TO_I", "IN_17_"}, skipped}, {{"B32_TO_I", "IN_18_"}, skipped},
      {{"B32_TO_I", "IN_19_"}, skipped}, {{"B32_TO_I", "IN_20_"}, skipped},
      {{"B32_TO_I", "IN_21_"}, skipped}, {{"B32_TO_I", "IN_22_"}, skipped},
      {{"B32_TO_I", "IN_23_"}, skipped}, {{"B32_TO_I", "IN_24_"}, skipped},
      {{"B32_TO_I", "IN_25_"}, skipped}, {{"B32_TO_I", "IN_26_"}, skipped},
      {{"B32_TO_I", "IN_27_"}, skipped}, {{"B32_TO_I", "IN_28_"}, skipped},
      {{"B32_TO_I", "IN_29_"}, skipped}, {{"B32_TO_I", "IN_30_"}, skipped},
      {{"B32_TO_I", "IN_31_"}, skipped}, {{"B32_TO_I", "IN_32_"}, skipped},
      // Texts: string inputs and settings, prompts, messages, a password.
      {{"S_COMPARE", "IN_1"}, text}, {{"S_COMPARE", "IN_2"}, text}, {{"S_LIST", "IN_"}, text},
      {{"S_MUX_N_1", "IN_"}, text}, {{"S_MUX_S_N", "IN_"}, text}, {{"S_NAME", "IN"}, text},
      {{"S_SW", "NC"}, text}, {{"S_SW", "NO"}, text}, {{"B_TO_STR", "MSG_"}, text},
      {{"I_TO_STR", "D_MSG"}, text}, {{"I_TO_STR", "MSG_"}, text},
      {{"QSERV_HDR", "PROMPT"}, text}, {{"SAMP_CTUNE", "TUNE"}, text},
      {{"PASSWORD", "PWD_VAL"}, "left out of its row's initialiser, which makes it 0"},
      // The producer's lists end at their first blank entry; the
      // consumer's string default is a text.
      {{"SH_MEM_PROD", "STRING_"}, "a blank entry ends its list"},
      {{"SH_MEM_CONS", "S_DFLT_"}, text},
      {{"SH_MEM_CONS", "T_DFLT_"}, "written as a time of 0 s and 0 us"},
      // A statement of a statements block: an empty one is the empty statement.
      {{"CALC_PLUS", "FUNCT_"}, "an empty statement"},
  };
  return table;
}

// An input or setting the template marks as required ('!') whose code reads
// it as written must be linked or given; so must the optional inputs the
// code reads anyway. Texts and file names may be empty; link-only settings
// have their own checks.
bool required_as_written(const fld_template& t) {
  const char letter = t.type_letter();
  // Link-only inputs are required too; a link-only setting is its family's to check.
  if (t.mark != "!" || (t.dir != "<" && t.dir != ":") || (t.dir == ":" && !has(t.attrs, 'C'))) return false;
  return letter == 'A' || letter == 'I' || letter == 'R' || letter == 'U' || letter == 'B' || letter == 'T' ||
         letter == 'S';
}

bool needs_a_value(const ust_block* b, const ust_fld& f) {
  const fld_template& t = *f.tpl;
  const field_key key{b->type(), t.name};
  if (optional_inputs_read_as_written().count(key)) return true;
  return required_as_written(t) && !empty_reads_as_default().count(key) && !empty_coped_with().count(key);
}

// A field neither linked nor given: no text, or the empty quotes a text
// field holds for an empty line.
bool is_empty_value(const ust_fld& f) {
  if (f.src && f.src != &f) return false;
  const std::string t = rtrim(field_text(f));
  return t.empty() || t == "\"\"";
}

void require_value(const ust_block* b, const ust_fld& f) {
  if (is_empty_value(f)) refuse_field(b, f, why_needs_value);
}

// A field of the list entry's block, outside the lists.
const ust_fld* top_field(const ust_block* b, std::string_view name) {
  for (const ust_fld& r : b->flds)
    if (r.tpl && r.tpl->kind == 0 && r.tpl->name == name) return &r;
  return nullptr;
}

bool linked_or_tunable(const ust_fld& f) { return (f.src && f.src != &f) || is_tunable_value(f); }

bool turned_on(const ust_fld* f) { return f && (linked_or_tunable(*f) || iequals(rtrim(field_text(*f)), "TRUE")); }

bool turned_on(ust_block* b, std::string_view field) { return turned_on(find_block_field(b, field)); }

// Whether a field of a block (in its lists too) names the block s.
bool names_block(const std::vector<ust_fld>& recs, std::initializer_list<std::string_view> fields, const ust_block* s) {
  for (const ust_fld& r : recs) {
    if (!r.tpl) continue;
    if (r.tpl->kind == 1) {
      if (names_block(r.sub, fields, s)) return true;
      continue;
    }
    for (std::string_view name : fields)
      if (r.tpl->name == name && strip_quotes(rtrim(field_text(r))) == s->name) return true;
  }
  return false;
}

// A diagnostic message's code is written while it is switched on and a
// switched-on manager lists it (its network's ACTIVE is internal, always on).
bool diagnostic_on(ust_block* d) {
  if (!turned_on(d, "ENABLE")) return false;
  bool on = false;
  walk_blocks(block_tree, [&](ust_block* m) {
    if (!on && m->type() == "DM_MANGR" && turned_on(m, "ENABLE") && names_block(m->flds, {"DM_MSG_"}, d)) on = true;
  });
  return on;
}

// A WRITE_I over whole bytes whose status inputs are constants, one of them
// TRUE, is packed as its fixed pattern (not supported, error) in place of
// its value.
bool fixed_pattern(ust_block* w) {
  if (w->type() != "WRITE_I") return false;
  const ust_fld* bits = find_block_field(w, "BITS");
  const auto n = bits ? integer_text(field_text(*bits)) : std::nullopt;
  if (!n || *n % 8 != 0) return false;
  const ust_fld* not_sup = find_block_field(w, "NOT_SUP");
  const ust_fld* error = find_block_field(w, "ERROR");
  if ((not_sup && linked_or_tunable(*not_sup)) || (error && linked_or_tunable(*error))) return false;
  return turned_on(not_sup) || turned_on(error);
}

// An SDO client writes its producers in a download, and in a simulation
// also their registers while it only uploads.
bool sdo_packs(ust_block* c) {
  const ust_fld* dn = find_block_field(c, "DN_TRIG");
  const ust_fld* up = find_block_field(c, "UP_TRIG");
  return turned_on(c, "ENABLE") && ((dn && linked_or_tunable(*dn)) || (simulate_mode && up && linked_or_tunable(*up)));
}

// The blocks that pack signal blocks, the fields that name them, and when
// their code packs them; `current` where the value is also written as it
// stands, whatever the status (a DM30 test's current values).
struct signal_packer {
  std::string_view type;
  std::initializer_list<std::string_view> names;
  bool (*packs)(ust_block*);
  bool current = false;
};
const signal_packer signal_packers[] = {
    {"CAN_WRITE", {"DATA_"}, [](ust_block* m) { return turned_on(m, "CAN_WR_EN"); }},
    {"CAN_MSG", {"DATA_"}, [](ust_block* m) { return turned_on(m, "CAN_MS_EN"); }},
    {"J1939_BAM", {"DATA_"}, [](ust_block* m) { return turned_on(m, "BAM_MS_EN"); }},
    {"CO_SDO", {"DATA_TX_"}, sdo_packs},
    {"DM25_MSG", {"DATA_"}, diagnostic_on},
    {"DM7_30_MSG", {"DATA_", "MIN_", "MAX_"}, diagnostic_on, true},
};

// Whether the code reads a signal block's value: a block that packs the
// signal writes it, and not as a fixed pattern. A signal that nothing packs
// writes no code.
bool signal_value_read(ust_block* s) {
  const bool pattern = fixed_pattern(s);
  bool read = false;
  walk_blocks(block_tree, [&](ust_block* p) {
    if (read) return;
    for (const signal_packer& k : signal_packers)
      if (p->type() == k.type && (!pattern || k.current) && names_block(p->flds, k.names, s) && k.packs(p))
        read = true;
  });
  return read;
}

// Whether the field's code is written now, by its rule.
bool read_now(ust_block* b, const ust_fld& f, const read_while& rule) {
  const bool first = f.name.size() > 2 && f.name.compare(f.name.size() - 2, 2, "_1") == 0;
  if (!rule.first_entry && first) return false;
  if (rule.when == read_when::packed) return signal_value_read(b);
  const ust_fld* other = top_field(b, rule.other);
  if (!other) return false;
  switch (rule.when) {
    case read_when::other_linked: return linked_or_tunable(*other);
    case read_when::other_empty: return is_empty_value(*other);
    case read_when::other_on: return turned_on(other);
    case read_when::packed: break;
  }
  return true;
}

// With every entry of such a list empty, its first entry is refused.
void check_list_entries(const ust_block* b, const ust_fld& group) {
  const ust_fld* first = nullptr;
  for (const ust_fld& r : group.sub) {
    if (!r.tpl || !list_needs_an_entry({b->type(), r.tpl->name})) continue;
    if (!is_empty_value(r)) return;
    if (!first) first = &r;
  }
  if (first) refuse_field(b, *first, why_needs_value);
}

// Fields that the program still reads when a constant enable switches their
// block off: an interval input opens its channel with its interval and
// filter; a sampled tunable's start-up copies its value; a curve whose tables
// others read writes them.
bool read_when_switched_off(ust_block* b, const fld_template& t) {
  static const std::set<field_key> always = {
      {"AI_INTRVL", "INTERVAL"}, {"AI_INTRVL", "FLTR_CO_"}, {"SAMP_TUNE", "TUNE"}, {"SAMP_ITUNE", "TUNE"}};
  if (always.count({b->type(), t.name})) return true;
  static const std::set<field_key> tables = {
      {"A_CURVE2", "NUM_PTS"},      {"A_CURVE2", "FILE"},         {"A_CURVE2", "X_TABLE"},
      {"A_CURVE3", "NUM_X_PTS"},    {"A_CURVE3", "NUM_Y_PTS"},    {"A_CURVE3", "FILE"},
      {"A_CURVE3", "X_TABLE"},      {"A_CURVE3", "Y_TABLE"},      {"CAL_CURVE2", "NUM_PTS"},
      {"CAL_CURVE2", "FILE"},       {"CAL_CURVE2", "X_TABLE"},    {"CAL_CURVE2", "Z_TABLE"},
      {"CAL_CURVE3", "NUM_X_PTS"},  {"CAL_CURVE3", "NUM_Y_PTS"},  {"CAL_CURVE3", "FILE"},
      {"CAL_CURVE3", "X_TABLE"},    {"CAL_CURVE3", "Y_TABLE"},    {"CAL_CURVE3", "Z_TABLE"},
  };
  return tables.count({b->type(), t.name}) && curve_tables_read(b);
}

// Whether the empty values of a list's entries are judged. The shared-memory
// region producer ends its element lists at the first blank entry (its
// generator refuses a gap), so a blank entry is no fault there; the consumer
// codes every entry of a list that its switch turns on, the placeholder of
// a list written with no entries too, and nothing of a list switched off.
bool entries_judged(ust_block* b, const fld_template& group) {
  const std::string& t = b->type();
  if (t == "SH_MEM_PROD") return false;
  if (t != "SH_MEM_CONS") return true;
  const std::string list = group.name;  // BOOL_RPT is switched by BOOL_ENABLE
  const size_t at = list.rfind("_RPT");
  if (at == std::string::npos) return true;
  const ust_fld* on = find_block_field(b, list.substr(0, at) + "_ENABLE");
  return on && on->value == "TRUE";
}

// A number or boolean setting that takes only a tunable (text settings keep
// their own rules).
bool tunable_only(const fld_template& t) {
  const char letter = t.type_letter();
  return t.dir == ":" && is_tunable_field(&t) && !has(t.attrs, 'C') && !has(t.attrs, 'N') &&
         (letter == 'A' || letter == 'I' || letter == 'B' || letter == 'T');
}

// Link-only inputs whose code takes the address of the value (the EGD
// producer hands its clock to the runtime): a constant has none.
bool address_taken(const ust_block* b, const fld_template& t) {
  static const std::set<field_key> keys = {{"EGD_PROD", "REAL_TIME"}};
  return keys.count({b->type(), t.name}) != 0;
}

// Integer settings and inputs whose constant is a count the program is built
// with: it sizes an array, bounds a loop or a shift, or is written after a
// minus sign. A negative count cannot be written (an array of -1 entries,
// "(4--1)"), whatever the template's range; above it, the largest count the
// C can hold is the field's `most`.
struct count_field {
  field_key key;
  long long most;
};
// The range's top: a protocol's limit, above which the array sizes overflow
// or a table is written without end.
constexpr long long range_top = -1;
// No limit but the 32-bit integer's.
constexpr long long any_count = INT32_MAX;
// The frames of a service's CAN FIFO, which the program declares with one
// more frame of 16 bytes (and which its port's FIFO of 14-byte frames adds
// to its own): from 2^27 - 1 on, the FIFO outgrows the largest object of the
// controller's 32-bit address space, and near 2^31 the C's sums overflow.
constexpr long long fifo_frames = (1LL << 27) - 2;
const count_field* count_field_of(const ust_block* b, const fld_template& t) {
  static const count_field table[] = {
      // The XCP transport's tables and buffers.
      {{"XCP_ETH", "MAX_CTO"}, range_top},
      {{"XCP_ETH", "MAX_DTO"}, range_top},
      {{"XCP_ETH", "RCV_BF_SZ"}, range_top},
      {{"XCP_ETH", "DAQ_COUNT"}, range_top},
      {{"XCP_ETH", "ODT_COUNT"}, range_top},
      {{"XCP_ETH", "ODT_SIGNALS"}, range_top},
      {{"XCP_CAN", "RCV_BF_SZ"}, range_top},
      {{"XCP_CAN", "DAQ_COUNT"}, range_top},
      {{"XCP_CAN", "ODT_COUNT"}, range_top},
      // (The seed and key arrays of XCP security are judged with their names,
      // in the groups switched on: check_xcp_security_arrays.)
      // The receive FIFO of a UDS service (n+1 frames); its transmit frames
      // add to its port's transmit FIFO.
      {{"UDS_CAN", "RCV_BF_SZ"}, fifo_frames},
      {{"UDS_CAN", "TX_BF_SZ"}, fifo_frames},
      // The transport buffers of a J1939 network, and the receive buffers of
      // J1939 memory access, of n+1 bytes.
      {{"J1939_NTW", "RX_BAM_BUF"}, any_count},
      {{"J1939_NTW", "RX_RTS_BUF"}, any_count},
      {{"J1939_DMA", "RX_BUF_SZ"}, INT32_MAX - 1},
      // The event memory arrays of an event manager.
      {{"EVENT_MGR", "MAX_EVENTS"}, any_count},
      // The bytes of an SPI transfer, taken from the end of a 32-bit word
      // ("(4-BYTES)").
      {{"SPI_RD", "BYTES"}, any_count},
      {{"SPI_WR", "BYTES"}, any_count},
      // The width of an integer written to a CAN message or a DM25 freeze
      // frame: the frame's bytes and the mask of its unused bits.
      {{"WRITE_I", "BITS"}, any_count},
  };
  for (const count_field& c : table)
    if (c.key.first == b->type() && c.key.second == t.name) return &c;
  return nullptr;
}

void check_count(const ust_block* b, const ust_fld& f, long long most) {
  const auto v = integer_text(field_text(f));
  if (!v) return;
  if (*v < 0) refuse_field_value(b, f, why_negative_count);
  long long lo = 0, hi = 0;
  if (most == range_top && !template_range(f, lo, hi)) return;
  if (*v > (most == range_top ? hi : most)) refuse_field_value(b, f, "is outside the range " + f.tpl->range);
}

// A setting or input whose value the coder reads when it writes the program
// takes no tunable mark (a block switched off writes none of its fields); a
// setting the table does not list is taken as fixed.
void check_tunable_setting(const ust_block* b, const ust_fld& f) {
  if (!is_tunable_field(f.tpl)) return;
  const auto side = tunable_setting_of(b->type(), f.tpl->name);
  const bool fixed = side ? *side == tunable_setting::fixed_when_built : f.tpl->dir == ":";
  if (fixed) refuse_field(b, f, why_fixed_when_built);
}

// Entries of a list that an enabled entry needs: the field, and the field of
// the same entry that switches it on. A case label of the routine table
// cannot be empty; a routine switched off by a constant writes no case.
struct entry_rule {
  field_key key;
  const char* enable;
  const char* why;
};
const entry_rule* entry_rule_of(const ust_block* b, const fld_template& t) {
  static const entry_rule rules[] = {
      {{"UDS_SVC_31", "ID_"}, "ENABLE_", why_routine_without_id},
  };
  for (const entry_rule& r : rules)
    if (r.key.first == b->type() && r.key.second == t.name) return &r;
  return nullptr;
}

// The record of field `name` in the same entry as f (recs holds the entry).
const ust_fld* same_entry(const std::vector<ust_fld>& recs, const ust_fld& f, std::string_view name) {
  const std::string suffix = f.name.substr(f.tpl->name.size());
  for (const ust_fld& r : recs)
    if (r.tpl && r.tpl->name == name && r.name.size() == name.size() + suffix.size() &&
        r.name.compare(name.size(), std::string::npos, suffix) == 0)
      return &r;
  return nullptr;
}

void check_entry(const ust_block* b, const std::vector<ust_fld>& recs, const ust_fld& f, const entry_rule& rule) {
  if (!rtrim(field_text(f)).empty()) return;
  const ust_fld* en = same_entry(recs, f, rule.enable);
  const bool switched_off_entry = en && is_constant_value(*en) && iequals(field_text(*en), "FALSE");
  if (!switched_off_entry) refuse_field_value(b, f, rule.why);
}

// A list written with no entries (its count line 0) holds no records: the
// block must take an empty list (nested lists too).
void check_list_sizes(const ust_block* b, const std::vector<ust_fld>& recs) {
  for (const ust_fld& f : recs) {
    if (!f.tpl || f.tpl->kind != 1) continue;
    if (f.declared_empty && f.tpl->rpt_min >= 1)
      refuse_field(b, f, "has no entries: the block needs at least " + std::to_string(f.tpl->rpt_min));
    check_list_sizes(b, f.sub);
  }
}

// The seed and key arrays of an XCP_SECURITY block: the application defines
// them, the coder declares each array of a switched-on group by the name and
// size the block gives ("extern uint8 <name>[<size>];") and each key's copy
// per session as "<name>buf". A name must be a C name no runtime header
// gives, a size one an array can have, and a name given twice must be
// declared alike.
void check_xcp_security_arrays(const ust_block* b) {
  if (b->type() != "XCP_SECURITY") return;
  std::map<std::string, std::string> declared;  // name -> its dimensions
  const auto declare = [&](const ust_fld& by, const std::string& name, const std::string& dims) {
    const auto [it, fresh] = declared.emplace(name, dims);
    if (!fresh && it->second != dims) refuse_field_value(b, by, "names an array declared already with another size");
  };
  const auto array = [&](const std::vector<ust_fld>& entry, const ust_fld& name_f, const char* size_name, bool key) {
    const std::string name = unquote(rtrim(field_text(name_f)));
    if (!is_identifier(name) || runtime_names().count(name))
      refuse_field_value(b, name_f, "is no name an array can have: a C name that no runtime header gives");
    const ust_fld* size_f = same_entry(entry, name_f, size_name);
    if (!size_f) return;
    const auto size = integer_text(rtrim(size_f->value).empty() ? size_f->tpl->dflt : size_f->value);
    if (!size) return;  // a tunable or a word is refused with the field's other checks
    if (*size < 0) refuse_field_value(b, *size_f, "is a negative array size");
    declare(name_f, name, "[" + std::to_string(*size) + "]");
    if (key) declare(name_f, name + "buf", "[][" + std::to_string(*size) + "]");
  };
  const auto switched_on = [](const std::vector<ust_fld>& entry, const ust_fld& f, const char* enable) {
    const ust_fld* en = same_entry(entry, f, enable);
    return en && iequals(rtrim(field_text(*en)), "TRUE");
  };
  // The first entry of each group is the one coded (a second is refused).
  const auto first = [](const ust_fld& g, const char* name) -> const ust_fld* {
    for (const ust_fld& f : g.sub)
      if (f.tpl && f.tpl->name == name) return &f;
    return nullptr;
  };
  for (const ust_fld& g : b->flds) {
    if (!g.tpl || g.tpl->kind != 1) continue;
    if (g.tpl->name == "PGM") {
      const ust_fld* seed = first(g, "P_SEED_NM_");
      const ust_fld* key = first(g, "P_KEY_NM_");
      if (!seed || !key || !switched_on(g.sub, *seed, "P_ENABLE_")) continue;
      array(g.sub, *seed, "P_SEED_SZ_", false);
      array(g.sub, *key, "P_KEY_SZ_", true);
    } else if (g.tpl->name == "DAQ_CAL") {
      const ust_fld* seed = first(g, "SEED_NAME_");
      if (!seed || !switched_on(g.sub, *seed, "ENABLE_")) continue;
      array(g.sub, *seed, "SEED_SZ_", false);
      // The keys of every level.
      for (const ust_fld& k : g.sub)
        if (k.tpl && k.tpl->kind == 1)
          for (const ust_fld& f : k.sub)
            if (f.tpl && f.tpl->name == "KEY_NAME_") array(k.sub, f, "KEY_SZ_", true);
    }
  }
}

void check_records(ust_block* b, std::vector<ust_fld>& recs, bool check_empty, bool switched_on) {
  for (ust_fld& f : recs) {
    if (!f.tpl) continue;
    if (f.tpl->kind == 1) {
      check_records(b, f.sub, check_empty && entries_judged(b, *f.tpl), switched_on);
      if (check_empty) check_list_entries(b, f);
      continue;
    }
    if (!f.tpl->has_line()) continue;
    // A switched-off block's fields that the program reads anyway are judged
    // as when it runs, and must not be empty (its generator, which would
    // judge them, writes nothing).
    const bool read_anyway = !switched_on && read_when_switched_off(b, *f.tpl);
    if (check_empty) {
      const field_key key{b->type(), f.tpl->name};
      const read_while* when = read_while_of(key);
      if (when && is_empty_value(f) && !read_now(b, f, *when)) {
        // Nothing the block writes now reads the field (only an empty one
        // is refused below, so the packers are looked for only then).
      } else if (const entry_rule* rule = entry_rule_of(b, *f.tpl)) {
        check_entry(b, recs, f, *rule);
      } else if (code_needs_a_value().count(key) || (when && !needs_a_value(b, f))) {
        require_value(b, f);
      } else if (needs_a_value(b, f)) {
        require_input(b, f);
      }
    } else if (read_anyway) {
      if (needs_a_value(b, f))
        require_input(b, f);
      else
        require_value(b, f);
    }
    // An input whose text the coder reads when it writes the program is
    // read as the storage name of a link.
    if (switched_on && f.src && f.src != &f && has(f.tpl->dir, '<') &&
        tunable_setting_of(b->type(), f.tpl->name) == tunable_setting::fixed_when_built)
      refuse_field(b, f, why_fixed_takes_no_link);
    if (is_constant_value(f)) {
      // A setting that takes only a tunable is written where the code takes
      // its address (a PID's gains): a constant has none (VLSPL and EXTERN
      // give storage, as a tunable has).
      if (check_empty && tunable_only(*f.tpl) && !is_vlspl_or_extern(field_text(f)))
        refuse_field_value(b, f, why_not_tunable);
      if (address_taken(b, *f.tpl) && !is_vlspl_or_extern(field_text(f)))
        refuse_field_value(b, f, why_address_taken);
      check_constant(b, f, field_text(f), false);
      if (const count_field* c = count_field_of(b, *f.tpl)) check_count(b, f, c->most);
    } else if (is_tunable_value(f) && !(f.src && f.src != &f)) {
      if (switched_on || read_anyway) check_tunable_setting(b, f);
      if (f.tpl->type_letter() == 'C') continue;
      const std::string& v = field_text(f);
      if (!v.empty() && (v[0] == '*' || v[0] == '#')) check_constant(b, f, v.substr(1), true);
    }
  }
}

}  // namespace

bool curve_tables_read(ust_block* curve) {
  if (pf_uds) return true;
  bool read = false;
  walk_blocks(block_tree, [&](ust_block* b) {
    const std::string& t = b->type();
    const char* name = t == "HMI_PT" || t == "HMI_ENUM" ? "VAR" : t == "J1939_CURV" ? "CURVE_BLK" : nullptr;
    const ust_fld* f = name ? find_block_field(b, name) : nullptr;
    if (!f) return;
    const ust_fld* src = f->src ? f->src : f->has_refname() ? find_field_ref(f->refname(), nullptr) : nullptr;
    if (src && src->blk == curve) read = true;
  });
  return read;
}

std::optional<empty_value> empty_value_of(std::string_view type, const fld_template& t) {
  const field_key key{type, t.name};
  if (empty_reads_as_default().count(key)) return empty_value::read_as_default;
  if (optional_inputs_read_as_written().count(key) || code_needs_a_value().count(key) || read_while_of(key) ||
      list_needs_an_entry(key) || refused_by_their_generators().count(key))
    return empty_value::refused;
  if (empty_coped_with().count(key)) return empty_value::coped_with;
  if (required_as_written(t)) return empty_value::refused;
  return std::nullopt;
}

void check_field_values() {
  walk_blocks(block_tree, [](ust_block* b) {
    check_list_sizes(b, b->flds);
    const bool on = !switched_off(b);
    check_records(b, b->flds, on, on);
    check_xcp_security_arrays(b);
  });
}
