#!/usr/bin/env bash
# The Debian package: build it with scripts/deb.sh, check its files, install it
# with apt into a fresh Debian 12 root that holds nothing but the minimal base
# system, run the programs there, and remove it again without a trace.
#
# The base system comes from the Debian mirror this machine's apt uses
# (VANTOLI_DEBIAN_MIRROR overrides it); its packages are kept in VANTOLI_CACHE
# (default BUILD_DIR/debian-root/) so that later runs need only the package
# index. Inside the fresh-machine check's root, this root is made in that one.
set -euo pipefail
: "${VANTOLI_ROOT:?}" "${BUILD_DIR:?}"
JOBS=${JOBS:-$(nproc)}
suite=$(basename "$0" .sh)

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$suite: $failures checks failed"
    exit 1
  fi
  echo "$suite: all checks passed"
  exit 0
}

"$VANTOLI_ROOT/scripts/deps.sh" build window package
# shellcheck source=tests/debian_root.sh
. "$VANTOLI_ROOT/tests/debian_root.sh"
# shellcheck source=tests/e2e/lib/cleanup.sh
. "$VANTOLI_ROOT/tests/e2e/lib/cleanup.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoli-$suite.XXXXXX")
root=$work/root
# debootstrap mounts /proc and /sys in the root while it works; whatever a
# failure leaves mounted is unmounted, innermost first, before anything is deleted.
at_exit remove_unless_mounted "$work"
at_exit unmount_under "$work"

# --- The package and its files, as built -----------------------------------

package=$(BUILD_DIR=$BUILD_DIR JOBS=$JOBS "$VANTOLI_ROOT/scripts/deb.sh" | tail -n 1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
arch=$(dpkg --print-architecture)
check "the package is named vantoli_${version}_$arch.deb" \
  test "$(basename "$package")" = "vantoli_${version}_$arch.deb"

field() { dpkg-deb --field "$package" "$1"; }
check "its version is the project's" test "$(field Version)" = "$version"
check "it is in section games" test "$(field Section)" = games
check "it names a maintainer with an address" grep -Eq '^[^<]+ <[^@> ]+@[^> ]+>$' <<<"$(field Maintainer)"
check "it has a summary and a long description" test "$(field Description | wc -l)" -ge 3
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libpng16-16 libavformat59 libavcodec59 libswscale6 libavutil57; do
  check "it depends on $library" grep -Eq "(^|, )${library//+/\\+}( |,|$)" <<<"$depends"
done

# The window program is packaged exactly when the build has it.
has_window=false
[ -x "$BUILD_DIR/app/vantoli" ] && has_window=true
# Each program's completions for bash, zsh and fish.
completions() {
  echo "./usr/share/bash-completion/completions/$1 ./usr/share/zsh/vendor-completions/_$1"
  echo "./usr/share/fish/vendor_completions.d/$1.fish"
}
# shellcheck disable=SC2207 # the names hold no spaces
expected=(./usr/bin/vantoli-render ./usr/lib/vantoli/vantoli-video.so ./usr/share/man/man1/vantoli-render.1.gz
  ./usr/share/doc/vantoli/copyright $(completions vantoli-render))
if $has_window; then
  # shellcheck disable=SC2207
  expected+=(./usr/bin/vantoli ./usr/share/man/man6/vantoli.6.gz ./usr/share/applications/org.example.vantoli.desktop
    ./usr/share/metainfo/org.example.vantoli.metainfo.xml $(completions vantoli))
  for size in 32 48 64 128 256; do expected+=("./usr/share/icons/hicolor/${size}x$size/apps/vantoli.png"); done
  # The screensaver: xscreensaver's settings and hack, and the XFCE and MATE entry.
  expected+=(./usr/share/xscreensaver/config/vantoli.xml ./usr/libexec/xscreensaver/vantoli
    ./usr/share/applications/screensavers/vantoli.desktop)
  check "it depends on SDL2" grep -Eq '(^|, )libsdl2-2\.0-0( |,|$)' <<<"$depends"
  check "it recommends libdecor's plugin, for a title bar on Wayland" \
    grep -Eq '(^|, )libdecor-0-plugin-1-cairo( |,|$)' <<<"$(field Recommends)"
  check "it suggests xscreensaver" grep -Eq '(^|, )xscreensaver( |,|$)' <<<"$(field Suggests)"
  check "its xscreensaver hack is a link to /usr/bin/vantoli" \
    grep -Eq '^l.* \./usr/libexec/xscreensaver/vantoli -> \.\./\.\./bin/vantoli$' \
      <<<"$(dpkg-deb --fsys-tarfile "$package" | tar -tv)"
else
  echo "SKIP: the build has no window program vantoli yet; the package is checked without it"
fi
dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sort >"$work/package-files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected-files"
check "it holds exactly the expected files" diff -u "$work/expected-files" "$work/package-files"

# cmake --install puts the same files in place under any prefix.
cmake --install "$BUILD_DIR" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f -o -type l) | sed 's|^\./|./usr/|' | sort >"$work/installed-files"
check "cmake --install installs the same files" diff -u "$work/expected-files" "$work/installed-files"

