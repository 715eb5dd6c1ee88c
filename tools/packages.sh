# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Installing Debian packages, for ./dev and packaging/windows/build.sh, which
# source this file and define say (one line to stderr) before calling it.
# A caller may define packages_elsewhere: what to do where apt-get is missing.

# ensure_packages WHAT PACKAGE...: install those of PACKAGE... that are not
# installed yet (WHAT says what for), with sudo unless root.
ensure_packages() {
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
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  local names=()
  for pkg in "${missing[@]}"; do
    is_offered "$pkg" || pkg=$(llvm_name "$pkg" offered)
    names+=("$pkg")
  done
  say "installing ${#names[@]} packages for $what: ${names[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${names[@]}" >/dev/null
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
