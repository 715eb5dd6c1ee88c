# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Which Debian archive to fetch from, for packaging/windows/build.sh and
# tools/fresh-root.sh, which source this file. The tree names no archive: the
# address is the machine's own, from its apt sources, unless the user gives
# another (--archive URL: a local mirror, or the archive's snapshot service).

# debian_archive [APT_DIR]: the address of the first Debian archive the apt
# sources in APT_DIR (default /etc/apt) name, without a trailing slash: the
# first Debian entry of sources.list, then of sources.list.d/*.list and
# *.sources in the order apt reads them. Fails, printing nothing, when there
# is none.
#
# An entry is Debian's when its first suite is one of Debian's (a codename or
# a release class, with -updates, -backports or -proposed-updates), or when it
# is signed by Debian's archive keyring. The security archive is another
# archive, with a pool of its own: a -security suite is never taken.
debian_archive() {
  local apt=${1:-/etc/apt} f uri
  local files=()
  [[ -f $apt/sources.list ]] && files+=("$apt/sources.list")
  while IFS= read -r f; do
    files+=("$f")
  done < <(find "$apt/sources.list.d" -maxdepth 1 -type f \( -name '*.list' -o -name '*.sources' \) \
             2>/dev/null | LC_ALL=C sort)
  for f in "${files[@]}"; do
    case $f in
      *.sources) uri=$(_archive_deb822 <"$f") ;;
      *) uri=$(_archive_one_line <"$f") ;;
    esac
    if [[ -n $uri ]]; then
      printf '%s\n' "${uri%/}"
      return 0
    fi
  done
  return 1
}

# The test both formats share, in awk: debian(type, uri, suite, signed_by).
_ARCHIVE_AWK_DEBIAN='
function debian(types, uri, suite, signed_by,   s) {
  if (types !~ /(^|[ \t])deb(-src)?([ \t]|$)/) return 0
  if (uri !~ /^(https?|ftp|file):/) return 0
  s = suite
  sub(/\/$/, "", s)
  if (s ~ /-security$/ || s ~ /\/updates$/) return 0
  sub(/-(updates|backports|backports-sloppy|proposed-updates)$/, "", s)
  if (s ~ /^(oldoldstable|oldstable|stable|testing|unstable|sid|experimental|rc-buggy|jessie|stretch|buster|bullseye|bookworm|trixie|forky|duke)$/)
    return 1
  return signed_by ~ /debian-archive-keyring/
}'

# One-line format: deb [option=value ...] URI SUITE [COMPONENT...].
_archive_one_line() {
  awk "$_ARCHIVE_AWK_DEBIAN"'
    { sub(/#.*/, "") }
    NF < 3 { next }
    {
      types = $1; i = 2; options = ""
      if ($i ~ /^\[/) {
        while (i <= NF) { options = options " " $i; if ($i ~ /\]$/) { i++; break }; i++ }
      }
      signed = ""
      if (match(options, /signed-by=[^] ]*/)) signed = substr(options, RSTART, RLENGTH)
      if (debian(types, $i, $(i + 1), signed)) { print $i; exit }
    }'
}

# deb822 format: paragraphs of Field: value lines, a value going on in lines
# that start with a space; # starts a comment line; Enabled: no turns one off.
_archive_deb822() {
  awk "$_ARCHIVE_AWK_DEBIAN"'
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s); return s }
    function field(name) { return (name in f) ? f[name] : "" }
    function paragraph(   n, uris, suites) {
      if (field("enabled") !~ /^[ \t]*no[ \t]*$/) {
        split(field("uris"), uris, /[ \t]+/)
        split(field("suites"), suites, /[ \t]+/)
        if (debian(field("types"), uris[1], suites[1], field("signed-by"))) { print uris[1]; found = 1; exit }
      }
      delete f; last = ""
    }
    /^#/ { next }
    /^[ \t]*$/ { paragraph(); next }
    /^[ \t]/ { if (last != "") f[last] = trim(f[last] " " trim($0)); next }
    index($0, ":") {
      name = tolower(trim(substr($0, 1, index($0, ":") - 1)))
      f[name] = trim(substr($0, index($0, ":") + 1)); last = name
    }
    END { if (!found) paragraph() }'
}

# archive_fetch URL FILE: URL's content into FILE, or one line on standard
# error naming URL and why not, at once: a short connect timeout and no
# retries, so a wrong or unreachable address says so in seconds.
archive_fetch() {
  local url=$1 file=$2 err
  if ! err=$(curl -fsS --connect-timeout 10 -o "$file" "$url" 2>&1); then
    rm -f "$file"
    printf 'cannot fetch %s (%s)\n' "$url" "$(tr '\n' ' ' <<<"$err" | sed 's/ *$//')" >&2
    return 1
  fi
}
