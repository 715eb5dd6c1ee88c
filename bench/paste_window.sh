#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# paste_window.sh PROGRAM TARGET MBYTES [LINES]: how the window takes a large
# paste. Run under an X server without a window manager, e.g.
#   xvfb-run -a -s '-screen 0 1280x800x24' bench/paste_window.sh build/default/app/uk-lemma entry 10
# Starts PROGRAM, puts MBYTES of Cyrillic text (one line, or LINES lines) on the
# clipboard (xclip), and pastes it: TARGET entry (the input field) or box (the
# batch box) with Ctrl+V, or button (a click on 貼り付け→取得 of the window at
# 1100 × 600, scale 1). It then presses x, Ctrl+A, Ctrl+C and reports the
# seconds until the window answered (a warning or error box appeared, or those
# keys were handled), the CPU seconds used meanwhile, the CPU share over the
# 10 s after (idle), and the resident memory. PROBE=dialog sends no keys after
# the paste and waits for the message box alone.
set -euo pipefail
bin=$1 target=$2 mb=$3 lines=${4:-1}
work=$(mktemp -d)
clip_pid=
python3 - "$work/clip" "$mb" "$lines" <<'PY'
import sys
path, mb, lines = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
total = int(mb * 1024 * 1024)
word = "кота"  # 8 bytes
per_line = max(1, total // lines)
line = (word * (per_line // 8 + 1)).encode()[:per_line - (per_line % 2)].decode()
open(path, "w").write("\n".join([line] * lines))
PY
"$bin" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; [[ -z $clip_pid ]] || kill $clip_pid 2>/dev/null || true; rm -rf "$work"' EXIT
win=$(xdotool search --sync --onlyvisible --pid $pid --name 'ウクライナ' | head -1)
sleep 1
xdotool windowfocus --sync "$win"
if [[ $target == box ]]; then for _ in 1 2 3 4 5; do xdotool key Tab; done; fi
xclip -selection clipboard -i "$work/clip" & clip_pid=$!
sleep 0.5
size=$(stat -c %s "$work/clip")
cpu() { awk '{print $14+$15}' /proc/$pid/stat; }
tck=$(getconf CLK_TCK)
c0=$(cpu); t0=$(date +%s.%N)
if [[ $target == button ]]; then xdotool mousemove 585 59 click 1; elif [[ ${PROBE:-keys} == dialog ]]; then xdotool key ctrl+v; else xdotool key ctrl+v x ctrl+a ctrl+c; fi
answered=""
for _ in $(seq 1 1200); do
  if [[ -n $(xdotool search --all --onlyvisible --pid $pid --name "^(警告|エラー)$" 2>/dev/null) ]]; then answered=dialog; break; fi
  [[ ${PROBE:-keys} == dialog ]] && { sleep 0.02; continue; }
  got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null | wc -c || true)
  if [[ -n $got && $got != "$size" ]]; then answered=keys; break; fi
  sleep 0.05
done
t1=$(date +%s.%N); c1=$(cpu)
sleep 2
c2=$(cpu); sleep 10; c3=$(cpu)
rss=$(awk '/VmRSS/{print $2}' /proc/$pid/status)
awk -v a="$t0" -v b="$t1" -v c0="$c0" -v c1="$c1" -v c2="$c2" -v c3="$c3" -v t="$tck" \
    -v rss="$rss" -v how="${answered:-never}" -v what="$target $mb MB $lines line(s)" \
  'BEGIN{printf "%s: answered (%s) after %.2f s, %.2f CPU s; idle %.0f%% of a core over 10 s; RSS %.0f MB\n", what, how, b-a, (c1-c0)/t, (c3-c2)/t/10*100, rss/1024}'
