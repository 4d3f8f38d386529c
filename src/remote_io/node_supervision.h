// The supervision and closing sections of a remote I/O node (the frame's
// sections 9 and 10), shared by the five node models.
#pragma once

#include "remote_io/node_frame.h"

// The start-up sequencing of a freshly reset node (two ports or one).
void gen_node_sequencing(node_ctx& c);
// Section 10 into f_code, guarded: the data-rate substitution, the merged
// outputs, ACTIVE, the identity check, then the chassis check and (when
// with_sequencing) the start-up sequencing, or in a simulation build the
// simulation body.
void gen_node_section_10(node_ctx& c, bool with_sequencing);
