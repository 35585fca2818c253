#!/usr/bin/env bash
# The fresh-machine check (scripts/test.sh --fresh-machine, .ci/run): the
# README's Quick start on a fresh Debian 12 machine, a minimal base root
# (debootstrap minbase) with /proc, /sys and /dev mounted and a clone of this
# checkout in it, where the README's two commands run exactly as written there.
# The run command must say that there is no display and exit 1; the test command
# must install everything and pass every suite, once, there. It ends with the
# root's own closing line, "suites: N passed, N failed".
#
# The machine gets what a fresh machine on this network has: this machine's
# apt sources and the settings apt needs to reach them, its extra certificate
# authorities and its npm configuration; and, as the user who cloned, git.
# Downloaded packages are kept for the next run outside the clone, in
# VANTOLI_CACHE (default /var/cache/vantoli-ci): the base system, the root's
# apt archives, and the package suite's own root's; apt checks every one.
set -euo pipefail
: "${VANTOLI_ROOT:?}" "${BUILD_DIR:?}"
suite=fresh-machine

if [ -n "${VANTOLI_FRESH_ROOT:-}" ]; then
  echo "FAIL: the fresh-machine check runs inside a fresh root already; it does not start another"
  exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: $suite makes a root with debootstrap, chroot and mount, which only root may use; run it as root"
  exit 1
fi

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
seconds() { date +%s; }
started=$(seconds)

"$VANTOLI_ROOT/scripts/deps.sh" fresh
# shellcheck source=tests/debian_root.sh
. "$VANTOLI_ROOT/tests/debian_root.sh"
# shellcheck source=tests/e2e/lib/cleanup.sh
. "$VANTOLI_ROOT/tests/e2e/lib/cleanup.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoli-$suite.XXXXXX")
root=$work/root
clone=/root/vantoli
cache=${VANTOLI_CACHE:-/var/cache/vantoli-ci}
log=$BUILD_DIR/$suite.log # the whole output of both commands, kept after the run
mkdir -p "$BUILD_DIR"

