#!/usr/bin/env bash
# Sets up, builds and runs every test: a plain build, then one under
# AddressSanitizer and UBSan (built with clang, whose instrumented builds
# cost half of GCC's), which also builds the readers' fuzz target; the
# fuzz target then runs 200,000 times. Every build treats a compiler warning
# as an error.
# CODER_TEST_TIMES=<file>: each step appends "<step> <wall s> <user s> <system s>"
# to the file (bench/test_cost.sh reads it).
set -euo pipefail
cd "$(dirname "$0")/.."
step() {
  local name=$1
  shift
  if [ -n "${CODER_TEST_TIMES:-}" ]; then
    /usr/bin/time -a -o "$CODER_TEST_TIMES" -f "$name %e %U %S" "$@"
  else
    "$@"
  fi
}
step setup bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
step plain-build cmake --build build -j"$jobs"
step plain-ctest ctest --test-dir build --output-on-failure -j"$jobs"
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCODER_SANITIZE=ON -DCODER_FUZZ=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
step sanitizer-build cmake --build build-asan -j"$jobs"
step sanitizer-ctest ctest --test-dir build-asan --output-on-failure -j"$jobs"
step fuzz bash scripts/fuzz.sh 200000 build-asan
