#!/usr/bin/env bash
# bench/transfer.sh [BUILD_DIR] — the FTP engine against curl and lftp on one loopback vsftpd.
#
# Starts its own vsftpd on 127.0.0.1 (anonymous, with an upload folder) over a data set of
# a 1 GiB file, a 2,000-file tree (1-8 KiB files in 20 folders) and a 100,000-entry folder; then
# runs, alternating in each round, corvane-bench, curl and lftp for
#   get   download of the 1 GiB file to a local file (target deleted before each run)
#   put   upload of the 1 GiB file
#   list  LIST of the 100,000-entry folder
#   list5 the same folder listed 5 times in one session (curl: five addresses in one command,
#         lftp: five ls in one session); with list in the same round it gives the cost of one
#         more listing apart from each program's start-up and login: (list5 - list) / 4
#   sget  FTPS download of the 1 GiB file (explicit TLS, protected data; corvane-bench and curl)
#   sput  FTPS upload of the 1 GiB file
# and, for get and put, ftp-ceiling (bench/ceiling: the least work a client can do: splice into
# the file through a 1 MiB pipe; one blocking sendfile of the whole file), which shows how far any client could
# go against this server in the same round. It prints, per operation, corvane-bench against the
# best peer: throughput ratio (best peer's wall time / ours; >= 1.0 is as fast or faster) and CPU
# ratio (our CPU per GiB / best peer's; <= 1.0 is as cheap or cheaper), and the ceiling's ratios
# against the same peer (what no client could beat here). Medians of ROUNDS rounds (default 3), and the median of each
# round's own ratio (the runs of one round are next to each other, so a load that comes and goes
# touches both sides of a ratio alike). OPS="sget sput" runs only the named operations. Stops
# vsftpd by its PID.
#
# On a shared machine give the whole measurement round-robin real-time priority, so short-lived
# processes of others cannot land inside one side of a pair: `chrt -r 1 bench/transfer.sh`
# (vsftpd and the clients inherit it; the kernel still keeps 5 % of the time for the rest).
#
# Needs root (vsftpd's config must be root's), vsftpd, curl, lftp, openssl, /usr/bin/python3. Disk: ~2.5 GiB free
# in TMPDIR (the uploaded and downloaded copies).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build}
bench=$build/bin/corvane-bench
ceiling=$build/bin/ftp-ceiling
rounds=${ROUNDS:-3}
read -r -a ops <<<"${OPS:-get put list sget sput}"
# Debian's interpreter: a python3 earlier on PATH may be a slow-starting shim.
py=/usr/bin/python3
for tool in "$bench" "$ceiling" /usr/sbin/vsftpd curl lftp "$py"; do
    command -v "$tool" >/dev/null || { echo "transfer.sh: $tool is missing" >&2; exit 2; }
