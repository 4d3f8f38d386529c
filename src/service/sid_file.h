// The run's service interface definition: the editor's .qelsid completed with
// the handles and addresses of the SID handle table.
#pragma once
#include <cstdint>
#include <string>

#include "core/model.h"

// The four placeholder tags of a .qelsid line, in the order they are tried.
extern const char* const sid_handle_tag;       // "<Quillane Handle=\"@HandleFor:"
extern const char* const sid_address_tag;      // "Address=\"@AddressFor:"
extern const char* const sid_multiplexor_tag;  // "<CANopen Multiplexor=\"@CANMuxFor:"
extern const char* const sid_xcp_address_tag;  // "<XCP Address=\"@XcpAddressFor:"

// Writes "<stamped name>.sid" from the editor's .qelsid, then frees the SID
// handle table.
void write_sid_file();
// Replaces the first placeholder of tag in line by its number; a name the
// table lacks gives "0" and a warning (silent under RAM optimisation).
void resolve_sid_placeholder(std::string& line, const char* tag);
// The line of the root element with its identification attributes rewritten
// (unchanged when it has no " Identifier=").
void rewrite_sid_root(std::string& line);
// A handle of the event-status items: region c, access class 6, and the low
// 20 bits of level b, the flag bit 0x8000 and index a.
uint32_t make_sid_handle(int32_t a, int32_t flag, int32_t b, int32_t c);
// The service handle of a field itself.
uint32_t field_symbol_handle(ust_fld* f, int read_level, int write_level);
