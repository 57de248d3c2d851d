#!/usr/bin/env bash
# LZHUF (-lh1-) and LH5 expansion against lhasa on the same 100 MB (text, binary and runs mixed).
# The streams are written once by the LHA library of libjlha-java; then each round, in turns,
# lhasa extracts the archive to standard output and bench_expand expands the raw stream to
# standard output, both into /dev/null. Prints the median times and the ratio ours / lhasa
# (target at most 1.0).
#   bench/installer/expand_vs_lhasa.sh [BUILD_DIR]   (ROUNDS=3, SIZE_MB=100)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${ROUNDS:-3}"
size_mb="${SIZE_MB:-100}"
work="${BENCH_WORK:-$(mktemp -d)}"
cmake --build "$build" --target bench_expand >/dev/null

data="$work/data.bin"
if [[ ! -f "$data" ]]; then
    python3 - "$data" "$size_mb" <<'PY'
import random, sys
rng = random.Random(5)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(3000)]
target = int(sys.argv[2]) * 1000 * 1000
with open(sys.argv[1], "wb") as f:
    size = 0
    while size < target:
        kind = rng.random()
        if kind < 0.6:
            chunk = b" ".join(rng.choice(words) for _ in range(2000)) + b"\r\n"
        elif kind < 0.85:
            chunk = rng.randbytes(8192)
        else:
            chunk = bytes([rng.randrange(256)]) * rng.randint(100, 20000)
        f.write(chunk[: target - size])
        size += len(chunk[: target - size])
PY
fi
size="$(stat -c %s "$data")"
for method in -lh1- -lh5-; do
    tag="${method//-/}"
    if [[ ! -f "$data.$tag.lzh" ]]; then
        echo "writing $tag stream with the LHA library ..." >&2
        java -cp /usr/share/java/jlha.jar "$root/tests/installer/vectors/WriteLha.java" "$method" "$data"
    fi
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
for tag in lh1 lh5; do
    ours=() theirs=()
    for ((round = 0; round < rounds; round++)); do
        # Turn the order each round so neither side always runs on a warmer machine.
        for side in $( ((round % 2 == 0)) && echo "ours lhasa" || echo "lhasa ours"); do
            start="$(now)"
            if [[ $side == ours ]]; then
                "$build/bin/bench_expand" "$tag" "$data.$tag.raw" "$size" >/dev/null 2>&1
                ours+=("$(awk -v a="$(now)" -v b="$start" "BEGIN {print a - b}")")
            else
                lhasa p "$data.$tag.lzh" >/dev/null 2>&1
                theirs+=("$(awk -v a="$(now)" -v b="$start" "BEGIN {print a - b}")")
            fi
        done
    done
    o="$(printf '%s\n' "${ours[@]}" | median)"
    t="$(printf '%s\n' "${theirs[@]}" | median)"
    printf '%s  %s MB  corvane %.3f s  lhasa %.3f s  ratio %.2f\n' "$tag" "$((size / 1000000))" "$o" "$t" "$(awk -v a="$o" -v b="$t" "BEGIN {print a / b}")"
done
