#!/usr/bin/env bash
# HTTPS from a Windows program under Wine: the program's client (libcurl on Schannel, which Wine
# implements over GnuTLS) fetches from a loopback HTTPS server whose certificate a test CA signs.
# With that CA it gets the file whole; with another CA the certificate is refused. A second
# server's certificate names a revocation list that cannot be fetched (a closed loopback port),
# as on networks that block the revocation servers: the file still arrives (Wine's certificate
# checks let such a certificate pass even without libcurl's best-effort revocation option, which
# only Windows needs, so here the case guards the option's use, not the need). The server is
# named "localhost" (bound to 127.0.0.1): this libcurl's Schannel code matches a certificate's
# DNS names only, not its IP addresses. Refusal by the system's own store is not tested: Wine's
# Schannel accepts any chain when no CA is given.
#   https.sh <wine-run> <https_probe.exe> <make_update_materials.sh>
set -uo pipefail
wine_run=$1 probe=$2 make_materials=$3
work=$(mktemp -d)
server= unreachable_crl_server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -n "$unreachable_crl_server" ] && kill "$unreachable_crl_server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$make_materials" "$work/pki" >/dev/null || { echo "cannot make the test CA"; exit 1; }
"$make_materials" "$work/other" >/dev/null || { echo "cannot make the second CA"; exit 1; }
mkdir -p "$work/site"
head -c 300000 /dev/urandom >"$work/site/installer.bin"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
serve() {  # serve <port> <certificate> <key>: the site folder over HTTPS, until it answers
  (cd "$work/site" && exec openssl s_server -quiet -WWW -accept "127.0.0.1:$1" -cert "$2" -key "$3") &
  for _ in $(seq 1 100); do
    curl -s -o /dev/null --cacert "$work/pki/ca.pem" "https://localhost:$1/installer.bin" && break
    sleep 0.1
  done
}
port=$(free_port)
serve "$port" "$work/pki/server.pem" "$work/pki/server.key"
server=$!

# The certificate whose revocation list lives where nothing answers.
crl_port=$(free_port) unreachable_crl_port=$(free_port)
pki=$work/pki
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$pki/crl.key" -out "$pki/crl.csr" \
  -subj "/CN=localhost" 2>/dev/null
printf '%s\n' "subjectAltName=DNS:localhost" "basicConstraints=CA:FALSE" "extendedKeyUsage=serverAuth" \
  "crlDistributionPoints=URI:http://127.0.0.1:$crl_port/ca.crl" >"$pki/crl.ext"
openssl x509 -req -days 30 -in "$pki/crl.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
  -extfile "$pki/crl.ext" -out "$pki/crl.pem" 2>/dev/null || { echo "cannot make the certificate"; exit 1; }
serve "$unreachable_crl_port" "$pki/crl.pem" "$pki/crl.key"
unreachable_crl_server=$!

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
expect "revocation list unreachable: accepted, as the system's own clients do" "^status 200 bytes 300000$" \
  "https://localhost:$unreachable_crl_port/installer.bin" "$work/pki/ca.pem"
expect "plain HTTP refused" "^failure: .*(Protocol|protocol|disabled|not supported)" "http://localhost:$port/installer.bin"
[ "$failures" -eq 0 ]
