// Stand-in until the node supervision is built: sections 9 and 10 of a
// node write nothing.
#include "remote_io/node_frame.h"

void gen_node_supervision(node_ctx&, out_file&) {}
void gen_node_closing_sections(node_ctx&) {}
