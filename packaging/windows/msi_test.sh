#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# The installer tried as a user would, inside Xvfb (run by msi.sh), under Wine
# in a prefix of its own made afresh, with no path to the build's DLLs: the
# installed program must find everything in its own folder.
#
#  1. an older version (one file more) is installed, then this one over it,
#     then a rebuild of this version (its program and itself signed with
#     Authenticode): each time one entry is left and the files are those of
#     the last installer; the older one then refuses to install over it;
#  2. the program's files, the Start-menu shortcut and the installed-programs
#     entry are checked, and the program is started through its shortcut;
#  3. it is uninstalled, and nothing of it is left;
#  4. the loopback installer (the same .wxs, the build that asks the fake
#     dictionary: the product asks slovnyk.ua, which is never resolved here)
#     is installed, its program started through the shortcut and «кота»
#     looked up, at 96 dpi and at 144 dpi (LogPixels), with a screenshot and
#     the window's size in pixels each time; then it is uninstalled, and the
#     prefix is compared with how it was before the first install.
#
# From msi.sh: DIR (this test's folder), WXI (the product texts), MSI,
# STAGE and VERSION; OLD_MSI, OLD_STAGE and OLD_VERSION; SAME_MSI and SAME_STAGE;
# LOOPBACK_MSI and LOOPBACK_STAGE; E2E (certificates and words of the fake
# dictionary), SERVER, PORT; FONTS_DIR (the fonts Wine draws the window with,
# made by build.sh).
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
: "${DIR:?}" "${WXI:?}" "${MSI:?}" "${STAGE:?}" "${VERSION:?}" "${OLD_MSI:?}" "${OLD_STAGE:?}"
: "${OLD_VERSION:?}" "${SAME_MSI:?}" "${SAME_STAGE:?}" "${LOOPBACK_MSI:?}" "${LOOPBACK_STAGE:?}" "${E2E:?}"
: "${SERVER:?}" "${PORT:?}" "${FONTS_DIR:?}"
HERE=$(cd "$(dirname "$0")" && pwd)
[[ -f $FONTS_DIR/fonts.reg ]] || { printf 'install test: no %s\n' "$FONTS_DIR/fonts.reg" >&2; exit 1; }

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX=$DIR/wine WINEDEBUG=-all
unset WINEPATH
cd "$DIR"

t0=$SECONDS
say() { printf 'install test: %s\n' "$*" >&2; }
step() { say "$* ($((SECONDS - t0)) s)"; }
fail() {
  say "FAILED: $*"
  import -window root "$DIR/failure.png" 2>/dev/null || true
  exit 1
}
die() { fail "$@"; }
# Every Wine process of this prefix ends with the test, however it ends.
end_wine() {
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
}
trap end_wine EXIT

# shellcheck source=msi.sh
. "$HERE/msi.sh"
# shellcheck source=wine_fonts.sh
. "$HERE/wine_fonts.sh"

winpath() {
  # shellcheck disable=SC1003  # a backslash, for Windows paths
  printf 'Z:%s' "$1" | tr / '\\'
}

# msiexec /i|/x MSI|{CODE} LOG: silently, as msiexec /qn does for an
# administrator rolling it out or a user who asks for no questions. An
# uninstall by product code, as the installed-programs entry does it, uses
# the package Windows Installer kept, not the downloaded file.
msiexec() {
  local rc=0 what=$2
  [[ $what == "{"* ]] || what=$(winpath "$what")
  "$WINE64" msiexec "$1" "$what" /qn /l*v "$(winpath "$DIR/$3")" >/dev/null 2>&1 || rc=$?
  ((rc == 0)) || fail "msiexec $1 ${2##*/} ended with $rc (log: $DIR/$3)"
}

