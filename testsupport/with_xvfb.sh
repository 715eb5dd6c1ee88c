#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# with_xvfb.sh COMMAND [ARG...]: runs COMMAND on an X server of its own, then
# stops the server. Xvfb chooses the display itself (-displayfd), trying each
# number until it can listen there, so it never lands on a display another
# server on the machine holds; xvfb-run -a looks only at lock files, which a
# chroot or a container does not share with the machine, although the
# abstract socket names it connects through are shared.
set -euo pipefail
dir=$(mktemp -d)
xvfb=
finish() {
  [[ -z $xvfb ]] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$dir"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
for _ in $(seq 100); do
  [[ -s $dir/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/log" >&2; exit 1; }
  sleep 0.1
done
[[ -s $dir/display ]] || { echo "with_xvfb.sh: Xvfb did not start" >&2; exit 1; }
rc=0
DISPLAY=:$(tr -d '\n' <"$dir/display") "$@" || rc=$?
finish
trap - EXIT
exit "$rc"
