#!/usr/bin/env bash
# A second build of the reader for a bench's baseline: the build REFERENCE's program with its
# settings (build type, automation, update endpoints and key, pack cache), packing the folder
# SITE as its site instead. Builds only the reader, into OUT; compiled objects come from the
# shared compiler cache and the site's compressed streams from the reference's pack cache, so
# that a second build takes seconds once the reference is built.
#   bench/second_build.sh REFERENCE SITE OUT        (QUENLOR_BENCH_JOBS: build jobs, default 4)
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: second_build.sh REFERENCE SITE OUT" >&2; exit 2; }
reference=$(realpath "$1")
site=$(realpath "$2")
out=$(realpath -m "$3")
source_dir=$(realpath "$(dirname "$0")/..")
cache=$reference/CMakeCache.txt
[ -f "$cache" ] || { echo "second_build.sh: $reference is no build folder (no CMakeCache.txt)" >&2; exit 1; }
[ -f "$site/index.html" ] || { echo "second_build.sh: $site has no index.html" >&2; exit 1; }

# The reference's settings that shape the program, passed on as they are.
settings=()
for name in CMAKE_BUILD_TYPE QUENLOR_AUTOMATION QUENLOR_UPDATE_ENDPOINTS QUENLOR_UPDATE_PUBKEY \
  QUENLOR_UPDATE_EXTRA_CA QUENLOR_DEB_INSTALLER QUENLOR_VERSION_STRING QUENLOR_BROTLI_QUALITY QUENLOR_PACK_CACHE; do
  if line=$(grep -m1 -E "^$name(:[A-Z]+)?=" "$cache"); then
    settings+=("-D$name=${line#*=}")
  fi
done

export CCACHE_NOHASHDIR=1  # objects shared with the reference, built in another folder
mkdir -p "$out"
log=$out/second-build.log
if ! { cmake -S "$source_dir" -B "$out" -G Ninja "${settings[@]}" -DQUENLOR_BUILD_TESTS=OFF \
         -DQUENLOR_BUILD_BENCH=OFF -DQUENLOR_BUILD_SITE=OFF -DQUENLOR_SITE_DIR="$site" &&
       cmake --build "$out" -j "${QUENLOR_BENCH_JOBS:-4}" --target quenlor; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "second_build.sh: building the reader in $out failed (log: $log)" >&2
  exit 1
fi
