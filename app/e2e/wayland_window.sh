#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# CTest entry: wayland_window.sh UK_LEMMA DESKTOP_FILE QT_WAYLAND_PLUGIN
# Starts Weston's headless compositor and the program on it through Qt's
# Wayland plugin, then checks that the window is mapped as a top-level window
# whose app id is the desktop file's name, as the compositor itself lists its
# windows (weston-debug's scene graph), and that the program set that app id
# itself (the client's side of the protocol, WAYLAND_DEBUG=1). Runs in a
# session bus of its own. Exits 77 (skipped) when weston, weston-debug,
# dbus-run-session or Qt's Wayland plugin is missing.
set -euo pipefail
for tool in weston weston-debug dbus-run-session; do
  command -v "$tool" >/dev/null 2>&1 || { echo "wayland_window: SKIPPED, missing: $tool"; exit 77; }
done
if [[ ${1:-} != --in-session ]]; then
  [[ -n ${3:-} && -f ${3:-} ]] ||
    { echo "wayland_window: SKIPPED, missing: Qt's Wayland plugin (Debian: qt6-wayland)"; exit 77; }
  exec dbus-run-session -- "$0" --in-session "$@"
fi
program=$2
app_id=$(basename "$3" .desktop)

work=$(mktemp -d)
weston=
app=
stop() {
  [[ -n $1 ]] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
finish() {
  stop "$app"
  stop "$weston"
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
  echo "wayland_window: gave up after ${seconds} s waiting for $what"
  return 1
}

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=wayland-uk-lemma-test
# Weston 10 names its back-ends by module file, later releases by short name.
backend=headless
[[ $(weston --help 2>&1) == *headless-backend.so* ]] && backend=headless-backend.so
weston --backend="$backend" --socket="$WAYLAND_DISPLAY" --idle-time=0 --debug \
  --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston=$!
wait_until 20 "Weston's socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || {
  cat "$work/weston.out" "$work/weston.log"
  exit 1
}

env -u DISPLAY -u QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 \
  "$program" >"$work/program.out" 2>"$work/protocol.log" &
app=$!

# The compositor lists a view of the window once it is mapped, with its role,
# the client's PID and its app id.
mapped() {
  timeout 5 weston-debug scene-graph >"$work/scene-graph" 2>/dev/null || true
  grep -F "role xdg_toplevel, PID $app," "$work/scene-graph" >"$work/view" || return 1
  [[ $(<"$work/view") == *" of $app_id, "* ]]
}
if ! wait_until 30 "Weston to list the window as a mapped top-level of app id $app_id" mapped; then
  echo "--- Weston's scene graph:"
  cat "$work/scene-graph"
  echo "--- the program's standard output:"
  cat "$work/program.out"
  exit 1
fi
echo "ok    mapped, as Weston lists it: $(sed 's/^[[:space:]]*//' "$work/view")"

# libwayland's debug log names an object xdg_toplevel@15 in older releases, xdg_toplevel#15 in newer ones.
sent=$(grep -F ".set_app_id(\"$app_id\")" "$work/protocol.log" || true)
if [[ $sent != *xdg_toplevel@* && $sent != *xdg_toplevel#* ]]; then
  echo "FAIL  the program sent no xdg_toplevel.set_app_id(\"$app_id\"); it sent:"
  grep -F "set_app_id" "$work/protocol.log" || echo "(none)"
  exit 1
fi
echo "ok    the program set its app id: xdg_toplevel.set_app_id(\"$app_id\")"
