#!/usr/bin/env bash
# The update flow of the Windows build under Wine, end to end without the window: a loopback
# HTTPS server (certificate from a test CA, named "localhost") serves a manifest and an NSIS
# installer signed with minisign; update_probe.exe checks, downloads, verifies, writes the
# installer to the temporary folder and starts it with the update flow's parameters; the
# installer puts the new program in place and starts it with the arguments after /ARGS. The
# "new program" is the platform probe, which writes its arguments down. A second run against an
# installer whose signature does not match must stop before anything is started.
# Runs under an X server (scripts/with-display): the passive mode shows its progress window.
#   update.sh <wine-run> <update_probe.exe> <probe installer> <probe.exe> <make_update_materials.sh>
set -uo pipefail
wine_run=$1 update_probe=$2 probe_setup=$3 probe=$4 make_materials=$5
. "$(dirname "$0")/checks.sh"
use_own_wine_prefix
export QUENLOR_WINE_DISPLAY=${DISPLAY:-}

"$make_materials" "$work/pki" >/dev/null || { echo "cannot make the test materials"; exit 1; }
site=$work/site
mkdir -p "$site"
cp "$probe_setup" "$site/Quenlor_31.37.0_x64-setup.exe"
cp "$probe_setup" "$site/tampered.exe"
printf 'X' >>"$site/tampered.exe"
minisign -S -s "$work/pki/key.sec" -m "$site/Quenlor_31.37.0_x64-setup.exe" \
  -t "$(printf 'timestamp:%s\tfile:Quenlor_31.37.0_x64-setup.exe\tversion:31.37.0' "$(date +%s)")" >/dev/null ||
  { echo "cannot sign"; exit 1; }
serve_https "$site" "$work/pki/server.pem" "$work/pki/server.key"
port=$served_port
manifest() {  # manifest <file served> <name>: a manifest whose signature is the real installer's
  node -e '
    const fs = require("node:fs");
    const [site, port, served, name] = process.argv.slice(1);
    const signature = fs.readFileSync(`${site}/Quenlor_31.37.0_x64-setup.exe.minisig`).toString("base64");
    fs.writeFileSync(`${site}/${name}`, JSON.stringify({ version: "31.37.0", notes: "Fixes",
      pub_date: "2026-12-01T00:00:00Z",
      platforms: { "windows-x86_64-nsis": { url: `https://localhost:${port}/${served}`, signature } } }));
  ' "$site" "$port" "$1" "$2"
}
manifest Quenlor_31.37.0_x64-setup.exe latest.json
manifest tampered.exe tampered.json

make_wine_prefix "$wine_run"
record_webview2_runtime "$wine_run"
app_dir=$QUENLOR_WINEPREFIX/drive_c/users/$USER/AppData/Local/Programs/Quenlor
report=$work/report.txt
pubkey=$(cat "$work/pki/pubkey.b64")
ca=$(windows_path "$work/pki/ca.pem")

# A tampered installer: refused after the download, nothing started or installed.
output=$(timeout 120 "$wine_run" "$update_probe" "https://localhost:$port/tampered.json" "$pubkey" "$ca" 31.36.0 2>&1 | tr -d '\r')
echo "$output" | sed 's/^/  tampered: /'
check "tampered installer: refused with the signature failure" grep -q '^failure: .*signature' <<<"$output"
check "tampered installer: nothing installed" test ! -e "$app_dir"

# The probe's output goes to a file: the installer it starts must not hold the test's pipe.
rm -f "$report"
timeout 120 "$wine_run" "$update_probe" "https://localhost:$port/latest.json" "$pubkey" "$ca" 31.36.0 \
  "$(windows_path "$report")" "x y" 中文 >"$work/update.txt" 2>&1
output=$(tr -d '\r' <"$work/update.txt")
echo "$output" | sed 's/^/  update: /'
started=0
wait_for 90 grep -sqx 'done' "$report" || { started=1; end_hung_wine_step "no new program within 90 s"; }
check "update: the newer version found" grep -qx 'update 31.37.0' <<<"$output"
check "update: the download verified" grep -qE '^verified [0-9]+ bytes$' <<<"$output"
check "update: the installer started passive, restarting, as an update" \
  grep -qE '^parameters /P /R /UPDATE /ARGS ' <<<"$output"
check "update: the shell's clean-up ran before the end" grep -qx 'clean-up' <<<"$output"
check "update: the new program started with the arguments after /ARGS" test "$started" -eq 0
check "update: the new program in place" cmp -s "$probe" "$app_dir/quenlor.exe"
check "update: arguments passed as given" test "$(cat "$report" 2>/dev/null)" = $'x y\n中文\ndone'
[ "$failures" -eq 0 ]
