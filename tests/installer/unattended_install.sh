#!/usr/bin/env bash
# End to end: `corvinst --unattended DIR` in a private home installs a client that starts, writes
# every line of the installation log, launchers that desktop-file-validate accepts, and an
# uninstaller that removes everything the log names.
#   unattended_install.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export CORVINST_WINDOWS_DIR="$work/lib/corvane-setup"
mkdir -p "$HOME"
dest="$work/dest dir"
fail() { echo "FAILED: $*" >&2; exit 1; }

"$bin/corvinst" --unattended "$dest" >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; fail "corvinst exited $?"; }
cat "$work/out.txt"

version="$("$dest/corvane" --version)"
[[ "$version" == "Corvane 2.50" ]] || fail "corvane --version printed '$version'"
echo "installed client: $version"

log="$dest/install.log"
apps="$XDG_DATA_HOME/applications"
expected=(
    "^\*\*\* Install started: .+$"
    "^AppName: Corvane$"
    "^Copy: $dest/readme.txt$"
    "^Copy: $dest/corvane$"
    "^Copy: $dest/corvane.html$"
    "^Copy: $dest/whatsnew.txt$"
    "^Copy: $dest/sites.ini$"
    "^Copy: $dest/uncorv$"
    "^RegKey: Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Corvane$"
    "^CreateFile: $apps/Corvane.desktop$"
    "^CreateFile: $apps/sendto/Corvane.desktop$"
    "^CreateFile: $dest/corvane.ini$"
    "^CreateFile: $dest/corvane.log$"
    "^CreateFile: $dest/sites.ini$"
    "^\*\*\* Install Completed: .+$"
)
mapfile -t lines < <(tr -d '\r' <"$log")
[[ ${#lines[@]} == ${#expected[@]} ]] || fail "install.log has ${#lines[@]} lines, expected ${#expected[@]}"
for i in "${!expected[@]}"; do
    [[ "${lines[$i]}" =~ ${expected[$i]} ]] || fail "install.log line $((i + 1)): '${lines[$i]}'"
done
echo "install.log: all ${#lines[@]} lines"

desktop-file-validate "$apps/Corvane.desktop" "$apps/sendto/Corvane.desktop" || fail "launchers do not validate"
[[ -z "$(desktop-file-validate "$apps/Corvane.desktop" "$apps/sendto/Corvane.desktop")" ]] || fail "validator hints"
echo "launchers validate"

uninstall="$(grep -i '^UninstallString=' "$XDG_CONFIG_HOME/corvane/registry/HKEY_LOCAL_MACHINE.ini" | cut -d= -f2- | tr -d '\r')"
echo "uninstall entry: $uninstall"
eval "set -- $uninstall"  # the entry quotes paths with blanks
"$@"
for line in "${lines[@]}"; do
    case "$line" in
        "Copy: "* | "CreateFile: "*) path="${line#*: }"; [[ ! -e "$path" ]] || fail "$path is still there" ;;
    esac
done
[[ ! -e "$dest" ]] || fail "$dest is still there"
[[ ! -e "$CORVINST_WINDOWS_DIR" ]] || fail "the uninstaller is still there"
! grep -qi "Uninstall" "$XDG_CONFIG_HOME/corvane/registry/HKEY_LOCAL_MACHINE.ini" || fail "the uninstall entry is still there"
echo "uninstalled: nothing left"
