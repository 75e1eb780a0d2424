#!/usr/bin/env bash
# Authenticode as a signed release makes its Windows files: a throwaway code-signing certificate
# made here signs the reader and the development server with packaging/windows/authenticode_sign.sh,
# and the installer script, given the same signing settings as the build passes it, signs the
# uninstaller before packing it and the installer once written. Every file, the uninstaller as
# the installer puts it in place under Wine included, must verify against that certificate
# (osslsigncode verify), and the unsigned program must not.
#   authenticode.sh <wine-run> <installer.nsi> <authenticode_sign.sh> <quenlor.exe> <quenlor-serve.exe>
#                   <WebView2Loader.dll> <icon.ico>
set -uo pipefail
wine_run=$1 nsi=$2 sign=$3 program=$4 serve=$5 loader=$6 icon=$7
. "$(dirname "$0")/checks.sh"
use_own_wine_prefix

cert=$work/signing.pem key=$work/signing.key
make_code_signing_certificate "$cert" "$key" || { echo "cannot make the certificate"; exit 1; }
verified() { osslsigncode verify -CAfile "$cert" -in "$1" >"$work/verify.log" 2>&1; }

cp "$program" "$work/quenlor.exe"
cp "$serve" "$work/quenlor-serve.exe"
"$sign" "$cert" "$key" "$work/quenlor.exe" || { echo "cannot sign the reader"; exit 1; }
"$sign" "$cert" "$key" "$work/quenlor-serve.exe" || { echo "cannot sign the development server"; exit 1; }
makensis -V1 -DVERSION=31.36.0 -DPROGRAM="$work/quenlor.exe" -DLOADER="$loader" -DICON="$icon" \
  -DOUTFILE="$work/setup.exe" -DAUTHENTICODE_SIGN="$sign" -DAUTHENTICODE_CERT="$cert" \
  -DAUTHENTICODE_KEY="$key" -DAUTHENTICODE_TIMESTAMP= "$nsi" || { echo "cannot make the signed installer"; exit 1; }

unverified() { ! verified "$1"; }
check "the unsigned program does not verify" unverified "$program"
check "the reader verifies" verified "$work/quenlor.exe"
check "the development server verifies" verified "$work/quenlor-serve.exe"
check "the installer verifies" verified "$work/setup.exe"

install_for_user "$wine_run" "$work/setup.exe"
check "the installed uninstaller verifies" verified "$app_dir/uninstall.exe"
check "the installed reader is the signed one" cmp -s "$work/quenlor.exe" "$app_dir/quenlor.exe"
[ "$failures" -eq 0 ]
