#!/usr/bin/env bash
# Builds the coder in release mode and measures it on synthetic applications
# of 2,000, 20,000 and 50,000 blocks: wall time, peak memory, bytes written,
# and the time cc -fsyntax-only takes over the generated files; then the
# sequence-language compiler on programs of 10,000 and 100,000 statements.
# BENCH_CAN=1 adds four J1939 ports of 255 CAN_WRITE and 255 CAN_READ blocks each;
# BENCH_CANOPEN=1 four CANopen ports of 16 devices and a CO_SDO each;
# BENCH_NODES=1 four CANopen ports of 80 RTD nodes of eight channels each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target coder >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
printf '%8s %10s %10s %12s %10s %8s\n' blocks coder_s peak_MiB bytes_out cc_s ratio
for n in ${BENCH_SIZES:-2000 20000 50000}; do
  d=$work/app$n
  mkdir -p "$d"
  (cd "$d" && python3 "$root/bench/gen_app.py" "$n" app ${BENCH_CAN:+--can} ${BENCH_CANOPEN:+--canopen} ${BENCH_NODES:+--nodes})
  rc=0
  # The build at the end of the run gets the tests' stand-in tools, so the
  # time measured is the generation's; a generic application ends at its
  # chassis check with 2.
  (cd "$d" && TMP="$work/tmp" CODER_TOOL_ROOT="$root/tests/fixtures/fake_tools" CODER_BUILD_WAIT_MS=0 /usr/bin/time -f '%e %M' -o time.txt "$build/coder" app AUTORUN >coder.out 2>&1) || rc=$?
  if ! grep -q "Coder Completed." "$d/coder.out" ||
    { [ $rc -ne 0 ] && ! { [ $rc -eq 2 ] && grep -q "Invalid chassis in BuildApp_ZEPH." "$d/coder.out"; }; }; then
    echo "bench: FAILED: the coder ended with $rc on the $n-block application:" >&2
    tail -n 20 "$d/coder.out" >&2
    exit 1
  fi
  read -r secs kib < <(tail -n 1 "$d/time.txt")
  bytes=$(cat "$d"/tmp_*.c "$d"/tmp_*.h 2>/dev/null | wc -c)
  start=$(date +%s.%N)
  for f in "$d"/tmp_*.c; do
    cc -std=gnu99 -fsyntax-only -w -I "$root/runtime/include" "$f" >/dev/null 2>&1 || true
  done
  end=$(date +%s.%N)
  ccs=$(echo "$end - $start" | bc)
  ratio=$(echo "scale=3; $secs / $ccs" | bc)
  printf '%8d %10s %10d %12d %10s %8s\n' "$n" "$secs" $((kib / 1024)) "$bytes" "$ccs" "$ratio"
done

# The sequence-language compiler on programs of 10,000 and 100,000 statements.
printf '\n%10s %10s %10s\n' statements coder_s peak_MiB
for n in ${BENCH_SPL_SIZES:-10000 100000}; do
  d=$work/spl$n
  mkdir -p "$d"
  (cd "$d" && python3 "$root/bench/gen_spl.py" "$n" app)
  (cd "$d" && TMP="$work/tmp" /usr/bin/time -f '%e %M' -o time.txt "$build/coder" app AUTORUN >coder.out 2>&1) || true
  read -r secs kib < <(tail -n 1 "$d/time.txt")
  printf '%10d %10s %10d\n' "$n" "$secs" $((kib / 1024))
done
