#!/usr/bin/env bash
# Installs the reader from a build folder into a throw-away prefix and staging folder, then checks
# what a desktop needs: the program, a valid desktop entry that starts it from where it was
# installed, and the icons the entry names.
#   check_install.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # <install root> <prefix the entry must name>
  local root=$1 prefix=$2 entry
  entry="$root/share/applications/com.zelk.desktop.desktop"
  [ -x "$root/bin/quenlor" ] || { echo "no program in $root/bin" >&2; exit 1; }
  desktop-file-validate "$entry"
  grep -qx "Exec=$prefix/bin/quenlor" "$entry" || { echo "Exec does not name $prefix/bin/quenlor:" >&2; cat "$entry" >&2; exit 1; }
  for size in 32x32 128x128 256x256; do
    local icon="$root/share/icons/hicolor/$size/apps/com.zelk.desktop.png"
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "not a PNG: $icon" >&2; exit 1; }
  done
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check "$work/prefix" "$work/prefix"
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
check "$work/stage/usr" /usr
echo "install layout ok"
