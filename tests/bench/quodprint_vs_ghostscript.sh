#!/usr/bin/env bash
# PNG pages at 120 dpi, quodprint against Ghostscript's pngmono on
# quodprint's own PDF of the same pages: 50 pages of solid double-density
# bands, the densest a stream can be, and 200 letterhead pages as quodline
# prints them, mostly blank paper. Each pair runs in turn, five times, and
# the median CPU seconds (user + system) of each are reported with their
# ratio; quodprint is to cost at most what Ghostscript does on the dense
# pages. Not part of `make test`.
#
#   tests/bench/quodprint_vs_ghostscript.sh [BIN_DIR]   (default build/run; make all builds it)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(realpath "${1:-$here/build/run}")
[ -x "$bin/quodprint" ] && [ -x "$bin/quodline" ] || { echo "no quodprint and quodline in $bin" >&2; exit 1; }
command -v gs > /dev/null || { echo "skipped: Ghostscript (gs) is missing" >&2; exit 0; }
[ -x /usr/bin/time ] || { echo "skipped: /usr/bin/time is missing (sudo apt-get install time)" >&2; exit 0; }
dpi=${DPI:-120}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 50 pages of solid bands: ESC L, 960 columns of all eight pins across the
# whole 8-inch line, lines 8/72 inch apart so that the bands touch; 99 of
# them fill an 11-inch form.
awk 'BEGIN {
  columns = 960
  band = sprintf("\033L%c%c", columns % 256, int(columns / 256))
  for (i = 0; i < columns; i++) band = band "\377"
  printf "\033@\033A\010"
  for (page = 0; page < 50; page++) {
    for (line = 0; line < 99; line++) printf "%s\r\n", band
  }
}' > "$work/solid.prn"

# 200 letterheads: the example data's letterhead job, printed headless and
# repeated, each copy on a page of its own.
cp -r "$here/examples" "$work/data"
(cd "$work/data" && printf '2\r0\r' | QUODLINE_CONSOLE=headless QUODLINE_PRINTER="$work/one.prn" \
  QUODLINE_SCREEN="$work/screen" "$bin/quodline" > /dev/null 2> "$work/quodline.log")
# A copy goes on where the one before left the paper: the first copy gives
# `one` pages, each further copy `more`.
count() { cat "$@" | "$bin/quodprint" -o - | grep -a -o '/Count [0-9]*' | head -1 | cut -d' ' -f2; }
one=$(count "$work/one.prn")
more=$(($(count "$work/one.prn" "$work/one.prn") - one))
for ((i = 0; i < 1 + (200 - one + more - 1) / more; ++i)); do cat "$work/one.prn"; done > "$work/letterheads.prn"

# The CPU seconds (user + system) of one run of a command.
cpu() {
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" > /dev/null 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-12s %6s %14s %10s %8s\n' pages count "quodprint s" "gs s" ratio
for stream in solid letterheads; do
  "$bin/quodprint" --dpi "$dpi" -o "$work/$stream.pdf" "$work/$stream.prn"
  mkdir -p "$work/q-$stream" "$work/g-$stream"
  : > "$work/a"
  : > "$work/b"
  for run in 1 2 3 4 5; do
    cpu "$bin/quodprint" --dpi "$dpi" --png "$work/q-$stream/p-%d.png" "$work/$stream.prn" >> "$work/a"
    cpu gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pngmono -r"$dpi" -o "$work/g-$stream/p-%d.png" \
      "$work/$stream.pdf" >> "$work/b"
  done
  a=$(median < "$work/a")
  b=$(median < "$work/b")
  count=$(grep -a -o '/Count [0-9]*' "$work/$stream.pdf" | head -1 | cut -d' ' -f2)
  printf '%-12s %6s %14s %10s %8s\n' "$stream" "$count" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
done
