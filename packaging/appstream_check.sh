#!/bin/sh
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT

# appstream_check.sh METAINFO: validates an AppStream file as strictly as
# appstreamcli can (--pedantic, no network) and fails on every hint it gives
# but two that are known and kept:
# - cid-contains-uppercase-letter: the app id has capitals; renaming it would
#   orphan installed copies and every desktop's record of the program;
# - unknown-tag developer, from AppStream before 1.0 (Debian 12): the
#   <developer> element is AppStream's current form and replaced
#   developer_name, which AppStream 1.0 reports as deprecated.
# Exits 77 (skipped) when appstreamcli is missing.
set -eu
if ! command -v appstreamcli >/dev/null 2>&1; then
    echo "appstream_check: SKIPPED, missing: appstreamcli (Debian: apt-get install appstream)"
    exit 77
fi
out=$(appstreamcli validate --pedantic --no-net "$1" 2>&1) && status=0 || status=$?
printf 'appstream_check: %s\n%s\n' "$(appstreamcli --version)" "$out"
[ "$status" -eq 0 ] || exit 1
left=$(printf '%s\n' "$out" | grep -E '^[EWIP]: ' |
    grep -v -E '^P: [^ ]+ cid-contains-uppercase-letter |^I: [^ ]+ unknown-tag developer$' || true)
if [ -n "$left" ]; then
    echo "appstream_check: FAILED, hints other than the two known ones:"
    printf '%s\n' "$left"
    exit 1
fi
