# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by build.sh: the Windows program end to end under Wine and Xvfb.
#
# The loopback test server (cpp-httplib, OpenSSL, POSIX sockets) is not built
# for Windows, so the fake dictionary runs natively on Linux and the Windows
# program, built a second time with the site and CA pointed at it, asks it
# through Schannel. The name is localhost: curl 7.88's Schannel code matches no
# IP address in a certificate.
#
# One run: «кота» goes in through the clipboard (xdotool types wrong Cyrillic
# into Wine windows), Return looks it up, the lemma shown is copied out again
# through the output field, and a screenshot is taken.

E2E_PORT=18543   # not the native end-to-end test's port: both may run at once

# build_e2e: the native fake dictionary, the test certificates and the
# program built for the fake dictionary, staged in $OUT/e2e/program as the
# zip's is; the words the fake dictionary knows in $OUT/e2e/words.tsv.
build_e2e() {
  local dir=$OUT/e2e native=$OUT/native
  mkdir -p "$dir"
  say "end to end: the native fake dictionary on localhost:$E2E_PORT"
  cmake -S "$ROOT" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DUK_LEMMA_BUILD_APP=OFF -DUK_LEMMA_BUILD_BENCH=OFF >"$dir/native-configure.log" 2>&1 \
    || { tail -20 "$dir/native-configure.log"; die "native configure failed"; }
  cmake --build "$native" --target fake_dictionary_server -j "$JOBS" >"$dir/native-build.log" 2>&1 \
    || { tail -20 "$dir/native-build.log"; die "native fake server build failed"; }
  sh "$ROOT/testsupport/make_test_certs.sh" "$dir/certs" >/dev/null

  # The real program with a different compiled-in site; the CA file is read by
  # the Windows program, so its path is a Windows path (Wine's Z: is /).
  configure_program "$OUT/e2e-build" -DUK_LEMMA_BUILD_TESTS=OFF \
    -DDICT_SITE="localhost:$E2E_PORT" -DDICT_CA_FILE:STRING="Z:$dir/certs/ca.pem"
  cmake --build "$OUT/e2e-build" --target uk-lemma -j "$JOBS" >"$dir/build.log" 2>&1 \
    || { tail -20 "$dir/build.log"; die "build of the end-to-end program failed"; }
  stage_program "$OUT/e2e-build/app/uk-lemma.exe" "$dir/program"
  printf 'кота\tКІТ\nмила\tМИТИ\tМИЛО\tМИЛИЙ\n' >"$dir/words.tsv"
}

run_e2e() {
  local dir=$OUT/e2e native=$OUT/native
  build_e2e

  # Wine draws on the display its first program of a session found: a server
  # the tests started without one would leave the window nowhere to go.
  stop_wineserver
  local rc=0
  DIR=$dir SERVER=$native/testsupport/fake_dictionary_server PORT=$E2E_PORT WINE=$WINE \
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$HERE/e2e_desktop.sh" || rc=$?
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  if ((rc == 0)); then
    say "end to end: passed; screenshot $dir/screenshot.png"
  else
    say "end to end: FAILED (see $dir/*.log)"
  fi
  return $rc
}
