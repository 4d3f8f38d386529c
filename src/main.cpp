#include <cstdio>
#include <cstdlib>

#include "run/driver.h"

int main(int argc, char** argv) {
  int code = coder_main(argc, argv);
  // Every file is closed by now; the model is given back with the process
  // rather than block by block.
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}
