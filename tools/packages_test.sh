#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT

# packages_test.sh WORK_DIR: ensure_packages (tools/packages.sh) while another
# process holds one of apt's locks. apt runs on a scratch root of its own under
# WORK_DIR (its configuration given through APT_CONFIG, apt's own variable:
# state, lists, caches and locks there, no sources), so the machine's apt and
# its locks are never touched; the package asked for exists nowhere, so each
# run ends in apt's own "unable to locate" error once it gets past the lock.
# Needs root, as ensure_packages runs apt through sudo otherwise (which would
# drop APT_CONFIG): skipped (77) for other users.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ $(id -u) -ne 0 ]]; then
  echo "packages_test: SKIPPED, needs root (ensure_packages would use sudo)"
  exit 77
fi
for tool in apt-get apt-config python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "packages_test: SKIPPED, missing: $tool"; exit 77; }
done

work=$1/packages_test
rm -rf "$work"
root=$work/root
mkdir -p "$root"/etc/apt/{apt.conf.d,preferences.d,sources.list.d} "$root"/var/lib/dpkg \
  "$root"/var/lib/apt/lists/partial "$root"/var/cache/apt/archives/partial "$root"/var/log/apt
touch "$root"/var/lib/dpkg/status "$root"/etc/apt/sources.list
cat >"$work/apt.conf" <<CONF
Dir "$root/";
Dir::State::status "$root/var/lib/dpkg/status";
CONF
export APT_CONFIG=$work/apt.conf

holder=
stop_holder() {
  if [[ -n $holder ]]; then
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    holder=
  fi
}
trap 'stop_holder; rm -rf "$work"' EXIT

# hold FILE SECONDS: a process holds FILE's lock as apt takes it (fcntl) for
# SECONDS; returns once the lock is taken.
hold() {
  rm -f "$work/held"
  python3 -c '
import fcntl, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[3], "w").close()
time.sleep(float(sys.argv[2]))' "$1" "$2" "$work/held" &
  holder=$!
  while [[ ! -e $work/held ]]; do sleep 0.05; done
}

failures=0
# case NAME LOCK HOLD WAIT BUSY_LINES GIVE_UP_LINES MIN_SECONDS MAX_SECONDS
case_() {
  local name=$1 lock=$2 hold_for=$3 wait=$4 busy=$5 give_up=$6 min=$7 max=$8
  local started=$SECONDS status=0 out took
  [[ $lock == none ]] || hold "$root/$lock" "$hold_for"
  out=$(
    # shellcheck disable=SC2317  # called by packages.sh
    say() { printf 'dev: %s\n' "$*" >&2; }
    # shellcheck source=tools/packages.sh
    . "$here/packages.sh"
    ensure_packages --lock-wait "$wait" "the test" uk-lemma-lock-test-no-such-package 2>&1
  ) || status=$?
  took=$((SECONDS - started))
  stop_holder
  local got_busy got_give_up problems=()
  got_busy=$(grep -c '^dev: apt is busy (python3 (pid [0-9]*) holds its lock' <<<"$out" || true)
  got_give_up=$(grep -c '^dev: apt was still busy after .* (python3 (pid [0-9]*) holds its lock)' <<<"$out" || true)
  ((status != 0)) || problems+=("it succeeded")
  ((got_busy == busy)) || problems+=("$got_busy lines saying it waits, not $busy")
  ((got_give_up == give_up)) || problems+=("$got_give_up lines giving up, not $give_up")
  # Past the lock, apt itself fails on the unknown package.
  if ((give_up == 0)); then
    grep -q '^E: ' <<<"$out" || problems+=("no apt error after the lock")
  else
    [[ $(wc -l <<<"$out") == 2 ]] || problems+=("more than its two lines")
  fi
  ((took >= min && took <= max)) || problems+=("took $took s, not $min-$max s")
  if ((${#problems[@]} == 0)); then
    echo "ok    $name ($took s)"
  else
    echo "FAIL  $name: ${problems[*]}"
    printf '      | %s\n' "$out"
    failures=$((failures + 1))
  fi
}

# A brief hold is still long enough that, on a busy machine, ensure_packages
# reaches apt while the lock is held (the run without a lock has taken 16 s
# under load). The longest times allowed are well below the waits, so a run
# that waits them out fails.
#     name                                  lock                         hold wait busy give_up min max
case_ "no lock held: no wait"               none                         0    300  0    0       0   60
case_ "lists lock held briefly: waits"      var/lib/apt/lists/lock       15   300  1    0       2   150
case_ "dpkg lock held briefly: waits"       var/lib/dpkg/lock-frontend   15   300  1    0       2   150
case_ "held past the wait: one line, fails" var/lib/dpkg/lock-frontend   300  5    1    1       5   90
((failures == 0))
