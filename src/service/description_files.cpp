/*
 * Fills in the editor's A2L and UDS description templates. Each template is copied line by line to
 * a stamped output file, and only lines holding an '@' go to a completer. The completer swaps a
 * known placeholder (its kind, colon and name) for a resolved value. A2L names resolve to decimal
 * numbers from the SID handle table or from memory tags. UDS names resolve to storage expressions,
 * curve table names, the transform path or a version, all XML-escaped. A name that resolves
 * nothing becomes "0", with a warning unless RAM optimisation of dummies or temps is on.
 */
#include "service/description_files.h"

#include <algorithm>
#include <cstring>

#include "core/coder.h"
#include "core/model.h"
#include "core/outfile.h"
#include "core/platform.h"
#include "core/sysinfo.h"
#include "diagnostics/xcp.h"
#include "diagnostics/uds.h"
#include "platform/build_driver.h"
#include "service/handles.h"
#include "service/sid_table.h"
#include "service/side_files.h"
#include "service/stamped_name.h"
#include "service/strings.h"

namespace {

// Every kind ends in ':', and find_placeholder relies on that colon to find where the name begins.
const char* const ecu_address = "@EcuAddressFor:";
const char* const ecu_mem = "@EcuMemFor:";
const char* const uds_address = "@UDSAddressFor:";
const char* const uds_transform = "@UDSTransformFor:";
const char* const uds_version = "@UDSVersionFor:";

// The application's own memory on the ZEPH target.
constexpr uint32_t zeph_app_address = 0x80100;
constexpr uint32_t zeph_app_size = 2555392;

// Where a placeholder's name starts and ends in a line.
struct placeholder {
  // The text from at up to rest is what gets replaced, so the kind and the name both go while the
  // ender stays in the line.
  size_t at = std::string::npos;  // its '@'
  size_t name = 0;                // the first character of the name
  size_t rest = 0;                // the first character after the name
};

size_t line_end(const std::string& line, size_t from) {
  const size_t end = line.find_first_of("\r\n", from);
  return end == std::string::npos ? line.size() : end;
}

// Finds the kind in line; its name ends before the first of the enders that
// the line holds after it (tried in order), else at the line end. False when
// the kind is not there.
bool find_placeholder(const std::string& line, const char* kind, const char* enders, placeholder& p) {
  p.at = line.find(kind);
  if (p.at == std::string::npos) return false;
  // Because the kind ends in ':', this lands on the first character after the kind.
  p.name = line.find(':', p.at) + 1;
  p.rest = line_end(line, p.name);
  // Only the first ender that occurs anywhere after the name counts, even if a later ender in the
  // list sits nearer. For example, with "\"<" and the line @UDSAddressFor:a.b</x>, there is no
  // '"', so '<' ends the name at "a.b".
  for (const char* e = enders; *e; ++e) {
    const size_t at = line.find(*e, p.name);
    if (at != std::string::npos) {
      p.rest = std::min(at, p.rest);
      break;
    }
  }
  return true;
}

void replace_placeholder(std::string& line, const placeholder& p, const std::string& replacement) {
  line.replace(p.at, p.rest - p.at, replacement);
}

bool quiet_unresolved() { return ram_opt_dummies || ram_opt_temps; }

bool a2l_memory_tag(const std::string& name, uint32_t* value) {
  if (name == "APP_ADDRESS" || name == "APP_SIZE") {
    // On other targets these two names give false and are not looked up in the tunable regions.
    if (!pf_zeph) return false;
    *value = name == "APP_ADDRESS" ? zeph_app_address : zeph_app_size;
    return true;
  }
  return tunable_region_lookup(name, value);
}

// The storage expression of a value, the seconds of a time value.
std::string uds_value_text(const std::string& value) {
  // For example, "x.mr_t" becomes "x.mr_t.sec"; any value containing "mr_t" counts as a time
  // value.
  return value.find("mr_t") != std::string::npos ? value + ".sec" : value;
}

bool is_curve_block(const ust_block* b) {
  const std::string& t = b->type();
  return t == "CAL_CURVE3" || t == "CAL_CURVE2" || t == "A_CURVE3" || t == "A_CURVE2";
}

// The replacement of "@UDSAddressFor:" name; false when nothing resolves it.
bool uds_address_text(const std::string& name, std::string& replacement) {
  if (ust_block* b = find_block(block_tree, name)) {
    // An HMI_PT block is addressed through its VAR field. A block found by name that has no such
    // field resolves nothing, and the later rules are not tried.
    ust_fld* f = b->type() == "HMI_PT" ? find_block_field(b, "VAR") : find_field_ref(name, nullptr);
    if (!f) return false;
    replacement = uds_value_text(f->value);
    return true;
  }
  if (ust_fld* f = find_field_ref(name, nullptr)) {
    replacement = uds_value_text(f->value);
    return true;
  }
  // Only the first suffix found in the name is used. For example, "eng.fuel_X_TABLE" names the
  // curve "eng.fuel", and if that block is a curve type the replacement is "eng_fuel_X_TABLE".
  for (const char* suffix : {"_X_TABLE", "_Y_TABLE", "_Z_TABLE"}) {
    const size_t at = name.find(suffix);
    if (at == std::string::npos) continue;
    const std::string curve = name.substr(0, at);
    const ust_block* b = find_block(block_tree, curve);
    if (b && is_curve_block(b)) {
      replacement = curve + suffix;
      for (char& c : replacement)
        if (c == '.') c = '_';
    }
    return true;
  }
  return false;
}

// Copies a template into out, completing each line that holds a placeholder.
template <typename Complete>
void complete_template(side_file in, const std::string& out_name, Complete complete) {
  out_file out;
  if (!out.open(out_name, "w")) {
    con("Error:  Couldn't open file \"%s\" for writing.\n", out_name.c_str());
    // An output file that cannot be opened ends the whole run with exit code 2.
    coder_exit(2);
  }
  std::string line;
  // Lines without an '@' are copied unchanged.
  while (in && read_side_line(in.get(), line)) {
    if (line.find('@') != std::string::npos) complete(line);
    out.put(line);
  }
  out.close();
}

}  // namespace