# Both manual pages are built even without the window program: each renders
# without a warning and speaks of what its program does (unjustified, so
# that phrases can be found word for word).
manual() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings --no-justification -l "$1" 2>"$work/man-warnings"; }
for page in "$BUILD_DIR"/packaging/man/vantoli-render.1.gz "$BUILD_DIR"/packaging/man/vantoli.6.gz; do
  name=$(basename "$page")
  check "$name is gzip-compressed" gzip -t "$page"
  manual "$page" >"$work/$name.txt"
  check "$name renders without warnings" test ! -s "$work/man-warnings"
  if [ -s "$work/man-warnings" ]; then cat "$work/man-warnings"; fi
  check "$name carries the version" grep -q "vantoli $version" "$work/$name.txt"
done
render_page=$work/vantoli-render.1.gz.txt
for option in $("$BUILD_DIR/tools/vantoli-render" --help | grep -Eo '^ +--[a-z-]+' | tr -d ' '); do
  check "vantoli-render(1) explains $option" grep -Eq "^ {7}$option( |$)" "$render_page"
done
for text in 'ended' 'waiting' 'globes' 'Out of memory' 'EXIT STATUS' 'KEY SCRIPTS'; do
  check "vantoli-render(1) mentions '$text'" grep -q "$text" "$render_page"
done
demo_page=$work/vantoli.6.gz.txt
if $has_window; then
  for option in $("$BUILD_DIR/app/vantoli" --help | grep -Eo '^ +(-[a-z], )?--[a-z-]+' | grep -Eo -- '--[a-z-]+'); do
    check "vantoli(6) explains $option" grep -Eq "^ {7}(-[a-z], )?$option( |$)" "$demo_page"
  done
fi
for text in F1 F2 Alt+Enter 'full screen' 'Illegal function call in set_screen_mode' \
  'Hit any key to return to system' 'EXIT STATUS'; do
  check "vantoli(6) mentions '$text'" grep -q "$text" "$demo_page"
done

check "the desktop entry is valid" desktop-file-validate "$VANTOLI_ROOT/packaging/org.example.vantoli.desktop"

# What software centres read, and every desktop entry, as installed; the
# completions in their shells.
prefix=$work/prefix
for entry in $(find "$prefix/share/applications" -name '*.desktop' | sort); do
  check "the installed desktop entry ${entry#"$prefix"/} is valid" desktop-file-validate "$entry"
done
if $has_window; then
  metainfo=$prefix/share/metainfo/org.example.vantoli.metainfo.xml
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1
  check "appstreamcli validates the metainfo with no error or warning" \
    grep -q '^✔ Validation was successful' "$work/appstream.txt"
  sed 's/^/  appstreamcli: /' "$work/appstream.txt"
  meta() { xmllint --xpath "$1" "$metainfo" 2>/dev/null; }
  check "the metainfo's id is the menu entry's name" \
    test "$(meta 'string(/component/id)').desktop" = "$(meta 'string(/component/launchable)')"
  check "its launchable is the installed menu entry" test -f "$prefix/share/applications/$(meta 'string(/component/launchable)')"
  check "its newest release is this version, $version" test "$(meta 'string(/component/releases/release[1]/@version)')" = "$version"
  check "it provides both programs" \
    test "$(meta '/component/provides/binary/text()' | sort | tr '\n' ' ')" = "vantoli vantoli-render "
fi
check "bash, zsh and fish complete the programs' options and values" \
  bash "$VANTOLI_ROOT/tests/packaging/completions.sh" "$prefix"

