#!/usr/bin/env bash
# The WebView2 backend's contract: the unchanged quenlor.exe runs under Wine and Xvfb with a
# stand-in WebView2Loader.dll beside it (webview2_double/), which logs every call the program makes
# with its thread and plays a page's part; the checks read that log, standard error and the exit
# status. The prefix is the tests' own, because the cases change its screen scaling (LogPixels).
#   webview2_contract.sh <wine-run> <quenlor.exe> <stand-in WebView2Loader.dll> <prefix> <case>
# Cases: session, geometry (five screens and scalings), placement (kept between runs),
# process-failure, process-failure-repeated (a crashed or hung web view), runtime-missing,
# creation-retry, creation-fails.
set -uo pipefail
wine_run=$1
exe=$2
dll=$3
export QUENLOR_WINEPREFIX=$4 WINEPREFIX=$4
case_name=$5
wineserver=/usr/lib/wine/wineserver
with_display=$(dirname "$0")/../../scripts/with-display
work=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/app"
cp "$exe" "$dll" "$work/app/"
failures=0

check() {  # check DESCRIPTION COMMAND...: one line per check, the case fails if any does
  if "${@:2}"; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    failures=$((failures + 1))
  fi
}
has() { grep -qE -- "$1" "$log"; }
lacks() { ! grep -qE -- "$1" "$log"; }
# The first line matching $1 comes before the first matching $2 (and both are there).
before() { awk -v a="$1" -v b="$2" '$0 ~ a && !x {x = NR} $0 ~ b && !y {y = NR} END {exit !(x && y && x < y)}' "$log"; }
# The first line matching $2 after the line of step $1.
after_step() { awk -v s="step $1" -v p="$2" 'index($0, s) && !seen {seen = 1; next} seen && $0 ~ p {print; exit}' "$log"; }
# The answer the program gave to the request raised right after step $1.
answer_to() {
  local number
  number=$(after_step "$1" 'raise WebResourceRequested request=' | sed -n 's/.*request=\([0-9]*\).*/\1/p')
  [ -n "$number" ] && grep -E "answered request=$number " "$log" | head -n1
}
matches() { grep -qE -- "$2" <<<"$1"; }

