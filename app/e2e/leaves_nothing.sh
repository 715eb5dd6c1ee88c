#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# CTest entry: leaves_nothing.sh UK_LEMMA
# Starts the program on an X server of its own and ends it as a session may:
# SIGTERM, SIGHUP, and the X server going away (a logout). After each, the
# temporary folder the program was given (TMPDIR) must be empty. Runs in a
# session bus of its own, so nothing the program starts on the bus outlives
# the test. Exits 77 (skipped) when Xvfb, xdotool or dbus-run-session is missing.
set -euo pipefail
for tool in Xvfb xdotool dbus-run-session; do
  command -v "$tool" >/dev/null 2>&1 || { echo "leaves_nothing: SKIPPED, missing: $tool"; exit 77; }
done
if [[ ${1:-} != --in-session ]]; then
  exec dbus-run-session -- "$0" --in-session "$@"
fi
program=$2

work=$(mktemp -d)
xvfb=
app=
stop() {
  local pid=$1
  [[ -n $pid ]] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
finish() {
  stop "$app"
  stop "$xvfb"
  rm -rf "$work"
}
trap finish EXIT

# Waits up to $1 seconds for the command after it to succeed; says what it
# waited for when it gives up.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    "$@" && return 0
    sleep 0.1
  done
  echo "leaves_nothing: gave up after ${seconds} s waiting for $what"
  return 1
}
window_mapped() { [[ -n $(DISPLAY=$display xdotool search --onlyvisible --pid "$app" 2>/dev/null) ]]; }
ended() { ! kill -0 "$app" 2>/dev/null; }

failures=0
for how in TERM HUP display; do
  rm -rf "$work/tmp" "$work/runtime" "$work/display"
  mkdir -p "$work/tmp" "$work/runtime"
  chmod 700 "$work/runtime"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  wait_until 10 "Xvfb to choose a display" test -s "$work/display" || exit 1
  display=:$(tr -d '\n' <"$work/display")

  env -u QT_QPA_PLATFORMTHEME -u SESSION_MANAGER TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program" >"$work/out" 2>&1 &
  app=$!
  wait_until 30 "the window to map" window_mapped || { cat "$work/out"; exit 1; }

  case $how in
    TERM | HUP) kill -"$how" "$app" ;;
    display) stop "$xvfb" && xvfb= ;;
  esac
  if ! wait_until 20 "the program to end after $how" ended; then
    failures=$((failures + 1))
    kill -KILL "$app" 2>/dev/null || true
  fi
  wait "$app" 2>/dev/null || true
  app=
  stop "$xvfb"
  xvfb=

  left=$(ls -A "$work/tmp")
  if [[ -n $left ]]; then
    echo "FAIL  ended by $how: left in the temporary folder: $left"
    failures=$((failures + 1))
  else
    echo "ok    ended by $how: nothing left in the temporary folder"
  fi
done
((failures == 0))