# The screensaver's files, as installed: the hack is a link that finds the
# program, the config file is well-formed XML that runs it with --root and
# maps a slider to --speed, and the XFCE and MATE entry runs vantoli --root.
if $has_window; then
  check "the installed hack runs the installed program" \
    test "$(readlink -f "$prefix/libexec/xscreensaver/vantoli")" = "$(readlink -f "$prefix/bin/vantoli")"
  config=$prefix/share/xscreensaver/config/vantoli.xml
  check "xscreensaver's config file is well-formed XML" xmllint --noout "$config"
  xpath() { xmllint --xpath "$1" "$config" 2>/dev/null; }
  check "it names the screensaver vantoli" test "$(xpath 'string(/screensaver/@name)')" = vantoli
  check "it runs the hack with --root" test "$(xpath 'string(/screensaver/command/@arg)')" = --root
  check "its slider sets --speed" \
    test "$(xpath 'string(/screensaver/number[@type="slider"]/@arg)')" = "--speed %"
  check "its slider's default is the window's default pace, 2 globes a second" \
    test "$(xpath 'string(/screensaver/number[@arg="--speed %"]/@default)')" = 2
  check "it describes the demo" grep -q 'wireframe globes' <<<"$(xpath 'string(/screensaver/_description)')"
  entry=$prefix/share/applications/screensavers/vantoli.desktop
  check "the screensaver entry is valid" desktop-file-validate "$entry"
  check "the screensaver entry runs vantoli --root" test "$(grep '^Exec=' "$entry")" = "Exec=vantoli --root"
fi
# Its main action runs the demo at its default pace; its one other action at full speed.
desktop_action() {  # the Name and Exec lines of one group of the entry
  awk -v group="[$1]" '/^\[/ { inside = ($0 == group) } inside && /^(Name|Exec)=/' "$VANTOLI_ROOT/packaging/org.example.vantoli.desktop"
}
check "the desktop entry's main action runs vantoli" \
  test "$(desktop_action 'Desktop Entry' | grep '^Exec=')" = "Exec=vantoli"
check "the desktop entry's action 'Full speed' runs vantoli --speed max" \
  test "$(grep '^Actions=' "$VANTOLI_ROOT/packaging/org.example.vantoli.desktop") $(desktop_action 'Desktop Action full-speed' | tr '\n' ' ')" \
    = "Actions=full-speed; Name=Full speed Exec=vantoli --speed max "
for size in 32 48 64 128 256; do
  icon=$BUILD_DIR/packaging/icons/${size}x$size/vantoli.png
  check "the ${size}x$size icon is a ${size}x$size PNG with transparency" \
    grep -q "PNG image data, $size x $size, 8-bit/color RGBA" <<<"$(file -b "$icon")"
done

version_line=$("$BUILD_DIR/tools/vantoli-render" --version)
check "vantoli-render --version says '$version_line'" test "$version_line" = "vantoli-render $version"

# --- A fresh Debian 12 root -------------------------------------------------

mirror=${VANTOLI_DEBIAN_MIRROR:-$(debian_mirror | head -n 1)}
[ -n "$mirror" ] || { fail "no Debian bookworm mirror in /etc/apt (set VANTOLI_DEBIAN_MIRROR)"; exit 1; }
echo "Debian mirror: $mirror"

cache=${VANTOLI_CACHE:-$BUILD_DIR/debian-root}
debian_root_unpack "$root" "$cache" "$mirror" "$work/debootstrap.log" || { fail "debootstrap into $root"; exit 1; }
mkdir -p "$cache/archives"
pass "a fresh Debian 12 root in $root"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Runs a command in the root with a clean environment: no display, no terminal.
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}
apt_in_root() {
  # Packages fetched by earlier runs are offered again; apt checks each.
  cp -n "$cache"/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
  in_root apt-get -y -q -o Dpkg::Use-Pty=0 --no-install-recommends "$@" >>"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log"; return 1; }
  cp -n "$root"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null || true
}
# What the root holds, leaving out logs, caches of apt and the scratch folders.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp \
    -o -path ./var/log -o -path ./var/cache/apt -o -path ./var/lib/apt/lists \) -prune -o -print | sort)
  in_root dpkg-query -W -f='package ${Package} ${Version}\n' | sort
}

