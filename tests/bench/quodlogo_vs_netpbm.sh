#!/usr/bin/env bash
# The fixed cost of a small logo: quodlogo turns a 200 x 100 PNG into a
# pattern, and netpbm's pngtopnm | pamscale | pamditherbw does the same
# work, each run 21 times in turn. Reports for each the median CPU time
# (user + system, the pipeline's three processes together), the median
# time from start to end and the peak memory of its largest process.
# quodlogo is to take no more CPU and no more time than the pipeline; the
# script fails when it does. Not part of `make test`.
#
#   tests/bench/quodlogo_vs_netpbm.sh [path/to/quodlogo]   (default build/run/quodlogo)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
quodlogo=$(realpath "${1:-$here/build/run/quodlogo}")
[ -x "$quodlogo" ] || { echo "no quodlogo at $quodlogo (make all builds it)" >&2; exit 1; }
command -v pngtopnm > /dev/null || { echo "skipped: netpbm is missing (sudo apt-get install netpbm)" >&2; exit 0; }
[ -x /usr/bin/time ] || { echo "skipped: /usr/bin/time is missing (sudo apt-get install time)" >&2; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Squares of 10 pixels, black and white, in colour as logos come.
awk 'BEGIN {
  printf "P3\n200 100\n255\n"
  for (y = 0; y < 100; y++) for (x = 0; x < 200; x++) {
    v = (int(x / 10) + int(y / 10)) % 2 ? 0 : 255
    printf "%d %d %d\n", v, v, v
  }
}' | pnmtopng > "$work/logo.png"
runs=21

# One run's CPU seconds (user + system), seconds and peak memory in kB.
run_once() {
  /usr/bin/time -f '%U %S %e %M' -o "$work/time" "$@" > /dev/null 2> "$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  awk '{ printf "%.4f %.4f %d\n", $1 + $2, $3, $4 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$work/quodlogo" && : > "$work/netpbm"
for i in $(seq "$runs"); do
  run_once "$quodlogo" -o "$work/LOGO.PTN" "$work/logo.png" >> "$work/quodlogo"
  run_once sh -c "pngtopnm '$work/logo.png' | pamscale -width 200 | pamditherbw -threshold > '$work/logo.pbm'" >> "$work/netpbm"
done

# The median CPU seconds, the median seconds and the largest peak (kB) of
# the runs in a file.
summary() {
  echo "$(cut -d' ' -f1 "$1" | median) $(cut -d' ' -f2 "$1" | median) $(cut -d' ' -f3 "$1" | sort -n | tail -1)"
}
read -r ql_cpu ql_wall ql_kb < <(summary "$work/quodlogo")
read -r np_cpu np_wall np_kb < <(summary "$work/netpbm")
printf '%-10s %9s %9s %10s\n' program "CPU s" "s" "peak MB"
printf '%-10s %9s %9s %10.1f\n' quodlogo "$ql_cpu" "$ql_wall" "$(awk -v k="$ql_kb" 'BEGIN { print k / 1024 }')"
printf '%-10s %9s %9s %10.1f\n' netpbm "$np_cpu" "$np_wall" "$(awk -v k="$np_kb" 'BEGIN { print k / 1024 }')"
status=0
if awk -v a="$ql_cpu" -v b="$np_cpu" 'BEGIN { exit !(a > b) }'; then
  echo "quodlogo needs more CPU than netpbm" >&2
  status=1
fi
if awk -v a="$ql_wall" -v b="$np_wall" 'BEGIN { exit !(a > b) }'; then
  echo "quodlogo takes longer than netpbm" >&2
  status=1
fi
exit $status
