# zsh complete.zsh FPATH_DIR OUTFILE WORDS...: what zsh's completion offers
# after each WORDS (typed, then Tab), one match a line, each run ending "--".
zmodload zsh/zpty
dir=$1 out=$2
shift 2
: >"$out"
# Waits until the output holds the line $1.
settled() {
  for _ in {1..200}; do
    grep -qxF -- "$1" "$out" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
zpty shell zsh -f -i
zpty -w shell "fpath=($dir \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell "compadd() { local -a matches; builtin compadd -O matches \"\$@\"; print -rl -- \$matches >>$out; builtin compadd \"\$@\" }"
zpty -w shell "print -- ready >>$out"
settled ready || exit 1
step=0
for words in "$@"; do
  step=$((step + 1))
  zpty -w -n shell "$words"$'\t'
  zpty -w shell $'\C-e\C-u'"print -- --$step >>$out"
  settled "--$step" || exit 1
done
zpty -d shell
