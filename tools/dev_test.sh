#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT

# dev_test.sh DEV: `DEV run` without a desktop session (no DISPLAY, no
# WAYLAND_DISPLAY, no platform named for Qt) says so in one line and fails at
# once, before it installs, builds or starts anything.
set -euo pipefail
dev=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
started=$SECONDS
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dev" run >"$out/stdout" 2>"$out/stderr" ||
  status=$?
took=$((SECONDS - started))
problems=()
((status != 0 && status < 128)) || problems+=("exit status $status, not a plain failure")
[[ ! -s $out/stdout ]] || problems+=("it wrote to standard output")
[[ $(wc -l <"$out/stderr") == 1 ]] || problems+=("$(wc -l <"$out/stderr") lines on standard error, not one")
grep -q '^dev: no desktop session here .*xvfb-run ./dev run$' "$out/stderr" ||
  problems+=("the line does not say that a desktop session is needed, nor how to run without one")
# Installing or building takes far longer than this.
((took <= 5)) || problems+=("took $took s")
if ((${#problems[@]} > 0)); then
  printf 'FAIL  %s\n' "${problems[@]}"
  sed 's/^/      | /' "$out/stderr"
  exit 1
fi
echo "ok    dev run without a display: $(cat "$out/stderr")"
