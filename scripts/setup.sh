#!/usr/bin/env bash
# Installs what building and testing the coder needs (Debian, as root).
set -euo pipefail
updated=0
install() {
  [ $updated -eq 1 ] || { apt-get update; updated=1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
}
need=()
for p in g++ gcc cmake make libgtest-dev zlib1g-dev clang; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then install "${need[@]}"; fi
# libFuzzer and the sanitizer runtimes of the installed clang (scripts/fuzz.sh).
v=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
if ! dpkg -s "libclang-rt-$v-dev" >/dev/null 2>&1; then
  [ $updated -eq 1 ] || { apt-get update; updated=1; }
  if apt-cache show "libclang-rt-$v-dev" >/dev/null 2>&1; then install "libclang-rt-$v-dev"; fi
fi