done
[[ $(id -u) -eq 0 ]] || { echo "transfer.sh: run as root (vsftpd wants a root-owned config)" >&2; exit 2; }
id ftp >/dev/null 2>&1 || { echo "transfer.sh: the system user ftp (from the vsftpd package) is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-transfer.XXXXXX")
server_pid=
stop_server() {
    if [[ -n $server_pid ]]; then
        # vsftpd's session processes are children of the listener: stop them by PID first.
        for child in $(ps -o pid= --ppid "$server_pid" 2>/dev/null); do kill "$child" 2>/dev/null || true; done
        kill "$server_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$server_pid" 2>/dev/null || true
        server_pid=
    fi
}
cleanup() { stop_server; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 1' INT TERM

# ---- data set -------------------------------------------------------------------------------
root=$work/anon              # anonymous root: not writable, as vsftpd demands
mkdir -p "$root/incoming" "$work/empty" "$work/local"
chown ftp:ftp "$root/incoming"
truncate -s 1G "$root/big.bin"            # sparse: the server reads it at memory speed
chmod 644 "$root/big.bin"
truncate -s 1G "$work/local/upload.bin"
# The tree and the large folder only when the listing is measured (100,000 files take a while).
[[ " ${ops[*]} " == *" list"* ]] && "$py" - "$root" <<'EOF'
import os, sys
root = sys.argv[1]
tree = os.path.join(root, "tree")
seed = 12345
block = bytes(range(256)) * 33  # 8,448 bytes, rotated per file
for d in range(20):
    folder = os.path.join(tree, f"dir{d:02d}")
    os.makedirs(folder)
    for f in range(100):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        size = 1024 + seed % (7 * 1024 + 1)
        with open(os.path.join(folder, f"file{f:03d}.dat"), "wb") as out:
            out.write((block[f:] + block[:f])[:size])
many = os.path.join(root, "many")
os.makedirs(many)
for i in range(100_000):
    os.close(os.open(os.path.join(many, f"entry-{i:06d}.txt"), os.O_CREAT | os.O_WRONLY, 0o644))
EOF

# Read both 1 GiB files once: the first reader of a file pays for filling the page cache, and
# that must not be whichever tool happens to run first.
cat "$root/big.bin" "$work/local/upload.bin" >/dev/null

# A certificate for the FTPS rows, trusted by both clients through their CA-file options.
cert=$work/server.pem
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/server.key" \
    -out "$cert" -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null

# ---- vsftpd ---------------------------------------------------------------------------------
free_port() { "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
port=$(free_port)
pasv_low=$((20000 + RANDOM % 9000))
conf=$work/vsftpd.conf
cat >"$conf" <<EOF
listen=YES
listen_address=127.0.0.1
listen_port=$port
background=NO
secure_chroot_dir=$work/empty
seccomp_sandbox=NO
pasv_enable=YES
pasv_min_port=$pasv_low
pasv_max_port=$((pasv_low + 99))
connect_from_port_20=NO
anonymous_enable=YES
local_enable=NO
anon_root=$root
no_anon_password=YES
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
xferlog_enable=NO
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=NO
force_anon_data_ssl=NO
ssl_ciphers=HIGH
rsa_cert_file=$cert
rsa_private_key_file=$work/server.key
vsftpd_log_file=$work/vsftpd.log
EOF
chown root:root "$conf"
setsid /usr/sbin/vsftpd "$conf" >"$work/vsftpd.out" 2>&1 &
server_pid=$!
ready=
for _ in $(seq 100); do
    kill -0 "$server_pid" 2>/dev/null || { echo "transfer.sh: vsftpd died:" >&2; cat "$work/vsftpd.out" >&2; exit 1; }
    if greeting=$(timeout 5 "$py" -c "
import socket,sys
s=socket.create_connection(('127.0.0.1',$port),timeout=1); print(s.recv(100).decode(errors='replace'))" 2>/dev/null) \
        && [[ $greeting == 220* ]]; then
        ready=1
        break
    fi
    sleep 0.1
done
[[ -n $ready ]] || { echo "transfer.sh: vsftpd did not greet on port $port: ${greeting:-nothing}" >&2; cat "$work/vsftpd.out" >&2; exit 1; }
url=ftp://anonymous:x@127.0.0.1:$port
echo "server: vsftpd $(dpkg-query -W -f='${Version}' vsftpd 2>/dev/null || echo '(version unknown)') on 127.0.0.1:$port;" \
    "local files in $work ($(stat -f -c %T "$work"))" >&2

# ---- runs -----------------------------------------------------------------------------------
target=$work/local/got.bin
lftp_open="set ftp:ssl-allow no; set net:max-retries 1; set net:timeout 30; set ftp:passive-mode on; set xfer:clobber on; open -u anonymous,x ftp://127.0.0.1:$port"
command_for() { # tool operation
    case "$1:$2" in
    corvane:get) echo "$bench get $url/big.bin $target" ;;
    curl:get) echo "curl -sS --fail -o $target $url/big.bin" ;;
    lftp:get) echo "lftp -c \"$lftp_open; get /big.bin -o $target\"" ;;
    corvane:put) echo "$bench put $work/local/upload.bin $url/incoming/up-corvane.bin" ;;
    curl:put) echo "curl -sS --fail -T $work/local/upload.bin $url/incoming/up-curl.bin" ;;
    lftp:put) echo "lftp -c \"$lftp_open; put $work/local/upload.bin -o /incoming/up-lftp.bin\"" ;;
    ceiling:get) echo "$ceiling get 127.0.0.1 $port anonymous x big.bin $target" ;;
    ceiling:put) echo "$ceiling put 127.0.0.1 $port anonymous x incoming/up-ceiling.bin $work/local/upload.bin" ;;
    corvane:list) echo "$bench list $url/many" ;;
    curl:list) echo "curl -sS --fail $url/many/" ;;
    lftp:list) echo "lftp -c \"$lftp_open; ls /many/\"" ;;
    corvane:list5) echo "$bench list --repeat 5 $url/many" ;;
    curl:list5) echo "curl -sS --fail $url/many/ $url/many/ $url/many/ $url/many/ $url/many/" ;;
    lftp:list5) echo "lftp -c \"$lftp_open; ls /many/; ls /many/; ls /many/; ls /many/; ls /many/\"" ;;
    corvane:sget) echo "$bench --ca-file $cert get ftpes://anonymous:x@127.0.0.1:$port/big.bin $target" ;;
    curl:sget) echo "curl -sS --fail --ssl-reqd --cacert $cert -o $target $url/big.bin" ;;
    corvane:sput) echo "$bench --ca-file $cert put $work/local/upload.bin ftpes://anonymous:x@127.0.0.1:$port/incoming/up-corvane.bin" ;;
    curl:sput) echo "curl -sS --fail --ssl-reqd --cacert $cert -T $work/local/upload.bin $url/incoming/up-curl.bin" ;;
    esac
}

