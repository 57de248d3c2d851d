#!/usr/bin/env bash
# bench/panes/remote_listing.sh [BUILD_DIR] — a 100,000-entry folder on a loopback FTP server,
# listed by curl (raw LIST) and by the remote pane (listed, parsed, shown, sorted), alternating,
# ROUNDS rounds (default 3). Prints the medians and the ratios:
#   pane/curl   the pane's time from the listing request to the rows painted, over curl's whole run
#   whole/curl  the pane program's whole run (start, window, login, listing) over curl's
#   after last byte  the pane's time from the end of the data to the rows painted (what the
#               work done while the lines arrive leaves over)
#   memory      resident memory of the listed pane above the empty, logged-in window, half a
#               second after the rows were painted (and right when they were painted)
# NAMES=mixed gives the files random mixed-case names, so the server's order (by bytes) is not
# the pane's (by locale, ignoring case) and the pane sorts by collation keys; the default names
# (file000000.dat, ...) arrive already in the pane's order.
# The ratio depends on the server: against a slow one the pane has time to spare. SERVER=fastest
# (the default) first lists the folder PROBES times (default 3) with curl from each of the
# project's servers (vsftpd, pureftpd, proftpd, pyftpdlib) and measures against the one with the
# lowest median; SERVER=vsftpd (or another name) takes that one. The server used and its own time
# for the listing (curl's median) are printed.
# Servers come from scripts/peers/up in a private state folder and are stopped by it (by PID).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-$repo/build}
bench=$build/bin/panes-bench
rounds=${ROUNDS:-3}
count=${COUNT:-100000}
names=${NAMES:-ordered}
for tool in "$bench" curl python3; do
    command -v "$tool" >/dev/null || { echo "remote_listing.sh: $tool is missing" >&2; exit 2; }
done

server=${SERVER:-fastest}
probes=${PROBES:-3}

state=$(mktemp -d "${TMPDIR:-/tmp}/corvane-panes-bench.XXXXXX")
cleanup() { "$repo/scripts/peers/down" "$state" >/dev/null 2>&1 || true; rm -rf "$state"; }
trap cleanup EXIT
"$repo/scripts/peers/up" "$state" >/dev/null
value() { sed -n "s/^$2=//p" "$state/$1.info"; }
candidates=()
if [[ $server == fastest ]]; then
    for name in vsftpd pureftpd proftpd pyftpdlib; do
        [[ -f $state/$name.info ]] && candidates+=("$name")
    done
else
    candidates=("$server")
fi
[[ ${#candidates[@]} -gt 0 && -f $state/${candidates[0]}.info ]] \
    || { echo "remote_listing.sh: ${candidates[0]:-no server} did not start (see $state)" >&2; exit 2; }

# The folder is written once and hard-linked into every candidate's user folder.
first_root=$(value "${candidates[0]}" user_root)
python3 - "$first_root/big" "$count" "$names" <<'PY'
import os, random, sys
folder, count, names = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(folder, exist_ok=True)
rng = random.Random(7)
letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
for i in range(count):
    if names == "mixed":
        base = "".join(rng.choice(letters) for _ in range(rng.randint(6, 18))) + f"{i}"
    else:
        base = f"file{i:06d}.dat"
    with open(os.path.join(folder, base), "wb") as f:
        f.write(b"x" * (i % 4096))
PY
chmod -R a+rX "$first_root/big"
for name in "${candidates[@]:1}"; do
    root=$(value "$name" user_root)
    cp -al "$first_root/big" "$root/big"
    chown -R --reference="$root" "$root/big"
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
curl_run() { # server -> milliseconds; the listing in $state/list.txt
    local start
    start=$(date +%s%N)
    curl -s "ftp://$(value "$1" user):$(value "$1" password)@127.0.0.1:$(value "$1" port)/big/" -o "$state/list.txt"
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}
if [[ ${#candidates[@]} -gt 1 ]]; then
    best=; best_ms=
    for name in "${candidates[@]}"; do
        runs=()
        for ((i = 0; i < probes; i++)); do runs+=($(curl_run "$name")); done
        ms=$(printf '%s\n' "${runs[@]}" | median)
        entries=$(wc -l <"$state/list.txt")
        echo "server $name: curl ${ms} ms for $entries lines (runs: ${runs[*]})"
        if [[ $entries -ge $count ]] && { [[ -z $best ]] || (( ms < best_ms )); }; then best=$name; best_ms=$ms; fi
    done
    [[ -n $best ]] || { echo "remote_listing.sh: no server listed the folder whole" >&2; exit 2; }
    server=$best
else
    server=${candidates[0]}
fi
port=$(value "$server" port); user=$(value "$server" user); pass=$(value "$server" password)

curl_ms=(); pane_ms=(); whole_ms=(); rss_delta=(); rss_shown=(); tail_ms=(); rows=0
for ((r = 1; r <= rounds; r++)); do
    curl_ms+=($(curl_run "$server"))
    start=$(date +%s%N)
    line=$(QT_QPA_PLATFORM=offscreen "$bench" 127.0.0.1 "$port" "$user" "$pass" /big)
    whole_ms+=($(( ($(date +%s%N) - start) / 1000000 )))
    pane_ms+=($(sed -n 's/.*list_ms=\([0-9]*\).*/\1/p' <<<"$line"))
    received=$(sed -n 's/.*received_ms=\([0-9]*\).*/\1/p' <<<"$line")
    tail_ms+=($(( ${pane_ms[-1]} - received )))
    rows=$(sed -n 's/.*rows=\([0-9]*\).*/\1/p' <<<"$line")
    empty=$(sed -n 's/.*rss_empty_kib=\([0-9]*\).*/\1/p' <<<"$line")
    listed=$(sed -n 's/.*rss_listed_kib=\([0-9]*\).*/\1/p' <<<"$line")
    settled=$(sed -n 's/.*rss_settled_kib=\([0-9]*\).*/\1/p' <<<"$line")
    rss_shown+=($(( listed - empty )))
    rss_delta+=($(( ${settled:-$listed} - empty )))
done
c=$(printf '%s\n' "${curl_ms[@]}" | median)
p=$(printf '%s\n' "${pane_ms[@]}" | median)
w=$(printf '%s\n' "${whole_ms[@]}" | median)
m=$(printf '%s\n' "${rss_delta[@]}" | median)
t=$(printf '%s\n' "${tail_ms[@]}" | median)
ms=$(printf '%s\n' "${rss_shown[@]}" | median)
echo "server: $server (its own time for the listing: curl ${c} ms)"
echo "entries: $(wc -l <"$state/list.txt") listed by curl, $rows rows in the pane"
echo "curl ${c} ms | pane ${p} ms | pane program whole run ${w} ms"
awk -v p="$p" -v w="$w" -v c="$c" 'BEGIN { printf "pane/curl %.2f (target <= 1.05) | whole/curl %.2f\n", p / c, w / c }'
echo "after the last byte: ${t} ms of the pane's ${p} ms"
awk -v m="$m" -v s="$ms" 'BEGIN { printf "memory above the empty window: %.1f MiB settled (target <= 20), %.1f MiB when painted\n", m / 1024, s / 1024 }'
