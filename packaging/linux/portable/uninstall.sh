#!/bin/sh
# Removes what install.sh put into ~/.local and the web engine's cache the reader made in
# ~/.cache/com.zelk.desktop. The reading settings and positions the reader keeps in
# ~/.local/share/com.zelk.desktop stay unless --purge is given.
set -eu
bin_dir="$HOME/.local/bin"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}"
cache_dir="${XDG_CACHE_HOME:-$HOME/.cache}"

rm -f "$bin_dir/quenlor" "$bin_dir/.quenlor.new" "$data_dir/applications/com.zelk.desktop.desktop"
find "$data_dir/icons/hicolor" -path '*/apps/com.zelk.desktop.png' -delete 2>/dev/null || true
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data_dir/applications" || true
rm -rf "$cache_dir/com.zelk.desktop"
if [ "${1:-}" = "--purge" ]; then
  rm -rf "$data_dir/com.zelk.desktop"
fi
rm -f "$bin_dir/quenlor-uninstall"
echo "Quenlor is removed."
