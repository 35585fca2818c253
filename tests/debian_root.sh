# shellcheck shell=bash
# Fresh Debian 12 roots for the suites that install into one; sourced by them.
#   debian_mirror                          the first bookworm main source of this machine's apt
#   debian_root_unpack ROOT CACHE MIRROR LOG
#                                          a minbase root in ROOT, its base system kept in CACHE
#   unmount_under DIR                      unmounts whatever is mounted below DIR, innermost first
#   remove_unless_mounted DIR              deletes DIR, never through a mount; says so if it cannot

# The first 'deb' source for bookworm main in this machine's apt configuration.
debian_mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk '$1 == "deb" {
           i = 2
           if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
           if ($(i + 1) == "bookworm") { for (j = i + 2; j <= NF; j++) if ($j == "main") { print $i; exit } }
         }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         {
           delete field
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^#/ || $i !~ /:/) continue
             key = tolower(substr($i, 1, index($i, ":") - 1))
             field[key] = " " substr($i, index($i, ":") + 1) " "
           }
           if (field["types"] ~ / deb / && field["suites"] ~ / bookworm / && field["components"] ~ / main / &&
               tolower(field["enabled"]) !~ / no /) {
             split(field["uris"], uri, " "); print uri[1]; exit
           }
         }' "$file"
  done
}

# The base system is fetched once into CACHE as a tarball; later roots are
# unpacked from it. Prints the end of debootstrap's log when it fails.
debian_root_unpack() {
  local root=$1 cache=$2 mirror=$3 log=$4
  local arch base part
  arch=$(dpkg --print-architecture)
  base=$cache/bookworm-minbase-$arch.tgz
  mkdir -p "$cache"
  if [ ! -s "$base" ]; then
    echo "Fetching the Debian 12 base system into $base"
    part=$(mktemp -d "$cache/fetch.XXXXXX")
    if ! debootstrap --variant=minbase --arch="$arch" --make-tarball="$part/base.tgz" bookworm "$part/root" \
      "$mirror" >"$log" 2>&1; then
      tail -n 20 "$log"
      unmount_under "$part"
      remove_unless_mounted "$part"
      return 1
    fi
    mv "$part/base.tgz" "$base"
    unmount_under "$part"
    remove_unless_mounted "$part"
  fi
  debootstrap --variant=minbase --arch="$arch" --unpack-tarball="$base" bookworm "$root" "$mirror" \
    >"$log" 2>&1 || { tail -n 20 "$log"; return 1; }
}

unmount_under() {
  local point
  for point in $(awk -v under="${1%/}/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount "$point" 2>/dev/null || umount -l "$point" || true
  done
}

remove_unless_mounted() {
  if grep -q " ${1%/}/" /proc/self/mounts; then
    echo "$1 still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$1"
  fi
}
