#!/usr/bin/env bash
# The NSIS installer under Wine, in a Wine prefix and home folder of this test's own:
#  1. a silent install (/S) puts the program, the loader, the uninstaller, both shortcuts and the
#     uninstall entry in place, and the installed program carries the installer-kind mark "nsis";
#  2. an update as the update flow starts it ("/P /R /UPDATE /ARGS ...") replaces the program,
#     leaves the shortcuts as the user left them, keeps the user's data and starts the new
#     program with the arguments after /ARGS (the "new version" here is a probe that writes
#     down its arguments);
#  3. an update while the old program still holds its file waits for it to let go, without
#     asking (the program held by hold_file.exe until the installer's window is up);
#  4. the uninstaller removes everything the installer put in place and keeps the user's data.
# The prefix has a WebView2 Runtime, so no installer downloads one (webview2_runtime.sh tests
# that step). Runs under an X server (scripts/with-display): the passive mode shows its progress window.
#   installer.sh <wine-run> <Quenlor_..._x64-setup.exe> <probe installer> <probe.exe> <hold_file.exe>
set -uo pipefail
wine_run=$1 setup=$2 probe_setup=$3 probe=$4 hold_file=$5
. "$(dirname "$0")/checks.sh"
use_own_wine_prefix
export QUENLOR_WINE_DISPLAY=${DISPLAY:-}
registry_has_entry() {
  "$wine_run" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.zelk.desktop' /v DisplayVersion 2>/dev/null |
    tr -d '\r' | grep -q 'DisplayVersion'
}
registry_lacks_entry() { ! registry_has_entry; }
make_wine_prefix "$wine_run"
record_webview2_runtime "$wine_run"
user_dir=$QUENLOR_WINEPREFIX/drive_c/users/$USER
app_dir=$user_dir/AppData/Local/Programs/Quenlor
menu_link=$user_dir/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Quenlor.lnk
desktop_link=$user_dir/Desktop/Quenlor.lnk
user_data=$user_dir/AppData/Local/com.zelk.desktop

# 1. Silent install.
check "silent install: the installer ended" run_bounded 120 "$wine_run" "$setup" /S
check "silent install: program in place" test -f "$app_dir/quenlor.exe"
check "silent install: WebView2 loader in place" test -f "$app_dir/WebView2Loader.dll"
check "silent install: uninstaller in place" test -f "$app_dir/uninstall.exe"
check "silent install: Start-menu shortcut" test -f "$menu_link"
check "silent install: desktop shortcut" test -f "$desktop_link"
check "silent install: uninstall entry registered" registry_has_entry
check "silent install: installed program marked nsis" \
  grep -qa 'QUENLOR-INSTALLER-KIND:nsis' "$app_dir/quenlor.exe"
cp "$app_dir/quenlor.exe" "$work/reader.exe"

# 2. Update as the update flow starts it; the user has removed the desktop shortcut and the web
#    view has stored data.
mkdir -p "$user_data/EBWebView" && echo "reading positions" >"$user_data/EBWebView/Local State"
rm -f "$desktop_link"
report=$work/report.txt
check "update: the installer ended" \
  run_bounded 120 "$wine_run" "$probe_setup" /P /R /UPDATE /ARGS "$(windows_path "$report")" "x y" 中文
check "update: the program replaced" cmp -s "$probe" "$app_dir/quenlor.exe"
check "update: the new program started with the arguments after /ARGS" \
  wait_for 60 grep -qx 'done' "$report"
check "update: arguments passed as given" test "$(cat "$report" 2>/dev/null)" = $'x y\n中文\ndone'
check "update: the removed desktop shortcut stays removed" test ! -e "$desktop_link"
check "update: Start-menu shortcut kept" test -f "$menu_link"
check "update: user data kept" test -f "$user_data/EBWebView/Local State"

# 3. Update while the old program still holds its file: before, the installer asked
#    Abort/Retry/Ignore and waited for a click (the timeout ends it).
held=$work/held release=$work/release
"$wine_run" "$hold_file" "$(windows_path "$app_dir/quenlor.exe")" "$(windows_path "$held")" "$(windows_path "$release")" &
holder=$!
wait_for 60 test -e "$held"
timeout 90 "$wine_run" "$setup" /P /UPDATE &
installer=$!
installer_window() { xwininfo -root -tree | grep -q '"Quenlor'; }
wait_for 60 installer_window
sleep 2  # the installer's first attempt meets the held file
touch "$release"
wait "$installer"
check "update over a running program: the installer waited and ended well" test $? -eq 0
check "update over a running program: the program replaced" cmp -s "$work/reader.exe" "$app_dir/quenlor.exe"
wait "$holder"

# 4. Uninstall (the uninstaller runs a copy of itself from the temporary folder and returns).
check "uninstall: the uninstaller ended" run_bounded 120 "$wine_run" "$(windows_path "$app_dir")\\uninstall.exe" /S
check "uninstall: program folder removed" wait_for 60 test ! -e "$app_dir"
check "uninstall: Start-menu shortcut removed" test ! -e "$menu_link"
check "uninstall: uninstall entry removed" registry_lacks_entry
check "uninstall: user data kept" test -f "$user_data/EBWebView/Local State"
[ "$failures" -eq 0 ]
