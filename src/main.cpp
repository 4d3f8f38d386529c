#include "core/driver.h"

int main(int argc, char** argv) { return coder_main(argc, argv); }
