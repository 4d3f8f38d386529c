/*
 * coder_main ignores its argument count and vector and returns 0.
 */
#include "core/driver.h"
int coder_main(int, char**) { return 0; }