results=$work/results
: >"$results"
TIMEFORMAT='%R %U %S'
tools=(corvane curl lftp ceiling)
for round in $(seq "$rounds"); do
    # The order turns each round, so that no tool always runs right after another's disk writes.
    order=("${tools[@]:$(((round - 1) % 4))}" "${tools[@]:0:$(((round - 1) % 4))}")
    for op in "${ops[@]}"; do
        for tool in "${order[@]}"; do
            [[ $op == s* && $tool == lftp ]] && continue # FTPS rows: against curl
            [[ $tool == ceiling && $op != get && $op != put ]] && continue
            rm -f "$target" "$root"/incoming/up-*.bin
            sync # the previous run's written data reaches the disk outside the timing
            cmd=$(command_for "$tool" "$op")
            out=$work/out-$tool-$op
            if ! { time timeout 300 bash -c "$cmd" >"$out" 2>"$out.err"; } 2>"$work/t"; then
                echo "transfer.sh: $tool $op failed:" >&2
                cat "$out.err" >&2
                exit 1
            fi
            read -r wall user sys <"$work/t"
            case $op in
            get|sget) [[ $(stat -c %s "$target") -eq 1073741824 ]] || { echo "transfer.sh: $tool get: wrong size" >&2; exit 1; } ;;
            put|sput) [[ $(stat -c %s "$root/incoming/up-$tool.bin") -eq 1073741824 ]] || { echo "transfer.sh: $tool put: wrong size" >&2; exit 1; } ;;
            list) lines=$(grep -c 'entry-' "$out" || true)
                  [[ $lines -eq 100000 ]] || { echo "transfer.sh: $tool list: $lines entries" >&2; exit 1; } ;;
            list5) lines=$(grep -c 'entry-' "$out" || true)
                  [[ $lines -eq 500000 ]] || { echo "transfer.sh: $tool list5: $lines entries" >&2; exit 1; } ;;
            esac
            echo "$op $tool $wall $user $sys $round" >>"$results"
            echo "round $round: $op $tool wall ${wall}s cpu $("$py" -c "print(round($user+$sys,3))")s" >&2
        done
    done
done
rm -f "$target" "$root"/incoming/up-*.bin

"$py" - "$results" <<'EOF'
import statistics, sys
rows = {}
by_round = {}
for line in open(sys.argv[1]):
    op, tool, wall, user, system, round_ = line.split()
    rows.setdefault((op, tool), []).append((float(wall), float(user) + float(system)))
    by_round[(op, tool, round_)] = (float(wall), float(user) + float(system))
ops = [op for op in ("get", "put", "list", "list5", "sget", "sput") if (op, "corvane") in rows]
print("operation  tool      wall(s)  cpu(s)   MiB/s   cpu s/GiB")
summary = {}
for op in ops:
    for tool in ("corvane", "curl", "lftp", "ceiling"):
        if (op, tool) not in rows:
            continue
        runs = rows[(op, tool)]
        wall = statistics.median(w for w, _ in runs)
        cpu = statistics.median(c for _, c in runs)
        summary[(op, tool)] = (wall, cpu)
        rate = f"{1024 / wall:7.0f}" if not op.startswith("list") else "      -"
        per_gib = f"{cpu:9.3f}"
        print(f"{op:9}  {tool:8} {wall:8.3f} {cpu:7.3f} {rate} {per_gib}")
