#!/bin/sh
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Runs one desktop-integration validator: validate.sh <tool> <args>...
# The validators are not needed to build, so a machine without them skips the
# check (exit 77) instead of failing it.
tool=$1
shift
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian: apt-get install desktop-file-utils appstream)"
    exit 77
fi
exec "$tool" "$@"
