# shellcheck shell=bash
# Screenshots of the X server and their comparison with pictures (the
# renderer's PNGs, other shots: whatever ImageMagick reads). A REGION is
# WxH+X+Y of both pictures.
#   shot NAME [DISPLAY]        the whole screen (of DISPLAY, default the X
#                              server's) in $work/NAME.xwd
#   differing_pixels A B [REGION]   how many pixels differ
#   expect_screen NAME EXPECTED REGION SECONDS WHAT   waits for the screen (or
#                              the REGION, "" for all) to equal EXPECTED; on a
#                              failure keeps the pictures (keep_pictures)
#   expect_change NAME BEFORE SECONDS WHAT [REGION]   waits for it to differ from BEFORE
#   expect_same A B WHAT [REGION]   the shots A and B are the same
#   expect_still NAME SECONDS WHAT [REGION]   two shots SECONDS apart are the same
#   keep_pictures NAME ACTUAL EXPECTED   NAME-actual.png, NAME-expected.png and
#                              NAME-diff.png in `pictures` (made in /tmp if unset)
#   keep_picture NAME          the shot NAME as NAME.png in `pictures`
# shellcheck disable=SC2034,SC2154  # set here and read by the scripts; work from e2e.sh

pictures=${pictures:-}

shot() { xwd -root -silent ${2:+-display "$2"} -out "$work/$1.xwd"; }

differing_pixels() {
  local actual=$1 expected=$2 region=${3:-}
  [ -z "$region" ] || { actual="${actual}[$region]"; expected="${expected}[$region]"; }
  compare -metric AE "$actual" "$expected" null: 2>&1 | awk '{print $1; exit}'
}

picture_folder() {
  [ -n "$pictures" ] || pictures=$(mktemp -d /tmp/vantoli-e2e-pictures.XXXXXX)
  mkdir -p "$pictures"
}

keep_picture() {
  picture_folder
  convert "$work/$1.xwd" "$pictures/$1.png"
  figure "picture: $pictures/$1.png"
}

keep_pictures() {
  local name=$1 actual=$2 expected=$3
  picture_folder
  convert "$actual" "$pictures/$name-actual.png"
  convert "$expected" "$pictures/$name-expected.png"
  compare "$pictures/$name-actual.png" "$pictures/$name-expected.png" "$pictures/$name-diff.png" 2>/dev/null
  figure "pictures: $pictures/$name-{actual,expected,diff}.png"
}

expect_screen() {
  local name=$1 expected=$2 region=$3 seconds=$4 what=$5 count='' _
  for _ in $(seq $((seconds * 10))); do
    shot "$name"
    count=$(differing_pixels "$work/$name.xwd" "$expected" "$region")
    [ "$count" = 0 ] && { pass "$what"; return 0; }
    sleep 0.1
  done
  fail "$what: $count pixels differ"
  keep_pictures "$name" "$work/$name.xwd" "$expected"
  return 1
}

expect_change() {
  local name=$1 before=$2 seconds=$3 what=$4 region=${5:-} _
  for _ in $(seq $((seconds * 10))); do
    shot "$name"
    [ "$(differing_pixels "$work/$name.xwd" "$before" "$region")" != 0 ] && { pass "$what"; return 0; }
    sleep 0.1
  done
  fail "$what: the screen did not change"
  return 1
}

expect_same() {
  local count
  count=$(differing_pixels "$work/$1.xwd" "$work/$2.xwd" "${4:-}")
  if [ "$count" = 0 ]; then pass "$3"; else fail "$3: $count pixels changed"; fi
}

expect_still() {
  shot "$1-1"
  sleep "$2"
  shot "$1-2"
  expect_same "$1-1" "$1-2" "$3" "${4:-}"
}
