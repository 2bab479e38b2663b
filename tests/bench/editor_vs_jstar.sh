#!/usr/bin/env bash
# Plays one 10,000-key editing session (typing, cursor and page moves, line
# splits and joins, finds) into quodedit and into jstar, JOE's WordStar
# mode, each in tmux at 80 x 25, and reports for each the CPU time, the
# bytes written to the terminal and the time from start to the first
# screen. Not part of `make test`.
#
#   tests/bench/editor_vs_jstar.sh [path/to/quodedit]   (default build/run/quodedit)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
quodedit=$(realpath "${1:-$here/build/run/quodedit}")
[ -x "$quodedit" ] || { echo "no quodedit at $quodedit (make all builds it)" >&2; exit 1; }
if ! command -v jstar > /dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq joe > /dev/null
  else
    echo "jstar is missing: sudo apt-get install joe" >&2
    exit 1
  fi
fi
command -v tmux > /dev/null || { echo "tmux is missing: sudo apt-get install tmux" >&2; exit 1; }

work=$(mktemp -d)
socket="editor-bench-$$"
trap 'tmux -L "$socket" kill-server 2> /dev/null || true; rm -rf "$work"' EXIT

# The text both editors start on: 300 lines of character art and words.
make_text() {
  for i in $(seq 1 300); do
    printf '    ####    line %03d with some words to find and move over    ####\r\n' "$i"
  done
}

# The session as tmux key names, one a line; "L:text" is typed character
# by character.
make_session() {
  local cycle=(
    "L:the quick brown fox " Enter C-e C-d C-d C-d C-d C-d Enter BSpace
    C-x C-x C-x C-c C-r "L:jumps over" C-s C-s C-s C-s Enter BSpace
    C-q s C-q d C-a C-f C-f C-x Enter
    C-q f "L:words" Enter Enter
    C-e C-e BSpace BSpace C-d C-d "L:ok" C-c C-c C-r C-r
  )
  local keys=0 line
  while [ "$keys" -lt 10000 ]; do
    for line in "${cycle[@]}"; do
      if [[ $line == L:* ]]; then
        local text=${line#L:} i c
        for ((i = 0; i < ${#text}; i++)); do
          c=${text:i:1}
          [ "$c" = " " ] && c=Space
          echo "$c"
        done
        keys=$((keys + ${#text}))
      else
        echo "$line"
        keys=$((keys + 1))
      fi
      [ "$keys" -ge 10000 ] && break
    done
  done
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits until the screen of session $1 shows $2; gives up after two minutes.
wait_screen() {
  local deadline=$(( $(now_ms) + 120000 ))
  until [[ "$(tmux -L "$socket" capture-pane -p -t "$1")" == *"$2"* ]]; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "$1: \"$2\" never showed" >&2; tmux -L "$socket" capture-pane -p -t "$1" >&2; exit 1; }
    sleep 0.005
  done
}

# run NAME FIRST-TEXT "START-KEYS" READY-TEXT "EXIT-KEYS" COMMAND...: the
# first screen is the one that shows FIRST-TEXT; the start keys (quodedit's
# file prompt) are typed then, and the session begins once READY-TEXT shows.
run() {
  local name=$1 first=$2 start_keys=$3 ready=$4 exit_keys=$5
  shift 5
  local dir="$work/$name"
  mkdir -p "$dir"
  cp "$here/examples/Quodline.def" "$dir/"
  make_text > "$dir/logo.ptn"
  # The editor starts once the output pipe is in place; the wrapper notes
  # the start time and, at the end, the CPU time of its child.
  cat > "$dir/wrap.sh" << 'WRAP'
while [ ! -e go ]; do sleep 0.005; done
date +%s%N > start.ns
"$@"
times > cpu.txt
touch done
WRAP
  tmux -L "$socket" -f /dev/null new-session -d -s "$name" -x 80 -y 25 -c "$dir" \
    env HOME="$dir" TERM=tmux-256color LANG=C.UTF-8 QUODLINE_CONSOLE=terminal bash wrap.sh "$@"
  tmux -L "$socket" set -g status off
  tmux -L "$socket" pipe-pane -t "$name" "cat > '$dir/terminal.bytes'"
  touch "$dir/go"
  wait_screen "$name" "$first"
  local shown=$(now_ms)
  # shellcheck disable=SC2086
  [ -n "$start_keys" ] && tmux -L "$socket" send-keys -t "$name" $start_keys
  wait_screen "$name" "$ready"
  local started=$(( $(cat "$dir/start.ns") / 1000000 ))
  # Fifty keys to a send-keys call, as a fast typist's bursts.
  local batch=()
  while IFS= read -r key; do
    batch+=("$key")
    if [ ${#batch[@]} -ge 50 ]; then
      tmux -L "$socket" send-keys -t "$name" "${batch[@]}"
      batch=()
    fi
  done < "$work/session.keys"
  [ ${#batch[@]} -gt 0 ] && tmux -L "$socket" send-keys -t "$name" "${batch[@]}"
  # shellcheck disable=SC2086
  tmux -L "$socket" send-keys -t "$name" $exit_keys
  local deadline=$(( $(now_ms) + 600000 ))
  until [ -e "$dir/done" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "$name did not end" >&2; exit 1; }
    sleep 0.05
  done
  tmux -L "$socket" pipe-pane -t "$name" 2> /dev/null || true
  sleep 0.2
  local cpu
  cpu=$(sed -n 2p "$dir/cpu.txt" | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.3f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
  printf '%-9s CPU %7s s   terminal %9d bytes   first screen %5d ms\n' \
    "$name" "$cpu" "$(stat -c %s "$dir/terminal.bytes")" $((shown - started))
}

make_session > "$work/session.keys"
echo "session: $(wc -l < "$work/session.keys") keys at 80 x 25"
run quodedit "Press Enter to edit" "Enter" "<F10> Save File" "C-k d" "$quodedit" logo.ptn
run jstar "line 001" "" "line 001" "C-k x" jstar logo.ptn
