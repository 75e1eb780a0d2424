#!/usr/bin/env bash
# HTTPS from a Windows program under Wine: the program's client (libcurl on Schannel, which Wine
# implements over GnuTLS) fetches from a loopback HTTPS server whose certificate a test CA signs.
# With that CA it gets the file whole; with another CA the certificate is refused. The server is
# named "localhost" (bound to 127.0.0.1): this libcurl's Schannel code matches a certificate's
# DNS names only, not its IP addresses. Refusal by the system's own store is not tested: Wine's
# Schannel accepts any chain when no CA is given.
#   https.sh <wine-run> <https_probe.exe> <make_update_materials.sh>
set -uo pipefail
wine_run=$1 probe=$2 make_materials=$3
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$make_materials" "$work/pki" >/dev/null || { echo "cannot make the test CA"; exit 1; }
"$make_materials" "$work/other" >/dev/null || { echo "cannot make the second CA"; exit 1; }
mkdir -p "$work/site"
head -c 300000 /dev/urandom >"$work/site/installer.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
(cd "$work/site" && exec openssl s_server -quiet -WWW -accept "127.0.0.1:$port" \
   -cert "$work/pki/server.pem" -key "$work/pki/server.key") &
server=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null --cacert "$work/pki/ca.pem" "https://127.0.0.1:$port/installer.bin" && break
  sleep 0.1
done

failures=0
expect() {  # expect <description> <pattern> <probe arguments...>
  local description=$1 pattern=$2
  shift 2
  local output
  output=$("$wine_run" "$probe" "$@" 2>&1 | tr -d '\r')
  if grep -qE "$pattern" <<<"$output"; then
    echo "ok   $description: $output"
  else
    echo "FAIL $description: expected /$pattern/, got: $output"
    failures=$((failures + 1))
  fi
}
url=https://localhost:$port/installer.bin
expect "trusted by the test CA" "^status 200 bytes 300000$" "$url" "$work/pki/ca.pem"
expect "another CA refused" "^failure: error sending request for url \(${url//./\\.}\): .+" "$url" "$work/other/ca.pem"
expect "plain HTTP refused" "^failure: .*(Protocol|protocol|disabled|not supported)" "http://localhost:$port/installer.bin"
[ "$failures" -eq 0 ]
