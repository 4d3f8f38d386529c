#!/usr/bin/env bash
# Builds the template table on its own and prints its figures; with a file of
# expected type names (one a line) also lists what is missing or unexpected.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${TEMPLATE_CHECK_DIR:-$(mktemp -d)}
mkdir -p "$out"
cmake -DOUT="$out/template_data.cpp" -DDIR="$root/src/core/templates" -P "$root/cmake/embed_templates.cmake"
g++ -std=c++20 -O0 -I"$root/src" "$root/tools/template_stats.cpp" "$root/src/core/templates.cpp" \
    "$out/template_data.cpp" -o "$out/template_stats"
"$out/template_stats" "$@"
