# shellcheck shell=bash
# Shared set-up for scripts/run and scripts/test: makes sure this Debian machine has every
# package the build, the tests and the test peers need, and fetches the FTP servers that
# cannot be installed beside vsftpd.
#
# Sourced, not run. Defines:
#   CORVANE_ROOT          the source tree
#   corvane_setup         installs what is missing (as root), or prints the apt-get line and fails
#   corvane_configure DIR [cmake options...]   configures DIR with Ninja if not configured yet
#   corvane_build DIR [TARGET...]   builds the targets (default: everything) in DIR

CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Installed with apt-get. vsftpd, proftpd-core and pure-ftpd conflict with each other, so only
# vsftpd is installed; the other two are unpacked into the project's cache (see below).
CORVANE_PACKAGES=(
    # build tools
    cmake ninja-build g++ ccache
    # Qt and a font (without a font every glyph is drawn as a box)
    qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
    # wave files of the event sounds
    qt6-multimedia-dev
    # collation keys for sorting large file lists
    libicu-dev
    # FTP over TLS: the library, the system's trust store, and the tool the tests make certificates with
    libssl-dev ca-certificates openssl
    # tests and benchmarks
    googletest libgtest-dev libbenchmark-dev
    # fuzzing
    clang libclang-rt-14-dev
    # installer: LHA writers and a second reader for the archive test vectors (the writer library
    # runs on Java), and the launcher validator
    jlha-utils libjlha-java lhasa default-jdk-headless desktop-file-utils
    # a second reader of launchers: starts them as a desktop would (gio launch)
    libglib2.0-bin
    # screenshots under a virtual display
    xvfb xauth imagemagick x11-apps
    # a notification area and real key presses for the hidden-window test
    trayer xdotool
    # reference clients for benchmarks
    curl lftp
    # a private message bus with a NetworkManager stand-in for the dial-up tests
    dbus-daemon python3-dbusmock
    # test peers
    python3 python3-pyftpdlib python3-openssl vsftpd dante-server ftp-proxy passwd
    # run-time libraries of the unpacked proftpd and pure-ftpd
    libhiredis0.14 libmemcached11 libmemcachedutil2 libsodium23 libpcre2-posix3 libsqlite3-0
    libcap2 libcrypt1 libpam0g libssl3 libacl1 libidn2-0 libncursesw6 zlib1g
)

# Fetched with `apt-get download` and unpacked (never installed) into this folder.
CORVANE_PEER_PACKAGES=(proftpd-core pure-ftpd proftpd-mod-crypto)
CORVANE_PEERS_PKGS="${CORVANE_PEERS_PKGS:-$CORVANE_ROOT/.cache/peers-pkgs}"

# ccache (used by the build when installed) keys on paths relative to the source tree, so a
# fresh clone in another folder, as CI makes, reuses what any other clone has compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$CORVANE_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

corvane_say() { printf '[corvane] %s\n' "$*" >&2; }

corvane_missing_packages() {
    local pkg status
    for pkg in "${CORVANE_PACKAGES[@]}"; do
        status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
        if [[ "$status" != "install ok installed" ]]; then
            printf '%s\n' "$pkg"
        fi
    done
}

# True when apt has never downloaded its package lists (a fresh base image).
corvane_apt_lists_empty() {
    ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null
}

corvane_apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"
}

corvane_apt_update() {
    corvane_say "apt-get update"
    corvane_apt_get update -q
}

corvane_install_packages() {
    local -a missing=("$@")
    if [[ "$(id -u)" != 0 ]]; then
        corvane_say "missing Debian packages; install them as root with:"
        printf '  sudo apt-get -o DPkg::Lock::Timeout=300 install -y %s\n' "${missing[*]}" >&2
        return 1
    fi
    if corvane_apt_lists_empty; then
        corvane_apt_update
    fi
    # Packages whose install scripts would start a daemon (vsftpd, dante, ftp-proxy) must not
    # leave one running: the tests start their own. policy-rc.d answering 101 forbids it.
    local policy=/usr/sbin/policy-rc.d made_policy=0
    if [[ ! -e "$policy" ]]; then
        printf '#!/bin/sh\nexit 101\n' >"$policy"
        chmod 755 "$policy"
        made_policy=1
    fi
    corvane_say "installing: ${missing[*]}"
    local rc=0
    corvane_apt_get install -y -q --no-install-recommends "${missing[@]}" || rc=$?
    if [[ $rc != 0 ]]; then
        corvane_say "install failed; refreshing the package lists and trying once more"
        rc=0
        corvane_apt_update && corvane_apt_get install -y -q --no-install-recommends "${missing[@]}" || rc=$?
    fi
    if [[ $made_policy == 1 ]]; then
        rm -f "$policy"
    fi
    return $rc
}

# proftpd and pure-ftpd: `apt-get download` works without root; the .deb is unpacked into
# $CORVANE_PEERS_PKGS/<package>/ and run from there by scripts/peers/up.
corvane_fetch_peer_packages() {
    local pkg dir tmp deb
    for pkg in "${CORVANE_PEER_PACKAGES[@]}"; do
        dir="$CORVANE_PEERS_PKGS/$pkg"
        [[ -f "$dir/.unpacked" ]] && continue
        corvane_say "fetching $pkg (unpacked into $dir, not installed)"
        if corvane_apt_lists_empty && [[ "$(id -u)" == 0 ]]; then
            corvane_apt_update
        fi
        tmp="$(mktemp -d)"
        chmod 755 "$tmp" # apt-get download drops to the _apt user when it can
        if ! (cd "$tmp" && apt-get download -q "$pkg") >&2; then
            if [[ "$(id -u)" == 0 ]]; then
                corvane_apt_update
                (cd "$tmp" && apt-get download -q "$pkg") >&2 || { rm -rf "$tmp"; return 1; }
            else
                rm -rf "$tmp"
                corvane_say "could not download $pkg: its tests will be skipped"
                continue
            fi
        fi
        rm -rf "$dir"
        mkdir -p "$dir"
        for deb in "$tmp"/*.deb; do
            dpkg-deb -x "$deb" "$dir"
        done
        rm -rf "$tmp"
        touch "$dir/.unpacked"
    done
}

corvane_setup() {
    local -a missing
    mapfile -t missing < <(corvane_missing_packages)
    if ((${#missing[@]} > 0)); then
        corvane_install_packages "${missing[@]}" || {
            corvane_say "set-up failed: Debian packages missing"
            return 1
        }
    fi
    corvane_fetch_peer_packages
}

# corvane_configure DIR [cmake options...]
corvane_configure() {
    local dir="$1"
    shift
    if [[ ! -f "$dir/build.ninja" || ! -f "$dir/CMakeCache.txt" ]]; then
        corvane_say "configuring $dir"
        cmake -S "$CORVANE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >&2
    elif (($# > 0)); then
        cmake "$dir" "$@" >/dev/null
    fi
}

# corvane_build DIR [TARGET...]   (no target: everything)
corvane_build() {
    local dir="$1"
    shift
    local -a targets=()
    if (($# > 0)); then
        targets=(--target "$@")
    fi
    corvane_say "building $dir${*:+ ($*)}"
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
