#!/usr/bin/env bash
# Wine has no WebView2 runtime: the reader must say so on standard error and end with status 101.
#   no_runtime.sh <wine-run> <quenlor.exe>
set -uo pipefail
error=$(mktemp)
trap 'rm -f "$error"' EXIT
"$1" "$2" 2>"$error" >/dev/null
status=$?
message=$(tr -d '\r' <"$error")
echo "status $status; standard error: $message"
[ "$status" -eq 101 ] && grep -q "WebView2 Runtime" <<<"$message"
