#!/usr/bin/env bash
# bench/ceiling.sh [BUILD_DIR] — how fast a 1 GiB file moves at all between this machine's
# loopback FTP servers and a client, beside what corvane-bench, lftp and curl do with it.
#
# Starts the project's peers (scripts/peers/up, its own state folder) and puts a sparse 1 GiB
# file in each server's user folder (vsftpd, pure-ftpd, proftpd, pyftpdlib). Then, ROUNDS times
# (default 3), for each server and in turn:
#   get null     ftp-ceiling receiving into one buffer and dropping it: what the server and the
#                loopback can send, with no file written
#   get splice   ftp-ceiling splicing into a local file through a 1 MiB pipe: the least work a
#                client can do to put the bytes in a file
#   get corvane  corvane-bench get to a local file
#   get lftp     lftp get to a local file
#   put zero     ftp-ceiling sending from one zeroed buffer: what the server can take
#   put corvane  corvane-bench put of a 1 GiB local file
#   put curl     curl -T of the same file
# and prints the median wall time, MiB/s and CPU seconds of each (the client's CPU only), per
# server, so a target stated against a peer tool can be read against what the server allows.
# SERVERS="vsftpd proftpd" limits the servers. Stops the peers by their PIDs.
#
# Run it under round-robin real-time priority on a shared machine: `chrt -r 1 bench/ceiling.sh`.
# Disk: ~3 GiB free in TMPDIR. Needs root (the peers), curl, lftp.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build}
bench=$build/bin/corvane-bench
ceiling=$build/bin/ftp-ceiling
rounds=${ROUNDS:-3}
read -r -a servers <<<"${SERVERS:-vsftpd pureftpd proftpd pyftpdlib}"
for tool in "$bench" "$ceiling" curl lftp /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "ceiling.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-ceiling.XXXXXX")
chmod 755 "$work" # the peers that drop their privileges write below it
state=$work/peers
cleanup() {
    [[ -d $state ]] && "$here/../scripts/peers/down" "$state" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

"$here/../scripts/peers/up" "$state" >"$work/peers.log" 2>&1 || { cat "$work/peers.log" >&2; exit 1; }
info() { sed -n "s/^$2=//p" "$state/$1.info"; }
for server in "${servers[@]}"; do
    [[ -f $state/$server.info ]] || { echo "ceiling.sh: $server did not start" >&2; cat "$work/peers.log" >&2; exit 1; }
    truncate -s 1G "$(info "$server" user_root)/huge.bin"
    chmod 644 "$(info "$server" user_root)/huge.bin"
done
mkdir -p "$work/local"
truncate -s 1G "$work/local/upload.bin"
cat "$work/local/upload.bin" >/dev/null
target=$work/local/got.bin

results=$work/results
: >"$results"
TIMEFORMAT='%R %U %S'
run() { # server what command...
    local server=$1 what=$2
    shift 2
    rm -f "$target" "$(info "$server" user_root)"/up-*.bin
    sync
    if ! { time timeout 300 "$@" >"$work/out" 2>"$work/err"; } 2>"$work/t"; then
        echo "ceiling.sh: $server $what failed:" >&2
        cat "$work/err" >&2
        exit 1
    fi
    read -r wall user sys <"$work/t"
    echo "$server $what $wall $user $sys" >>"$results"
}
for round in $(seq "$rounds"); do
    for server in "${servers[@]}"; do
        port=$(info "$server" port)
        url=ftp://ftptest:ftptest@127.0.0.1:$port
        # The page cache holds the server's file after the first read: every tool reads it warm.
        cat "$(info "$server" user_root)/huge.bin" >/dev/null
        # The order turns each round: on a virtual machine the run after another's file writes
        # may find the memory they freed already handed back to the host.
        steps=("get null" "get splice" "get corvane" "get lftp" "put zero" "put corvane" "put curl")
        turn=$(((round - 1) % ${#steps[@]}))
        for step in "${steps[@]:$turn}" "${steps[@]:0:$turn}"; do
            case $step in
            "get null") run "$server" "$step" "$ceiling" get 127.0.0.1 "$port" ftptest ftptest huge.bin null ;;
            "get splice") run "$server" "$step" "$ceiling" get 127.0.0.1 "$port" ftptest ftptest huge.bin "$target" ;;
            "get corvane") run "$server" "$step" "$bench" get "$url/huge.bin" "$target" ;;
            "get lftp") run "$server" "$step" lftp -c "set ftp:ssl-allow no; set net:max-retries 1; set xfer:clobber on; open -u ftptest,ftptest ftp://127.0.0.1:$port; get huge.bin -o $target" ;;
            "put zero") run "$server" "$step" "$ceiling" put 127.0.0.1 "$port" ftptest ftptest up-zero.bin zero:1073741824 ;;
            "put corvane") run "$server" "$step" "$bench" put "$work/local/upload.bin" "$url/up-corvane.bin" ;;
            "put curl") run "$server" "$step" curl -sS --fail -T "$work/local/upload.bin" "$url/up-curl.bin" ;;
            esac
        done
        echo "round $round: $server done" >&2
    done
done
rm -f "$target"

/usr/bin/python3 - "$results" <<'EOF'
import statistics, sys
rows = {}
order = ["get null", "get splice", "get corvane", "get lftp", "put zero", "put corvane", "put curl"]
for line in open(sys.argv[1]):
    server, op, what, wall, user, system = line.split()
    rows.setdefault((server, f"{op} {what}"), []).append((float(wall), float(user) + float(system)))
print("server     operation     wall(s)   MiB/s  cpu(s)   (medians; 1 GiB; client CPU only)")
for (server, what), runs in sorted(rows.items(), key=lambda item: (list(dict.fromkeys(k[0] for k in rows)).index(item[0][0]), order.index(item[0][1]))):
    wall = statistics.median(w for w, _ in runs)
    cpu = statistics.median(c for _, c in runs)
    print(f"{server:10} {what:12} {wall:8.3f} {1024 / wall:7.0f} {cpu:7.3f}")
EOF
