"""Real FTP servers and proxies on 127.0.0.1 for the integration tests.

    peers.py up STATE_DIR     start every peer, write STATE_DIR/<name>.info (or <name>.missing)
    peers.py down STATE_DIR   stop every peer that `up` recorded in STATE_DIR, by PID

Peers: pyftpdlib, vsftpd, proftpd, pureftpd (FTP servers), dante (SOCKS 4 proxy),
ftpproxy (proxy taking USER user@host:port), and FTP over TLS: pureftpd-tls, proftpd-tls and
pyftpdlib-tls (explicit, AUTH TLS required before the login) and proftpd-ftps (implicit: TLS
from the first byte). The TLS peers share one certificate made with openssl on every `up`; it names only the
address 127.0.0.1, so dialling them as "localhost" is dialling a name the certificate does not carry.

Every server offers a writable user ftptest / ftptest and a read-only anonymous tree, both
holding the same fixed test data (see make_test_data). The user's home is a fresh copy on every
`up`, so uploads of one run never show in the next.

<name>.info holds key=value lines: host, port, user, password, user_root, anon_root, pid, and
host6=::1 for the servers that listen on ::1 as well (same port): pyftpdlib and proftpd; and
for the TLS peers tls (explicit or implicit) and ca_file (the certificate, to trust as its own
authority).
<name>.missing holds the Debian package to install; with CI=true a missing peer is an error.

Each peer listens on a free port chosen at start; its passive ports come from a block below the
ephemeral range that is reserved for this STATE_DIR (several build folders may run their suites
at the same time). Each runs in its own session with its output in STATE_DIR/<name>/log.
"""
import fcntl
import grp
import hashlib
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time
import warnings
from pathlib import Path

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)  # still the simplest SHA-512 crypt here
    import crypt

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PKGS = Path(os.environ.get("CORVANE_PEERS_PKGS", ROOT / ".cache" / "peers-pkgs"))

USER = "ftptest"
PASSWORD = "ftptest"
READY_SECONDS = 10.0
STOP_SECONDS = 5.0
REAP_SECONDS = 5.0

# Passive port blocks: PASV_PER_PEER ports for each of the peers that need them, one block per
# state folder, between PASV_FIRST and the start of the ephemeral range.
PASV_FIRST = 20000
PASV_PER_PEER = 100
PASV_PEERS = ["pyftpdlib", "vsftpd", "proftpd", "pureftpd", "ftpproxy",
              "pureftpd-tls", "proftpd-tls", "proftpd-ftps", "pyftpdlib-tls"]
PASV_REGISTRY = Path("/tmp/corvane-peer-ports")

# The fixed test data. BIG_SIZE is deliberately no multiple of any buffer size; byte i of
# big.bin is i % 251 (a prime period, so an offset error of any power of two shows).
BIG_SIZE = 3 * 1024 * 1024 + 1234
OLD_TIME = 981201600  # 2001-02-03 12:00:00 UTC: the same calendar date in every time zone


class PeerError(Exception):
    pass


def say(text):
    print(f"[peers] {text}", file=sys.stderr, flush=True)


def is_root():
    return os.geteuid() == 0


# ---------------------------------------------------------------------------------------------
# Test data


