#!/usr/bin/env bash
# Makes the independent test vectors of the archive decoders in OUTDIR:
#   - sample files made here from a fixed seed (text, binary, runs, empty, one byte, exactly 4,096
#     and 8,192 bytes, 10 MB random),
#   - for each, the -lh1- (LZHUF) and -lh5- streams written by the LHA library of libjlha-java
#     (WriteLha.java), and an LHA archive of each stream that lhasa, a second reader, must test
#     clean,
#   - OUTDIR/vectors.txt: one line "METHOD FILE" per vector.
#   make_vectors.sh OUTDIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$1"
for tool in java lhasa python3; do
    command -v "$tool" >/dev/null || { echo "make_vectors: $tool is missing (packages default-jdk-headless lhasa)" >&2; exit 1; }
done
[[ -f /usr/share/java/jlha.jar ]] || { echo "make_vectors: /usr/share/java/jlha.jar is missing (package libjlha-java)" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out/data"
python3 - "$out/data" <<'PY'
import os, random, sys
d = sys.argv[1]
rng = random.Random(19)
words = "the quick brown fox jumps over lazy dogs while an ftp client lists remote folders and queues files".split()
def text(n):
    s = []
    size = 0
    while size < n:
        w = rng.choice(words) + (" " if rng.random() < 0.9 else "\r\n")
        s.append(w)
        size += len(w)
    return "".join(s).encode()[:n]
files = {
    "text.txt": text(200_000),
    "binary.bin": bytes((i * 7 + (i >> 9)) & 0xFF if i % 5 else rng.randrange(256) for i in range(150_000)),
    "runs.bin": b"".join(bytes([rng.randrange(4)]) * rng.randrange(1, 700) for _ in range(600)),
    "empty.bin": b"",
    "one.bin": b"Z",
    "exact4096.txt": text(4096),
    "exact8192.txt": text(8192),
    "random10m.bin": rng.randbytes(10 * 1000 * 1000),
}
for name, data in files.items():
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)
PY

cd "$out/data"
names=(text.txt binary.bin runs.bin empty.bin one.bin exact4096.txt exact8192.txt random10m.bin)
: >"$out/vectors.txt"
for method in -lh1- -lh5-; do
    java -cp /usr/share/java/jlha.jar "$here/WriteLha.java" "$method" "${names[@]}"
    tag="${method//-/}"
    for name in "${names[@]}"; do
        if ! lhasa t "$name.$tag.lzh" >"$name.$tag.lhasa" 2>&1 || ! grep -q "Tested" "$name.$tag.lhasa"; then
            echo "make_vectors: lhasa rejects $name.$tag.lzh:" >&2
            cat "$name.$tag.lhasa" >&2
            exit 1
        fi
        echo "$tag $name" >>"$out/vectors.txt"
    done
done
echo "made $(wc -l <"$out/vectors.txt") vectors in $out"
