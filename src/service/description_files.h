// The A2L calibration description and the two UDS descriptions: the editor's
// templates completed with addresses, storage expressions and versions.
#pragma once
#include <string>

// "<stamped name>.a2l" from the editor's .qela2l, when the application has
// XCP sessions and the template is there.
void write_a2l_file();
// "<stamped ident>_code.xml" and "_odx.xml" from the editor's .qelCODUds and
// .qelODXUds, when the application has a UDS_CAN block and both are there.
void write_uds_files();
// Replace the first placeholder of the kind ("@EcuAddressFor:",
// "@EcuMemFor:"; "@UDSAddressFor:", "@UDSTransformFor:", "@UDSVersionFor:")
// in line; a name that resolves nothing gives "0" and a warning (silent
// under RAM optimisation).
void resolve_a2l_placeholder(std::string& line, const char* kind);
void resolve_uds_placeholder(std::string& line, const char* kind);