void resolve_a2l_placeholder(std::string& line, const char* kind) {
  placeholder p;
  const bool memory = std::strcmp(kind, ecu_mem) == 0;
  // A memory tag's name ends at a tab, so the columns after it stay in place. An ECU address name
  // runs to the end of the line.
  if (!find_placeholder(line, kind, memory ? "\t" : "", p)) return;
  const std::string name = line.substr(p.name, p.rest - p.name);
  uint32_t value = 0;
  bool found = false;
  if (memory) {
    found = a2l_memory_tag(name, &value);
    if (!found) con("\n\n\nWarning:  Couldn't find A2l address for tag \"%s\"\n\n\n", name.c_str());
  } else {
    found = SidFindHandle(name, nullptr, &value, nullptr, nullptr) != 0;
  }
  if (!found && !quiet_unresolved())
    con("\n\n\nWarning:  Couldn't find A2l address for tag \"%s\"\n\n\n", name.c_str());
  // A resolved value is written in decimal.
  replace_placeholder(line, p, found ? std::to_string(value) : "0");
}

void resolve_uds_placeholder(std::string& line, const char* kind) {
  placeholder p;
  const bool address = std::strcmp(kind, uds_address) == 0;
  // An address name ends at a quote or, when the line has none after it, at '<'. The other UDS
  // kinds end at '<'.
  if (!find_placeholder(line, kind, address ? "\"<" : "<", p)) return;
  const std::string name = line.substr(p.name, p.rest - p.name);
  std::string replacement = "???";
  bool found = true;
  if (address)
    found = uds_address_text(name, replacement);
  else if (std::strcmp(kind, uds_transform) == 0)
    replacement = coder_tool_root() + "\\System\\101\\ZEPH\\Transforms\\UDS\\Coder_Service_ISO15765.xsl";
  else if (std::strcmp(kind, uds_version) == 0)
    replacement = "2.3.15";
  else
    found = false;
  if (!found && !quiet_unresolved())
    con("\n\n\nWarning:  Couldn't find UDS information for tag \"%s\"\n\n\n", name.c_str());
  // The result is XML-escaped because it lands inside the XML description files.
  replace_placeholder(line, p, xml_escape(found ? replacement : std::string("0")));
}

void write_a2l_file() {
  // Nothing is written unless the A2L flag is set and there is at least one XCP session.
  if (!a2l_present_flag || xcp_session_total < 1) return;
  complete_template(open_qel_a2l(), app_stamped_name() + ".a2l", [](std::string& line) {
    if (line.find(ecu_address) != std::string::npos) resolve_a2l_placeholder(line, ecu_address);
    // A memory segment line carries an address and a size.
    for (int i = 0; i < 2; ++i)
      if (line.find(ecu_mem) != std::string::npos) resolve_a2l_placeholder(line, ecu_mem);
  });
}

void write_uds_files() {
  if (!uds_present_flag || uds_can_ref_count < 1) return;
  auto complete = [](std::string& line) {
    for (const char* kind : {uds_address, uds_transform, uds_version})
      if (line.find(kind) != std::string::npos) resolve_uds_placeholder(line, kind);
  };
  // Both UDS outputs share the stamped identifier and the same completer.
  const std::string ident = app_stamped_ident();
  complete_template(open_qel_cod_uds(), ident + "_code.xml", complete);
  complete_template(open_qel_odx_uds(), ident + "_odx.xml", complete);
}
