#!/usr/bin/env bash
# Sets up, builds the coder and runs it on the bundled example application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
out=build/example-run
rm -rf "$out" && mkdir -p "$out"
cp examples/pump/* "$out"/
cd "$out"
../coder pump AUTORUN
