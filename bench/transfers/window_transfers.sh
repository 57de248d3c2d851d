#!/usr/bin/env bash
# bench/transfers/window_transfers.sh [BUILD_DIR] — downloads through the real main window
# (offscreen, its engine, queue, meter, statistics and panes) against other clients on the same
# loopback vsftpd, alternating in each of ROUNDS rounds (default 3). Prints the medians and:
#   tree    a tree of 2,000 files of 1-8 KiB in 20 folders: window / wget -r (target <= 1.0),
#           every file compared with the server's
#   folder  10,000 files in one folder: the time per file in the last tenth of the batch over
#           the first tenth (target <= 1.3)
#   big     one 1 GiB file: window throughput / corvane-bench get (target >= 0.9)
# PARTS=tree,folder,big chooses the parts. RT=1 runs the server and every client under round-robin
# real-time priority (chrt -r 1), so that compilers on a shared machine do not decide the figures.
# Servers come from scripts/peers/up in a private state folder and are stopped by it (by PID).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-$repo/build}
win=$build/bin/window-transfer-bench
get=$build/bin/corvane-bench
rounds=${ROUNDS:-3}
parts=${PARTS:-tree,folder,big}
for tool in "$win" "$get" wget python3; do
    command -v "$tool" >/dev/null || { echo "window_transfers.sh: $tool is missing" >&2; exit 2; }
done

state=$(mktemp -d "${TMPDIR:-/tmp}/corvane-xfer-bench.XXXXXX")
cleanup() { "$repo/scripts/peers/down" "$state" >/dev/null 2>&1 || true; rm -rf "$state"; }
trap cleanup EXIT
"$repo/scripts/peers/up" "$state" >/dev/null
info=$state/vsftpd.info
[[ -f $info ]] || { echo "window_transfers.sh: vsftpd did not start (see $state)" >&2; exit 2; }
value() { sed -n "s/^$1=//p" "$info"; }
port=$(value port); user=$(value user); pass=$(value password); root=$(value user_root)
url="ftp://$user:$pass@127.0.0.1:$port"
rt=()
if [[ ${RT:-0} == 1 ]]; then
    rt=(chrt -r 1)
    chrt -r -p 1 "$(value pid)" >/dev/null
fi

python3 - "$root" "$parts" <<'PY'
import os, random, sys
root, parts = sys.argv[1], sys.argv[2].split(",")
rng = random.Random(11)
if "tree" in parts:
    # Not "tree": the peers' own test tree is there, four more files.
    for d in range(20):
        folder = os.path.join(root, "bench-tree", f"dir{d:02d}")
        os.makedirs(folder, exist_ok=True)
        for i in range(100):
            with open(os.path.join(folder, f"f{i:03d}.dat"), "wb") as f:
                f.write(rng.randbytes(rng.randint(1024, 8192)))
if "folder" in parts:
    folder = os.path.join(root, "flat")
    os.makedirs(folder, exist_ok=True)
    for i in range(10000):
        with open(os.path.join(folder, f"file{i:05d}.dat"), "wb") as f:
            f.write(b"y" * (512 + i % 1024))
if "big" in parts:
    with open(os.path.join(root, "big.bin"), "wb") as f:
        f.truncate(1 << 30)
PY
chmod -R a+rX "$root"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
run_window() { QT_QPA_PLATFORM=offscreen "${rt[@]}" "$win" 127.0.0.1 "$port" "$user" "$pass" "$1" "$2"; }

if [[ ,$parts, == *,tree,* ]]; then
    w_ms=(); g_ms=(); ratios=()
    for ((r = 1; r <= rounds; r++)); do
        rm -rf "$state/w" "$state/g"; mkdir -p "$state/w" "$state/g"
        start=$(now_ms)
        "${rt[@]}" wget -q -r -nH -P "$state/g" "$url/bench-tree/"
        g_ms+=($(( $(now_ms) - start )))
        line=$(run_window bench-tree "$state/w")
        w_ms+=($(field total_ms "$line"))
        [[ $(field files "$line") == 2000 ]] || { echo "tree: the window received $(field files "$line") files" >&2; exit 1; }
        diff -r "$root/bench-tree" "$state/w/bench-tree" >/dev/null || { echo "tree: the window's copy differs" >&2; exit 1; }
        diff -r "$root/bench-tree" "$state/g/bench-tree" >/dev/null || { echo "tree: wget's copy differs" >&2; exit 1; }
        ratios+=($(awk -v w="${w_ms[-1]}" -v g="${g_ms[-1]}" 'BEGIN { printf "%.3f", w / g }'))
    done
    w=$(printf '%s\n' "${w_ms[@]}" | median); g=$(printf '%s\n' "${g_ms[@]}" | median)
    echo "tree (2,000 files, 20 folders): window ${w} ms | wget -r ${g} ms (runs: window ${w_ms[*]}; wget ${g_ms[*]})"
    echo "tree window/wget, median of the rounds' ratios $(printf '%s\n' "${ratios[@]}" | median) (target <= 1.0) (rounds: ${ratios[*]}), every file identical"
fi

if [[ ,$parts, == *,folder,* ]]; then
    ratios=()
    for ((r = 1; r <= rounds; r++)); do
        rm -rf "$state/w"; mkdir -p "$state/w"
        line=$(run_window flat "$state/w")
        first=$(field first_ms_per_file "$line"); last=$(field last_ms_per_file "$line")
        [[ $(ls "$state/w/flat" | wc -l) == 10000 ]] || { echo "folder: files missing" >&2; exit 1; }
        ratios+=($(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.3f", b / a }'))
        echo "folder round $r: $line"
    done
    m=$(printf '%s\n' "${ratios[@]}" | median)
    echo "folder (10,000 files): last/first time per file ${m} (target <= 1.3) (runs: ${ratios[*]})"
fi

if [[ ,$parts, == *,big,* ]]; then
    w_ms=(); c_ms=()
    for ((r = 1; r <= rounds; r++)); do
        rm -rf "$state/w" "$state/c.bin"; mkdir -p "$state/w"
        start=$(now_ms)
        "${rt[@]}" "$get" get "$url/big.bin" "$state/c.bin"
        c_ms+=($(( $(now_ms) - start )))
        rm -f "$state/c.bin"
        line=$(run_window big.bin "$state/w")
        w_ms+=($(field total_ms "$line"))
        [[ $(stat -c %s "$state/w/big.bin") == $((1 << 30)) ]] || { echo "big: wrong size" >&2; exit 1; }
    done
    w=$(printf '%s\n' "${w_ms[@]}" | median); c=$(printf '%s\n' "${c_ms[@]}" | median)
    echo "big (1 GiB): window ${w} ms | corvane-bench get ${c} ms (runs: window ${w_ms[*]}; get ${c_ms[*]})"
    awk -v w="$w" -v c="$c" 'BEGIN { printf "big window throughput / corvane-bench %.2f (target >= 0.9)\n", c / w }'
fi
