#!/usr/bin/env bash
# Assembles the portable bundle's folder: the program (stripped and marked as a portable copy),
# its icons, a ready menu entry, the install and uninstall scripts and the README.
#   make_bundle.sh <program> <hicolor icon folder> <version> <bundle folder>
set -euo pipefail
program=$1 icons=$2 version=$3 bundle=$4
here=$(cd "$(dirname "$0")" && pwd)
linux=$(dirname "$here")
root=$(dirname "$(dirname "$linux")")

mkdir -p "$bundle/icons"
cp "$program" "$bundle/quenlor"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$bundle/quenlor"
"$root/packaging/mark_installer_kind.sh" "$bundle/quenlor" portable
chmod 755 "$bundle/quenlor"
cp -r "$icons" "$bundle/icons/"
# A finished entry: install.sh only puts the installed program's full path into it.
sed "s|@QUENLOR_INSTALLED_BINARY@|quenlor|g" "$root/src/app/linux/com.zelk.desktop.desktop.in" \
  >"$bundle/com.zelk.desktop.desktop"
cp "$here/install.sh" "$here/uninstall.sh" "$bundle/"
chmod 755 "$bundle/install.sh" "$bundle/uninstall.sh"
sed "s/@VERSION@/$version/" "$here/README.txt" >"$bundle/README.txt"
