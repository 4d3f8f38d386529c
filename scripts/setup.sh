#!/usr/bin/env bash
# Installs what building and testing the coder needs (Debian, as root).
set -euo pipefail
need=()
for p in g++ gcc cmake make libgtest-dev zlib1g-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi
