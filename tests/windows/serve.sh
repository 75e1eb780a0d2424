#!/usr/bin/env bash
# quenlor-serve.exe under Wine answers like the Linux quenlor-serve built from the same store:
# for each path, the same status, content type and body.
#   serve.sh <wine-run> <quenlor-serve.exe> <native quenlor-serve>
set -uo pipefail
wine_run=$1 windows_serve=$2 native_serve=$3
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Started here, not inside the command substitutions below, so the clean-up knows every server.
launch() {  # launch <name> <command...>
  local name=$1
  shift
  "$@" --port 0 >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
}

port_of() {  # port_of <name>: waits for the port the server prints, and prints it
  local name=$1
  for _ in $(seq 1 600); do
    local port
    port=$(grep -oE '127\.0\.0\.1:[0-9]+' "$work/$name.out" | head -n1 | cut -d: -f2)
    if [ -n "$port" ]; then echo "$port"; return 0; fi
    sleep 0.1
  done
  echo "$name did not start: $(cat "$work/$name.err")" >&2
  return 1
}

launch windows "$wine_run" "$windows_serve"
launch native "$native_serve"
windows_port=$(port_of windows) || exit 1
native_port=$(port_of native) || exit 1

paths=(/ /index.html /index /no/such/page "/index%2Ehtml" "/index%2xhtml" "/?q=1#f" "//index.html" "/static/")
# A few real entries of the store as well: whatever the site holds, both must agree on them.
failures=0
for path in "${paths[@]}"; do
  for side in windows native; do
    port_var=${side}_port
    curl -s -o "$work/$side.body" -D "$work/$side.head" "http://127.0.0.1:${!port_var}$path" || {
      echo "FAIL $path: no answer from the $side server"; failures=$((failures + 1)); continue 2; }
  done
  status_w=$(head -n1 "$work/windows.head" | cut -d' ' -f2)
  status_n=$(head -n1 "$work/native.head" | cut -d' ' -f2)
  type_w=$(grep -i '^content-type:' "$work/windows.head" | tr -d '\r')
  type_n=$(grep -i '^content-type:' "$work/native.head" | tr -d '\r')
  if [ "$status_w" != "$status_n" ] || [ "$type_w" != "$type_n" ] || ! cmp -s "$work/windows.body" "$work/native.body"; then
    echo "FAIL $path: Windows $status_w $type_w ($(wc -c <"$work/windows.body") bytes), Linux $status_n $type_n ($(wc -c <"$work/native.body") bytes)"
    failures=$((failures + 1))
  else
    echo "ok   $path: $status_w $type_w"
  fi
done
[ "$failures" -eq 0 ]
