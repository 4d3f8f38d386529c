#include "sequence/sequence.h"

// The compiler is not built yet: sequence blocks compile to nothing.
void spl_block_pass(const std::string&, ust_block*, void*) {}
