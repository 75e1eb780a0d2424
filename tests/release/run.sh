#!/usr/bin/env bash
# The release stage of scripts/test: makes two releases with scripts/release and a test key,
# version A (31.36.0) and version B (31.37.0), checks A's packages (lintian, AppStream, desktop
# entry, install and removal with apt), then runs the update tests in the real window under
# Xvfb: A, installed from its portable bundle or its Debian package, updates to B.
#
# Both releases are builds that allow WebDriver automation, with the update endpoints on loopback
# ports, the end-to-end test CA, and a stand-in for the system's package installer that installs
# with apt-get directly (this stage runs as root on a disposable machine); otherwise they are
# made exactly as a maker makes a release. With the end-to-end build's settings, most of their
# objects come from the compiler cache.
#   tests/release/run.sh <log folder>     (prints TAP; the caller counts "# pass" / "# fail")
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
logs=$1
work="$root/build-release-e2e"
materials="$work/update-materials"
# The site packed by build/ (QUENLOR_RELEASE_SITE_DIR names another, for a run without build/).
site_dir=${QUENLOR_RELEASE_SITE_DIR:-$(sed -n "s/^QUENLOR_PACKED_SITE_DIR:INTERNAL=//p" build/CMakeCache.txt)}
pack_cache=${QUENLOR_RELEASE_PACK_CACHE:-$root/build/pack-cache}
mkdir -p "$work"

[ "$(id -u)" -eq 0 ] || { echo "release stage: needs root to install the Debian package (CI runs as root)" >&2; exit 1; }
tests/e2e/make_update_materials.sh "$materials" >/dev/null

# The stand-in installer: records the package it was handed, then installs it as the system's
# installer would after the user's consent.
stand_in="$work/deb-installer-stand-in"
cat >"$stand_in" <<EOF
#!/bin/sh
cp "\$1" "$work/handed-to-installer.deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "\$1" >"$work/stand-in-apt.log" 2>&1
echo \$? >"$work/stand-in-status"
EOF
chmod 755 "$stand_in"

release() {  # <version> <output folder> [secret key] [more scripts/release options...]
  rm -rf "$2"
  scripts/release --key "${3:-$materials/key.sec}" --out "$2" --build-dir "$work/build" --allow-dirty \
    --notes "Fixes" --base-url "https://127.0.0.1:$QUENLOR_RELEASE_UPDATE_PORT" "${@:4}" -- \
    -DQUENLOR_VERSION_STRING="$1" -DQUENLOR_AUTOMATION=ON -DQUENLOR_BUILD_SITE=OFF \
    -DQUENLOR_SITE_DIR="$site_dir" -DQUENLOR_PACK_CACHE="$pack_cache" \
    -DQUENLOR_UPDATE_ENDPOINTS="https://127.0.0.1:$QUENLOR_RELEASE_UPDATE_PORT/zelk_windows.json;https://127.0.0.1:$QUENLOR_RELEASE_FALLBACK_PORT/zelk_windows.json" \
    -DQUENLOR_UPDATE_PUBKEY="$(cat "$materials/pubkey.b64")" -DQUENLOR_UPDATE_EXTRA_CA="$materials/ca.pem" \
    -DQUENLOR_DEB_INSTALLER="$stand_in"
}

start=$(date +%s)
release 31.36.0 "$work/A" >"$logs/release-a.log" 2>&1 || { tail -n 40 "$logs/release-a.log" >&2; exit 1; }
echo "# release A: $(( $(date +%s) - start )) s"
# B also lists a Windows installer made elsewhere (a stand-in file here: the Windows stage of
# scripts/test builds and tests the real one).
windows_installer="$work/windows/Quenlor_31.37.0_x64-setup.exe"
mkdir -p "$(dirname "$windows_installer")"
printf 'MZ stand-in for the Windows installer of 31.37.0\n' >"$windows_installer"
release 31.37.0 "$work/B" "" --add "windows-x86_64-nsis=$windows_installer" --add "windows-x86_64=$windows_installer" \
  >"$logs/release-b.log" 2>&1 || { tail -n 40 "$logs/release-b.log" >&2; exit 1; }

# A key that is not the compiled-in key's pair must stop the release before anything is built.
before_refusal=$(stat -c %Y "$work/build/quenlor")
other="$work/other-key"
rm -rf "$other" && mkdir -p "$other"
minisign -G -W -f -p "$other/key.pub" -s "$other/key.sec" >/dev/null
if release 31.36.0 "$work/refused" "$other/key.sec" >"$logs/release-refused.log" 2>&1 ||
   ! grep -q "is not the pair of" "$logs/release-refused.log"; then
  echo "not ok 1 - a secret key that is not the compiled-in key's pair is refused"
  cat "$logs/release-refused.log" >&2
  refused=1
else
  echo "ok 1 - a secret key that is not the compiled-in key's pair is refused"
  refused=0
fi
rm -rf "$work/refused"
[ "$(stat -c %Y "$work/build/quenlor")" = "$before_refusal" ] || echo "# the refused release rebuilt the program" >&2

# Windows files without an Authenticode certificate, unless asked for explicitly: refused before
# anything is built.
if release 31.36.0 "$work/refused" "" --windows >"$logs/release-unsigned.log" 2>&1 ||
   ! grep -q "refusing to release unsigned Windows files" "$logs/release-unsigned.log"; then
  echo "not ok 3 - a Windows release without an Authenticode certificate is refused"
  cat "$logs/release-unsigned.log" >&2
  unsigned_refused=0
else
  echo "ok 3 - a Windows release without an Authenticode certificate is refused"
  unsigned_refused=1
fi
rm -rf "$work/refused"

if tests/install/check_deb.sh "$work/A/quenlor_31.36.0_amd64.deb" >"$logs/check-deb.log" 2>&1; then
  echo "ok 2 - the Debian package passes lintian and AppStream, installs and removes cleanly"
  sed 's/^/# /' "$logs/check-deb.log"
  deb_ok=1
else
  echo "not ok 2 - the Debian package passes lintian and AppStream, installs and removes cleanly"
  cat "$logs/check-deb.log" >&2
  deb_ok=0
fi

QUENLOR_RELEASE_A="$work/A" QUENLOR_RELEASE_B="$work/B" QUENLOR_RELEASE_WORK="$work" \
QUENLOR_E2E_BUILD_DIR="$work/build" "$root/scripts/with-display" --screen 1920x1080x24 dbus-run-session -- \
  node --test --test-reporter=tap --test-concurrency=1 tests/release/*.test.mjs | tee "$logs/release-e2e.log"
# The three checks above join the node tests' counts.
passed=$((1 - refused + deb_ok + unsigned_refused))
echo "# pass $(( $(grep -E '^# pass [0-9]+' "$logs/release-e2e.log" | tail -n1 | awk '{print $3}') + passed ))"
echo "# fail $(( $(grep -E '^# fail [0-9]+' "$logs/release-e2e.log" | tail -n1 | awk '{print $3}') + 3 - passed ))"
