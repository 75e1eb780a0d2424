#!/usr/bin/env bash
# Cold start of the reader to its home page on screen, side by side with WebKitGTK's MiniBrowser
# opening the same home page from a file and from the same files over loopback HTTP, and the
# peak memory (UI plus web processes) of each.
# Runs under its own Xvfb; each run starts with an empty home folder. Prints medians and ratios.
#   bench/startup/run.sh [runs]        (default 7 runs of each, alternating)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}
build=${QUENLOR_BUILD_DIR:-build}
probe=$build/bench/startup/paint_probe
reader=$build/quenlor
serve=$build/quenlor-serve
minibrowser=${QUENLOR_MINIBROWSER:-/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser}
site_dir=$(sed -n 's/^QUENLOR_PACKED_SITE_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
for need in "$probe" "$reader" "$serve" "$minibrowser"; do
  [ -x "$need" ] || { echo "missing: $need (build the targets quenlor and paint_probe)" >&2; exit 1; }
done

if [ -z "${QUENLOR_BENCH_IN_XVFB:-}" ]; then
  QUENLOR_BENCH_IN_XVFB=1 exec scripts/with-display --screen 1600x900x24 "$0" "$@"
fi

results=$(mktemp)
measure() {  # name, program...
  local name=$1; shift
  local home
  home=$(mktemp -d)
  local line
  line=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
    "$probe" -- "$@" 2>/dev/null | tail -n1)
  rm -rf "$home"
  echo "$name $line" | tee -a "$results"
}
# From a file the home page shows but its scripts do not run (its addresses are root-relative,
# so /static/... points at the file system's root). The same files over loopback HTTP make the
# baseline that runs the page as the reader does.
serve_log=$(mktemp)
"$serve" --root "$site_dir" --port 0 >"$serve_log" 2>&1 &
serve_pid=$!
trap 'rm -f "$results" "$serve_log"; kill $serve_pid 2>/dev/null' EXIT
for _ in $(seq 100); do grep -q 'http://' "$serve_log" && break; sleep 0.05; done
site_url=$(grep -o 'http://[0-9.:]*/' "$serve_log")
[ -n "$site_url" ] || { echo "quenlor-serve did not start: $(cat "$serve_log")" >&2; exit 1; }

for ((i = 1; i <= runs; i++)); do
  measure quenlor "$reader"
  measure minibrowser-file "$minibrowser" "file://$site_dir/index.html"
  measure minibrowser-http "$minibrowser" "$site_url"
done

python3 - "$results" <<'PY'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, _, data = line.partition(' ')
    rows.setdefault(name, []).append(json.loads(data))
med = {name: {k: statistics.median(r[k] for r in rs) for k in ('paint_ms', 'peak_kib')} for name, rs in rows.items()}
for name, m in med.items():
    print(f"{name:16s} median time to the home page on screen {m['paint_ms']:.0f} ms, peak memory {m['peak_kib'] / 1024:.1f} MiB")
q = med['quenlor']
for name in ('minibrowser-file', 'minibrowser-http'):
    b = med[name]
    print(f"against {name}: ratio time {q['paint_ms'] / b['paint_ms']:.2f} (target <= 1.0), "
          f"memory {q['peak_kib'] / b['peak_kib']:.2f} (target <= 1.05)")
PY