print()
print("corvane-bench against the best peer (throughput >= 1.0 and cpu <= 1.0: as fast and as cheap):")
for op in ops:
    peer = min((t for t in ("curl", "lftp") if (op, t) in summary), key=lambda t: summary[(op, t)][0])
    wall, cpu = summary[(op, "corvane")]
    pwall, pcpu = summary[(op, peer)]
    pairs = [(by_round[(o, p, r)][0] / by_round[(o, "corvane", r)][0],
              by_round[(o, "corvane", r)][1] / by_round[(o, p, r)][1])
             for (o, p, r) in by_round if o == op and p == peer and (o, "corvane", r) in by_round]
    paired = ""
    if pairs:
        paired = (f"   median of the rounds' ratios: throughput {statistics.median(t for t, _ in pairs):5.2f}x"
                  f"   cpu {statistics.median(c for _, c in pairs):5.2f}x"
                  f"   (cpu per round: {' '.join(f'{c:.2f}' for _, c in pairs)})")
    print(f"  {op:5} vs {peer:5}: throughput {pwall / wall:5.2f}x   cpu {cpu / pcpu if pcpu else float('inf'):5.2f}x{paired}")

def round_ratios(op, tool, peer):
    pairs = [(by_round[(o, p, r)][0] / by_round[(o, tool, r)][0], by_round[(o, tool, r)][1] / by_round[(o, p, r)][1])
             for (o, p, r) in by_round if o == op and p == peer and (o, tool, r) in by_round]
    return (statistics.median(t for t, _ in pairs), statistics.median(c for _, c in pairs)) if pairs else None
print()
print("against the targets (downloads and uploads without a user-space copy; one progress event per listing block):")
targets = (("get", "lftp", 1.5, 0.6), ("put", "curl", 2.0, 1.0), ("list", "curl", None, 1.0),
           ("sget", "curl", 1.0, 1.0), ("sput", "curl", 1.0, 1.0))
for op, peer, throughput_target, cpu_target in targets:
    if (op, "corvane") not in summary:
        continue
    wall, cpu = summary[(op, "corvane")]
    pwall, pcpu = summary[(op, peer)]
    ratio = cpu / pcpu if pcpu else float("inf")
    line = f"  {op:5} vs {peer:5}: "
    if throughput_target is not None:
        line += f"throughput {pwall / wall:5.2f}x (target >= {throughput_target})   "
    line += f"cpu {ratio:5.2f}x (target <= {cpu_target})"
    for tool, label in (("corvane", "corvane-bench"), ("ceiling", "ftp-ceiling")):
        if (op, tool) in summary and (got := round_ratios(op, tool, peer)):
            line += f"   {label}: median of rounds {got[0]:5.2f}x / cpu {got[1]:5.2f}x"
    print(line)

# One more listing, apart from start-up and login: (list5 - list) / 4 per tool and round.
def more(tool, r):
    if ("list", tool, r) in by_round and ("list5", tool, r) in by_round:
        return (by_round[("list5", tool, r)][1] - by_round[("list", tool, r)][1]) / 4
    return None
rounds_seen = sorted({r for (o, _, r) in by_round if o == "list5"})
pairs = [(more("corvane", r), more("curl", r)) for r in rounds_seen]
pairs = [(a, b) for a, b in pairs if a is not None and b is not None and b > 0]
if pairs:
    print()
    print("  one more listing (list5 - list) / 4, cpu:"
          f" corvane-bench {statistics.median(a for a, _ in pairs) * 1000:6.1f} ms,"
          f" curl {statistics.median(b for _, b in pairs) * 1000:6.1f} ms;"
          f" median of the rounds' ratios {statistics.median(a / b for a, b in pairs):5.2f}x (target <= 1.0)"
          f"   (per round: {' '.join(f'{a / b:.2f}' for a, b in pairs)})")
EOF
