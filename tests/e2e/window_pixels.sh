#!/usr/bin/env bash
# The window's pixels in the middle of a globe, under a real X server (Xvfb,
# no window manager): only a little changes between two frames at the default
# pace, part of a line. F2 in the middle of a globe's lines holds the picture;
# it must then be, pixel for pixel, the renderer's frame at the same line_to
# step, found by search, at 1x, at a whole scale and at a fractional one with
# nearest-neighbour scaling. A pause that lands outside the lines (a disc being
# wiped) is let go and taken again a moment later.
#   tests/e2e/window_pixels.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
set -uo pipefail
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"

# The globe's colour N's lines paint, given two renderer frames of its line
# phase: the colour index the later one has where they differ.
line_colour() {
  cmp -l "$1" "$2" | awk '{ count[$3]++ } END { for (c in count) if (count[c] > best) { best = count[c]; colour = c }; print colour }'
}

# Where the picture read back (`$1`) stands against a renderer frame (`$2`) of
# the line phase of a globe whose lines are colour `$3` (octal, as cmp says):
# "same", "behind" (the frame lacks lines the picture has), "ahead" (it has
# more), or "apart" (neither: another moment, or a stale or missed rectangle).
standing() {
  cmp -l "$1" "$2" | awk -v colour="$3" '
    { if ($2 == colour) lacking++; else if ($3 == colour) more++; else other++ }
    END { if (NR == 0) print "same"; else if (other) print "apart"; else if (!more) print "behind";
          else if (!lacking) print "ahead"; else print "apart" }'
}

# The key script of the renderer's frame that equals the picture read back,
# found among the line_to steps of globes 1 to 8 by halving (the lines only
# ever add pixels of their globe's colour); nothing if none does.
find_moment() {
  local shown=$1 globe low high middle colour
  for globe in $(seq 8); do
    "$render" --clock 12:00:00.00 --keys "a,F2@g$globe.1" --raw "$work/low.raw" >/dev/null || return
    "$render" --clock 12:00:00.00 --keys "a,F2@g$globe.496" --raw "$work/high.raw" >/dev/null || return
    colour=$(line_colour "$work/low.raw" "$work/high.raw")
    [ -n "$colour" ] || continue
    case "$(standing "$shown" "$work/low.raw" "$colour")" in
      same) echo "a,F2@g$globe.1"; return ;;
      behind) ;;
      *) continue ;;
    esac
    case "$(standing "$shown" "$work/high.raw" "$colour")" in
      same) echo "a,F2@g$globe.496"; return ;;
      ahead) ;;
      *) continue ;;
    esac
    low=1
    high=496
    while [ $((high - low)) -gt 1 ]; do
      middle=$(((low + high) / 2))
      "$render" --clock 12:00:00.00 --keys "a,F2@g$globe.$middle" --raw "$work/middle.raw" >/dev/null || return
      case "$(standing "$shown" "$work/middle.raw" "$colour")" in
        same) echo "a,F2@g$globe.$middle"; return ;;
        behind) low=$middle ;;
        ahead) high=$middle ;;
        *) return ;;
      esac
    done
    return
  done
}

echo "== the window's paused pixels: $app"
for layout in "640x480 640x480+0+0" "1280x960 1280x960+0+0" "1920x1080 1440x1080+240+0 --scaling nearest"; do
  read -r size place options <<<"$layout"
  start_x "$size"
  # shellcheck disable=SC2086  # no options, or two words
  start_app $options
  wait_window && wait_drawn
  xdotool key a
  sleep 2.3
  moment=
  for attempt in 1 2 3 4 5 6; do
    xdotool key F2
    sleep 0.3
    "$probe" read-picture "$place" "$work/paused.raw" 2>"$work/probe.err" || break
    moment=$(find_moment "$work/paused.raw")
    [ -z "$moment" ] || break
    xdotool key x
    sleep 0.$((attempt * 13))
  done
  if [ -z "$moment" ]; then
    fail "$size ${options:-}: no pause in six matched a line_to step of vantoli-render $(cat "$work/probe.err")"
  elif "$probe" expect-picture "$work/paused.raw" "$place" 2000 >/dev/null; then
    pass "$size ${options:-}: paused in the lines, the window shows vantoli-render --keys $moment, pixel for pixel"
  else
    fail "$size ${options:-}: the picture read back matches --keys $moment, but the screen around it does not"
  fi
  kill_app
  stop_x
done

finish "window pixels"