# Whatever still runs in the root is ended (it would hold the mounts), then
# everything is unmounted, innermost first, before anything is deleted.
end_processes_in_root() {
  local link pid left=()
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && left+=("$pid")
  done
  [ ${#left[@]} -gt 0 ] || return 0
  echo "$suite: ending ${#left[@]} processes left running in the root: $(ps -o comm= -p "${left[@]}" | sort -u | tr '\n' ' ')"
  kill -KILL "${left[@]}" 2>/dev/null || true
  sleep 1
}
# The packages this root's apt fetched are kept for the next run.
keep_archives() {
  [ -d "$root/var/cache/apt/archives" ] || return 0
  cp -n -l "$root"/var/cache/apt/archives/*.deb "$cache/fresh-machine-archives/" 2>/dev/null ||
    cp -n "$root"/var/cache/apt/archives/*.deb "$cache/fresh-machine-archives/" 2>/dev/null || true
}
at_exit remove_unless_mounted "$work"
at_exit unmount_under "$work"
at_exit keep_archives
at_exit end_processes_in_root
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# --- The machine ---------------------------------------------------------------

mirror=${VANTOLI_DEBIAN_MIRROR:-$(debian_mirror | head -n 1)}
[ -n "$mirror" ] || { fail "no Debian bookworm mirror in /etc/apt (set VANTOLI_DEBIAN_MIRROR)"; exit 1; }
debian_root_unpack "$root" "$cache" "$mirror" "$work/debootstrap.log" || { fail "debootstrap into $root"; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Copies a file of this machine to the same place in the root, if it is here.
copy_in() {
  local file
  for file in "$@"; do
    [ -f "$file" ] || continue
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
  done
}
# apt: the sources this machine uses (in place of debootstrap's single line),
# their keys, and the settings that reach them (proxies, how old an index may be).
existing_sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && existing_sources+=("$file")
done
if [ ${#existing_sources[@]} -gt 0 ]; then
  rm -f "$root/etc/apt/sources.list"
  copy_in "${existing_sources[@]}"
fi
copy_in /etc/apt/keyrings/* /etc/apt/trusted.gpg.d/* /etc/apt/auth.conf.d/*
for file in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  [ -f "$file" ] && grep -qiE '^[[:space:]]*Acquire' "$file" && copy_in "$file"
done
# The registries' certificate authorities and the npm configuration.
copy_in /usr/local/share/ca-certificates/* "${NODE_EXTRA_CA_CERTS:-}" /etc/npmrc /usr/etc/npmrc

mkdir -p "$cache/fresh-machine-archives" "$cache/package-root"
# Earlier runs' packages are offered to this root's apt, which checks each one:
# linked in, not shared, so that two runs side by side never meet in apt's lock.
cp -l "$cache"/fresh-machine-archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null ||
  cp "$cache"/fresh-machine-archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
# The root is a mount of its own, as a machine's is, so that a test may make
# a mount namespace of its own inside it (unshare --propagation private).
# First, so that every later mount is inside it and is unmounted before it.
mount --bind "$root" "$root"
# The package suite's own fresh root, made inside this one, keeps its downloads here too.
mkdir -p "$root/var/cache/vantoli-ci"
mount --bind "$cache/package-root" "$root/var/cache/vantoli-ci"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --bind /dev/shm "$root/dev/shm"

# A login's environment in the root: no display, no terminal; the network's
# proxies, where this machine names them.
in_root() {
  local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root
    LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 VANTOLI_FRESH_ROOT=1 VANTOLI_CACHE=/var/cache/vantoli-ci)
  [ -z "${JOBS:-}" ] || environment+=("JOBS=$JOBS")
  local name
  for name in NODE_EXTRA_CA_CERTS http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    [ -z "${!name:-}" ] || environment+=("$name=${!name}")
  done
  chroot "$root" /usr/bin/env -i "${environment[@]}" "$@" </dev/null
}

if in_root sh -c 'export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends ca-certificates git && update-ca-certificates' \
  >"$work/prepare.log" 2>&1; then
  pass "a fresh Debian 12 root with the certificate authorities and git, in $(($(seconds) - started)) s"
else
  tail -n 30 "$work/prepare.log"
  fail "preparing the root"
  exit 1
fi

# A clone of this checkout, with what is changed and not yet committed.
git clone -q --no-hardlinks "$VANTOLI_ROOT" "$root$clone"
git -C "$VANTOLI_ROOT" diff --binary HEAD | git -C "$root$clone" apply --allow-empty
pass "a clone of the checkout at $(git -C "$VANTOLI_ROOT" rev-parse --short HEAD) in $clone"
prepared_seconds=$(($(seconds) - started))

# --- The README's Quick start --------------------------------------------------

# The lines of the first code block under "## Quick start".
mapfile -t commands < <(awk '/^## / { inside = ($0 == "## Quick start"); next }
                             inside && /^```/ { if (block) exit; block = 1; next }
                             inside && block && NF { print }' "$root$clone/README.md")
run_command=
test_command=
for line in "${commands[@]}"; do
  case "${line%%#*}" in
    *test*) test_command=$line ;;
    *) run_command=$line ;;
  esac
done
if [ ${#commands[@]} -ne 2 ] || [ -z "$run_command" ] || [ -z "$test_command" ]; then
  fail "the README's Quick start has one run command and one test command; it has: ${commands[*]}"
  exit 1
fi

: >"$log"
phase=$(seconds)
status=0
in_root timeout -k 10 1800 bash -c "cd $clone && $run_command" >"$work/run.out" 2>&1 || status=$?
run_seconds=$(($(seconds) - phase))
{ echo "\$ $run_command"; cat "$work/run.out"; } >>"$log"
echo "\$ $run_command   ($run_seconds s, status $status)"
grep -v '^Installing:' "$work/run.out" | tail -n 5 | sed 's/^/  | /'
if [ "$status" -eq 1 ] && grep -q '^Illegal function call in set_screen_mode: ' "$work/run.out" &&
  grep -q '^Hit any key to return to system$' "$work/run.out"; then
  pass "the run command installs, builds, says there is no display and exits 1"
else
  fail "the run command should end with the no-display message and status 1 (status $status; whole output in $log)"
fi

phase=$(seconds)
echo "\$ $test_command"
echo "\$ $test_command" >>"$log"
set +e
in_root timeout -k 10 3600 bash -c "cd $clone && $test_command" 2>&1 | tee -a "$log" |
  grep --line-buffered -E '^(=== suite|suites:|failed suites:|(\[[0-9a-z-]+\] )?--- .*: FAILED)' | sed -u 's/^/  | /'
status=${PIPESTATUS[0]}
set -e
test_seconds=$(($(seconds) - phase))
echo "in the root: node $(in_root node --version 2>/dev/null || echo '(none)'), $(in_root chromium --version 2>/dev/null || echo 'no chromium')"
if [ "$status" -eq 0 ]; then
  pass "the test command passes ($test_seconds s)"
else
  fail "the test command failed with status $status after $test_seconds s; its failures and its end:"
  grep -E '^(=== suite .* FAILED|(\[[0-9a-z-]+\] )?(--- .*: FAILED|FAIL)|[[:space:]]*not ok)|^[[:space:]]+[0-9]+ - .* \([A-Za-z ]+\)$' "$log" | head -n 40 | sed 's/^/  | /'
  echo "  ..."
  tail -n 40 "$log" | sed 's/^/  | /'
  echo "(the whole output is in $log)"
fi

echo "$suite: the machine $prepared_seconds s, run command $run_seconds s, test command $test_seconds s, in all $(($(seconds) - started)) s"
if [ "$failures" -gt 0 ]; then
  echo "$suite: $failures checks failed"
else
  echo "$suite: all checks passed"
fi
# The last line says what ran in the root: its own closing line.
closing=$(grep -E '^suites: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
echo "${closing:-suites: 0 passed, 0 failed}"
[ "$failures" -eq 0 ]
