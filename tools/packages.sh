# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Installing Debian packages, for ./dev and packaging/windows/build.sh, which
# source this file and define say (one line to stderr) before calling it.
# A caller may define packages_elsewhere: what to do where apt-get is missing.

# How long apt may be busy with another program (a fresh desktop's own updater
# holds apt's lock for minutes) before installing gives up, in seconds.
PACKAGES_LOCK_WAIT=600

# ensure_packages [--lock-wait SECONDS] WHAT PACKAGE...: install those of
# PACKAGE... that are not installed yet (WHAT says what for), with sudo unless
# root, waiting up to SECONDS (default PACKAGES_LOCK_WAIT) for apt's locks.
ensure_packages() {
  local lock_wait=$PACKAGES_LOCK_WAIT
  if [[ $1 == --lock-wait ]]; then
    lock_wait=$2
    shift 2
  fi
  local what=$1
  shift
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    say "this script installs its tools with apt-get (Debian or Ubuntu)."
    if declare -F packages_elsewhere >/dev/null; then packages_elsewhere; fi
    exit 1
  fi
  local missing=() pkg
  for pkg in "$@"; do
    is_installed "$pkg" || is_installed "$(llvm_name "$pkg" installed)" || missing+=("$pkg")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || { say "need root or sudo to install: ${missing[*]}"; exit 1; }
    sudo=(sudo)
  fi
  local deadline=$((SECONDS + lock_wait)) said_waiting=0
  apt_get update -qq
  local names=()
  for pkg in "${missing[@]}"; do
    is_offered "$pkg" || pkg=$(llvm_name "$pkg" offered)
    names+=("$pkg")
  done
  say "installing ${#names[@]} packages for $what: ${names[*]}"
  apt_get install -y -qq --no-install-recommends "${names[@]}"
}

# apt_get ARG...: apt-get ARG... for ensure_packages (its sudo, deadline and
# said_waiting), standard output dropped. While another program holds one of
# apt's locks it waits, saying so once, and past the deadline it fails with
# one line naming the holder. apt-get install waits for the dpkg lock itself
# (DPkg::Lock::Timeout); apt-get update does not wait for the lists lock, so
# one that fails while a lock is held is tried again.
apt_get() {
  local errors status holder
  while true; do
    while holder=$(apt_lock_holder); do
      if ((said_waiting == 0)); then
        say "apt is busy ($holder holds its lock; a desktop's own updater, most likely):" \
          "waiting up to $(duration $((deadline - SECONDS)))"
        said_waiting=1
      fi
      if ((SECONDS >= deadline)); then
        say "apt was still busy after $(duration "$lock_wait") ($holder holds its lock): try again once it is done"
        exit 1
      fi
      sleep 1
    done
    status=0
    errors=$("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" \
      2>&1 >/dev/null) || status=$?
    # On success its notes (debconf's, mostly) are apt's log's business.
    ((status == 0)) && return 0
    # Lost the race for a lock that another program took just now: wait again.
    if apt_lock_holder >/dev/null && ((SECONDS < deadline)); then continue; fi
    if holder=$(apt_lock_holder); then
      say "apt was still busy after $(duration "$lock_wait") ($holder holds its lock): try again once it is done"
    else
      printf '%s\n' "$errors" >&2
    fi
    exit 1
  done
}

duration() { if (($1 >= 60)); then echo "$((($1 + 59) / 60)) min"; else echo "$1 s"; fi; }

# apt_lock_holder: succeeds, printing "NAME (pid N)", when a process holds one
# of the locks apt takes (dpkg's frontend and database locks, the package
# lists' and the download cache's), as apt's configuration places them; read
# from the kernel's table of file locks, so nothing is taken to find out.
apt_lock_holder() {
  local lists status archives file dev inode pid
  eval "$(apt-config shell lists Dir::State::Lists/d status Dir::State::status/f \
    archives Dir::Cache::Archives/d 2>/dev/null)"
  for file in "${status%/*}/lock-frontend" "${status%/*}/lock" "${lists}lock" "${archives}lock"; do
    [[ -e $file ]] || continue
    read -r dev inode < <(stat -L -c '%D %i' "$file")
    dev=$((16#$dev))
    # /proc/locks: "N: POSIX ADVISORY WRITE PID MAJOR:MINOR:INODE START END",
    # the device numbers in hexadecimal.
    pid=$(awk -v id="$(printf '%02x:%02x:%s' $((dev >> 8)) $((dev & 255)) "$inode")" \
      '$2 != "->" && $6 == id { print $5; exit }' /proc/locks 2>/dev/null)
    if [[ -n $pid ]]; then
      printf '%s (pid %s)\n' "$(cat "/proc/$pid/comm" 2>/dev/null || echo "a process")" "$pid"
      return 0
    fi
  done
  return 1
}

# Both read the whole answer before matching: grep -q would end the pipe early,
# and under pipefail the writer's SIGPIPE would turn a match into a failure.
is_installed() { [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == 'install ok installed' ]]; }
is_offered() { [[ $(apt-cache policy "$1" 2>/dev/null) =~ Candidate:\ [^\(] ]]; }

# installed_version PACKAGE: its installed version, or nothing.
installed_version() {
  is_installed "$1" && dpkg-query -W -f='${Version}' "$1"
  return 0
}

# Debian names each release's default LLVM clang, llvm, libclang-rt-dev and
# clang-format, and keeps the versioned names (clang-19, libclang-rt-19-dev)
# beside them. For a release without the plain name of one of these, this gives
# the versioned name of the newest clang that is installed or offered, per
# $2; any other name comes back as it is.
llvm_name() {
  local pkg=$1 version
  case $pkg in
    clang | llvm | clang-format) pkg+=-@ ;;
    libclang-rt-dev) pkg=libclang-rt-@-dev ;;
    *) printf '%s\n' "$pkg" && return 0 ;;
  esac
  if [[ $2 == installed ]]; then
    version=$(dpkg-query -W -f='${Package} ${Status}\n' 'clang-[0-9]*' 2>/dev/null |
      sed -n 's/^clang-\([0-9][0-9]*\) install ok installed$/\1/p' | sort -n | tail -n 1)
  else
    version=$(apt-cache pkgnames clang- 2>/dev/null | sed -n 's/^clang-\([0-9][0-9]*\)$/\1/p' |
      sort -n | while read -r v; do is_offered "clang-$v" && echo "$v"; done | tail -n 1)
  fi
  [[ -n $version ]] || version=none
  printf '%s\n' "${pkg//@/$version}"
}
