#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# ./dev fresh RELEASE [--expired-release-ok] [--archive URL]
#
# The README's two commands as a newcomer meets them: a fresh Debian root
# (debootstrap --variant=minbase, plus git and ca-certificates to clone with),
# a clone of this repository's HEAD in it, then `./dev run` and `./dev test`
# as root, without a terminal. Then `./dev package`, and the .deb installed
# with apt-get into a second fresh root, where the installed program must start.
# Prints one line per step with its time and result.
#
# RELEASE: bookworm or 12, trixie or 13, forky or testing. Needs root,
# debootstrap, Xvfb and xdotool. The roots live in /var/tmp/uk-lemma-fresh; the
# bare root debootstrap makes is kept there and copied, so each run starts from
# a root nothing has touched. The roots share this machine's network and CPU:
# run one at a time.
#
# --expired-release-ok: let apt inside the roots accept a Release file past its
# Valid-Until date, as a mirror serving an old snapshot of testing has.
#
# --archive URL: the Debian archive debootstrap and apt in the roots take,
# in place of the first Debian archive of this machine's apt sources
# (tools/archive.sh); every copy of the root gets it as its apt source.
#
# "Starts" means the window appeared: the program runs on an Xvfb display of
# this machine (its socket is bound into the root), and a visible window of
# class uk-lemma has the program's title. The run is ended once it has.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '4,5p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
say() { printf '%s\n' "fresh: $*" >&2; }

release=${1:-}
(($# > 0)) && shift
expired_release_ok=false
mirror=
while (($#)); do
  case $1 in
    --expired-release-ok) expired_release_ok=true; shift ;;
    --archive) (($# > 1)) || usage; mirror=${2%/}; shift 2 ;;
    *) usage ;;
  esac
done
case $release in
  bookworm | 12) suite=bookworm ;;
  trixie | 13) suite=trixie ;;
  forky | testing) suite=forky ;;
  *) usage ;;
esac
[[ $(id -u) -eq 0 ]] || { say "needs root (debootstrap, chroot, mount)"; exit 1; }
for tool in debootstrap Xvfb xdotool git; do
  command -v "$tool" >/dev/null 2>&1 || { say "needs $tool (Debian: debootstrap, xvfb, xdotool, git)"; exit 1; }
done

# shellcheck source-path=SCRIPTDIR source=archive.sh
. tools/archive.sh
if [[ -z $mirror ]]; then
  mirror=$(debian_archive /etc/apt) \
    || { say "no Debian archive in /etc/apt/sources.list or /etc/apt/sources.list.d/; give one with --archive URL"; exit 1; }
fi
cache=/var/tmp/uk-lemma-fresh
base=$cache/$suite-base
commit=$(git rev-parse HEAD)
# The window's title as the program sets it (the site is slovnyk.ua in a plain build).
title='ウクライナ語 変化形→原形 変換アプリ'
mkdir -p "$cache"
# A wrong or unreachable archive: one line now, before anything is made.
if ! err=$(archive_fetch "$mirror/dists/$suite/Release" "$cache/$suite-Release" 2>&1); then
  say "$err"
  exit 1
fi
rm -f "$cache/$suite-Release"

