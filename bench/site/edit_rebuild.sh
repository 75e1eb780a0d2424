#!/usr/bin/env bash
# A one-day content edit rebuilt into a new reader: one word of one day page's text changes,
# then `cmake --build build --target quenlor` brings the program up to date. Beside it, in the
# same run, the search indexer over the finished pages as they are (the way the site was indexed
# before) and over the copy without menus that the build now indexes, with a check that both
# bundles are the same files.
#   bench/site/edit_rebuild.sh [runs]      (default 3; the content file is restored on exit)
# QUENLOR_BENCH_TARGET names another target to bring up to date (quenlor-serve links the same
# store), for a build folder without the reader.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
build=${QUENLOR_BUILD_DIR:-build}
target=${QUENLOR_BENCH_TARGET:-quenlor}
site_out=$build/wwwroot
copy=$build/site/search-src
pagefind=site/node_modules/.bin/pagefind
for need in "$build/build.ninja" "$site_out/index.html" "$copy" "$pagefind"; do
  [ -e "$need" ] || { echo "missing: $need (run scripts/build first)" >&2; exit 1; }
done

day=$(find site/content/zelk -name '*.html' | sort | sed -n 1p)
[ -n "$day" ] || { echo "no day page under site/content/zelk" >&2; exit 1; }
backup=$(mktemp)
cp "$day" "$backup"
work=$(mktemp -d)
trap 'cp "$backup" "$day"; rm -rf "$backup" "$work"; cmake --build "$build" --target "$target" >/dev/null 2>&1 || true' EXIT

seconds() { local start=$1; python3 -c "import time,sys; print(f'{time.time()-float(sys.argv[1]):.1f}')" "$start"; }
now() { python3 -c 'import time; print(time.time())'; }

cmake --build "$build" --target "$target" >/dev/null  # start from an up-to-date build
for ((i = 1; i <= runs; i++)); do
  # A different word each run, so that every run changes the indexed text.
  python3 - "$day" "$i" <<'PY'
import sys
path, run = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8').read()
marker = '</p>'
at = text.rfind(marker)
if at < 0:
    sys.exit(f'{path}: no paragraph to edit')
open(path, 'w', encoding='utf-8').write(text[:at] + f'（修订{run}）' + text[at:])
PY
  start=$(now)
  cmake --build "$build" --target "$target" >/dev/null
  echo "edit-rebuild $(seconds "$start")"

  rm -rf "$work/full" "$work/copy"
  start=$(now)
  "$pagefind" --site "$site_out" --output-path "$work/full" --quiet >/dev/null 2>&1
  echo "index-full-pages $(seconds "$start")"
  start=$(now)
  "$pagefind" --site "$copy" --output-path "$work/copy" --quiet >/dev/null 2>&1
  echo "index-menu-free-copy $(seconds "$start")"
  if diff -r "$work/full" "$work/copy" >/dev/null; then echo "bundles-identical 1"; else echo "bundles-identical 0"; fi
  cp "$backup" "$day"
done | tee "$work/results"

python3 - "$work/results" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, value = line.split()
    rows.setdefault(name, []).append(float(value))
med = {k: statistics.median(v) for k, v in rows.items()}
print(f"median one-day edit rebuilt into the reader: {med['edit-rebuild']:.1f} s (target <= 20 s on two cores)")
print(f"median indexing: full pages {med['index-full-pages']:.1f} s, menu-free copy {med['index-menu-free-copy']:.1f} s, "
      f"ratio {med['index-menu-free-copy'] / med['index-full-pages']:.2f}")
print(f"edit rebuild against indexing the full pages alone: ratio {med['edit-rebuild'] / med['index-full-pages']:.2f}")
print("bundles identical in every run" if min(rows['bundles-identical']) == 1 else "BUNDLES DIFFER")
PY
