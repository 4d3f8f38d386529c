#!/usr/bin/env bash
# Builds the coder in release mode and measures it on synthetic applications
# of 2,000, 20,000 and 50,000 blocks: wall time, peak memory, bytes written,
# and the time cc -fsyntax-only takes over the generated files; then the
# sequence-language compiler on programs of 10,000 and 100,000 statements.
# BENCH_CODER=<path> measures that coder instead and builds nothing;
# BENCH_SIZES and BENCH_SPL_SIZES choose the sizes of the two tables (set
# empty, a table is left out).
# cc reads the headers from the system folder the coder's build fills,
# <build>/toolroot/System/101/ZEPH (the runtime headers under the names the
# generated code includes, such as "lwip\netif.h"): build-release's, or with
# BENCH_CODER the one beside that coder; BENCH_SYSTEM=<dir> names another.
# Without one the bench ends with 1 before it codes anything.
# BENCH_CC_STRICT=1 ends the bench with 1, after the row, when cc refuses a
# generated file (cc_fail not 0), showing cc's first messages on it.
# BENCH_CAN=1 adds four J1939 ports of 255 CAN_WRITE and 255 CAN_READ blocks each;
# BENCH_CANOPEN=1 four CANopen ports of 16 devices and a CO_SDO each;
# BENCH_NODES=1 four CANopen ports of 80 RTD nodes of eight channels each;
# BENCH_MODBUS=P a MODBUS_S of P points per group and a MODBUS_M of P/2 slaves.
# A run the coder does not complete ends the bench with 1 and its last lines.
set -euo pipefail
export LC_ALL=C
shopt -s nullglob
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${BENCH_CODER:-}" ]; then
  if [ ! -f "$BENCH_CODER" ] || [ ! -x "$BENCH_CODER" ]; then
    echo "bench: BENCH_CODER=$BENCH_CODER is no executable file" >&2
    exit 1
  fi
  coder=$(cd "$(dirname "$BENCH_CODER")" && pwd)/$(basename "$BENCH_CODER")
  system=$(dirname "$coder")/toolroot/System/101/ZEPH
else
  build=$root/build-release
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  # The coder depends on the tool root: this fills the system folder too.
  cmake --build "$build" -j"$(nproc)" --target coder >/dev/null
  coder=$build/coder
  system=$build/toolroot/System/101/ZEPH
fi
system=${BENCH_SYSTEM:-$system}
if [ ! -f "$system/coder_runtime.h" ]; then
  echo "bench: no system folder with the runtime headers at $system;" >&2
  echo "bench: the coder's build fills <build>/toolroot/System/101/ZEPH, or BENCH_SYSTEM=<dir> names one" >&2
  exit 1
fi
system=$(cd "$system" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"

# Codes the application "app" in folder $1, timed into time.txt. The build at
# the end of the run gets the tests' stand-in tools, so the time measured is
# the generation's; an application without a ZEPH chassis ends at its chassis
# check with 2. Any other end fails the bench, naming $2.
run_coder() {
  local d=$1 rc=0
  (cd "$d" && TMP="$work/tmp" CODER_TOOL_ROOT="$root/tests/fixtures/fake_tools" CODER_BUILD_WAIT_MS=0 \
    /usr/bin/time -f '%e %M' -o time.txt "$coder" app AUTORUN >coder.out 2>&1) || rc=$?
  if ! grep -q "Coder Completed." "$d/coder.out" ||
    { [ $rc -ne 0 ] && ! { [ $rc -eq 2 ] && grep -q "Invalid chassis in BuildApp_ZEPH." "$d/coder.out"; }; }; then
    echo "bench: FAILED: the coder ended with $rc on $2:" >&2
    tail -n 20 "$d/coder.out" >&2
    exit 1
  fi
}

# cc_fail counts the generated files cc refuses: their time is no compile's.
sizes=${BENCH_SIZES-2000 20000 50000}
[ -z "$sizes" ] || printf '%8s %10s %10s %12s %10s %8s %8s\n' blocks coder_s peak_MiB bytes_out cc_s ratio cc_fail
for n in $sizes; do
  d=$work/app$n
  mkdir -p "$d"
  (cd "$d" && python3 "$root/bench/gen_app.py" "$n" app ${BENCH_CAN:+--can} ${BENCH_CANOPEN:+--canopen} \
    ${BENCH_NODES:+--nodes} ${BENCH_MODBUS:+--modbus=$BENCH_MODBUS})
  run_coder "$d" "the $n-block application"
  read -r secs kib < <(tail -n 1 "$d/time.txt")
  out=("$d"/tmp_*.c "$d"/tmp_*.h)
  bytes=0
  [ ${#out[@]} -eq 0 ] || bytes=$(cat "${out[@]}" | wc -c)
  fails=0
  first_fail=
  start=$(date +%s.%N)
  for f in "$d"/tmp_*.c; do
    if ! cc -std=gnu99 -fsyntax-only -w -I "$system" "$f" >/dev/null 2>&1; then
      fails=$((fails + 1))
      first_fail=${first_fail:-$f}
    fi
  done
  end=$(date +%s.%N)
  ccs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  ratio=$(awk -v s="$secs" -v c="$ccs" 'BEGIN { printf "%.3f", (c > 0 ? s / c : 0) }')
  printf '%8d %10.2f %10d %12d %10.3f %8.3f %8d\n' "$n" "$secs" $((kib / 1024)) "$bytes" "$ccs" "$ratio" "$fails"
  if [ -n "${BENCH_CC_STRICT:-}" ] && [ $fails -ne 0 ]; then
    echo "bench: FAILED: cc refuses $fails generated files of the $n-block application; $(basename "$first_fail"):" >&2
    cc -std=gnu99 -fsyntax-only -w -I "$system" "$first_fail" 2>&1 | head -n 20 >&2 || true
    exit 1
  fi
done

# The sequence-language compiler on programs of 10,000 and 100,000 statements.
spl_sizes=${BENCH_SPL_SIZES-10000 100000}
[ -z "$spl_sizes" ] || printf '\n%10s %10s %10s\n' statements coder_s peak_MiB
for n in $spl_sizes; do
  d=$work/spl$n
  mkdir -p "$d"
  (cd "$d" && python3 "$root/bench/gen_spl.py" "$n" app)
  run_coder "$d" "the $n-statement program"
  read -r secs kib < <(tail -n 1 "$d/time.txt")
  printf '%10d %10.2f %10d\n' "$n" "$secs" $((kib / 1024))
done