mounted=()
xvfb_pid=
run_pid=
# End a program still running in a root, undo every mount (innermost first)
# and stop Xvfb, however the run ends.
tear_down() {
  local i
  if [[ -n $run_pid ]]; then
    kill -- -"$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
    run_pid=
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" || say "could not unmount ${mounted[i]}"
  done
  mounted=()
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap tear_down EXIT
trap 'exit 130' INT TERM

# A root is removed only when nothing is mounted below it.
remove_root() {
  local root=$1
  if grep -q " $root/" /proc/self/mounts; then
    say "$root still has mounts; unmount them first (findmnt -R $root)"
    exit 1
  fi
  rm -rf --one-file-system "$root"
}

make_base() {
  [[ -f $base/.uk-lemma-base ]] && return 0
  local script=/usr/share/debootstrap/scripts/$suite
  # An older debootstrap has no script for a newer release; testing is made
  # the way unstable is.
  [[ -e $script ]] || script=/usr/share/debootstrap/scripts/sid
  remove_root "$base.partial"
  say "debootstrap $suite (minbase, git, ca-certificates) into $base"
  debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$base.partial" "$mirror" "$script" \
    >"$cache/$suite-debootstrap.log" 2>&1 || { say "debootstrap failed: $cache/$suite-debootstrap.log"; exit 1; }
  touch "$base.partial/.uk-lemma-base"
  remove_root "$base"
  mv "$base.partial" "$base"
}

# A copy of the pristine base at $1, with /proc, /sys, /dev, the network's
# resolver and the X server's socket.
enter_fresh_copy() {
  local root=$1 where
  remove_root "$root"
  cp -a "$base" "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf 'deb %s %s main\n' "$mirror" "$suite" >"$root/etc/apt/sources.list"
  if $expired_release_ok; then
    printf '%s\n' 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99expired-release-ok"
  fi
  mount -t proc proc "$root/proc"
  mounted+=("$root/proc")
  for where in sys dev; do
    mount --rbind "/$where" "$root/$where"
    # Slave, so that unmounting the copy never unmounts the machine's own.
    mount --make-rslave "$root/$where"
    mounted+=("$root/$where")
  done
  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  mounted+=("$root/tmp/.X11-unix")
}

# What a fresh login as root has: HOME, PATH, no terminal, no locale.
login_env=(/usr/bin/env -i HOME=/root TERM=dumb LANG=C
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)

# Run the shell command $2 in root $1, with the variables in "${@:3}" set.
in_root() { chroot "$1" "${login_env[@]}" "${@:3}" bash -c "$2" </dev/null; }

# ${Status} is dpkg-query's field, not the shell's.
# shellcheck disable=SC2016
installed_count() { chroot "$1" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }

start_display() {
  local n=90
  while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
  display=:$n
  Xvfb "$display" -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  local i
  for ((i = 0; i < 50; i++)); do
    [[ -e /tmp/.X11-unix/X$n ]] && return 0
    sleep 0.1
  done
  say "Xvfb did not start on $display"
  exit 1
}

# Whether the display shows a window of the program with its title. The title
# is compared here: xdotool's --name pattern does not match non-ASCII titles.
window_shown() {
  local id
  for id in $(DISPLAY=$display xdotool search --onlyvisible --classname '^uk-lemma$' 2>/dev/null); do
    [[ $(DISPLAY=$display xdotool getwindowname "$id" 2>/dev/null) == "$title"* ]] && return 0
  done
  return 1
}

# Run the shell command $2 in root $1 on the display, its output to file $4;
# wait (at most $3 s) until the program's window shows, then end the command's
# process group. Prints the seconds it took; fails if the command ended first
# or the time ran out.
run_until_window() {
  local root=$1 command=$2 limit=$3 log=$4 started=$SECONDS shown=false
  setsid chroot "$root" "${login_env[@]}" DISPLAY="$display" bash -c "$command" </dev/null >"$log" 2>&1 &
  run_pid=$!
  while kill -0 "$run_pid" 2>/dev/null && ((SECONDS - started <= limit)); do
    if window_shown; then
      shown=true
      printf '%s\n' $((SECONDS - started))
      break
    fi
    sleep 1
  done
  kill -- -"$run_pid" 2>/dev/null || true
  wait "$run_pid" || true
  run_pid=
  $shown
}

report() { printf '%-9s %-24s %5s s  %s\n' "$suite" "$1" "$2" "$3"; }

make_base
start_display
root=$cache/$suite
enter_fresh_copy "$root"
git clone --quiet "$PWD" "$root/root/uk-lemma"
git -C "$root/root/uk-lemma" checkout --quiet --detach "$commit"
say "$suite root at $root, clone of $commit; logs in $cache/$suite-*.log"
status=0

# 1. ./dev run: installs, builds, starts the window.
before=$(installed_count "$root")
start=$SECONDS
if took=$(run_until_window "$root" 'cd /root/uk-lemma && exec ./dev run' 3600 "$cache/$suite-run.log"); then
  result="window appeared ${took} s after the start"
else
  result="FAILED (no window; see $cache/$suite-run.log)"
  status=1
fi
report "./dev run" $((SECONDS - start)) "$result, $(($(installed_count "$root") - before)) packages installed"

# 2. ./dev test, as CI runs it.
before=$(installed_count "$root")
start=$SECONDS
if in_root "$root" 'cd /root/uk-lemma && ./dev test' CI=true >"$cache/$suite-test.log" 2>&1; then
  result=passed
else
  result="FAILED (see $cache/$suite-test.log)"
  status=1
fi
# No totals when ./dev test stopped before ctest ran.
totals=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$cache/$suite-test.log" | sed 's/^ *//' | paste -sd ';' - || true)
report "./dev test" $((SECONDS - start)) "$result, $(($(installed_count "$root") - before)) packages installed; ${totals:-no ctest totals}"

# 3. ./dev package, then the .deb alone on a second fresh root.
start=$SECONDS
if in_root "$root" 'cd /root/uk-lemma && ./dev package' >"$cache/$suite-package.log" 2>&1 &&
  deb=$(compgen -G "$root/root/uk-lemma/build/app/uk-lemma_*.deb"); then
  report "./dev package" $((SECONDS - start)) "${deb##*/}: Depends: $(dpkg-deb -f "$deb" Depends)"
  tear_down
  start_display
  installed=$cache/$suite-installed
  enter_fresh_copy "$installed"
  cp "$deb" "$installed/root/"
  before=$(installed_count "$installed")
  start=$SECONDS
  if in_root "$installed" "cd /root && apt-get update -qq && apt-get install -y -qq ./${deb##*/}" \
    DEBIAN_FRONTEND=noninteractive >"$cache/$suite-install.log" 2>&1; then
    report "apt-get install ./deb" $((SECONDS - start)) "installed, $(($(installed_count "$installed") - before)) packages"
    start=$SECONDS
    if took=$(run_until_window "$installed" 'exec uk-lemma' 120 "$cache/$suite-uk-lemma.log"); then
      report "uk-lemma (installed)" $((SECONDS - start)) "window appeared after ${took} s"
    else
      report "uk-lemma (installed)" $((SECONDS - start)) "FAILED (no window; see $cache/$suite-uk-lemma.log)"
      status=1
    fi
  else
    report "apt-get install ./deb" $((SECONDS - start)) "FAILED (see $cache/$suite-install.log)"
    status=1
  fi
else
  report "./dev package" $((SECONDS - start)) "FAILED (see $cache/$suite-package.log)"
  status=1
fi
exit "$status"
