# Sourced by the Windows test scripts: named checks counted in $failures, waiting for a
# condition, a Linux path as Wine's Z: drive names it, a Wine prefix of the test's own, a
# loopback HTTPS file server, and a WebView2 Runtime recorded as installed for the prefix's user
# (so that an installer downloads none), and a throwaway code-signing certificate.
failures=0
check() {  # check <description> <command...>
  local description=$1
  shift
  if "$@"; then echo "ok   $description"; else echo "FAIL $description"; failures=$((failures + 1)); fi
}
wait_for() {  # wait_for <seconds> <command...>: until the command succeeds
  local limit=$1
  shift
  for _ in $(seq 1 $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
windows_path() { echo "Z:${1//\//\\}"; }
webview2_runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
# run_bounded <seconds> <wine-run> <arguments...>: a Wine step that hangs fails here and is said.
run_bounded() {
  local limit=$1 wine=$2
  shift 2
  timeout "$limit" "$wine" "$@"
  local status=$?
  [ "$status" -ne 124 ] || end_hung_wine_step "still running after ${limit} s: $*"
  return "$status"
}

# make_wine_prefix <wine-run>: makes the test's prefix; the test ends if Wine never finishes.
make_wine_prefix() {
  run_bounded 180 "$1" wineboot -i 2>/dev/null
  [ $? -ne 124 ] || exit 1
}

# The record is read back: a `reg add` just after a prefix's first start has been lost on a loaded
# machine, and an installer that then finds no runtime tries to download one, which a passive
# installer follows with a message that waits for a click.
record_webview2_runtime() {  # record_webview2_runtime <wine-run>
  local attempt
  for attempt in 1 2 3; do
    "$1" reg add "$webview2_runtime_key" /v pv /d 120.0.2210.91 /f >/dev/null 2>&1
    "$1" reg query "$webview2_runtime_key" /v pv 2>/dev/null | tr -d '\r' | grep -q '120\.0\.2210\.91' && return 0
    echo "     the WebView2 Runtime is not recorded in the prefix after attempt $attempt"
    sleep 1
  done
  echo "cannot record the WebView2 Runtime in the prefix"
  exit 1
}

# A work folder ($work) holding a Wine prefix and home folder of the test's own; at the end the
# prefix's Wine processes and the servers started by serve_https are ended and the folder goes.
use_own_wine_prefix() {
  work=$(mktemp -d)
  servers=()
  export QUENLOR_WINEPREFIX=$work/prefix HOME=$work/home USER=quenlor
  mkdir -p "$HOME"
  trap 'end_own_wine_prefix' EXIT
}
end_own_wine_prefix() {
  local server
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null; done
  WINEPREFIX=$QUENLOR_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
  rm -rf "$work"
}

# end_hung_wine_step <what>: a Wine step that has not ended is said, with the named windows that
# were up and their sizes (an installer stopped at an error or a question shows it there: a
# message box is a small window of its own), and the prefix's processes are ended.
end_hung_wine_step() {
  echo "     $1; the windows that were up:"
  xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' | sed 's/^ */       /'
  echo "       (the end)"
  WINEPREFIX=$QUENLOR_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# serve_https <folder> <certificate> <key> [<request log>]: Python's file server over HTTPS on
# 127.0.0.1, on a port it binds itself (named in $served_port), until it answers; a server that
# does not answer ends the test with a message. (It sends Content-Length; openssl s_server -WWW
# ends a body only by closing, which Wine's Schannel does not pass on to libcurl.) Each request
# line goes to the log when one is named.
serve_https() {
  local port_file
  port_file=$(mktemp "$work/port.XXXXXX")
  python3 - "$port_file" "$@" <<'PY' &
import functools, http.server, os, ssl, sys
port_file, site, cert, key = sys.argv[1:5]
log = sys.argv[5] if len(sys.argv) > 5 else None
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        if log:
            with open(log, "a") as f:
                f.write(self.requestline + "\n")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=site))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".new", port_file)
server.serve_forever()
PY
  servers+=($!)
  served_port=
  for _ in $(seq 1 300); do
    [ -s "$port_file" ] && served_port=$(cat "$port_file") &&
      curl -s -o /dev/null --cacert "$(dirname "$2")/ca.pem" "https://localhost:$served_port/" && break
    served_port=
    sleep 0.1
  done
  [ -n "$served_port" ] || { echo "the loopback HTTPS server did not start"; exit 1; }
  [ -z "${4:-}" ] || : >"$4"
}

# make_code_signing_certificate <certificate.pem> <key.pem>: self-signed, for code signing only,
# valid for two days; osslsigncode verify -CAfile <certificate.pem> accepts what it signs.
make_code_signing_certificate() {
  openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Quenlor Throwaway Code Signing" \
    -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning \
    -keyout "$2" -out "$1" 2>/dev/null
}

# install_for_user <wine-run> <installer>: a silent install into the prefix, its WebView2 Runtime
# recorded as present (so nothing is downloaded); $app_dir names where the reader went.
install_for_user() {
  make_wine_prefix "$1"
  record_webview2_runtime "$1"
  "$1" "$2" /S
  app_dir=$QUENLOR_WINEPREFIX/drive_c/users/$USER/AppData/Local/Programs/Quenlor
}
