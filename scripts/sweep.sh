#!/usr/bin/env bash
# Runs every sweep edit of every kind over the corpus (tests/run/sweep_e2e_test.cpp
# with CODER_SWEEP_ALL=1), its six shards side by side, and prints each
# kind's counts added up, then the read check's: every refusal of an emptied
# value run again with a plain value, and how those runs ended; each shard's
# output is kept in the folder given (default: build/sweep). Exit 1 when an
# edit or a read check failed.
#   bash scripts/sweep.sh [build folder] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/sweep}
mkdir -p "$out"
tests="$build/tests/coder_tests"
[ -x "$tests" ] || { echo "sweep: $tests is not built" >&2; exit 2; }
jobs=$(nproc)
seq 0 5 | xargs -P "$jobs" -I{} sh -c \
  "CODER_SWEEP_ALL=1 '$tests' --gtest_filter='Shards/Sweep.*/{}' > '$out/shard{}.log' 2>&1 || true"
awk '/^\[ READ     \] shard/ {
       line = $0; sub(/^\[ READ     \] shard [0-9]+: /, "", line)
       split(line, n, /[ ,]+/)
       # "<n> refusals of emptied values, <n> refused with a plain value too,
       # <n> with the value seen, <n> read as the table says, <n> failed"
       checked += n[1]; again += n[6]; rseen += n[13]; table += n[18]; rfailed += n[24]
       next
     }
     /^\[ SWEEP    \] shard/ {
       line = $0; sub(/^\[ SWEEP    \] shard [0-9]+, /, "", line)
       kind = substr(line, 1, index(line, ":") - 1)
       split(substr(line, index(line, ":") + 2), n, /[ ,]+/)
       edits[kind] += n[1]; refused[kind] += n[3]; failed[kind] += n[5]
       if (!(kind in seen)) { seen[kind] = 1; order[++k] = kind }
     }
     END {
       printf "%-14s %8s %8s %8s %8s\n", "kind", "edits", "refused", "coded", "failed"
       for (i = 1; i <= k; ++i) {
         x = order[i]; te += edits[x]; tr += refused[x]; tf += failed[x]
         printf "%-14s %8d %8d %8d %8d\n", x, edits[x], refused[x], edits[x] - refused[x], failed[x]
       }
       printf "%-14s %8d %8d %8d %8d\n", "all", te, tr, te - tr, tf
       printf "\nread check: %d refusals of emptied values, %d refused with a plain value too,\n", checked, again
       printf "            %d with the value seen, %d read as the table says, %d failed\n", rseen, table, rfailed
       exit tf != 0 || rfailed != 0
     }' "$out"/shard*.log
