#!/usr/bin/env bash
# Records the installer kind in an executable: finds the one marker (its prefix followed by 16
# NUL bytes, see src/update/installer_kind.hpp) and writes the kind into those bytes.
#   mark_installer_kind.sh <executable> <deb|portable|nsis|msi>
set -euo pipefail
file=$1 kind=$2
prefix='QUENLOR-INSTALLER-KIND:'
case $kind in deb|portable|nsis|msi) ;; *) echo "mark_installer_kind.sh: unknown kind '$kind'" >&2; exit 1 ;; esac
mapfile -t offsets < <(LC_ALL=C grep -obUaP "${prefix}\\x00{16}" "$file" | cut -d: -f1)
if [ "${#offsets[@]}" -ne 1 ]; then
  echo "mark_installer_kind.sh: expected one unmarked installer-kind marker in $file, found ${#offsets[@]}" >&2
  exit 1
fi
printf '%s' "$kind" | dd of="$file" bs=1 seek=$((offsets[0] + ${#prefix})) conv=notrunc status=none
