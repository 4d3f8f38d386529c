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

// A block switched off by a constant enable writes nothing of its inputs.
bool switched_off(ust_block* b) {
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
  };
  return keys;
}

// Optional inputs read as they stand by code that a block writes only while
// another of its inputs is linked or tunable: the adaptation inputs of the
// adaptive curves, passed to the adaptation call that such a SET_Z writes
// (a constant SET_Z writes none).
const std::map<field_key, std::string_view>& inputs_read_while_linked() {
  static const std::map<field_key, std::string_view> keys = {
      {{"A_CURVE2", "SEL_X"}, "SET_Z"},  {{"A_CURVE2", "NEW_Z"}, "SET_Z"},     {{"A_CURVE2", "HI_LIM"}, "SET_Z"},
      {{"A_CURVE2", "LO_LIM"}, "SET_Z"}, {{"A_CURVE2", "SLEW_RATE"}, "SET_Z"}, {{"A_CURVE3", "SEL_Y"}, "SET_Z"},
      {{"A_CURVE3", "SEL_X"}, "SET_Z"},  {{"A_CURVE3", "NEW_Z"}, "SET_Z"},     {{"A_CURVE3", "HI_LIM"}, "SET_Z"},
      {{"A_CURVE3", "LO_LIM"}, "SET_Z"}, {{"A_CURVE3", "SLEW_RATE"}, "SET_Z"},
  };
  return keys;
}

// An input or setting the template marks as required ('!') whose code reads
// it as written must be linked or given; so must the optional inputs the
// code reads anyway. Texts and file names may be empty; link-only settings
// have their own checks.
bool needs_a_value(ust_block* b, const ust_fld& f) {
  const fld_template& t = *f.tpl;
  const field_key key{b->type(), t.name};
  if (optional_inputs_read_as_written().count(key)) return true;
  if (const auto it = inputs_read_while_linked().find(key); it != inputs_read_while_linked().end()) {
    const ust_fld* writer = find_block_field(b, it->second);
    return writer && !is_constant_value(*writer);
  }
  const char letter = t.type_letter();
  // Link-only inputs are required too; a link-only setting is its family's to check.
  if (t.mark != "!" || (t.dir != "<" && t.dir != ":") || (t.dir == ":" && !has(t.attrs, 'C'))) return false;
  if (!(letter == 'A' || letter == 'I' || letter == 'R' || letter == 'U' || letter == 'B' || letter == 'T' ||
        letter == 'S'))
    return false;
  return !empty_reads_as_default().count(key);
}

// The shared-memory region blocks end their element lists at the first blank
// instance (their generator refuses a gap), so a blank element is no fault.
bool blank_elements_end_a_list(const ust_block* b) {
  const std::string& t = b->type();
  return t == "SH_MEM_PROD" || t == "SH_MEM_CONS";
}

// A number or boolean setting that takes only a tunable (text settings keep
// their own rules).
bool tunable_only(const fld_template& t) {
  const char letter = t.type_letter();
  return t.dir == ":" && is_tunable_field(&t) && !has(t.attrs, 'C') && !has(t.attrs, 'N') &&
         (letter == 'A' || letter == 'I' || letter == 'B' || letter == 'T');
}

// Counts and sizes that dimension the XCP transport's arrays and the loops
// that write their tables: a negative one cannot be declared, and one above
// the protocol's limit overflows the array sizes (or writes without end).
bool sizes_xcp_tables(const ust_block* b, const fld_template& t) {
  static const std::set<field_key> keys = {
      {"XCP_ETH", "MAX_CTO"},   {"XCP_ETH", "MAX_DTO"},   {"XCP_ETH", "RCV_BF_SZ"},
      {"XCP_ETH", "DAQ_COUNT"}, {"XCP_ETH", "ODT_COUNT"}, {"XCP_ETH", "ODT_SIGNALS"},
      {"XCP_CAN", "RCV_BF_SZ"}, {"XCP_CAN", "DAQ_COUNT"}, {"XCP_CAN", "ODT_COUNT"},
  };
  return keys.count({b->type(), t.name}) != 0;
}

void check_table_size(const ust_block* b, const ust_fld& f) {
  const auto v = integer_text(field_text(f));
  if (!v) return;
  if (*v < 0) refuse_field_value(b, f, why_negative_count);
  long long lo = 0, hi = 0;
  if (template_range(f, lo, hi) && *v > hi) refuse_field_value(b, f, "is outside the range " + f.tpl->range);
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

// The lists whose generators take a count line of 0 as no entry (the
// others code the placeholder entry, and their values are judged).
bool placeholder_unread(const ust_block* b, const fld_template& group) {
  return b->type() == "UDS_SVC_31" && group.name == "ROUTINES";
}

void check_records(ust_block* b, std::vector<ust_fld>& recs, bool check_empty, bool switched_on) {
  for (ust_fld& f : recs) {
    if (!f.tpl) continue;
    if (f.tpl->kind == 1) {
      // A list whose count line gives no entry holds only the placeholder
      // entry every list is written with; where its generator takes the
      // count as written, nothing of the placeholder reaches the program.
      if (f.declared_empty && placeholder_unread(b, *f.tpl)) continue;
      check_records(b, f.sub, check_empty && !blank_elements_end_a_list(b), switched_on);
      continue;
    }
    if (!f.tpl->has_line()) continue;
    if (check_empty) {
      if (const entry_rule* rule = entry_rule_of(b, *f.tpl))
        check_entry(b, recs, f, *rule);
      else if (needs_a_value(b, f))
        require_input(b, f);
    }
    if (is_constant_value(f)) {
      // A setting that takes only a tunable is written where the code takes
      // its address (a PID's gains): a constant has none (VLSPL and EXTERN
      // give storage, as a tunable has).
      if (check_empty && tunable_only(*f.tpl) && !is_vlspl_or_extern(field_text(f)))
        refuse_field_value(b, f, why_not_tunable);
      check_constant(b, f, field_text(f), false);
      if (sizes_xcp_tables(b, *f.tpl)) check_table_size(b, f);
    } else if (is_tunable_value(f) && !(f.src && f.src != &f)) {
      if (switched_on) check_tunable_setting(b, f);
      if (f.tpl->type_letter() == 'C') continue;
      const std::string& v = field_text(f);
      if (!v.empty() && (v[0] == '*' || v[0] == '#')) check_constant(b, f, v.substr(1), true);
    }
  }
}

}  // namespace

void check_field_values() {
  walk_blocks(block_tree, [](ust_block* b) {
    const bool on = !switched_off(b);
    check_records(b, b->flds, on, on);
  });
}