def make_test_data(dest: Path):
    """Writes the fixed tree into dest (which must not exist)."""
    dest.mkdir(parents=True)
    pattern = bytes(i % 251 for i in range(251 * 1024))
    with open(dest / "big.bin", "wb") as f:
        left = BIG_SIZE
        while left > 0:
            chunk = pattern[: min(left, len(pattern))]
            f.write(chunk)
            left -= len(chunk)
    (dest / "hello.txt").write_bytes(b"Hello from the Corvane test peers.\nSecond line.\nThird line.\n")
    (dest / "empty.txt").write_bytes(b"")
    (dest / "name with spaces.txt").write_bytes(b"a file whose name holds spaces\n")
    (dest / "folder with spaces").mkdir()
    (dest / "folder with spaces" / "inner file.txt").write_bytes(b"inside a folder with spaces\n")
    tree = dest / "tree"
    (tree / "sub" / "deeper").mkdir(parents=True)
    (tree / "empty").mkdir()
    (tree / "a.txt").write_bytes(b"tree/a.txt\n")
    (tree / "b.txt").write_bytes(b"tree/b.txt\n" * 100)
    (tree / "sub" / "c.txt").write_bytes(b"tree/sub/c.txt\n")
    (tree / "sub" / "deeper" / "d.bin").write_bytes(bytes(range(256)) * 64)
    os.symlink("hello.txt", dest / "link-to-hello.txt")
    old = dest / "old.txt"
    old.write_bytes(b"dated 2001-02-03\n")
    os.utime(old, (OLD_TIME, OLD_TIME))


def copy_tree(src: Path, dest: Path, uid=None, gid=None):
    if dest.exists() or dest.is_symlink():
        shutil.rmtree(dest)
    shutil.copytree(src, dest, symlinks=True)
    if uid is not None and is_root():
        for path in [dest, *dest.rglob("*")]:
            os.lchown(path, uid, gid)


# ---------------------------------------------------------------------------------------------
# Ports


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_is_free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def ephemeral_low():
    try:
        return int(Path("/proc/sys/net/ipv4/ip_local_port_range").read_text().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def state_alive(state: Path):
    """True while any peer recorded in the given state folder still runs."""
    for pidfile in state.glob("*.pid"):
        if recorded_process(pidfile) is not None:
            return True
    return False


def reserve_passive_block(state: Path):
    """Reserves a block of passive ports for this state folder and returns its first port."""
    size = PASV_PER_PEER * len(PASV_PEERS)
    count = (min(ephemeral_low(), 32768) - PASV_FIRST) // size
    if count < 1:
        raise PeerError("no room for passive ports below the ephemeral port range")
    PASV_REGISTRY.mkdir(mode=0o1777, exist_ok=True)
    me = str(state.resolve())
    lock = open(PASV_REGISTRY / ".lock", "a+")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        start = int(hashlib.sha1(me.encode()).hexdigest(), 16) % count
        for k in range(count):
            index = (start + k) % count
            claim = PASV_REGISTRY / f"block-{index}"
            owner = claim.read_text().strip() if claim.exists() else ""
            if owner and owner != me and Path(owner).is_dir() and state_alive(Path(owner)):
                continue
            first = PASV_FIRST + index * size
            if not all(port_is_free(p) for p in range(first, first + size)):
                continue
            claim.write_text(me + "\n")
            (state / "passive-block").write_text(f"{index}\n")
            return first
    finally:
        lock.close()
    raise PeerError("every passive port block below the ephemeral range is taken")


def release_passive_block(state: Path):
    marker = state / "passive-block"
    if not marker.exists():
        return
    claim = PASV_REGISTRY / f"block-{marker.read_text().strip()}"
    try:
        if claim.read_text().strip() == str(state.resolve()):
            claim.unlink()
    except OSError:
        pass
    marker.unlink()


# ---------------------------------------------------------------------------------------------
# Processes


def start_time_of(pid):
    """The kernel's start time of pid (field 22 of /proc/PID/stat), or None."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2 :].split()[19]


def recorded_process(pidfile: Path):
    """The PID recorded in pidfile if that very process (same start time) still runs."""
    try:
        pid_text, started = pidfile.read_text().split()[:2]
        pid = int(pid_text)
    except (OSError, ValueError):
        return None
    return pid if start_time_of(pid) == started else None


def process_table():
    """{pid: (ppid, session id)} of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2 :].split()
        table[int(entry)] = (int(fields[1]), int(fields[3]))
    return table


def family_of(pid):
    """pid, its descendants and every process in its session (the leader we setsid'd)."""
    table = process_table()
    family = {pid}
    grew = True
    while grew:
        grew = False
        for p, (ppid, sid) in table.items():
            if p not in family and (ppid in family or sid == pid):
                family.add(p)
                grew = True
    return family


