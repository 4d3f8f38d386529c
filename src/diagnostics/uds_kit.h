// What the UDS generators share inside the family.
#pragma once

// Prints the message between two runs of four line ends and ends the run
// with code 2.
[[noreturn]] void uds_refuse(const char* message);