# Where window "main"'s placement is kept between runs; every run but the placement case's starts
# without it, as a first start.
placement_file() { compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/com.zelk.desktop/window-main"; }
keep_placement=0

# run_reader WIDTH HEIGHT DPI: one run of the reader on a screen of that size at that scaling
# (96 = 100 %); sets $log, $status and $stderr_text.
run_reader() {
  [ "$keep_placement" = 1 ] || placement_file | xargs -r rm -f
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$3" /f >/dev/null 2>&1
  # A new display for every run: Wine's desktop process, bound to the last one, must end first.
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  runs=$((${runs:-0} + 1))
  log=$work/calls-$runs-$1x$2-$3.log
  : >"$log"
  local error=$work/stderr-$runs-$1x$2-$3.txt
  QUENLOR_WEBVIEW2_LOG="Z:${log//\//\\}" timeout 180 "$with_display" --screen "$1x$2x24" \
    bash -c 'QUENLOR_WINE_DISPLAY=$DISPLAY "$0" "$1" 2>"$2" >/dev/null' "$wine_run" "$work/app/quenlor.exe" "$error"
  status=$?
  stderr_text=$(tr -d '\r' <"$error")
  echo "-- $1x$2 at $3 dpi: status $status"
}

# Every call the program makes comes on the UI thread: all but the runtime's version, a plain
# function the program may ask anywhere (and the stand-in's own dialog watcher).
ui_thread_only() { ! grep -v '^ui ' "$log" | grep -vE ' dialog |GetAvailableCoreWebView2BrowserVersionString' | grep -q .; }

window_inside_work_area() {
  local line
  line=$(grep -m1 'geometry window=' "$log") || return 1
  read -r l t r b wl wt wr wb dpi < <(sed -E 's/.*window=([-0-9]+),([-0-9]+),([-0-9]+),([-0-9]+) work=([-0-9]+),([-0-9]+),([-0-9]+),([-0-9]+) dpi=([0-9]+).*/\1 \2 \3 \4 \5 \6 \7 \8 \9/' <<<"$line")
  echo "   window $l,$t-$r,$b in work area $wl,$wt-$wr,$wb at $dpi dpi"
  [ "$l" -ge "$wl" ] && [ "$t" -ge "$wt" ] && [ "$r" -le "$wr" ] && [ "$b" -le "$wb" ] && [ "$dpi" -eq "$1" ]
}

# The window's outer rectangle ("left,top,right,bottom") in the log's geometry line $1 (1 = first).
window_rect() { grep 'geometry window=' "$log" | sed -n "${1}p" | sed -E 's/.*window=([-0-9,]+) .*/\1/'; }
# The window is centred in its work area (to a pixel of rounding).
centred() {
  local line
  line=$(grep -m1 'geometry window=' "$log") || return 1
  read -r l t r b wl wt wr wb < <(sed -E 's/.*window=([-0-9]+),([-0-9]+),([-0-9]+),([-0-9]+) work=([-0-9]+),([-0-9]+),([-0-9]+),([-0-9]+) .*/\1 \2 \3 \4 \5 \6 \7 \8/' <<<"$line")
  local dx=$(((l - wl) - (wr - r))) dy=$(((t - wt) - (wb - b)))
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
window_size() {
  local rect
  rect=$(window_rect 1)
  IFS=, read -r l t r b <<<"$rect"
  [ $((r - l)) -eq "$1" ] && [ $((b - t)) -eq "$2" ]
}

case $case_name in
  session)
    export QUENLOR_WEBVIEW2_SESSION="get /static/themes/o/js/book.js; invoke app:version {};
      message app:version {}; invoke-without-origin app:version {}; message-without-token app:version {};
      invoke-without-body app:version {};
      invoke open_url {\"url\":\"https://outside.example/\"}; settle;
      alert The copy is saved; settle; confirm Install now?; settle; confirm-cancelled Install later?; settle;
      invoke window:set_theme {\"theme\":\"dark\"}; invoke window:set_theme {\"theme\":\"light\"};
      page https://outside.example/; invoke app:version {}; message app:version {};
      page http://quenlor.localhost/index.html;
      message-then-page open_url {\"url\":\"https://outside.example/\"} http://quenlor.localhost/index.html; wait 1000;
      new-window https://outside.example/other; close"
    run_reader 1920 1080 144
    check "the home page answered from the store as HTML" \
      matches "$(grep -m1 'answered request=1 ' "$log")" 'status=200 type=text/html'
    check "a script answered from the store as JavaScript" \
      matches "$(answer_to 'get /static/themes/o/js/book.js')" 'status=200 type=(text|application)/javascript'
    check "the home page carries the site's policy: scripts from the site alone, the bridge's origin reachable" \
      matches "$(grep -m1 'policy request=1 ' "$log")" "script-src 'self' [^;]*; .*connect-src 'self' http://quenlor-ipc.localhost "
    check "no inline script or event attribute in the policy" lacks "policy request=.*script-src[^;]*'unsafe-inline'"
    check "a script answered with the policy too" \
      test -n "$(after_step 'get /static/themes/o/js/book.js' 'policy request=')"
    check "the policy lets the bridge's invoke out as a scheme request (no silent channel fallback)" \
      lacks "refused by the document's policy"
    check "document scripts registered, with the channel's token, before the first navigation" \
      before 'AddScriptToExecuteOnDocumentCreated completed' 'WebView.Navigate http://quenlor.localhost/'
    check "the message channel is on" has 'Settings.put_IsWebMessageEnabled 1'
    check "a site page's invoke answered" \
      matches "$(answer_to 'invoke app:version {}')" 'status=200 .*allow-origin=http://quenlor.localhost .*body="[0-9.]+"'
    check "a site page's channel message answered" has 'PostWebMessageAsJson \{"id":1,"ok":true,"text":"\\"[0-9.]+\\""\}'
    check "a request without Origin refused without CORS headers, so the page falls back to the channel" \
      matches "$(answer_to 'invoke-without-origin app:version {}')" 'status=403 .*allow-origin=- '
    check "a request that lost its body refused as one without Origin: the page falls back to the channel" \
      matches "$(answer_to 'invoke-without-body app:version {}')" 'status=403 .*allow-origin=- bytes=0 '
    check "a channel message without the run's token refused" has 'PostWebMessageAsJson \{"error":"[^"]+","id":2,"ok":false\}|"id":2,"ok":false'
    check "open_url answered from a worker through a deferral completed on the UI thread" \
      before 'WebResourceRequestedEventArgs.GetDeferral' 'ui [0-9]+ Deferral.Complete'
    check "open_url made a second web view" test "$(grep -c 'Environment.CreateCoreWebView2Controller' "$log")" -eq 2
    check "an outside page's invoke refused, its answer readable by the site origin alone" \
      matches "$(answer_to 'page https://outside.example/')" 'status=400 .*allow-origin=http://quenlor.localhost '
    check "an outside page's channel message gets no answer" lacks '"id":3'
    left=$(after_step 'message-then-page' 'channel message id=' | sed 's/.*id=//')
    check "a call whose document was replaced before the answer: nothing posted into the next document" \
      test -n "$left" -a -z "$(grep -E "PostWebMessageAsJson .*\"id\":$left[,}]" "$log")"
    check "the web engine's own script dialogs off" has 'Settings.put_AreDefaultScriptDialogsEnabled 0'
    check "an alert: the program's dialog, titled Quenlor, with only 确定" \
      has ' dialog title=Quenlor text=The copy is saved buttons=确定$'
    check "a confirmation: the program's dialog with 确定 and 取消" \
      has ' dialog title=Quenlor text=Install now\? buttons=确定,取消$'
    check "the page hears the alert closed and the confirmation accepted, from the UI thread" \
      test "$(grep -cE '^ui [0-9]+ script dialog answered kind=(alert|confirm) accepted=1' "$log")" -eq 2
    check "a confirmation answered with 取消 is not accepted" \
      matches "$(after_step 'confirm-cancelled Install later?' 'Accept|script dialog answered')" 'accepted=0'
    check "the night theme answered" matches "$(answer_to 'invoke window:set_theme {"theme":"dark"}')" 'status=200 '
    check "and darkens the web view's own parts" \
      test -n "$(after_step 'invoke window:set_theme {"theme":"dark"}' 'Profile.put_PreferredColorScheme dark')"
    check "another theme returns them to light" \
      test -n "$(after_step 'invoke window:set_theme {"theme":"light"}' 'Profile.put_PreferredColorScheme light')"
    check "no new window opened for a page" has 'NewWindowRequested handled=1'
    check "every WebView2 call and release on the UI thread" ui_thread_only
    check "every object released: web views closed" test "$(grep -c 'Controller.Close' "$log")" -eq 2
    check "closing the windows ends the reader with status 0" test "$status" -eq 0
    ;;
  geometry)
    for screen in "1366 768 96" "1920 1080 120" "1920 1080 144" "2256 1504 192" "3840 2160 144"; do
      read -r width height dpi <<<"$screen"
      export QUENLOR_WEBVIEW2_SESSION="geometry; focus-elsewhere; focus-back; move 24 16; minimize; restore; close"
      run_reader "$width" "$height" "$dpi"
      check "$width x $height at $dpi dpi: the whole window inside the work area" window_inside_work_area "$dpi"
      check "$width x $height: focus handed to the web view at start" before 'Controller.MoveFocus programmatic' 'session of'
      check "$width x $height: and again when the window is activated" \
        test -n "$(after_step focus-back 'Controller.MoveFocus programmatic')"
      check "$width x $height: the web view told when the window moves" \
        test -n "$(after_step 'move 24 16' 'Controller.NotifyParentWindowPositionChanged')"
      check "$width x $height: the web view hidden while minimised" \
        test -n "$(after_step minimize 'Controller.put_IsVisible 0')"
      check "$width x $height: and shown again" test -n "$(after_step restore 'Controller.put_IsVisible 1')"
      check "$width x $height: status 0 on close" test "$status" -eq 0
    done
    ;;
  placement)
    export QUENLOR_WEBVIEW2_SESSION="geometry; move 100 60; resize 1000 640; geometry; close"
    run_reader 1920 1080 96
    check "the first start: centred in the work area" centred
    moved=$(window_rect 2)
    keep_placement=1
    export QUENLOR_WEBVIEW2_SESSION="geometry; maximize; close"
    run_reader 1920 1080 96
    check "the window reopens where it was closed, at its size ($moved)" test "$(window_rect 1)" = "$moved"
    check "the placement kept as one line of text, with the scaling it was measured at" \
      grep -qxE -- '-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ 1 96' "$(placement_file)"
    export QUENLOR_WEBVIEW2_SESSION="geometry; restore; geometry; move 700 400; close"
    run_reader 1920 1080 96
    check "closed maximised: reopens maximised" grep -q 'geometry window=.* maximized=1' "$log"
    check "and restores to the frame it had" test "$(window_rect 2)" = "$moved"
    export QUENLOR_WEBVIEW2_SESSION="geometry; close"
    run_reader 1366 768 96
    check "closed partly off a larger screen: reopens inside the smaller one's work area" window_inside_work_area 96
    check "at the size it was closed at" window_size 1000 640
    check "status 0 on close" test "$status" -eq 0
    # The screen's scaling changed since: the window keeps its size in logical pixels.
    run_reader 1920 1080 144
    check "closed at 100 %, reopened at 150 %: one and a half times the pixels" window_size 1500 960
    check "kept with the new scaling" grep -qxE -- '-?[0-9]+ -?[0-9]+ 1500 960 [01] 144' "$(placement_file)"
    # A placement written before the scaling was kept reopens as it was.
    printf '100 60 1000 640 0\n' >"$(placement_file)"
    run_reader 1920 1080 144
    check "a placement without its scaling reopens at its size" window_size 1000 640
    # Moved to a monitor at 150 % (the system's WM_DPICHANGED) and closed there: kept with that
    # scaling, and at 100 % it reopens at the size it had in logical pixels.
    placement_file | xargs -r rm -f
    export QUENLOR_WEBVIEW2_SESSION="resize 1000 640; dpi-change 144; geometry; close"
    run_reader 1920 1080 96
    check "told of a monitor at 150 %: the frame takes the size the system suggests" window_size 1500 960
    check "kept with the scaling of that monitor" grep -qxE -- '-?[0-9]+ -?[0-9]+ 1500 960 [01] 144' "$(placement_file)"
    export QUENLOR_WEBVIEW2_SESSION="geometry; close"
    run_reader 1920 1080 96
    check "reopened at 100 %: two thirds of those pixels" window_size 1000 640
    placement_file | xargs -r rm -f
    ;;
  process-failure)
    # A renderer that ended is reloaded; the GPU process's end is WebView2's own business; the
    # browser process's end closes the web view, which is made anew (from a new environment)
    # at the page it showed, without the start's once-only work.
    export QUENLOR_WEBVIEW2_SESSION="page http://quenlor.localhost/index.html; crash render-exited; wait 500;
      crash gpu-exited; wait 500; crash browser-exited; wait 2000; invoke app:version {}; message app:version {}; close"
    run_reader 1366 768 96
    check "a renderer's end: the page reloaded" \
      matches "$(after_step 'crash render-exited' 'WebView.Reload|step ')" 'WebView.Reload http://quenlor.localhost/index.html'
    check "the GPU process's end: neither reloaded nor made anew" \
      matches "$(after_step 'crash gpu-exited' 'WebView.Reload|CreateCoreWebView2|step ')" 'step wait'
    check "the browser process's end: a new environment" \
      matches "$(after_step 'crash browser-exited' 'CreateCoreWebView2|step ')" 'CreateCoreWebView2EnvironmentWithOptions'
    check "and a new web view, from it" \
      test "$(grep -c 'Environment.CreateCoreWebView2Controller$' "$log")" -eq 2 -a -z "$(grep 'refused' "$log")"
    check "with the document scripts again, before it opens the page it showed" \
      test "$(after_step 'crash browser-exited' 'AddScriptToExecuteOnDocumentCreated completed|WebView.Navigate' |
        sed 's/.*WebView\.//')" = "AddScriptToExecuteOnDocumentCreated completed" -a \
      -n "$(after_step 'crash browser-exited' 'WebView.Navigate http://quenlor.localhost/index.html$')"
    check "the new web view answers the bridge" \
      matches "$(answer_to 'invoke app:version {}')" 'status=200 .*body="[0-9.]+"'
    check "and the channel" test -n "$(after_step 'message app:version {}' 'PostWebMessageAsJson \{"id":[0-9]+,"ok":true')"
    check "the set-up hook ran once: one same-window link script" \
      test "$(grep -c 'WebView.ExecuteScript bytes=359$' "$log")" -eq 1
    check "and one startup update check" test "$(grep -c 'Checking for updates' <<<"$stderr_text")" -eq 1
    check "no dialog" lacks ' dialog '
    check "every WebView2 call and release on the UI thread" ui_thread_only
    check "status 0 on close" test "$status" -eq 0
    ;;
  process-failure-repeated)
    # A renderer that keeps hanging: reloaded twice, then the reader's own message, and the window
    # closes (the reader with it).
    export QUENLOR_WEBVIEW2_SESSION="crash render-unresponsive; wait 500; crash render-unresponsive; wait 500;
      crash render-unresponsive; wait 5000; close"
    run_reader 1366 768 96
    check "reloaded after the first two failures" test "$(grep -c 'WebView.Reload' "$log")" -eq 2
    keeps_failing="阅读器的网页显示组件接连出错，已停止重试，这个窗口将关闭。请重新打开阅读器；如果仍然出错，请重新安装 Microsoft Edge WebView2 运行时。 The reader's web view failed again and again, so the reader has stopped trying and closes this window. Open the reader again; if it still fails, reinstall the Microsoft Edge WebView2 Runtime."
    check "the third within a minute: the reader's message, in Chinese and then in English" \
      test "$(grep -m1 ' dialog title=' "$log" | sed 's/.* dialog //' | tr -s ' ')" = \
      "title=Quenlor text=$keeps_failing buttons=OK"
    check "not reloaded again" \
      test -z "$(awk '/raise ProcessFailed/ {n++} n == 3 && /WebView.Reload/' "$log")"
    check "the window closed after it" has 'Controller.Close'
    check "said on standard error" matches "$stderr_text" 'keeps failing'
    check "the reader ends with its window: status 0" test "$status" -eq 0
    ;;
  runtime-missing)
    export QUENLOR_WEBVIEW2_RUNTIME=missing QUENLOR_WEBVIEW2_SESSION=close
    run_reader 1366 768 96
    check "status 101" test "$status" -eq 101
    check "the reason on standard error" matches "$stderr_text" 'WebView2 Runtime is not installed'
    # The dialog's text, its line breaks read as blanks: Chinese first, then English, each
    # followed by where to get the runtime.
    runtime_address=https://go.microsoft.com/fwlink/p/?LinkId=2124703
    runtime_missing="这台电脑没有安装 Microsoft Edge WebView2 运行时，阅读器无法打开。请从下面的地址下载安装，然后重新打开阅读器： $runtime_address The Microsoft Edge WebView2 Runtime is not installed on this computer, so the reader cannot open. Install it from the address below, then open the reader again: $runtime_address"
    check "the reason in a dialog titled Quenlor, in Chinese and then in English, with where to get the runtime" \
      test "$(grep -m1 ' dialog title=' "$log" | sed 's/.* dialog //' | tr -s ' ')" = \
      "title=Quenlor text=$runtime_missing buttons=OK"
    check "no environment asked for" lacks 'CreateCoreWebView2EnvironmentWithOptions'
    ;;
  creation-retry)
    export QUENLOR_WEBVIEW2_CREATION_FAILURES=2 QUENLOR_WEBVIEW2_SESSION=close
    run_reader 1366 768 96
    check "creation tried three times" test "$(grep -c 'CreateCoreWebView2EnvironmentWithOptions' "$log")" -eq 3
    check "the reader starts on the third" before 'environment created' 'WebView.Navigate http://quenlor.localhost/'
    check "no dialog" lacks ' dialog '
    check "status 0 on close" test "$status" -eq 0
    ;;
  creation-fails)
    export QUENLOR_WEBVIEW2_CREATION_FAILURES=1000 QUENLOR_WEBVIEW2_SESSION=close
    run_reader 1366 768 96
    check "creation tried again before giving up" test "$(grep -c 'CreateCoreWebView2EnvironmentWithOptions' "$log")" -ge 3
    check "status 101" test "$status" -eq 101
    check "the reason on standard error" matches "$stderr_text" 'cannot create the WebView2 environment'
    check "the reason in a dialog, with where to get the runtime" \
      has 'dialog title=.* text=.*WebView2 environment.*https://go.microsoft.com/fwlink/p/\?LinkId=2124703'
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed; the stand-in's logs:"
  for file in "$work"/calls-*.log; do
    echo "== $file"
    cat "$file"
  done
  echo "== standard error"
  echo "$stderr_text"
  exit 1
fi
