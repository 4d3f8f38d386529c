#!/usr/bin/env bash
# Installs what building and testing the coder needs (Debian, as root).
set -euo pipefail
updated=0
install() {
  [ $updated -eq 1 ] || { apt-get update; updated=1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
}
need=()
# The cross build: the PowerPC compiler and binutils with their C library,
# xsltproc for the XSLT steps, srecord to check the S-record files,
# xmllint to check the shared-memory description files, python3 to read
# back the data logger's e-mail with its standard library and to write the
# benchmark's applications, and time for the benchmark's peak memory.
for p in g++ gcc cmake make libgtest-dev zlib1g-dev gcc-powerpc-linux-gnu binutils-powerpc-linux-gnu \
  libc6-dev-powerpc-cross xsltproc srecord clang libxml2-utils python3 time; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then install "${need[@]}"; fi
# The 32-bit simulation library: the multilib packages of the installed gcc
# (the unversioned gcc-multilib would remove the PowerPC cross compiler).
gv=$(gcc -dumpversion | cut -d. -f1)
multilib=()
for p in "gcc-$gv-multilib" "g++-$gv-multilib"; do
  dpkg -s "$p" >/dev/null 2>&1 || multilib+=("$p")
done
if [ ${#multilib[@]} -gt 0 ]; then install "${multilib[@]}"; fi
# libFuzzer and the sanitizer runtimes of the installed clang (scripts/fuzz.sh).
v=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
if ! dpkg -s "libclang-rt-$v-dev" >/dev/null 2>&1; then
  [ $updated -eq 1 ] || { apt-get update; updated=1; }
  if apt-cache show "libclang-rt-$v-dev" >/dev/null 2>&1; then install "libclang-rt-$v-dev"; fi
fi
