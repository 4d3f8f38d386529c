/*
 * Builds the run's .sid file from the editor's side file, line by line. Each line holding the root
 * element has its identification attributes rewritten. A line holding '@' has either one table
 * placeholder replaced by a number from the SID handle table, or one system value replaced by its
 * text. The output goes to "<stamped name>.sid", and the handle table is freed at the end. So
 * write_sid_file must run after the table is complete and before any later use of it.
 */
#include "service/sid_file.h"

#include <cstring>

#include "core/coder.h"
#include "core/outfile.h"
#include "core/sysinfo.h"
#include "service/handles.h"
#include "service/sid_table.h"
#include "service/side_files.h"
#include "service/stamped_name.h"
#include "service/strings.h"

const char* const sid_handle_tag = "<Quillane Handle=\"@HandleFor:";
const char* const sid_address_tag = "Address=\"@AddressFor:";
const char* const sid_multiplexor_tag = "<CANopen Multiplexor=\"@CANMuxFor:";
const char* const sid_xcp_address_tag = "<XCP Address=\"@XcpAddressFor:";

namespace {

const char* const root_element = "<ServiceInterfaceDefinition ";

struct system_value {
  const char* text;
  std::string (*value)();
};
// Tried in this order. Each entry pairs a marker with the function giving its replacement text.
const system_value system_values[] = {
    {"<Value>@SystemProductName", [] { return control_name; }},
    {"<Value>@SystemOSVersion", [] { return version_text; }},
    {"<Value>@SystemOSReleaseDate", [] { return std::string("2016/9/30"); }},
    {"<Value>@SystemQuillaneVersion", [] { return std::string("Quillane Classic v2.05"); }},
};

// Replaces the first system value of the line and everything after it.
void resolve_system_value(std::string& line) {
  // Only the first matching marker is used. Everything from it to the end of the line is dropped,
  // so "  <Value>@SystemProductName</Value>" becomes "  <Value>" followed by the control name,
  // "</Value>" and a newline.
  for (const system_value& s : system_values) {
    const size_t at = line.find(s.text);
    if (at == std::string::npos) continue;
    line.replace(at, std::string::npos, "<Value>" + s.value() + "</Value>\n");
    return;
  }
}

// The value of the line's " Specification=" attribute, or "" without one.
std::string editor_specification(const std::string& line) {
  // Takes the text between the first two quotes after " Specification=". With no closing quote, it
  // takes the rest of the line.
  const size_t at = line.find(" Specification=");
  if (at == std::string::npos) return "";
  const size_t open = line.find('"', at);
  if (open == std::string::npos) return "";
  const size_t close = line.find('"', open + 1);
  return line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

// The name runs from the ':' after the tag's '@' to the next quote, or to the line end. The text
// from '@' up to that point is replaced: "<Quillane Handle=\"@HandleFor:A.B\"" becomes the handle
// of A.B in decimal. Handle and multiplexor tags take those numbers; the address and XCP tags both
// take the address.
void resolve_sid_placeholder(std::string& line, const char* tag) {
  const size_t tag_at = line.find(tag);
  if (tag_at == std::string::npos) return;
  const size_t at = line.find('@', tag_at);
  const size_t colon = at == std::string::npos ? at : line.find(':', at);
  if (colon == std::string::npos) return;
  size_t rest = line.find('"', colon + 1);
  if (rest == std::string::npos) rest = line.find_first_of("\r\n", colon + 1);
  const std::string name = line.substr(colon + 1, rest == std::string::npos ? std::string::npos : rest - colon - 1);
  uint32_t handle = 0, address = 0, mux_code = 0, mux_index = 0;
  // A name the table lacks still replaces the placeholder, with "0".
  std::string replacement = "0";
  if (!SidFindHandle(name, &handle, &address, &mux_code, &mux_index)) {
    if (!ram_opt_dummies && !ram_opt_temps)
      con("\n\n\nWarning:  Couldn't find SID address/handle for tag \"%s\"\n\n\n", name.c_str());
  } else if (std::strcmp(tag, sid_handle_tag) == 0) {
    replacement = std::to_string(handle);
  } else if (std::strcmp(tag, sid_multiplexor_tag) == 0) {
    replacement = std::to_string(mux_code);
  } else {
    replacement = std::to_string(address);
  }
  line.replace(at, rest == std::string::npos ? std::string::npos : rest - at, replacement);
}

// Attributes before " Identifier=" are kept; everything from there to the end of the line is
// replaced. In autorun mode, the specification is the escaped stamped name; otherwise it is the
// editor's own attribute. The identifier address is printed as a signed 32-bit number.
void rewrite_sid_root(std::string& line) {
  const std::string description = app_stamped_name();
  const std::string specification = autorun_mode ? xml_escape(description) : editor_specification(line);
  const size_t at = line.find(" Identifier=");
  if (at == std::string::npos) return;
  uint32_t address = 0;
  SidFindHandle("SidIdentifier", nullptr, &address, nullptr, nullptr);
  const std::string d = xml_escape(description);
  line.replace(at, std::string::npos,
               " Identifier=\"" + d + "\" IdentifierAddress=\"" + std::to_string(static_cast<int32_t>(address)) +
                   "\" Specification=\"" + specification + "\" ApplicationDescription=\"" + d +
                   "\" IsMostSignificantByteFirst=\"true\">\n");
}

void write_sid_file() {
  const std::string name = app_stamped_name() + ".sid";
  out_file out;
  // A file that cannot be opened ends the run with status 2.
  if (!out.open(name, "w")) {
    con("Error:  Couldn't open file \"%s\" for writing.\n", name.c_str());
    coder_exit(2);
  }
  side_file in = open_qel_sid();
  std::string line;
  // A missing side file gives an empty .sid, which is still written and closed.
  while (in && read_side_line(in.get(), line)) {
    if (line.find(root_element) != std::string::npos) rewrite_sid_root(line);
    if (line.find('@') != std::string::npos) {
      const char* tag = nullptr;
      // The first tag found in the line decides the replacement; a line without any of the four
      // tags gets a system-value lookup instead.
      for (const char* t : {sid_handle_tag, sid_address_tag, sid_multiplexor_tag, sid_xcp_address_tag})
        if (line.find(t) != std::string::npos) {
          tag = t;
          break;
        }
      if (tag)
        resolve_sid_placeholder(line, tag);
      else
        resolve_system_value(line);
    }
    out.put(line);
  }
  in.reset();
  out.close();
  SidFreeHandles();
}

// b lands in bits 16 to 19, and the mask drops its higher bits. For example, a = 3, flag = 1, b =
// 2 and c = 0x100000 give 0xC0128003.
uint32_t make_sid_handle(int32_t a, int32_t flag, int32_t b, int32_t c) {
  const uint32_t low = (static_cast<uint32_t>(b) << 16) | (flag ? 0x8000u : 0u) | static_cast<uint32_t>(a);
  return static_cast<uint32_t>(c) | 0xC0000000u | (low & 0xFFFFFu);
}

uint32_t field_symbol_handle(ust_fld* f, int read_level, int write_level) {
  // The type code GetSymbolHandle reports is not used.
  int code = 0;
  return GetSymbolHandle(f, &code, 0, 2, read_level, write_level);
}
