#!/usr/bin/env bash
# A signed Windows release as a maker makes it: scripts/release --windows with a throwaway
# code-signing certificate and update-signing key made here. The reader and the uninstaller (as
# the installer puts them in place under Wine), the development server and the installer must
# verify against that certificate (osslsigncode verify), and each signature the manifest and the
# folder carry must verify with minisign over the Authenticode-signed bytes that are published.
# The release builds in signed-release/ inside the Windows build folder with the settings of
# the builds it is given, so its objects come from their compiler cache, and it takes the
# WebView2 SDK that the Windows build restored.
#   signed_release.sh <wine-run> <source root> <native build folder> <Windows build folder>
set -uo pipefail
wine_run=$1 root=$2 native=$3 windows_build=$4
folder=$windows_build/signed-release
. "$(dirname "$0")/checks.sh"
maker_home=$HOME  # the compiler cache and the Windows libraries' cache are the maker's
use_own_wine_prefix

cert=$work/signing.pem key=$work/signing.key
make_code_signing_certificate "$cert" "$key" || { echo "cannot make the certificate"; exit 1; }
minisign -G -W -f -p "$work/update.pub" -s "$work/update.sec" >/dev/null || { echo "cannot make the update key"; exit 1; }
site_dir=$(sed -n 's/^QUENLOR_PACKED_SITE_DIR:INTERNAL=//p' "$native/CMakeCache.txt")
out=$work/release
mkdir -p "$folder/build-windows"
[ -e "$folder/build-windows/webview2" ] || ln -s "$windows_build/webview2" "$folder/build-windows/webview2"
if ! HOME=$maker_home CCACHE_NOHASHDIR=1 "$root/scripts/release" --windows --authenticode-cert "$cert" --authenticode-key "$key" \
       --key "$work/update.sec" --out "$out" --build-dir "$folder/build" --allow-dirty -- \
       -DQUENLOR_UPDATE_PUBKEY="$(base64 -w0 "$work/update.pub")" \
       -DQUENLOR_UPDATE_ENDPOINTS="https://127.0.0.1:9/zelk_windows.json" \
       -DQUENLOR_BUILD_SITE=OFF -DQUENLOR_SITE_DIR="$site_dir" -DQUENLOR_PACK_CACHE="$native/pack-cache" \
       >"$work/release.log" 2>&1; then
  tail -n 40 "$work/release.log"
  echo "FAIL scripts/release --windows with a certificate"
  exit 1
fi
grep '^release ' "$work/release.log"

verified() { osslsigncode verify -CAfile "$cert" -in "$1" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; false; }; }
installer=$(find "$out" -maxdepth 1 -name 'Quenlor_*_x64-setup.exe')
serve=$(find "$out" -maxdepth 1 -name 'quenlor-serve-*-windows-x86_64.exe')
check "the installer verifies" verified "$installer"
check "the development server verifies" verified "$serve"

install_for_user "$wine_run" "$installer"
check "the installed reader verifies" verified "$app_dir/quenlor.exe"
check "the installed uninstaller verifies" verified "$app_dir/uninstall.exe"

# minisign over the published bytes: the signature files beside them, and those the manifest
# carries for each Windows key.
signature_verifies() { minisign -V -q -p "$work/update.pub" -m "$1" -x "$2" >/dev/null; }
check "the installer's signature file verifies" signature_verifies "$installer" "$installer.minisig"
check "the development server's signature file verifies" signature_verifies "$serve" "$serve.minisig"
for platform in windows-x86_64-nsis windows-x86_64; do
  node -e '
    const entry = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).platforms[process.argv[2]];
    process.stdout.write(Buffer.from(entry.signature, "base64"));' "$out/zelk_windows.json" "$platform" \
    >"$work/$platform.minisig"
  check "the manifest's $platform signature verifies over the signed installer" \
    signature_verifies "$installer" "$work/$platform.minisig"
done
[ "$failures" -eq 0 ]