# win_folder NAME: the Unix path of the user's folder %NAME%.
win_folder() {
  local p
  p=$("$WINE64" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')
  "$WINE64" winepath -u "$p" 2>/dev/null
}

# reg_key KEY: the key's values as .reg text in UTF-8; fails when there is no
# such key.
reg_key() {
  local out=$DIR/key.reg
  rm -f "$out"
  "$WINE64" reg export "$1" "$(winpath "$out")" /y >/dev/null 2>&1 || return 1
  iconv -f UTF-16 -t UTF-8 "$out" | tr -d '\r'
}
# reg_value TEXT NAME: a string value of reg_key's text, unescaped.
reg_value() {
  sed -n "s/^\"$2\"=\"\\(.*\\)\"\$/\\1/p" <<<"$1" | sed 's/\\\\/\\/g'
}
# reg_query KEY NAME: an ASCII value of any type, as reg query prints it.
reg_query() {
  "$WINE64" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' \
    | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# The product code as Windows Installer keeps it in the registry: each group
# of the GUID reversed, the last two byte by byte.
squished() {
  local g=${1//[\{\}-]/} out="" i
  out+=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do
    out+=${g:i+1:1}${g:i:1}
  done
  printf '%s\n' "$out"
}

uninstall_key() {
  printf '%s\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s' "$1" "$2"
}
# arp_entry CODE: the installed-programs entry of CODE, under HKCU or HKLM,
# wherever Windows Installer put it (Wine 8 writes HKLM, for a per-user
# install too); sets ARP and ARP_ROOT, fails when there is none.
arp_entry() {
  local root
  for root in HKEY_CURRENT_USER HKEY_LOCAL_MACHINE; do
    if ARP=$(reg_key "$(uninstall_key "$root" "$1")"); then
      ARP_ROOT=$root
      return 0
    fi
  done
  return 1
}

# The programs Windows lists as installed (Wine's "Add/Remove Programs"
# reads the same entries): their product codes.
listed_codes() {
  "$WINE64" uninstaller --list 2>/dev/null | tr -d '\r' | sed -n 's/^\({[0-9A-F-]*}\)|||.*/\1/p'
}

product_code() { msi_table_value "$1" Property ProductCode Value; }
# Which of this test's installers Windows lists as installed (a prefix may
# list others of its own, such as Wine Mono).
OUR_CODES=()
our_listed_codes() {
  listed_codes | grep -x -F -f <(printf '%s\n' "${OUR_CODES[@]}") || true
}

NAME=$(wxi_value "$WXI" ProductName)
PUBLISHER=$(wxi_value "$WXI" Publisher)

# check_installed MSI STAGE VERSION: the files, the shortcut and the entry.
check_installed() {
  local msi=$1 stage=$2 version=$3 code squid icon f uninstall
  code=$(product_code "$msi")
  # Exactly the staged files, byte for byte.
  diff <(cd "$stage" && find . -type f | sort) <(cd "$INSTALLDIR" && find . -type f | sort) \
    >"$DIR/files.diff" || fail "installed files differ from ${stage##*/} (see $DIR/files.diff)"
  while read -r f; do
    cmp -s "$stage/$f" "$INSTALLDIR/$f" || fail "$f differs from the staged one"
  done < <(cd "$stage" && find . -type f)
  # The licences beside the program (among the staged files compared above).
  [[ -f $INSTALLDIR/licenses/README.txt && -f $INSTALLDIR/licenses/uk-lemma/LICENSE.txt ]] \
    || fail "no licenses folder beside the program in $INSTALLDIR"
  [[ -f $SHORTCUT ]] || fail "no shortcut $SHORTCUT"
  [[ $(find "$PROGRAMS" -name '*.lnk' | wc -l) == 1 ]] || fail "not one shortcut in $PROGRAMS"
  arp_entry "$code" || fail "no installed-programs entry for $code"
  [[ $(reg_value "$ARP" DisplayName) == "$NAME" ]] || fail "entry's name: $(reg_value "$ARP" DisplayName)"
  [[ $(reg_value "$ARP" DisplayVersion) == "$version" ]] \
    || fail "entry's version: $(reg_value "$ARP" DisplayVersion)"
  [[ $(reg_value "$ARP" Publisher) == "$PUBLISHER" ]] || fail "entry's publisher"
  uninstall=$(reg_query "$(uninstall_key "$ARP_ROOT" "$code")" UninstallString)
  [[ $uninstall == "MsiExec.exe /"[IX]"$code" ]] || fail "entry's uninstall: $uninstall"
  # The entry's icon, as Windows Installer registers ARPPRODUCTICON.
  squid=$(squished "$code")
  icon=$(reg_value "$(reg_key "HKEY_CURRENT_USER\\Software\\Microsoft\\Installer\\Products\\$squid")" \
           ProductIcon)
  [[ -n $icon ]] || fail "no ProductIcon for $code"
  cmp -s "$("$WINE64" winepath -u "$icon" 2>/dev/null)" "$ICON" || fail "entry's icon $icon"
  [[ $(our_listed_codes) == "$code" ]] || fail "installed programs: $(our_listed_codes | tr '\n' ' ')"
  say "  $INSTALLDIR: $(find "$INSTALLDIR" -type f | wc -l) files as staged," \
      "$(du -sk "$INSTALLDIR" | cut -f1) KiB"
  say "  shortcut: ${SHORTCUT#"$WINEPREFIX"/}"
  say "  entry $ARP_ROOT\\...\\Uninstall\\$code: $version, $PUBLISHER, icon $icon"
}

# check_removed CODE: nothing of the program or its entry left.
check_removed() {
  [[ ! -e $INSTALLDIR ]] || fail "$INSTALLDIR is still there"
  [[ ! -e $SHORTCUT ]] || fail "the shortcut is still there"
  ! arp_entry "$1" || fail "the entry of $1 is still there ($ARP_ROOT)"
  ! reg_key 'HKEY_CURRENT_USER\Software\uk-lemma' >/dev/null || fail "HKCU\\Software\\uk-lemma left"
  [[ -z $(our_listed_codes) ]] || fail "still listed as installed: $(our_listed_codes)"
}

# window_size TITLE-PART: the window's size in pixels, e.g. 1100x600.
window_size() {
  local win
  win=$(xdotool search --onlyvisible --name "$1" | head -1)
  xdotool getwindowgeometry "$win" | sed -n 's/^ *Geometry: //p'
}

# lookup DPI: start the installed loopback program through its shortcut, look
# «кота» up, take a screenshot and the window's size, end the program.
lookup() {
  local dpi=$1 dir=$DIR/lookup-$1dpi size
  rm -rf "$dir"
  mkdir -p "$dir"
  ln -s "$E2E/certs" "$dir/certs"
  cp "$E2E/words.tsv" "$dir/"
  DIR=$dir SERVER=$SERVER PORT=$PORT WINE=$WINE64 SHORTCUT=$SHORTCUT \
    bash "$HERE/e2e_desktop.sh" || fail "looking «кота» up at $dpi dpi (see $dir)"
  size=$(window_size "localhost:$PORT")
  say "  «кота» → «кіт» at $dpi dpi; the window is $size pixels; screenshot $dir/screenshot.png"
  end_wine
  WINDOW_SIZE=$size
}

main() {
  local code old_code same_code loop_code size96
  rm -rf "$WINEPREFIX"
  step "a fresh Wine prefix"
  "$WINE64" wineboot -i >/dev/null 2>&1
  install_wine_fonts "$WINE64" "$FONTS_DIR"
  end_wine
  (cd "$WINEPREFIX" && find drive_c | sort) >"$DIR/before.files"
  INSTALLDIR=$(win_folder LOCALAPPDATA)/Programs/uk-lemma
  PROGRAMS=$(win_folder APPDATA)/Microsoft/Windows/Start\ Menu/Programs
  SHORTCUT=$PROGRAMS/$NAME.lnk
  ICON=$(wxi_value "$WXI" ProductIcon)
  code=$(product_code "$MSI")
  old_code=$(product_code "$OLD_MSI")
  same_code=$(product_code "$SAME_MSI")
  loop_code=$(product_code "$LOOPBACK_MSI")
  OUR_CODES=("$code" "$old_code" "$same_code" "$loop_code")

  step "installing ${OLD_MSI##*/}"
  msiexec /i "$OLD_MSI" old-install.log
  check_installed "$OLD_MSI" "$OLD_STAGE" "$OLD_VERSION"
  step "installing ${MSI##*/} over it"
  msiexec /i "$MSI" install.log
  ! arp_entry "$old_code" || fail "the older version's entry is still there"
  check_installed "$MSI" "$STAGE" "$VERSION"
  step "installing a rebuild of the same version over it"
  msiexec /i "$SAME_MSI" same-install.log
  ! arp_entry "$code" || fail "the first build's entry is still there"
  check_installed "$SAME_MSI" "$SAME_STAGE" "$VERSION"
  step "trying the older version over it"
  local rc=0
  "$WINE64" msiexec /i "$(winpath "$OLD_MSI")" /qn /l*v "$(winpath "$DIR/downgrade.log")" \
    >/dev/null 2>&1 || rc=$?
  ((rc != 0)) || fail "the older version installed over the newer one"
  grep -a -q "WIX_DOWNGRADE_DETECTED = $same_code" "$DIR/downgrade.log" \
    || fail "the older version failed, but not for finding the newer (downgrade.log)"
  check_installed "$SAME_MSI" "$SAME_STAGE" "$VERSION"
  say "  refused (exit status $rc), the newer version left as it was"

  step "starting the installed program through its shortcut"
  # No console: Qt's messages go to the debugger, which Wine's debugstr
  # channel writes out.
  WINEDEBUG=-all,+debugstr "$WINE64" start /wait /unix "$SHORTCUT" >start.out 2>start.log &
  timeout 60 xdotool search --sync --onlyvisible --name "（slovnyk.ua）" >/dev/null \
    || fail "no window naming slovnyk.ua within 60 s"
  sleep 2
  say "  window «$(xdotool getwindowname "$(xdotool search --onlyvisible --name slovnyk.ua | head -1)")»"
  end_wine
  wait || true
  # Qt sets per-monitor DPI awareness (v2) itself, and warns that setting it
  # failed when the manifest has declared another; this one declares the same.
  # What else Qt says about DPI is shown (Wine 8 has no v2 awareness, which
  # Qt may mention).
  if grep -i -E 'dpiawareness[a-z]*\(.*failed' start.log >&2; then
    fail "Qt could not set its DPI awareness (start.log)"
  fi
  grep -i 'dpi' start.log | sed 's/^/  Qt: /' >&2 || true

  step "uninstalling it by its product code, as its entry does"
  msiexec /x "$same_code" uninstall.log
  check_removed "$same_code"

  step "installing ${LOOPBACK_MSI##*/} (the build for the fake dictionary)"
  msiexec /i "$LOOPBACK_MSI" loopback-install.log
  check_installed "$LOOPBACK_MSI" "$LOOPBACK_STAGE" "$VERSION"
  step "looking «кота» up through the installed program at 96 dpi"
  lookup 96
  size96=$WINDOW_SIZE
  [[ $size96 == 1100x600 ]] || fail "the window is $size96 pixels at 96 dpi, not 1100x600"
  step "the same at 144 dpi"
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
    >/dev/null 2>&1
  end_wine
  lookup 144
  # 1100 x 600 device-independent pixels, at 150 %.
  [[ $WINDOW_SIZE == 1650x900 ]] || fail "the window is $WINDOW_SIZE pixels at 144 dpi, not 1650x900"
  step "uninstalling it by its product code"
  msiexec /x "$loop_code" loopback-uninstall.log
  check_removed "$loop_code"

  # Nothing of it anywhere: no file the prefix did not have before, no
  # registry entry naming the program or one of its product codes.
  end_wine
  (cd "$WINEPREFIX" && find drive_c | sort) >"$DIR/after.files"
  comm -13 "$DIR/before.files" "$DIR/after.files" >"$DIR/new.files"
  # What Windows keeps: Windows Installer's own folders (the cached installers
  # and the per-user cache of product icons), which a fresh prefix has not
  # made yet, left empty; and the certificate URL cache Windows' certificate
  # engine makes at its first HTTPS connection (the lookups'), left without a
  # file.
  local p left=()
  while read -r p; do
    if [[ $p =~ ^drive_c/(windows/Installer|users/[^/]+/AppData/Roaming/Microsoft/Installer)$ \
          && -d $WINEPREFIX/$p && -z $(ls -A "$WINEPREFIX/$p") ]]; then
      say "  kept by Windows Installer, empty: C:/${p#drive_c/}"
    elif [[ $p =~ ^drive_c/users/[^/]+/AppData/LocalLow/Microsoft(/CryptnetUrlCache(/[A-Za-z]+)?)?$ \
            && -d $WINEPREFIX/$p && -z $(find "$WINEPREFIX/$p" -type f) ]]; then
      say "  kept by Windows' certificate engine, without a file: C:/${p#drive_c/}"
    else
      left+=("$p")
    fi
  done <"$DIR/new.files"
  if ((${#left[@]})); then
    printf '%s\n' "${left[@]}" >&2
    fail "files left after uninstalling (above)"
  fi
  local c pattern=uk-lemma
  for c in "$code" "$old_code" "$same_code" "$loop_code"; do
    pattern+="|${c//[\{\}]/}|$(squished "$c")"
  done
  if grep -a -n -i -E "$pattern" "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" >&2; then
    fail "registry entries left after uninstalling (above)"
  fi
  step "passed: nothing left after uninstalling"
}

main
