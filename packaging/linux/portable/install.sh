#!/bin/sh
# Installs the reader for the current user, without root: the program into ~/.local/bin, the
# menu entry and icons into ~/.local/share, and quenlor-uninstall beside the program.
# Run it from the unpacked bundle: ./install.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin_dir="$HOME/.local/bin"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}"

[ -f "$here/quenlor" ] || { echo "install.sh: no quenlor program beside this script" >&2; exit 1; }
mkdir -p "$bin_dir" "$data_dir/applications"

# Written beside the target and renamed over it, so a running reader keeps its old file.
cp "$here/quenlor" "$bin_dir/.quenlor.new"
chmod 755 "$bin_dir/.quenlor.new"
mv -f "$bin_dir/.quenlor.new" "$bin_dir/quenlor"
cp "$here/uninstall.sh" "$bin_dir/quenlor-uninstall"
chmod 755 "$bin_dir/quenlor-uninstall"

(cd "$here/icons" && find hicolor -name com.zelk.desktop.png) | while read -r icon; do
  mkdir -p "$data_dir/icons/$(dirname "$icon")"
  cp "$here/icons/$icon" "$data_dir/icons/$icon"
done

# The menu entry names the installed program by its full path: ~/.local/bin is not on every
# desktop session's PATH.
sed "s|@QUENLOR_INSTALLED_BINARY@|$bin_dir/quenlor|g" "$here/com.zelk.desktop.desktop.in" \
  >"$data_dir/applications/com.zelk.desktop.desktop"
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data_dir/applications" || true
command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data_dir/icons/hicolor/index.theme" ] &&
  gtk-update-icon-cache -q "$data_dir/icons/hicolor" || true

echo "Quenlor is installed: start it from your menu or with $bin_dir/quenlor"
echo "To remove it later: $bin_dir/quenlor-uninstall"
