#!/usr/bin/env bash
# The built program, hidden to the tray the way "&Hide" hides it, must end with its settings
# saved: once on SIGTERM, once from the tray menu's "&Exit". It runs under a virtual X display with
# a real notification area (trayer) and is driven with real key presses and clicks (xdotool).
#
#   exit_while_hidden.sh PATH_TO_CORVANE
set -u
corvane="$1"

need=(xvfb-run trayer xdotool)
for tool in "${need[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        if [[ "${CI:-}" == true ]]; then
            echo "missing $tool (CI installs it: scripts/lib/setup.sh)" >&2
            exit 1
        fi
        echo "SKIP: $tool is not installed (apt-get install xvfb trayer xdotool)"
        exit 0
    fi
done

if [[ -z "${DISPLAY:-}" || "${CORVANE_INNER:-}" != 1 ]]; then
    exec env CORVANE_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work="$(mktemp -d)"
tray_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null
    [[ -n "$tray_pid" ]] && kill -TERM "$tray_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits (bounded) until the command succeeds.
wait_for() {
    local tries="$1"
    shift
    for ((i = 0; i < tries; ++i)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

trayer --edge top --align right --widthtype request --height 32 --SetDockType false --expand false \
    >"$work/trayer.log" 2>&1 &
tray_pid=$!
wait_for 100 xdotool search --class trayer || fail "the notification area did not start"

main_window() { xdotool search --onlyvisible --name '^Corvane 2\.50' | head -n 1; }
visible() { [[ -n "$(main_window)" ]]; }
process_alive() { kill -0 "$app_pid" 2>/dev/null; }
process_gone() { ! process_alive; }

# Starts the program in its own data folder and hides it with Ctrl+H ("&Hide").
start_and_hide() {
    local home="$1"
    mkdir -p "$home"
    CORVANE_HOME="$home" HOME="$home" QT_QPA_PLATFORM=xcb "$corvane" >"$home/out.log" 2>&1 &
    app_pid=$!
    wait_for 200 visible || fail "the window did not appear"
    local window
    window="$(main_window)"
    # Without a window manager focus is set directly; bounded, as --sync waits for it.
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    sleep 0.3
    xdotool key --clearmodifiers ctrl+h
    wait_for 50 bash -c "! xdotool search --onlyvisible --name '^Corvane 2\.50' | grep -q ." \
        || fail "Ctrl+H did not hide the window"
    process_alive || fail "the program ended when it was hidden"
}

check_saved() {
    local ini="$1/corvane.ini"
    [[ -f "$ini" ]] || fail "no settings file was written"
    grep -q '^Version=2.50' "$ini" || fail "the close sequence did not save the settings"
    # Closed while hidden: not the active window, so the state is 2.
    grep -q '^WindowState=2' "$ini" || fail "the window state was not saved as hidden"
}

# 1. SIGTERM while hidden.
start_and_hide "$work/term"
kill -TERM "$app_pid"
wait_for 50 process_gone || fail "still running 5 s after SIGTERM while hidden"
app_pid=""
check_saved "$work/term"
echo "ok: SIGTERM ends the hidden program"

# 2. "&Exit" from the tray icon's menu while hidden.
start_and_hide "$work/tray"
# The program's icon is the small window of its class that the notification area embedded.
icon=""
for w in $(xdotool search --class corvane); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if ((WIDTH > 4 && WIDTH <= 64 && HEIGHT > 4 && HEIGHT <= 64)); then
        icon="$w"
        break
    fi
done
[[ -n "$icon" ]] || fail "no tray icon was shown"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 1
xdotool key --clearmodifiers e
wait_for 50 process_gone || fail "still running 5 s after the tray menu's Exit while hidden"
app_pid=""
check_saved "$work/tray"
echo "ok: the tray menu's Exit ends the hidden program"
