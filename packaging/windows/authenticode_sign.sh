#!/bin/sh
# Signs a Windows program in place with Authenticode (SHA-256), so that Windows names its
# publisher instead of warning about an unknown one. Used by the build for the reader, the
# development server, and by makensis for the uninstaller and the installer it writes.
#   authenticode_sign.sh <certificate chain (PEM)> <private key (PEM)> <file> [<timestamp URL>]
# With a timestamp server (RFC 3161) the signature stays valid after the certificate expires.
set -eu
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 <certificate> <key> <file> [<timestamp URL>]" >&2; exit 2; }
cert=$1 key=$2 file=$3 timestamp=${4:-}
signed="$file.signing"
set -- sign -certs "$cert" -key "$key" -h sha256 -n Quenlor
[ -n "$timestamp" ] && set -- "$@" -ts "$timestamp"
if ! osslsigncode "$@" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
  cat "$signed.log" >&2
  rm -f "$signed" "$signed.log"
  echo "authenticode_sign: cannot sign $file" >&2
  exit 1
fi
rm -f "$signed.log"
mv "$signed" "$file"
