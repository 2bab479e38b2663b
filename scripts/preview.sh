#!/usr/bin/env bash
# Prints the letterhead, envelope and label jobs of the example data headless
# and renders the three streams into one PDF.
#   scripts/preview.sh BIN_DIR OUT_DIR
# BIN_DIR holds quodline and quodprint; OUT_DIR is made afresh and receives a
# working copy of examples/, the printer streams and preview.pdf.
set -euo pipefail
bin=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
cp -r examples "$out/data"
out=$(cd "$out" && pwd)
cd "$out/data"

# Settings the keys depend on, read from the control file (little-endian
# 16-bit numbers and bytes at their places in the record).
field() { od -An -tu"$2" -j"$1" -N"$2" Quodline.def | tr -d ' '; }
mail_lines=$(field 109 2)
envelope_count=$(field 124 2)
lineup_labels=$(field 194 2)
pause_each=$(field 202 1)
mail_source=$(field 204 2)

# An address to type when the envelope job asks for one. No line starts with
# a digit, so a line the job does not take is no menu choice.
sample=("Ms. Ada Reader" "Reader & Quill Bookbinders" "Quill Street 44" "Nibsville, OH 43001")

envelope_keys() {
  printf '3\r'
  local copy line
  for ((copy = 0; copy < envelope_count; ++copy)); do
    if [ "$mail_source" = 2 ]; then
      [ "$pause_each" = 0 ] || printf '\r'
      for ((line = 0; line < mail_lines; ++line)); do printf '%s\r' "${sample[line]:-}"; done
    else
      # One Enter for each envelope that is paused for; the rest are empty
      # entries at the menu.
      for ((line = 0; line < 200; ++line)); do printf '\r'; done
    fi
  done
  printf '0\r'
}

label_keys() {
  printf '4\r'
  [ "$lineup_labels" = 0 ] || printf 'y\r'
  printf '0\r'
}

run_job() {
  local name=$1
  if ! QUODLINE_CONSOLE=headless QUODLINE_PRINTER="$out/$name.prn" QUODLINE_SCREEN="$out/$name.screen" \
      "$bin/quodline" >/dev/null 2>"$out/$name.log"; then
    echo "preview: the $name job did not finish; its last screen is in $out/$name.screen" >&2
    cat "$out/$name.log" >&2
    exit 1
  fi
}

printf '2\r0\r' | run_job letterhead
envelope_keys | run_job envelope
label_keys | run_job label
"$bin/quodprint" -o "$out/preview.pdf" "$out/letterhead.prn" "$out/envelope.prn" "$out/label.prn"
echo "preview: $out/preview.pdf"
