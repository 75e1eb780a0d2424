#!/usr/bin/env bash
# Packing time of a whole site folder on one core and on every core (no stream cache), and the ratio.
#   bench/pack_time.sh [SITE_DIR]   (run from the build folder; defaults to the packed folder)
set -euo pipefail
build=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$(sed -n 's/^QUENLOR_PACKED_SITE_DIR:INTERNAL=//p' "$build/CMakeCache.txt")}
quality=$(sed -n 's/^QUENLOR_BROTLI_QUALITY:STRING=//p' "$build/CMakeCache.txt")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {
  local start end
  start=$(date +%s.%N)
  "$build/tools/pack_site/pack_site" --site "$site" --blob "$out/store.bin" --table "$out/table.cpp" \
    --quality "$quality" --jobs "$1" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
one=$(run 1)
all=$(run 0)
echo "pack $site at quality $quality: 1 core ${one}s, all $(nproc) cores ${all}s, ratio $(echo "scale=3; $all / $one" | bc)"
