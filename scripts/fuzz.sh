#!/usr/bin/env bash
# Builds the libFuzzer target of the readers (application file and curve
# data tables) with clang under AddressSanitizer and UBSan, and runs it for a
# number of executions, seeded with the test fixtures and the examples:
#   bash scripts/fuzz.sh [executions] [build folder]   (default 200000)
# A longer campaign: bash scripts/fuzz.sh 5000000
# The target is built in build-fuzz, or in the given build folder, which must
# be a clang build configured with -DCODER_FUZZ=ON (scripts/test.sh gives its
# sanitizer build). Findings (crash-*, leak-*, timeout-* inputs) are kept in
# <build folder>/findings.
# Without clang and libFuzzer (a machine not set up by scripts/setup.sh) it
# says so and does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-200000}
probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
if ! command -v clang++ >/dev/null ||
   ! echo "$probe" | clang++ -x c++ -fsanitize=fuzzer - -o /dev/null >/dev/null 2>&1; then
  echo "fuzz: clang++ with libFuzzer not found; skipped (scripts/setup.sh installs it)"
  exit 0
fi
if [ $# -ge 2 ]; then
  build=$(cd "$2" && pwd)
else
  build=$root/build-fuzz
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCODER_FUZZ=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target coder_fuzz_readers
rm -rf "$build/findings"
mkdir -p "$build/findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
seeds=()
for d in "$root"/tests/fixtures/* "$root"/examples/*; do [ -d "$d" ] && seeds+=("$d"); done
fuzz() {
  # A small quarantine keeps AddressSanitizer's pauses far below the 1 s limit.
  (cd "$work" && ASAN_OPTIONS=quarantine_size_mb=16 "$build/coder_fuzz_readers" -runs="$runs" -timeout=1 \
      -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/" \
      "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1)
}
echo "fuzz: $runs executions of the readers"
if ! fuzz; then
  # A timeout that the input does not repeat on its own was a stall of the
  # machine, not a hang of the readers: the campaign runs once more.
  stalled=""
  for t in "$build"/findings/timeout-*; do
    [ -e "$t" ] && "$build/coder_fuzz_readers" -timeout=1 "$t" >/dev/null 2>&1 && stalled=$t
  done
  if [ -z "$stalled" ] || ! { echo "fuzz: $stalled does not time out again; running again"; rm -f "$stalled"; fuzz; }; then
    tail -n 60 "$work/log"
    echo "fuzz: FAILED; the input is in $build/findings"
    exit 1
  fi
fi
grep -E "^Done|stat::number_of_executed_units" "$work/log"
