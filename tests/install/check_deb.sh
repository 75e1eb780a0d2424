#!/usr/bin/env bash
# Checks a Debian package of the reader as Debian's tools see it, then installs and removes it
# with apt on this machine (needs root; CI's machine is disposable).
#   check_deb.sh <package.deb>
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

# lintian: no errors. The warnings left are printed so a change in them shows in the log.
lintian --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1 || true
grep -q '^E: ' "$work/lintian.txt" && { cat "$work/lintian.txt" >&2; fail "lintian reports errors"; }
echo "lintian: $(grep -c '^W: ' "$work/lintian.txt" || true) warnings"
grep '^W: ' "$work/lintian.txt" || true

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -f "$deb" Depends | grep -q 'libwebkit2gtk-4.1-0' || fail "Depends does not name WebKitGTK: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-noto-cjk' || fail "Depends does not name the Chinese fonts: $(dpkg-deb -f "$deb" Depends)"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.zelk.desktop.metainfo.xml"
desktop-file-validate "$work/root/usr/share/applications/com.zelk.desktop.desktop"
# Readers of Chinese find the reader under a name and summary in their own script.
for lang in zh_CN zh_TW; do
  for key in Name Comment; do
    grep -q "^$key\[$lang\]=" "$work/root/usr/share/applications/com.zelk.desktop.desktop" || fail "the desktop entry has no $key[$lang]"
  done
  for element in name summary; do
    grep -q "<$element xml:lang=\"$lang\">" "$work/root/usr/share/metainfo/com.zelk.desktop.metainfo.xml" ||
      fail "the metainfo has no $element for $lang"
  done
done
grep -qx 'Exec=/usr/bin/quenlor' "$work/root/usr/share/applications/com.zelk.desktop.desktop" || fail "the desktop entry does not start /usr/bin/quenlor"
for size in 16 22 24 32 36 48 64 72 96 128 192 256; do
  icon="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/com.zelk.desktop.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
done
LC_ALL=C grep -qaF 'QUENLOR-INSTALLER-KIND:deb' "$work/root/usr/bin/quenlor" || fail "the program is not marked as installed from a Debian package"

export DEBIAN_FRONTEND=noninteractive
dpkg-query -W quenlor >/dev/null 2>&1 && fail "quenlor is installed already; remove it first"
apt-get install -y -q "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install failed"; }
[ "$(dpkg-query -W -f='${Status}' quenlor)" = "install ok installed" ] || fail "not installed after apt-get install"
[ -x /usr/bin/quenlor ] || fail "no /usr/bin/quenlor after installing"
cmp -s /usr/bin/quenlor "$work/root/usr/bin/quenlor" || fail "/usr/bin/quenlor is not the packaged program"
apt-get remove --purge -y -q quenlor >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove failed"; }
dpkg-query -W quenlor >/dev/null 2>&1 && [ "$(dpkg-query -W -f='${Status}' quenlor)" != "not-installed" ] &&
  fail "still known to dpkg after removal: $(dpkg-query -W -f='${Status}' quenlor)"
for path in /usr/bin/quenlor /usr/share/applications/com.zelk.desktop.desktop /usr/share/metainfo/com.zelk.desktop.metainfo.xml \
            /usr/share/doc/quenlor /usr/share/icons/hicolor/48x48/apps/com.zelk.desktop.png; do
  [ ! -e "$path" ] || fail "$path is left after removal"
done
echo "installed and removed cleanly with apt"
