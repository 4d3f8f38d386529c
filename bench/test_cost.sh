#!/usr/bin/env bash
# What the test command costs: runs scripts/test.sh (every step of it, on a
# clean clone builds included) and prints the wall and CPU time of each step
# and of the whole; CPU time is user + system time of the step and of every
# program it waited for. Figures to watch, not to judge: nothing fails on
# them. On a chosen number of cores: taskset -c 0,1 bash bench/test_cost.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
times=$(mktemp)
trap 'rm -f "$times"' EXIT
start=$(date +%s.%N)
CODER_TEST_TIMES=$times bash "$root/scripts/test.sh"
end=$(date +%s.%N)
echo
echo "cores: $(nproc)"
awk -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" '
  BEGIN { printf "%-16s %10s %10s\n", "step", "wall_min", "cpu_min" }
  { printf "%-16s %10.1f %10.1f\n", $1, $2 / 60, ($3 + $4) / 60; cpu += $3 + $4 }
  END { printf "%-16s %10.1f %10.1f\n", "test.sh", wall / 60, cpu / 60 }' "$times"
