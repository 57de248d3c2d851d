#!/usr/bin/env bash
# bench/panes/remote_listing.sh [BUILD_DIR] — a 100,000-entry folder on a loopback vsftpd, listed
# by curl (raw LIST) and by the remote pane (listed, parsed, shown, sorted), alternating, ROUNDS
# rounds (default 3). Prints the medians and the ratios:
#   pane/curl   the pane's time from the listing request to the rows painted, over curl's whole run
#   whole/curl  the pane program's whole run (start, window, login, listing) over curl's
#   after last byte  the pane's time from the end of the data to the rows painted (what the
#               work done while the lines arrive leaves over)
#   memory      resident memory of the listed pane above the empty, logged-in window
# NAMES=mixed gives the files random mixed-case names, so the server's order (by bytes) is not
# the pane's (by locale, ignoring case) and the pane sorts by collation keys; the default names
# (file000000.dat, ...) arrive already in the pane's order.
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

state=$(mktemp -d "${TMPDIR:-/tmp}/corvane-panes-bench.XXXXXX")
cleanup() { "$repo/scripts/peers/down" "$state" >/dev/null 2>&1 || true; rm -rf "$state"; }
trap cleanup EXIT
"$repo/scripts/peers/up" "$state" >/dev/null
info=$state/vsftpd.info
[[ -f $info ]] || { echo "remote_listing.sh: vsftpd did not start (see $state)" >&2; exit 2; }
value() { sed -n "s/^$1=//p" "$info"; }
port=$(value port); user=$(value user); pass=$(value password); root=$(value user_root)

python3 - "$root/big" "$count" "$names" <<'PY'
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
chmod -R a+rX "$root/big"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
curl_ms=(); pane_ms=(); whole_ms=(); rss_delta=(); tail_ms=(); rows=0
for ((r = 1; r <= rounds; r++)); do
    start=$(date +%s%N)
    curl -s "ftp://$user:$pass@127.0.0.1:$port/big/" -o "$state/list.txt"
    curl_ms+=($(( ($(date +%s%N) - start) / 1000000 )))
    start=$(date +%s%N)
    line=$(QT_QPA_PLATFORM=offscreen "$bench" 127.0.0.1 "$port" "$user" "$pass" /big)
    whole_ms+=($(( ($(date +%s%N) - start) / 1000000 )))
    pane_ms+=($(sed -n 's/.*list_ms=\([0-9]*\).*/\1/p' <<<"$line"))
    received=$(sed -n 's/.*received_ms=\([0-9]*\).*/\1/p' <<<"$line")
    tail_ms+=($(( ${pane_ms[-1]} - received )))
    rows=$(sed -n 's/.*rows=\([0-9]*\).*/\1/p' <<<"$line")
    empty=$(sed -n 's/.*rss_empty_kib=\([0-9]*\).*/\1/p' <<<"$line")
    listed=$(sed -n 's/.*rss_listed_kib=\([0-9]*\).*/\1/p' <<<"$line")
    rss_delta+=($(( (listed - empty) / 1024 )))
done
c=$(printf '%s\n' "${curl_ms[@]}" | median)
p=$(printf '%s\n' "${pane_ms[@]}" | median)
w=$(printf '%s\n' "${whole_ms[@]}" | median)
m=$(printf '%s\n' "${rss_delta[@]}" | median)
t=$(printf '%s\n' "${tail_ms[@]}" | median)
echo "entries: $(wc -l <"$state/list.txt") listed by curl, $rows rows in the pane"
echo "curl ${c} ms | pane ${p} ms | pane program whole run ${w} ms"
awk -v p="$p" -v w="$w" -v c="$c" 'BEGIN { printf "pane/curl %.2f (target <= 1.05) | whole/curl %.2f\n", p / c, w / c }'
echo "after the last byte: ${t} ms of the pane's ${p} ms"
echo "memory above the empty window: ${m} MiB (target <= 20)"