check "apt-get update in the root" apt_in_root update
# man-db, to look the pages up as a user would, belongs to the root before the package.
check "man-db installs in the root" apt_in_root install man-db
# Its index is first built by a trigger; build it now, so that what the index
# itself adds is not taken for the package's.
in_root mandb --quiet
snapshot >"$work/before"

cp "$package" "$root/tmp/"
if apt_in_root install "/tmp/$(basename "$package")"; then
  pass "apt-get installs the package and what it declares"
else
  fail "apt-get installs the package"
  exit 1
fi
in_root dpkg-query -W -f='${Package}\n' | sort >"$work/packages-after"
echo "Installed with it: $(sed -n 's/^package \([^ ]*\) .*/\1/p' "$work/before" | comm -13 - "$work/packages-after" | tr '\n' ' ')"

for program in vantoli-render $($has_window && echo vantoli); do
  check "every library $program needs is found in the root" \
    bash -c '! chroot "$0" /usr/bin/ldd "/usr/bin/$1" | grep -q "not found"' "$root" "$program"
done

rendered=$(in_root sh -c 'cd /tmp && vantoli-render --keys a --globes 3 --out f.png')
check "vantoli-render in the root draws three globes ($rendered)" test "$rendered" = "outcome=globes globes=3"
"$BUILD_DIR/tools/vantoli-render" --keys a --globes 3 --out "$work/f.png" >/dev/null
check "its picture is the build's, to the byte" cmp "$root/tmp/f.png" "$work/f.png"
video=$(in_root sh -c 'cd /tmp && vantoli-render --keys a --globes 1 --speed 2 --video v.mkv')
check "vantoli-render in the root makes a video with its module ($video)" test "$video" = "outcome=globes globes=1"
check "the video is there" test -s "$root/tmp/v.mkv"
check "vantoli-render --version in the root" test "$(in_root vantoli-render --version)" = "vantoli-render $version"

check "man finds vantoli-render(1)" test "$(in_root man -w vantoli-render)" = /usr/share/man/man1/vantoli-render.1.gz
check "man -l renders vantoli-render(1) in the root" \
  bash -c 'chroot "$0" /usr/bin/env -i LC_ALL=C.UTF-8 MANWIDTH=80 man -l /usr/share/man/man1/vantoli-render.1.gz | grep -q "^KEY SCRIPTS"' "$root"

if $has_window; then
  check "man finds vantoli(6)" test "$(in_root man -w 6 vantoli)" = /usr/share/man/man6/vantoli.6.gz
  check "man -l renders vantoli(6) in the root" \
    bash -c 'chroot "$0" /usr/bin/env -i LC_ALL=C.UTF-8 MANWIDTH=80 man -l /usr/share/man/man6/vantoli.6.gz | grep -q "^KEYS"' "$root"
  check "the desktop entry installed in the root is valid" \
    desktop-file-validate "$root/usr/share/applications/org.example.vantoli.desktop"
  check "the xscreensaver hack in the root runs vantoli" \
    test "$(in_root /usr/libexec/xscreensaver/vantoli --version)" = "vantoli $version"
  status=0
  message=$(in_root timeout 20 vantoli 2>&1) || status=$?
  printf '%s\n' "$message" | sed 's/^/  vantoli: /'
  check "vantoli without a display exits 1" test "$status" -eq 1
  check "it says that it could not set the screen mode" grep -q '^Illegal function call in set_screen_mode: ' <<<"$message"
  check "it says to hit any key" grep -q '^Hit any key to return to system$' <<<"$message"
else
  echo "SKIP: no window program vantoli in the package yet; its no-display check is skipped"
fi

# --- Removal ----------------------------------------------------------------

# The README's removal command as it is written (as root here, without sudo),
# after a plain remove, when apt no longer knows the package at all.
removal=$(grep -o 'sudo apt-get purge vantoli[^`]*' "$VANTOLI_ROOT/README.md" | head -n 1)
check "the README gives its removal command" test -n "$removal"
check "apt-get remove removes the package" apt_in_root remove vantoli
echo 'APT::Get::Assume-Yes "true";' >"$root/tmp/assume-yes.conf"
check "the README's removal command works after it: $removal" \
  in_root env APT_CONFIG=/tmp/assume-yes.conf sh -c "${removal//sudo /} >>/tmp/removal.log 2>&1"
snapshot >"$work/after"
check "the root holds exactly what it held before the package" diff -u "$work/before" "$work/after"

finish
