#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Inside Xvfb (run by e2e.sh): the native fake dictionary, the Windows program
# under Wine, one lookup of «кота», a check of what the window shows, and a
# screenshot. DIR, SERVER, PORT and WINE come from e2e.sh, and SHORTCUT, when
# set, from msi_test.sh.
set -euo pipefail
cd "$DIR"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() {
  printf 'e2e: %s\n' "$*" >&2
  import -window root failure.png 2>/dev/null || true
  exit 1
}

"$SERVER" --cert certs/server.pem --key certs/server-key.pem --words words.tsv \
  --port "$PORT" >server.out 2>server.log &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^PORT ' server.out 2>/dev/null && break
  sleep 0.1
done
grep -q "^PORT $PORT\$" server.out || fail "the fake dictionary did not start on $PORT"

if [[ -n ${SHORTCUT:-} ]]; then
  # An installed program, started as from the Start menu: through its
  # shortcut (a Unix path), by Windows' own shell.
  "$WINE" start /wait /unix "$SHORTCUT" >program.out 2>program.log &
else
  (cd program && exec "$WINE" uk-lemma.exe) >program.out 2>program.log &
fi
pids+=($!)
win=$(timeout 60 xdotool search --sync --onlyvisible --name "localhost:$PORT" | head -1) \
  || fail "no window within 60 s"
sleep 2

# The word goes in through the clipboard; Ctrl+V is the field's own paste.
printf 'кота' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
# The input field starts with the focus; a click on it makes sure of that.
# Its place, (250, 45) in the 1100 x 600 window, in proportion to the
# window's size in pixels, which grows with the display's DPI.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" $((WIDTH * 250 / 1100)) $((HEIGHT * 45 / 600)) click 1
sleep 0.3
xdotool key ctrl+a ctrl+v
sleep 0.3
xdotool key Return
for _ in $(seq 100); do
  grep -q 'swrd' server.log 2>/dev/null && break
  sleep 0.1
done
grep -q 'swrd' server.log || fail "the program asked the dictionary nothing"
sleep 2
import -window root screenshot.png

# What the output field shows, copied out through the field itself: Tab moves
# from the input field past the two buttons to the output field.
xdotool key Tab Tab Tab ctrl+a ctrl+c
sleep 0.5
shown=$(xclip -o -selection clipboard 2>/dev/null || true)
printf 'e2e: request %s\n' "$(grep swrd server.log | head -1)" >&2
printf 'e2e: output field shows «%s»\n' "$shown" >&2
[[ $shown == "кіт" ]] || fail "expected «кіт» in the output field"
