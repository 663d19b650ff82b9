# shellcheck shell=bash
# Sourced by the checks that need a fresh Debian 12 root (check-install.sh, fresh-check.sh).
# The bare debootstrap base is made once and kept as a tarball in GYRANO_CHROOT_CACHE; each
# check unpacks a fresh copy, so nothing a check installs is ever kept. Commands run in the
# root as the root of their own mount and PID namespaces, not in a plain chroot: the kernel
# refuses new user namespaces inside a chroot, and the program's sandbox needs them.
# On every exit the processes started in the root are killed, its mounts taken down and the
# copy removed.

[ "$(id -u)" -eq 0 ] || {
    echo "$0 needs root (debootstrap, mount, unshare)" >&2
    exit 1
}

root_cache="${GYRANO_CHROOT_CACHE:-/var/cache/tesmar-gyrano/bookworm-minbase.tar}"
root=""       # the fresh root, once made
started=()    # commands running in the root: each the unshare that holds its namespaces
last_started=""
mounted=()    # mounts under the root, in the order they were made
partial_base="" # a base being made, removed if that fails

# The Debian mirror this machine's apt uses.
debian_mirror() {
    local mirror
    mirror="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
        grep -oE '^(URIs:|deb) +https?://[^ ]+' | grep -v security | head -n1 | awk '{print $2}' || true)"
    echo "${mirror:-http://deb.debian.org/debian}"
}

ensure_base() {
    [ -s "$root_cache" ] && return 0
    mkdir -p "$(dirname "$root_cache")"
    partial_base="$(mktemp -d /var/tmp/tesmar-gyrano-base.XXXXXX)"
    chmod 755 "$partial_base"
    debootstrap --variant=minbase bookworm "$partial_base" "$(debian_mirror)"
    tar -C "$partial_base" --numeric-owner -cf "$root_cache.partial" .
    mv "$root_cache.partial" "$root_cache"
    rm -rf --one-file-system "$partial_base"
    partial_base=""
}

root_cleanup() {
    local i p init
    # The first process of a namespace ends every process in it on SIGTERM.
    for p in "${started[@]}"; do
        init="$(ps -o pid= --ppid "$p" 2>/dev/null | tr -d ' ' || true)"
        kill "${init:-$p}" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
    if [ -n "$root" ]; then
        # Removing files through a mount still in place would reach the host's /dev or /sys.
        if awk -v r="$root/" 'index($5 "/", r) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
            echo "still mounted under $root; left in place" >&2
        else
            rm -rf --one-file-system "$root"
        fi
    fi
    [ -z "$partial_base" ] || rm -rf --one-file-system "$partial_base" "$root_cache.partial"
}
trap root_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mount_in_root() { # PATH_IN_ROOT MOUNT_ARGUMENTS...
    local target="$root/$1"
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

make_root() {
    ensure_base
    root="$(mktemp -d /var/tmp/tesmar-gyrano-root.XXXXXX)"
    tar -C "$root" --numeric-owner -xf "$root_cache"
    # mktemp's 0700 would shut every user but root out of the whole root.
    chmod 755 "$root"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    # /proc is mounted by each command for its own PID namespace (enter_root below).
    mount_in_root sys -t sysfs -o ro,nosuid,nodev,noexec sysfs
    mount_in_root dev --bind /dev
    mount_in_root dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts
    mount_in_root dev/shm -t tmpfs -o mode=1777,nosuid,nodev shm
    mount_in_root tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs
}

# Runs in the new namespaces with the root's path and the command: makes the root the
# namespace's own, mounts /proc for it and drops the host's tree from view. It stays the
# namespace's first process, so that the command's end, or SIGTERM, ends all in it.
# shellcheck disable=SC2016
enter_root='r="$1"; shift
mount --rbind "$r" "$r"
mount -t proc -o nosuid,nodev,noexec proc "$r/proc"
cd "$r"
old="$(mktemp -d run/host.XXXXXX)"
pivot_root . "$old"
umount -l "/$old"
rmdir "/$old"
trap "kill -KILL -1 2>/dev/null; exit 143" TERM
set -m # so that the command keeps SIGINT and SIGQUIT, which a background job loses
"$@" &
set +m
wait "$!"'

# start_in_root COMMAND...: starts COMMAND in the root in the background, with a clean
# environment, and leaves the pid in last_started. in_root COMMAND... waits for it.
start_in_root() {
    unshare --mount --propagation private --pid --fork -- \
        /bin/bash -c "$enter_root" enter_root "$root" \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@" </dev/null &
    last_started=$!
    started+=("$last_started")
}

# Waiting in the builtin lets an interrupt reach the traps at once.
in_root() {
    start_in_root "$@"
    local pid="$last_started" status=0 p kept=()
    wait "$pid" || status=$?
    for p in "${started[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
    started=("${kept[@]}")
    return "$status"
}
