#!/usr/bin/env bash
# Converts 1,000,000 rows of a contacts spreadsheet (a header of known
# names, a German, a French, a British and a US address in turn) with
# quodmerge, and reads and writes the same rows with csvtool, reporting for
# each the least CPU time of three runs and the peak memory. quodmerge is to
# stay within 20 MB and within csvtool's CPU time; the script fails when it
# does not. Not part of `make test`.
#
#   tests/bench/quodmerge_vs_csvtool.sh [path/to/quodmerge]   (default build/run/quodmerge)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
quodmerge=$(realpath "${1:-$here/build/run/quodmerge}")
[ -x "$quodmerge" ] || { echo "no quodmerge at $quodmerge (make all builds it)" >&2; exit 1; }
if ! command -v csvtool > /dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq csvtool > /dev/null
  else
    echo "skipped: csvtool is missing and only root installs it here (sudo apt-get install csvtool)" >&2
    exit 0
  fi
fi
[ -x /usr/bin/time ] || { echo "skipped: /usr/bin/time is missing (sudo apt-get install time)" >&2; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=1000000
awk -v rows="$rows" 'BEGIN {
  printf "Name,Company,Street,City,Postal Code,Country\r\n"
  for (i = 0; i < rows; i++) {
    k = i % 4
    if (k == 0) printf "Jürgen Groß %d,,Hauptstraße %d,Köln,50667,Deutschland\r\n", i, i
    else if (k == 1) printf "Marie Dupont %d,\"Dupont, Fils & Cie\",%d rue de la Paix,Paris,75002,France\r\n", i, i
    else if (k == 2) printf "John Smith %d,,\"%d Downing Street\nWestminster\",London,SW1A 2AA,United Kingdom\r\n", i, i
    else printf "Jane Doe %d,,%d Pennsylvania Ave NW,Washington,20500,USA\r\n", i, i
  }
}' > "$work/rows.csv"

# The least CPU seconds (user + system) of three runs of a command, and its
# peak memory in kB; standard output to "$work/out".
measure() {
  local best="" i
  for i in 1 2 3; do
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" > "$work/out" 2> "$work/err" || {
      cat "$work/err" >&2
      exit 1
    }
    best=$(awk -v best="$best" '{ cpu = $1 + $2; if (best == "" || cpu < best + 0) printf "%.2f %d\n", cpu, $3; else print best }' "$work/time")
  done
  echo "$best"
}

read -r qm_cpu qm_kb < <(measure env LC_ALL=C "$quodmerge" --home GB "$work/rows.csv")
[ "$(wc -l < "$work/out")" -eq $((rows * 5)) ] || { echo "quodmerge wrote the wrong number of lines" >&2; exit 1; }
# With -o the finished file is copied into the named one's place a block
# at a time, and is held to the same 20 MB.
read -r qo_cpu qo_kb < <(measure env LC_ALL=C "$quodmerge" --home GB "$work/rows.csv" -o "$work/rows.mrg")
read -r ct_cpu ct_kb < <(measure csvtool col 1-6 "$work/rows.csv")
printf '%-14s %8s %10s\n' program "CPU s" "peak MB"
printf '%-14s %8s %10.1f\n' quodmerge "$qm_cpu" "$(awk -v k="$qm_kb" 'BEGIN { print k / 1024 }')"
printf '%-14s %8s %10.1f\n' "quodmerge -o" "$qo_cpu" "$(awk -v k="$qo_kb" 'BEGIN { print k / 1024 }')"
printf '%-14s %8s %10.1f\n' csvtool "$ct_cpu" "$(awk -v k="$ct_kb" 'BEGIN { print k / 1024 }')"
status=0
if [ "$qm_kb" -gt $((20 * 1024)) ]; then
  echo "quodmerge needs more than 20 MB" >&2
  status=1
fi
if [ "$qo_kb" -gt $((20 * 1024)) ]; then
  echo "quodmerge -o needs more than 20 MB" >&2
  status=1
fi
if awk -v a="$qm_cpu" -v b="$ct_cpu" 'BEGIN { exit !(a > b) }'; then
  echo "quodmerge needs more CPU than csvtool" >&2
  status=1
fi
exit $status
