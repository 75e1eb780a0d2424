#!/usr/bin/env bash
# The portable bundle as a reader meets it: made by make_bundle.sh from a built program, it holds
# a finished menu entry (no template) and a README naming the packages it needs; install.sh
# puts the program and an entry naming it into a throw-away home, and uninstall removes them
# with the web engine's cache. A program whose library is missing is not installed: install.sh
# names the library and the package that holds it.
#   check_portable.sh <build dir>
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_portable: $*" >&2; exit 1; }

icons="$work/hicolor"
for size in 32x32 128x128; do
  mkdir -p "$icons/$size/apps"
  cp "$root/icons/$size.png" "$icons/$size/apps/com.zelk.desktop.png"
done

bundle="$work/bundle"
"$root/packaging/linux/portable/make_bundle.sh" "$build/quenlor" "$icons" 31.36.0 "$bundle"
[ -z "$(find "$bundle" -name '*.in')" ] || fail "the bundle holds a template: $(find "$bundle" -name '*.in')"
desktop-file-validate "$bundle/com.zelk.desktop.desktop"
grep -qF 'sudo apt install libwebkit2gtk-4.1-0' "$bundle/README.txt" || fail "the README names no packages to install"
grep -q '系统需要' "$bundle/README.txt" || fail "the README has no Chinese part"

home="$work/home"
mkdir -p "$home"
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
"$bundle/install.sh" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install.sh failed"; }
entry="$XDG_DATA_HOME/applications/com.zelk.desktop.desktop"
desktop-file-validate "$entry"
grep -qx "Exec=$home/.local/bin/quenlor" "$entry" || fail "the installed entry does not name the installed program"
grep -qx "TryExec=$home/.local/bin/quenlor" "$entry" || fail "the installed entry's TryExec does not name the installed program"
[ -x "$home/.local/bin/quenlor" ] || fail "no installed program"

mkdir -p "$XDG_CACHE_HOME/com.zelk.desktop/WebKitCache" "$XDG_DATA_HOME/com.zelk.desktop"
"$home/.local/bin/quenlor-uninstall" >/dev/null
for gone in "$home/.local/bin/quenlor" "$entry" "$XDG_CACHE_HOME/com.zelk.desktop"; do
  [ ! -e "$gone" ] || fail "$gone is left after uninstalling"
done
[ -d "$XDG_DATA_HOME/com.zelk.desktop" ] || fail "the reading settings went without --purge"

# A program that needs a library the system lacks (built against one, which is then removed).
cat >"$work/gone.c" <<'C'
int gone(void) { return 0; }
C
cat >"$work/program.c" <<'C'
int gone(void);
__attribute__((used)) static const char marker[] = "QUENLOR-INSTALLER-KIND:\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
int main(void) { return gone() + marker[0] - 'Q'; }
C
cc -shared -fPIC -Wl,-soname,libsodium.so.99 -o "$work/libsodium.so.99" "$work/gone.c"
cc -o "$work/program" "$work/program.c" "$work/libsodium.so.99"
rm "$work/libsodium.so.99"
lacking="$work/lacking"
"$root/packaging/linux/portable/make_bundle.sh" "$work/program" "$icons" 31.36.0 "$lacking"
if "$lacking/install.sh" >"$work/lacking.log" 2>&1; then fail "install.sh installed a program that cannot start"; fi
grep -q 'libsodium.so.99' "$work/lacking.log" || { cat "$work/lacking.log" >&2; fail "install.sh did not name the missing library"; }
grep -q 'sudo apt install libsodium23' "$work/lacking.log" || { cat "$work/lacking.log" >&2; fail "install.sh did not name the package"; }
[ ! -e "$home/.local/bin/quenlor" ] || fail "install.sh installed the program anyway"
echo "portable bundle ok"
