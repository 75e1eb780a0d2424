#!/usr/bin/env bash
# Cold start of the reader to its home page on screen, side by side with the same reader showing
# a trivial page (a second build whose site is that one page, built in BUILD-trivial by
# bench/second_build.sh), and with WebKitGTK's MiniBrowser opening the same home page from a file
# and from the same files over loopback HTTP; and the peak memory (UI plus web processes) of each.
# Also when each screen last changed and how many different screens came until then.
# Runs under its own Xvfb; each run starts with an empty home folder (the Mesa shader cache is
# kept in the build folder, as a reader's machine keeps it). Prints medians and ratios measured
# in the same run, with the load average at the start and the end.
#   bench/startup/run.sh [runs]        (default 7 runs of each, alternating)
# BUILD is $QUENLOR_BUILD_DIR, else build/ (built with the benches: its paint_probe is used).
# QUENLOR_BENCH_SETTLE_MS (default 1500): how long a screen must hold still to count as the end.
# MiniBrowser's window has a toolbar, so its empty window can pass for its page when the page
# comes later than that (a busy machine).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}
build=${QUENLOR_BUILD_DIR:-build}
probe=$build/bench/startup/paint_probe
reader=$build/quenlor
serve=$build/quenlor-serve
minibrowser=${QUENLOR_MINIBROWSER:-/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser}
site_dir=$(sed -n 's/^QUENLOR_PACKED_SITE_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
trivial_build=$build-trivial
for need in "$probe" "$reader" "$serve" "$minibrowser"; do
  [ -x "$need" ] || { echo "missing: $need (build the targets quenlor and paint_probe)" >&2; exit 1; }
done

if [ -z "${QUENLOR_BENCH_IN_XVFB:-}" ]; then
  # The trivial page: a background of its own (so that the window's first, empty frame does not
  # pass for it) and one line of text.
  mkdir -p "$trivial_build/site"
  cat >"$trivial_build/site/index.html" <<'HTML'
<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>一页</title></head>
<body style="margin: 0; background: #f3ede2;"><p style="margin: 48px; font-size: 32px;">一页</p></body></html>
HTML
  bench/second_build.sh "$build" "$trivial_build/site" "$trivial_build"
  QUENLOR_BENCH_IN_XVFB=1 exec scripts/with-display --screen 1600x900x24 "$0" "$@"
fi
export MESA_SHADER_CACHE_DIR=${MESA_SHADER_CACHE_DIR:-$(realpath "$build")/bench-shader-cache}
load_at_start=$(cut -d' ' -f1 /proc/loadavg)

results=$(mktemp)
measure() {  # name, program...
  local name=$1; shift
  local home
  home=$(mktemp -d)
  local line
  line=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
    "$probe" --settle-ms "${QUENLOR_BENCH_SETTLE_MS:-1500}" -- "$@" 2>/dev/null | tail -n1)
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
  measure trivial "$trivial_build/quenlor"
  measure minibrowser-file "$minibrowser" "file://$site_dir/index.html"
  measure minibrowser-http "$minibrowser" "$site_url"
done

python3 - "$results" "$load_at_start" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, _, data = line.partition(' ')
    rows.setdefault(name, []).append(json.loads(data))
keys = ('paint_ms', 'still_ms', 'frames', 'peak_kib')
med = {name: {k: statistics.median(r[k] for r in rs) for k in keys} for name, rs in rows.items()}
print(f"{len(rows['quenlor'])} runs of each, load average {sys.argv[2]} at the start, {sys.argv[3]} at the end")
for name, m in med.items():
    print(f"{name:16s} median time to the first page on screen {m['paint_ms']:.0f} ms, still from {m['still_ms']:.0f} ms "
          f"after {m['frames']:.0f} screens, peak memory {m['peak_kib'] / 1024:.1f} MiB")
q = med['quenlor']
print(f"home page against the trivial page: ratio time {q['paint_ms'] / med['trivial']['paint_ms']:.2f} (target <= 1.6)")
for name in ('minibrowser-file', 'minibrowser-http'):
    b = med[name]
    print(f"against {name}: ratio time {q['paint_ms'] / b['paint_ms']:.2f} (target <= 1.0), "
          f"memory {q['peak_kib'] / b['peak_kib']:.2f} (target <= 1.05)")
PY
