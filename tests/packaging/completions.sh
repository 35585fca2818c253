#!/usr/bin/env bash
# The installed shell completions of vantoli and vantoli-render, each in its
# real shell: bash through the completion function after sourcing it, zsh
# through its own completion system in an interactive shell (zsh_complete.zsh),
# fish through `complete -C`.
#   tests/packaging/completions.sh PREFIX    (a `cmake --install` prefix)
# Prints ok/FAIL lines; exits 1 if any check failed.
set -uo pipefail
prefix=${1:?usage: completions.sh PREFIX}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vantoli-completions.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# A folder and a file that both start with "p": a folder's completion offers only the first.
mkdir "$work/files" "$work/files/pictures"
: >"$work/files/plan.txt"
files=$work/files

# What each shell offers after the typed words, one match a line, each
# file name cut to its last part ("pictures", not ".../files/pictures/").
bash_offers() {  # PROGRAM LINE
  bash --norc --noprofile -c '
    source "$1"
    read -ra COMP_WORDS <<<"$2 $3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "_${2//-/_}"
    printf "%s\n" "${COMPREPLY[@]}"' \
    bash "$prefix/share/bash-completion/completions/$1" "$1" "$2"
}
zsh_offers() {  # PROGRAM LINE
  zsh -f "$here/zsh_complete.zsh" "$prefix/share/zsh/vendor-completions" "$work/zsh.out" "$1 $2" &&
    grep -vx -e ready -e '--1' "$work/zsh.out"
}
fish_offers() {  # PROGRAM LINE
  fish --no-config -c 'source $argv[1]; complete -C"$argv[2]"' \
    "$prefix/share/fish/vendor_completions.d/$1.fish" "$1 $2" | cut -f 1
}
last_parts() { sed -e 's|/$||' -e 's|.*/||' | sort -u; }

# Each case: the program, the line typed after its name (the last word may be
# empty or partial), what must be offered and what must not be.
cases=(
  "vantoli|--sp|--speed|--scale --window"
  "vantoli|--scaling |sharp nearest|--speed"
  "vantoli|--speed |max|--window"
  "vantoli|--win|--window --window-id|--speed"
  "vantoli-render|--vi|--video|--frames"
  "vantoli-render|--out $files/p|pictures plan.txt|"
  "vantoli-render|--video $files/p|pictures plan.txt|"
  "vantoli-render|--raw $files/p|pictures plan.txt|"
  "vantoli-render|--frames $files/p|pictures|plan.txt"
  "vantoli-render|--clock ||--speed --out --clock"
)
for shell in bash zsh fish; do
  for case in "${cases[@]}"; do
    IFS='|' read -r program line wanted unwanted <<<"$case"
    offers=$("${shell}_offers" "$program" "$line" | last_parts)
    what="$shell: $program $line<Tab> offers '${wanted}'${unwanted:+ and not '$unwanted'}"
    missing=$(comm -23 <(tr ' ' '\n' <<<"$wanted" | grep . | sort -u) - <<<"$offers")
    extra=$(comm -12 <(tr ' ' '\n' <<<"$unwanted" | grep . | sort -u) - <<<"$offers")
    if [ -z "$missing" ] && [ -z "$extra" ]; then
      echo "ok: $what"
    else
      echo "FAIL: $what; it offered: $(tr '\n' ' ' <<<"$offers")"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ]
