#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
#
# CTest entry of what a screen reader is told as lookups and runs end:
#   announcements.sh ANNOUNCING_WINDOW WITH_XVFB
# Exits 77 (skipped) when the desktop tools are missing; otherwise runs the
# driver on an X server and in a session bus of its own, so the accessibility
# bus and everything it starts end with the run.
set -euo pipefail

missing=()
for tool in Xvfb dbus-run-session; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# Debian's pyatspi is installed for the system interpreter only.
if [[ ! -x /usr/bin/python3 ]]; then
  missing+=("/usr/bin/python3")
elif ! /usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1; then
  missing+=("python3-pyatspi")
fi
if ((${#missing[@]} > 0)); then
  echo "announcements: SKIPPED, missing: ${missing[*]} (./dev test installs them)"
  exit 77
fi

exec dbus-run-session -- "$2" /usr/bin/python3 "$(dirname "$0")/announcements.py" "$1"