def stop_process(pid):
    """SIGTERM to pid and its family, SIGKILL to what is left after STOP_SECONDS; returns the
    family's PIDs."""
    family = family_of(pid)
    for p in family:
        try:
            os.kill(p, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + STOP_SECONDS
    while time.monotonic() < deadline:
        alive = {p for p in family if Path(f"/proc/{p}").exists() and not is_zombie(p)}
        if not alive:
            return family
        time.sleep(0.05)
    for p in family:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return family


def wait_reaped(pids, seconds=REAP_SECONDS):
    """Stopped peers were orphans: init reaps them. Waits (bounded) until their zombies are
    gone too, so that nothing of them shows in `ps` once `down` returns."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(Path(f"/proc/{p}").exists() for p in pids):
            return
        time.sleep(0.05)


def is_zombie(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return True
    return stat[stat.rindex(")") + 2] == "Z"


def launch(state: Path, name, argv, cwd: Path):
    log = open(cwd / "log", "ab")
    log.write(f"--- {time.strftime('%Y-%m-%d %H:%M:%S')} {' '.join(map(str, argv))}\n".encode())
    log.flush()
    proc = subprocess.Popen(
        [str(a) for a in argv],
        cwd=cwd,
        stdin=subprocess.DEVNULL,
        stdout=log,
        stderr=subprocess.STDOUT,
        start_new_session=True,
    )
    log.close()
    (state / f"{name}.pid").write_text(f"{proc.pid} {start_time_of(proc.pid)}\n")
    return proc


def log_tail(cwd: Path, lines=15):
    try:
        text = (cwd / "log").read_text(errors="replace").splitlines()
    except OSError:
        return ""
    return "\n".join("    " + line for line in text[-lines:])


def wait_ready(proc, port, greeting, cwd: Path):
    """Until port accepts (and, for FTP, the first line starts with 220): READY_SECONDS."""
    deadline = time.monotonic() + READY_SECONDS
    while True:
        if proc.poll() is not None:
            raise PeerError(f"exited with status {proc.returncode} before it was ready\n{log_tail(cwd)}")
        if time.monotonic() > deadline:
            raise PeerError(f"not ready after {READY_SECONDS:.0f} s\n{log_tail(cwd)}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1.0) as s:
                if not greeting:
                    return
                s.settimeout(max(0.1, deadline - time.monotonic()))
                first = b""
                while b"\n" not in first:
                    chunk = s.recv(1024)
                    if not chunk:
                        break
                    first += chunk
                line = first.split(b"\n")[0].strip()
                if line.startswith(b"220"):
                    s.sendall(b"QUIT\r\n")
                    return
                raise PeerError(f"answered {line.decode(errors='replace')!r} instead of 220\n{log_tail(cwd)}")
        except (ConnectionRefusedError, socket.timeout, ConnectionResetError):
            time.sleep(0.02)


# ---------------------------------------------------------------------------------------------
# The peers. Each start_<name>(ctx) returns the .info values or raises PeerError; a peer whose
# package is absent raises Missing.


class Missing(Exception):
    pass


class Context:
    def __init__(self, state: Path, data: Path, pasv_first: int):
        self.state = state
        self.data = data
        self.pasv_first = pasv_first

    def folder(self, name):
        d = self.state / name
        d.mkdir(exist_ok=True)
        return d

    def certificate(self):
        """The TLS peers' certificate, made once per `up`: a P-256 key, valid for two days,
        naming only the address 127.0.0.1. Returns the paths of the key, the certificate and
        the two in one file."""
        d = self.state / "tls"
        files = dict(key=d / "server.key", pem=d / "server.pem", both=d / "server-with-key.pem")
        if files["both"].exists():
            return files
        d.mkdir(exist_ok=True)
        made = subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", files["key"], "-out", files["pem"], "-days", "2",
             "-subj", "/O=Corvane test peers/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
            capture_output=True, text=True)
        if made.returncode != 0:
            raise PeerError(f"openssl could not make the certificate: {made.stderr.strip()}")
        files["both"].write_bytes(files["key"].read_bytes() + files["pem"].read_bytes())
        for path in files.values():
            os.chmod(path, 0o644 if path == files["pem"] else 0o600)
        return files

    def passive(self, name):
        first = self.pasv_first + PASV_PEERS.index(name) * PASV_PER_PEER
        return first, first + PASV_PER_PEER - 1


def ids(name, fallback):
    try:
        entry = pwd.getpwnam(name)
        return entry.pw_uid, entry.pw_gid
    except KeyError:
        return fallback


def nobody_ids():
    if not is_root():
        return os.getuid(), os.getgid()
    return ids("nobody", (65534, 65534))


def serve(ctx, name, argv_for_port, greeting=True):
    """Starts the peer on a free port (a few tries: another process may take the port first)."""
    cwd = ctx.folder(name)
    for attempt in range(3):
        port = free_port()
        proc = launch(ctx.state, name, argv_for_port(port), cwd)
        try:
            wait_ready(proc, port, greeting, cwd)
            return proc, port
        except PeerError:
            stop_process(proc.pid)
            proc.wait(timeout=STOP_SECONDS)
            if attempt == 2 or "in use" not in log_tail(cwd).lower():
                raise


def start_pyftpdlib(ctx, name="pyftpdlib", tls_args=()):
    python = "/usr/bin/python3"
    module = "pyftpdlib.handlers; import OpenSSL" if tls_args else "pyftpdlib"
    check = subprocess.run([python, "-c", f"import {module}"], capture_output=True) if Path(python).exists() else None
    if check is None or check.returncode != 0:
        raise Missing("python3-pyftpdlib python3-openssl" if tls_args else "python3-pyftpdlib")
    d = ctx.folder(name)
    home, anon = d / "home", d / "anon"
    copy_tree(ctx.data, home)
    copy_tree(ctx.data, anon)
    low, high = ctx.passive(name)
    proc, port = serve(ctx, name, lambda port: [
        python, HERE / "pyftpd_server.py", "--port", port, "--passive", f"{low}-{high}",
        "--user", USER, "--password", PASSWORD, "--user-root", home, "--anon-root", anon, "--ipv6",
        *tls_args])
    return dict(port=port, user=USER, password=PASSWORD, user_root=home, anon_root=anon, pid=proc.pid,
                host6="::1")


def start_pyftpdlib_tls(ctx):
    """pyftpdlib's TLS handler (pyOpenSSL): explicit TLS, required for the login and the data."""
    cert = ctx.certificate()
    values = start_pyftpdlib(ctx, "pyftpdlib-tls", ["--tls", cert["both"]])
    return dict(values, tls="explicit", ca_file=cert["pem"])


def login_shell():
    shells = Path("/etc/shells").read_text().split() if Path("/etc/shells").exists() else []
    for shell in ("/bin/bash", "/bin/sh", "/usr/bin/bash", "/usr/bin/sh"):
        if shell in shells and Path(shell).exists():
            return shell
    raise PeerError("no usable shell listed in /etc/shells for the vsftpd test account")


def ensure_system_account():
    """vsftpd authenticates local users through PAM: a real account with a password, a shell
    from /etc/shells and not listed in /etc/ftpusers. Its home is unused (local_root wins)."""
    try:
        pwd.getpwnam(USER)
    except KeyError:
        home = "/var/lib/corvane-ftptest"
        subprocess.run(["useradd", "--system", "--create-home", "--home-dir", home,
                        "--shell", login_shell(), "--user-group", USER], check=True)
    subprocess.run(["chpasswd"], input=f"{USER}:{PASSWORD}\n".encode(), check=True)
    ftpusers = Path("/etc/ftpusers")
    if ftpusers.exists() and USER in ftpusers.read_text().split():
        raise PeerError(f"{USER} is listed in /etc/ftpusers: PAM would refuse its login")


def start_vsftpd(ctx):
    binary = Path("/usr/sbin/vsftpd")
    if not binary.exists():
        raise Missing("vsftpd")
    if not is_root():
        raise Missing("vsftpd (and run the suite as root: its local user needs a system account)")
    ensure_system_account()
    uid, gid = ids(USER, None)
    d = ctx.folder("vsftpd")
    home, anon, empty = d / "home", d / "anon", d / "empty"
    copy_tree(ctx.data, home, uid, gid)
    copy_tree(ctx.data, anon)
    empty.mkdir(exist_ok=True)
    low, high = ctx.passive("vsftpd")
    conf = d / "vsftpd.conf"

    def argv(port):
        settings = {
            "listen": "YES", "listen_ipv6": "NO", "listen_address": "127.0.0.1",
            "listen_port": port, "background": "NO", "secure_chroot_dir": empty,
            "seccomp_sandbox": "NO", "pasv_enable": "YES", "pasv_min_port": low,
            "pasv_max_port": high, "connect_from_port_20": "NO", "anonymous_enable": "YES",
            "anon_root": anon, "no_anon_password": "YES", "anon_upload_enable": "NO",
            "anon_mkdir_write_enable": "NO", "local_enable": "YES", "write_enable": "YES",
            "local_umask": "022", "local_root": home, "chroot_local_user": "YES",
            "allow_writeable_chroot": "YES", "pam_service_name": "vsftpd",
            "userlist_enable": "NO", "xferlog_enable": "YES",
            "vsftpd_log_file": d / "transfer.log", "max_clients": 0, "max_per_ip": 0,
        }
        conf.write_text("".join(f"{k}={v}\n" for k, v in settings.items()))
        os.chmod(conf, 0o600)  # vsftpd insists on a config owned by root
        return [binary, conf]

    proc, port = serve(ctx, "vsftpd", argv)
    return dict(port=port, user=USER, password=PASSWORD, user_root=home, anon_root=anon, pid=proc.pid)


def proftpd_binary():
    binary = PKGS / "proftpd-core" / "usr" / "sbin" / "proftpd"
    if not binary.exists():
        raise Missing("proftpd-core (scripts/run or scripts/test fetches it)")
    return binary


def start_proftpd(ctx, name="proftpd", tls_lines=""):
    """proftpd with the writable user and a read-only anonymous tree; tls_lines switch its TLS
    module on (the TLS peers)."""
    binary = proftpd_binary()
    d = ctx.folder(name)
    home, anon = d / "home", d / "anon"
    uid, gid = nobody_ids()
    copy_tree(ctx.data, home, uid, gid)
    copy_tree(ctx.data, anon)
    salt = crypt.mksalt(crypt.METHOD_SHA512)
    (d / "passwd").write_text(
        f"{USER}:{crypt.crypt(PASSWORD, salt)}:{uid}:{gid}::{home}:/bin/sh\n"
        f"ftp:*:{uid}:{gid}::{anon}:/usr/sbin/nologin\n")
    (d / "group").write_text(f"ftptest:x:{gid}:\n")
    os.chmod(d / "passwd", 0o600)
    os.chmod(d / "group", 0o600)
    low, high = ctx.passive(name)
    conf = d / "proftpd.conf"
    user_lines = ""
    if is_root():
        user_lines = f"User {pwd.getpwuid(uid).pw_name}\nGroup {grp.getgrgid(gid).gr_name}\n"

    def argv(port):
        conf.write_text(f"""\
ServerName "Corvane test proftpd"
ServerType standalone
DefaultServer on
DefaultAddress 127.0.0.1 ::1
SocketBindTight on
UseIPv6 on
Port {port}
PassivePorts {low} {high}
{user_lines}Umask 022
MaxInstances 100
AuthPAM off
AuthOrder mod_auth_file.c
AuthUserFile {d / 'passwd'}
AuthGroupFile {d / 'group'}
RequireValidShell off
DelayEngine off
UseReverseDNS off
WtmpLog off
ControlsEngine off
PidFile {d / 'proftpd.pid'}
ScoreboardFile {d / 'proftpd.scoreboard'}
SystemLog {d / 'system.log'}
TransferLog {d / 'transfer.log'}
DefaultRoot ~
AllowOverwrite on
{tls_lines}<Anonymous {anon}>
  User ftp
  Group ftptest
  UserAlias anonymous ftp
  RequireValidShell off
  <Limit WRITE>
    DenyAll
  </Limit>
</Anonymous>
""")
        return [binary, "-n", "-q", "-c", conf]

    proc, port = serve(ctx, name, argv, greeting=not tls_lines or "UseImplicitSSL" not in tls_lines)
    values = dict(port=port, user=USER, password=PASSWORD, user_root=home, anon_root=anon, pid=proc.pid)
    if not tls_lines:
        values["host6"] = "::1"  # the plain server is the one the IPv6 tests dial
    return values


def proftpd_tls_lines(ctx, name, implicit):
    """mod_tls (Debian's proftpd-mod-crypto, unpacked beside proftpd-core): TLS required for the
    login and for data connections, which must resume the control connection's session (its
    default); implicit TLS on the whole port for proftpd-ftps."""
    modules = PKGS / "proftpd-mod-crypto" / "usr" / "lib" / "proftpd"
    if not (modules / "mod_tls.so").exists():
        raise Missing("proftpd-mod-crypto (scripts/run or scripts/test fetches it)")
    cert = ctx.certificate()
    d = ctx.folder(name)
    return (f"ModulePath {modules}\n"
            "LoadModule mod_tls.c\n"
            "<IfModule mod_tls.c>\n"
            "  TLSEngine on\n"
            "  TLSRequired on\n"
            f"  TLSLog {d / 'tls.log'}\n"
            f"  TLSECCertificateFile {cert['pem']}\n"
            f"  TLSECCertificateKeyFile {cert['key']}\n"
            "  TLSVerifyClient off\n"
            + ("  TLSOptions UseImplicitSSL\n" if implicit else "")
            + "</IfModule>\n")


def start_proftpd_tls(ctx, name="proftpd-tls", implicit=False):
    proftpd_binary()
    values = start_proftpd(ctx, name, proftpd_tls_lines(ctx, name, implicit))
    return dict(values, tls="implicit" if implicit else "explicit", ca_file=ctx.certificate()["pem"])


def start_proftpd_ftps(ctx):
    return start_proftpd_tls(ctx, "proftpd-ftps", implicit=True)


def prepare_pureftpd_anonymous(data: Path):
    """pure-ftpd serves the home of the system user `ftp` to anonymous users (no flag changes
    that). Fill it with the test data when it is empty or already ours; else leave it alone."""
    try:
        anon = Path(pwd.getpwnam("ftp").pw_dir)
    except KeyError:
        return None
    stamp = anon / ".corvane-test-data"
    expected = f"{BIG_SIZE}\n"
    if stamp.exists() and stamp.read_text() == expected:
        return anon
    if not is_root():
        return anon
    anon.mkdir(parents=True, exist_ok=True)
    with open(anon / ".corvane-lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        existing = {p.name for p in anon.iterdir()} - {".corvane-lock", ".corvane-test-data"}
        if stamp.exists() or not existing:
            for child in data.iterdir():
                target = anon / child.name
                if target.is_dir() and not target.is_symlink():
                    shutil.rmtree(target)
                elif target.exists() or target.is_symlink():
                    target.unlink()
                if child.is_dir() and not child.is_symlink():
                    shutil.copytree(child, target, symlinks=True)
                else:
                    shutil.copy2(child, target, follow_symlinks=False)
            stamp.write_text(expected)
        else:
            say(f"pureftpd: {anon} holds other files; its anonymous tree is not the test data")
    return anon


def start_pureftpd(ctx, name="pureftpd", tls_flags=()):
    base = PKGS / "pure-ftpd"
    binary, pure_pw = base / "usr" / "sbin" / "pure-ftpd", base / "usr" / "bin" / "pure-pw"
    if not binary.exists() or not pure_pw.exists():
        raise Missing("pure-ftpd (scripts/run or scripts/test fetches it)")
    d = ctx.folder(name)
    home = d / "home"
    uid, gid = nobody_ids()
    copy_tree(ctx.data, home, uid, gid)
    anon = prepare_pureftpd_anonymous(ctx.data)
    # A SHA-512 crypt hash: pure-pw's default (argon2) makes every login take seconds.
    hashed = crypt.crypt(PASSWORD, crypt.mksalt(crypt.METHOD_SHA512))
    (d / "users.passwd").write_text(f"{USER}:{hashed}:{uid}:{gid}::{home}/./" + ":" * 12 + "\n")
    pdb = d / "users.pdb"
    if pdb.exists():
        pdb.unlink()
    made = subprocess.run([pure_pw, "mkdb", pdb, "-f", d / "users.passwd"], capture_output=True, text=True)
    if made.returncode != 0:
        raise PeerError(f"pure-pw mkdb failed: {made.stderr.strip()}")
    low, high = ctx.passive(name)
    proc, port = serve(ctx, name, lambda port: [
        binary, "-S", f"127.0.0.1,{port}", "-p", f"{low}:{high}", "-l", f"puredb:{pdb}",
        "-i", "-H", "-4", "-A", "-u", "1", "-c", "100", "-C", "100",
        "-g", d / "pure-ftpd.pid", *tls_flags])
    return dict(port=port, user=USER, password=PASSWORD, user_root=home,
                anon_root=anon or "", pid=proc.pid)


def start_pureftpd_tls(ctx):
    """pure-ftpd refusing cleartext sessions and unencrypted data connections (-Y 3); it has no
    implicit TLS. Its certificate file holds the key too."""
    cert = ctx.certificate()
    values = start_pureftpd(ctx, "pureftpd-tls", ["-Y", "3", "-2", cert["both"]])
    return dict(values, tls="explicit", ca_file=cert["pem"])


def start_dante(ctx):
    binary = Path("/usr/sbin/danted")
    if not binary.exists():
        raise Missing("dante-server")
    d = ctx.folder("dante")
    conf = d / "danted.conf"
    users = "user.privileged: root\nuser.unprivileged: nobody\n" if is_root() else ""

    def argv(port):
        conf.write_text(f"""\
logoutput: {d / 'danted.log'}
internal: 127.0.0.1 port = {port}
external: 127.0.0.1
clientmethod: none
socksmethod: none
{users}client pass {{
    from: 127.0.0.0/8 to: 127.0.0.0/8
}}
socks pass {{
    from: 127.0.0.0/8 to: 127.0.0.0/8
    command: connect bind
}}
socks pass {{
    from: 127.0.0.0/8 to: 127.0.0.0/8
    command: bindreply
}}
""")
        return [binary, "-f", conf, "-N", "1", "-p", d / "danted.pid"]

    proc, port = serve(ctx, "dante", argv, greeting=False)
    return dict(port=port, user=USER, password=PASSWORD, user_root="", anon_root="", pid=proc.pid)


def start_ftpproxy(ctx):
    binary = Path("/usr/sbin/ftp-proxy")
    if not binary.exists():
        raise Missing("ftp-proxy")
    d = ctx.folder("ftpproxy")
    logdir = d / "logs"
    logdir.mkdir(exist_ok=True)
    uid, gid = nobody_ids()
    if is_root():
        os.chown(logdir, uid, gid)  # the proxy writes its log after dropping to nobody
    low, high = ctx.passive("ftpproxy")
    middle = (low + high) // 2
    conf = d / "ftp-proxy.conf"
    user_lines = ""
    if is_root():
        user_lines = f"User {pwd.getpwuid(uid).pw_name}\nGroup {grp.getgrgid(gid).gr_name}\n"

    def argv(port):
        conf.write_text(f"""\
[-Global-]
ServerType standalone
Listen 127.0.0.1
Port {port}
AllowMagicUser yes
UserMagicChar @
DestinationAddress 127.0.0.1
DestinationTransferMode client
PassiveMinDataPort {low}
PassiveMaxDataPort {middle}
ActiveMinDataPort {middle + 1}
ActiveMaxDataPort {high}
SameAddress yes
ForkLimit 100000
MaxClients 256
TimeOut 300
{user_lines}LogDestination {logdir / 'ftp-proxy.log'}
LogLevel INF
""")
        return [binary, "-d", "-n", "-f", conf]

    proc, port = serve(ctx, "ftpproxy", argv)
    return dict(port=port, user=USER, password=PASSWORD, user_root="", anon_root="", pid=proc.pid)


PEERS = [
    ("pyftpdlib", start_pyftpdlib),
    ("vsftpd", start_vsftpd),
    ("proftpd", start_proftpd),
    ("pureftpd", start_pureftpd),
    ("dante", start_dante),
    ("ftpproxy", start_ftpproxy),
    ("pureftpd-tls", start_pureftpd_tls),
    ("proftpd-tls", start_proftpd_tls),
    ("proftpd-ftps", start_proftpd_ftps),
    ("pyftpdlib-tls", start_pyftpdlib_tls),
]


# ---------------------------------------------------------------------------------------------
# Commands


def write_info(state: Path, name, values):
    text = "host=127.0.0.1\n" + "".join(f"{k}={v}\n" for k, v in values.items())
    tmp = state / f".{name}.info"
    tmp.write_text(text)
    tmp.rename(state / f"{name}.info")


def down(state: Path):
    stopped = set()
    for pidfile in sorted(state.glob("*.pid")):
        pid = recorded_process(pidfile)
        if pid is not None:
            say(f"stopping {pidfile.stem} (pid {pid})")
            stopped |= stop_process(pid)
        pidfile.unlink()
    wait_reaped(stopped)
    for stale in [*state.glob("*.info"), *state.glob("*.missing")]:
        stale.unlink()
    release_passive_block(state)


def up(state: Path):
    state.mkdir(parents=True, exist_ok=True)
    os.chmod(state, 0o755)  # servers drop privileges and must still reach their trees
    down(state)
    data = state / "data"
    if data.exists():
        shutil.rmtree(data)
    if (state / "tls").exists():
        shutil.rmtree(state / "tls")
    make_test_data(data)
    ctx = Context(state, data, reserve_passive_block(state))
    in_ci = os.environ.get("CI", "").lower() == "true"
    failures = []
    for name, start in PEERS:
        began = time.monotonic()
        try:
            values = start(ctx)
        except Missing as missing:
            (state / f"{name}.missing").write_text(f"{missing}\n")
            say(f"{name}: MISSING, install the Debian package {missing}")
            if in_ci:
                failures.append(f"{name}: package {missing} is missing (CI installs every peer)")
            continue
        except (PeerError, OSError, subprocess.SubprocessError) as error:
            failures.append(f"{name}: {error}")
            say(f"{name}: FAILED: {error}")
            continue
        write_info(state, name, values)
        took = (time.monotonic() - began) * 1000
        print(f"{name:10} 127.0.0.1:{values['port']:<5}  pid {values['pid']:<7} ready in {took:.0f} ms"
              f"  user {USER}/{PASSWORD}", flush=True)
    if failures:
        say("stopping the peers again because some failed:")
        for failure in failures:
            say("  " + failure.splitlines()[0])
        down(state)
        return 1
    print(f"state: {state} (stop with: scripts/peers/down {state})", flush=True)
    return 0


def main(argv):
    if len(argv) != 3 or argv[1] not in ("up", "down"):
        print(__doc__, file=sys.stderr)
        return 2
    state = Path(argv[2]).absolute()
    if argv[1] == "up":
        return up(state)
    if state.is_dir():
        down(state)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
