#!/bin/sh
# Installs the reader for the current user, without root: the program into ~/.local/bin, the
# menu entry and icons into ~/.local/share, and quenlor-uninstall beside the program.
# Run it from the unpacked bundle: ./install.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin_dir="$HOME/.local/bin"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}"

[ -f "$here/quenlor" ] || { echo "install.sh: no quenlor program beside this script" >&2; exit 1; }

# A program whose libraries are missing would not start from the menu either: name the missing
# ones (with the Debian 12 package that holds each) and install nothing.
package_of() {
  case $1 in
    libwebkit2gtk-4.1.so.*) echo libwebkit2gtk-4.1-0 ;;
    libjavascriptcoregtk-4.1.so.*) echo libjavascriptcoregtk-4.1-0 ;;
    libsoup-3.0.so.*) echo libsoup-3.0-0 ;;
    libgtk-3.so.* | libgdk-3.so.*) echo libgtk-3-0 ;;
    libglib-2.0.so.* | libgobject-2.0.so.* | libgio-2.0.so.*) echo libglib2.0-0 ;;
    libcurl.so.4*) echo libcurl4 ;;
    libsodium.so.*) echo libsodium23 ;;
    libzip.so.*) echo libzip4 ;;
    libbrotli*.so.*) echo libbrotli1 ;;
    libicu*.so.72*) echo libicu72 ;;
    libssl.so.3* | libcrypto.so.3*) echo libssl3 ;;
    *) echo "$1" ;;
  esac
}
command -v ldd >/dev/null 2>&1 || { echo "install.sh: ldd is missing (Debian package libc-bin)" >&2; exit 1; }
missing=$(ldd "$here/quenlor" 2>/dev/null | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found.*/\1/p' | sort -u)
if [ -n "$missing" ]; then
  packages=$(for library in $missing; do package_of "$library"; done | sort -u | tr '\n' ' ')
  {
    echo "install.sh: Quenlor cannot start on this system; these libraries are missing:"
    for library in $missing; do echo "  $library"; done
    echo "On Debian 12 install them with:"
    echo "  sudo apt install ${packages% }"
    echo "Nothing was installed."
  } >&2
  exit 1
fi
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
sed -e "s|^Exec=.*|Exec=$bin_dir/quenlor|" -e "s|^TryExec=.*|TryExec=$bin_dir/quenlor|" \
  "$here/com.zelk.desktop.desktop" >"$data_dir/applications/com.zelk.desktop.desktop"
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data_dir/applications" || true
command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data_dir/icons/hicolor/index.theme" ] &&
  gtk-update-icon-cache -q "$data_dir/icons/hicolor" || true

echo "Quenlor is installed: start it from your menu or with $bin_dir/quenlor"
echo "To remove it later: $bin_dir/quenlor-uninstall"
