#!/usr/bin/env bash
# The installer's WebView2 Runtime step under Wine, in a Wine prefix of this test's own. Test
# installers are made here from the real installer script with the bootstrapper's address on a
# loopback HTTPS server (certificate from a test CA, which the prefix trusts as a root, as a
# machine trusts Microsoft's), serving a stand-in bootstrapper that writes down how it was
# started and, when told, records the runtime as installed. Cases:
#  - no runtime: the bootstrapper is downloaded and run silently, the reader installed, nothing said;
#  - a runtime recorded for the user, or for the machine in the 32-bit registry view: nothing
#    downloaded;
#  - a runtime recorded as "0.0.0.0" (uninstalled): downloaded as if missing;
#  - the download failing, or the bootstrapper leaving no runtime: the message names the
#    download address, and the reader is installed all the same.
#   webview2_runtime.sh <wine-run> <installer.nsi> <program.exe> <WebView2Loader.dll> <icon.ico>
#                       <stand-in bootstrapper.exe> <make_update_materials.sh>
set -uo pipefail
wine_run=$1 nsi=$2 program=$3 loader=$4 icon=$5 stand_in=$6 make_materials=$7
. "$(dirname "$0")/checks.sh"
use_own_wine_prefix

"$make_materials" "$work/pki" >/dev/null || { echo "cannot make the test CA"; exit 1; }
site=$work/site
mkdir -p "$site"
cp "$stand_in" "$site/MicrosoftEdgeWebview2Setup.exe"
requests=$work/requests.log
serve_https "$site" "$work/pki/server.pem" "$work/pki/server.key" "$requests"
port=$served_port closed_port=$(free_port)

make_installer() {  # make_installer <output> <bootstrapper address>
  makensis -V1 -DVERSION=31.36.0 -DPROGRAM="$program" -DLOADER="$loader" -DICON="$icon" -DOUTFILE="$1" \
    -DWEBVIEW2_BOOTSTRAPPER_URL="$2" -DTEST_MESSAGE_LOG="$(windows_path "$messages")" "$nsi"
}
messages=$work/messages.txt
served_url=https://localhost:$port/MicrosoftEdgeWebview2Setup.exe
unreachable_url=https://localhost:$closed_port/MicrosoftEdgeWebview2Setup.exe
make_installer "$work/setup.exe" "$served_url" || { echo "cannot make the test installer"; exit 1; }
make_installer "$work/setup-unreachable.exe" "$unreachable_url" || { echo "cannot make the test installer"; exit 1; }

make_wine_prefix "$wine_run"
# The test CA as a trusted root of the prefix's machine store: the registry form of a
# certificate store entry (property 32, the certificate's DER bytes) under its SHA-1 thumbprint.
trust_test_ca() {
  local der=$work/ca.der thumbprint reg=$work/ca.reg
  openssl x509 -in "$work/pki/ca.pem" -outform DER -out "$der"
  thumbprint=$(openssl x509 -in "$work/pki/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\r\n' "$thumbprint"
    printf '"Blob"=hex:%s\r\n' "$({ printf '\x20\0\0\0\x01\0\0\0'; python3 -c \
      "import struct,sys; sys.stdout.buffer.write(struct.pack('<I', $(stat -c %s "$der")))"; cat "$der"; } |
      xxd -p | tr -d '\n' | sed 's/../&,/g; s/,$//')"
  } >"$reg"
  local attempt
  for attempt in 1 2; do
    "$wine_run" regedit /S "$(windows_path "$reg")"
    "$wine_run" reg query "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint" \
      >/dev/null 2>&1 && return 0
    echo "     the test CA is not in the prefix's root store after import $attempt"
  done
  return 1
}
trust_test_ca || { echo "cannot make the prefix trust the test CA"; exit 1; }

app_dir=$QUENLOR_WINEPREFIX/drive_c/users/$USER/AppData/Local/Programs/Quenlor
client_key='Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
report=$work/bootstrapper.txt
export QUENLOR_STAND_IN_REPORT
QUENLOR_STAND_IN_REPORT=$(windows_path "$report")
forget_runtime() {
  "$wine_run" reg delete "HKCU\\$client_key" /f >/dev/null 2>&1
  "$wine_run" reg delete "HKLM\\$client_key" /f /reg:32 >/dev/null 2>&1
  rm -rf "$app_dir" "$report" "$messages"
  : >"$requests"
}
nothing_said() {
  [ ! -s "$messages" ] || { echo "     said: $(iconv -f UTF-16LE -t UTF-8 "$messages" 2>/dev/null)"; return 1; }
}
downloads() { grep -c 'GET /MicrosoftEdgeWebview2Setup.exe' "$requests"; }
install() {  # install <installer>: silently, as a fresh user would with /S
  "$wine_run" "$1" /S
}

# Missing: downloaded and run silently; it records the runtime, so nothing is said.
forget_runtime
QUENLOR_STAND_IN_PV=120.0.2210.91 install "$work/setup.exe"
check "missing: the bootstrapper downloaded once" test "$(downloads)" = 1
check "missing: the bootstrapper run with the silent switches" grep -q '/silent /install' "$report"
check "missing: the reader installed" test -f "$app_dir/quenlor.exe"
check "missing: nothing said" nothing_said

# Present (the user's record the bootstrapper left above): nothing downloaded or run.
rm -rf "$app_dir" "$report"
: >"$requests"
install "$work/setup.exe"
check "present for the user: nothing downloaded" test "$(downloads)" = 0
check "present for the user: the bootstrapper not run" test ! -e "$report"
check "present for the user: the reader installed" test -f "$app_dir/quenlor.exe"

forget_runtime
"$wine_run" reg add "HKLM\\$client_key" /v pv /d 120.0.2210.91 /f /reg:32 >/dev/null 2>&1
install "$work/setup.exe"
check "present for the machine (32-bit view): nothing downloaded" test "$(downloads)" = 0

forget_runtime
"$wine_run" reg add "HKCU\\$client_key" /v pv /d 0.0.0.0 /f >/dev/null 2>&1
QUENLOR_STAND_IN_PV=120.0.2210.91 install "$work/setup.exe"
check "recorded as 0.0.0.0: the bootstrapper downloaded and run" grep -q '/silent /install' "$report"

# The download failing: said with the address; the reader installed all the same.
forget_runtime
install "$work/setup-unreachable.exe"
check "download failing: the message names the download address" \
  grep -qaF "$unreachable_url" <(iconv -f UTF-16LE -t UTF-8 "$messages" 2>/dev/null)
check "download failing: the reader installed" test -f "$app_dir/quenlor.exe"
check "download failing: the uninstaller in place" test -f "$app_dir/uninstall.exe"

# The bootstrapper ran but left no runtime (it failed quietly): said as well.
forget_runtime
install "$work/setup.exe"
check "no runtime after the bootstrapper: it was run" grep -q '/silent /install' "$report"
check "no runtime after the bootstrapper: the message names the download address" \
  grep -qaF "$served_url" <(iconv -f UTF-16LE -t UTF-8 "$messages" 2>/dev/null)
check "no runtime after the bootstrapper: the reader installed" test -f "$app_dir/quenlor.exe"
[ "$failures" -eq 0 ]
