# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by build.sh: the installer, built with wixl (msitools) from
# uk-lemma.wxs, the staged program and the product texts CMake wrote beside
# the program's resources (uk-lemma-product.wxi).

# wxi_value FILE NAME: the value of <?define NAME="..."?> in FILE.
wxi_value() {
  sed -n "s/^ *<?define $2=\"\\(.*\\)\"?>\$/\\1/p" "$1"
}

# msi_id TEXT: TEXT as an identifier of the installer database.
msi_id() {
  printf '%s' "$1" | tr -c 'A-Za-z0-9_.\n' '_'
}

# msi_file_id PATH: the File table's key of PATH: the path as an identifier,
# or, past the 72 characters a key may have (a long licence file's name), one
# made from the path's SHA-256.
msi_file_id() {
  local id
  id=$(msi_id "$1")
  ((${#id} <= 72)) || id=f_$(printf '%s' "$1" | sha256sum | cut -c1-40)
  printf '%s\n' "$id"
}

# msi_folder DIR REL INDENT: the components of DIR (REL inside the program's
# folder), one per folder: its files, an HKCU value as key path and the
# folder's removal, then its subfolders.
msi_folder() {
  local dir=$1 rel=$2 indent=$3 id f name sub
  id=$(msi_id "${rel:-root}")
  local files=()
  for f in "$dir"/*; do
    [[ -f $f ]] && files+=("$f")
  done
  if ((${#files[@]})); then
    printf '%s<Component Id="c_%s" Guid="*">\n' "$indent" "$id"
    for f in "${files[@]}"; do
      name=${f##*/}
      [[ $name =~ ^[A-Za-z0-9_.+-]+$ ]] || die "installer: file name needs quoting: $rel/$name"
      printf '%s  <File Id="%s" Name="%s" Source="payload/%s"/>\n' "$indent" \
        "$(msi_file_id "${rel:+$rel/}$name")" "$name" "${rel:+$rel/}$name"
    done
    printf '%s  <RegistryValue Root="HKCU" Key="Software\\uk-lemma" Name="%s"' \
      "$indent" "c_$id"
    printf ' Type="integer" Value="1" KeyPath="yes"/>\n'
    printf '%s  <RemoveFolder Id="r_%s" On="uninstall"/>\n' "$indent" "$id"
    printf '%s</Component>\n' "$indent"
    printf 'c_%s\n' "$id" >>"$MSI_COMPONENTS"
  fi
  for sub in "$dir"/*/; do
    [[ -d $sub ]] || continue
    sub=${sub%/}
    name=${sub##*/}
    [[ $name =~ ^[A-Za-z0-9_.+-]+$ ]] || die "installer: folder name needs quoting: $rel/$name"
    printf '%s<Directory Id="d_%s" Name="%s">\n' "$indent" "$(msi_id "${rel:+$rel/}$name")" "$name"
    msi_folder "$sub" "${rel:+$rel/}$name" "$indent  "
    printf '%s</Directory>\n' "$indent"
  done
}

# msi_files_fragment DIR: the program's folder as the component group
# ProgramFiles under INSTALLDIR.
msi_files_fragment() {
  local dir=$1 c
  MSI_COMPONENTS=$(mktemp)
  printf '<?xml version="1.0" encoding="utf-8"?>\n'
  printf '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">\n  <Fragment>\n'
  printf '    <DirectoryRef Id="UserProgramsFolder">\n'
  printf '      <Directory Id="INSTALLDIR" Name="uk-lemma">\n'
  msi_folder "$dir" "" "        "
  printf '      </Directory>\n    </DirectoryRef>\n'
  printf '    <ComponentGroup Id="ProgramFiles">\n'
  while read -r c; do
    printf '      <ComponentRef Id="%s"/>\n' "$c"
  done <"$MSI_COMPONENTS"
  printf '    </ComponentGroup>\n  </Fragment>\n</Wix>\n'
  rm -f "$MSI_COMPONENTS"
}

# msi_query MSI SQL: one statement on the database, in msibuild's UTF-8.
msi_query() {
  msi_tool msibuild "$1" -q "$2" || die "installer: msibuild failed on: $2"
}

# msi_table_value MSI TABLE KEY COLUMN: one field, as msiinfo exports it.
msi_table_value() {
  msiinfo export "$1" "$2" | tr -d '\r' | awk -F '\t' -v key="$3" -v col="$4" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i; next }
    NR > 3 && $1 == key { print $c }'
}

# msi_tool COMMAND...: COMMAND with the clock stopped at SOURCE_DATE_EPOCH
# (faketime), so the summary's creation and saving times are the commit's.
msi_tool() {
  TZ=UTC faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" "$@"
}

# msi_uuid TEXT: a GUID made from TEXT's SHA-256 (in the form of a version 5
# UUID), upper case in braces as Windows Installer writes them.
msi_uuid() {
  local h
  h=$(printf '%s' "$1" | sha256sum | cut -c1-32)
  h=${h^^}
  printf '{%s-%s-5%s-%X%s-%s}\n' "${h:0:8}" "${h:8:4}" "${h:13:3}" \
    $(((16#${h:16:1} & 3) | 8)) "${h:17:3}" "${h:20:12}"
}

# msi_inputs STAGE WXI VERSION: what the installer is made of, as text: the
# version, the time, every staged file's SHA-256, the product texts and icon,
# and the files that make it. The same inputs make the same installer, byte
# for byte; any other gets other product and package codes.
msi_inputs() {
  local stage=$1 wxi=$2 version=$3
  printf 'version %s\ntime %s\n' "$version" "$SOURCE_DATE_EPOCH"
  (cd "$stage" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
  # The icon's path is the build folder's; its content counts.
  grep -v 'ProductIcon' "$wxi"
  sha256sum <"$(wxi_value "$wxi" ProductIcon)"
  cat "$HERE/uk-lemma.wxs" "$HERE/msi.sh"
}

# msi_finish MSI WXI VERSION PACKAGE-CODE: what wixl cannot write.
#
# The Japanese texts: the database's code page is set first, while every
# string in it is still ASCII (setting it later would reinterpret what is
# there), then msibuild converts the new strings to it. 932 rather than
# UTF-8: Windows Installer supports the code pages it can draw its own
# dialogs in, and every text here is in it.
#
# The upgrade rule: wixl's MajorUpgrade finds older versions only; with the
# upper bound included (512 + 1), a rebuilt MSI of the same version replaces
# the installed one instead of installing a second copy beside it.
#
# The package code (the summary's revision number), which wixl makes up
# afresh each time: given, with the summary's other fields as wixl wrote them.
msi_finish() {
  local msi=$1 wxi=$2 version=$3 package_code=$4 name desc tmp upgrade_code suminfo
  name=$(wxi_value "$wxi" ProductName)
  desc=$(wxi_value "$wxi" ProductDescription)
  [[ -n $name && -n $desc && $name$desc != *"'"* ]] || die "installer: bad texts in $wxi"
  tmp=$(mktemp -d)
  printf '\r\n\r\n932\t_ForceCodepage\r\n' >"$tmp/_ForceCodepage.idt"
  msi_tool msibuild "$msi" -i "$tmp/_ForceCodepage.idt" || die "installer: could not set the code page"
  rm -rf "$tmp"
  msi_query "$msi" "UPDATE \`Property\` SET \`Value\` = '$name' WHERE \`Property\` = 'ProductName'"
  msi_query "$msi" "UPDATE \`Shortcut\` SET \`Name\` = '$name', \`Description\` = '$desc' WHERE \`Shortcut\` = 'ProgramShortcut'"
  upgrade_code=$(msi_table_value "$msi" Property UpgradeCode Value)
  # Attributes is part of the table's key: the row is replaced, not updated.
  msi_query "$msi" "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
  msi_query "$msi" "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('$upgrade_code', '$version', 513, 'WIX_UPGRADE_DETECTED')"
  suminfo=$(msiinfo suminfo "$msi")
  msi_tool msibuild "$msi" -s "$(sed -n 's/^Subject: //p' <<<"$suminfo")" \
    "$(sed -n 's/^Author: //p' <<<"$suminfo")" "$(sed -n 's/^Template: //p' <<<"$suminfo")" \
    "$package_code" || die "installer: could not set the package code"
  # What Windows Installer will read back.
  [[ $(msi_table_value "$msi" Property ProductName Value) == "$name" ]] \
    || die "installer: ProductName did not take"
  [[ $(msi_table_value "$msi" Shortcut ProgramShortcut Name) == "$name" ]] \
    || die "installer: the shortcut's name did not take"
  [[ $(msiinfo export "$msi" Upgrade | tr -d '\r' | grep -c -P "\t$version\t\t513\t") == 1 ]] \
    || die "installer: the upgrade rule did not take"
  [[ $(msiinfo suminfo "$msi" | sed -n 's/^Revision number (UUID): //p') == "$package_code" ]] \
    || die "installer: the package code did not take"
}

# build_msi STAGE WXI MSI [VERSION]: the installer of the program staged in
# STAGE; VERSION (default: the project's) only for testing upgrades.
build_msi() {
  local stage=$1 wxi=$2 msi=$3 version=${4:-} work log inputs
  version=${version:-$(wxi_value "$wxi" ProductVersion)}
  inputs=$(msi_inputs "$stage" "$wxi" "$version" | sha256sum | cut -d' ' -f1)
  work=$msi.d
  rm -rf "$work" "$msi"
  mkdir -p "$work"
  # wixl looks for sources relative to where it runs, never at absolute paths.
  ln -s "$stage" "$work/payload"
  cp "$(wxi_value "$wxi" ProductIcon)" "$work/uk-lemma.ico"
  msi_files_fragment "$work/payload/" >"$work/files.wxs"
  log=$work/wixl.log
  # wixl ignores an attribute it does not know with no more than a GLib
  # warning, and still succeeds: such a warning fails the build here.
  (cd "$work" && msi_tool wixl -a x64 -I "$(dirname "$wxi")" -D MsiVersion="$version" \
     -D ProductCode="$(msi_uuid "uk-lemma product $inputs")" \
     -o "$msi" "$HERE/uk-lemma.wxs" files.wxs) >"$log" 2>&1 \
    || { cat "$log" >&2; die "installer: wixl failed"; }
  if grep -E 'WARNING|CRITICAL|unhandled|unimplemented' "$log" >&2; then
    die "installer: wixl warned (log: $log)"
  fi
  msi_finish "$msi" "$wxi" "$version" "$(msi_uuid "uk-lemma package $inputs")"
  rm -rf "$work"
}

# make_msi: build/win64/uk-lemma-<version>-win64.msi (MSI) from the staged zip.
make_msi() {
  local version name
  version=$(project_version)
  name=uk-lemma-$version-win64
  [[ -d $OUT/stage/$name ]] || die "no $OUT/stage/$name: run the zip step first"
  # What Explorer and the file's Properties read: the icon group (14), the
  # version information (16) and the manifest (24).
  local types
  types=$(wrestool -l "$OUT/stage/$name/uk-lemma.exe" | sed -n 's/^--type=\([0-9]*\) .*/\1/p' \
            | sort -u | tr '\n' ' ')
  [[ $types == *"14 "*"16 "*"24 "* ]] || die "uk-lemma.exe lacks its resources (types: $types)"
  MSI=$OUT/$name.msi
  build_msi "$OUT/stage/$name" "$OUT/app/uk-lemma-product.wxi" "$MSI"
  if [[ -n $SIGN_PKCS12 ]]; then
    sign_file "$MSI" "$SIGN_PKCS12" "$SIGN_PASSWORD_FILE"
    verify_signature "$OUT/stage/$name/uk-lemma.exe" "$SIGN_CA_FILE"
    verify_signature "$MSI" "$SIGN_CA_FILE"
  fi
  say "staged $MSI ($(du -k "$MSI" | cut -f1) KiB)"
}

# run_msi_test: the installer tried as a user would (msi_test.sh), with the
# installers it needs beside the product's: an older version, a signed
# rebuild of this one, and one of the build for the fake dictionary.
run_msi_test() {
  local dir=$OUT/msi-test version name rc=0
  version=$(project_version)
  name=uk-lemma-$version-win64
  MSI=$OUT/$name.msi
  [[ -f $MSI ]] || die "no $MSI: run the msi step first"
  build_e2e
  prepare_wine_prefix
  rm -rf "$dir"
  mkdir -p "$dir"
  say "installer test: the installers it needs, in $dir"
  # An older version: the same program with one file more, which the upgrade
  # must take away.
  cp -a "$OUT/stage/$name" "$dir/old-stage"
  printf 'only in the older version\n' >"$dir/old-stage/old-version-only.txt"
  build_msi "$dir/old-stage" "$OUT/app/uk-lemma-product.wxi" "$dir/uk-lemma-0.9.0-win64.msi" 0.9.0
  # A rebuild of this version, signed with a throwaway certificate: the signed
  # program, in a signed installer that replaces the first.
  make_test_certificate "$dir/cert"
  cp -a "$OUT/stage/$name" "$dir/signed-stage"
  sign_file "$dir/signed-stage/uk-lemma.exe" "$dir/cert/sign.p12" "$dir/cert/password"
  fix_times "$dir/signed-stage"
  build_msi "$dir/signed-stage" "$OUT/app/uk-lemma-product.wxi" "$dir/$name-rebuild.msi"
  sign_file "$dir/$name-rebuild.msi" "$dir/cert/sign.p12" "$dir/cert/password"
  verify_signature "$dir/signed-stage/uk-lemma.exe" "$dir/cert/cert.pem"
  verify_signature "$dir/$name-rebuild.msi" "$dir/cert/cert.pem"
  build_msi "$OUT/e2e/program" "$OUT/e2e-build/app/uk-lemma-product.wxi" \
    "$dir/$name-loopback.msi"
  say "installer test: installing, starting, looking up and uninstalling under Wine"
  DIR=$dir WXI=$OUT/app/uk-lemma-product.wxi MSI=$MSI STAGE=$OUT/stage/$name \
    VERSION=$version OLD_MSI=$dir/uk-lemma-0.9.0-win64.msi OLD_STAGE=$dir/old-stage \
    OLD_VERSION=0.9.0 SAME_MSI=$dir/$name-rebuild.msi SAME_STAGE=$dir/signed-stage LOOPBACK_MSI=$dir/$name-loopback.msi \
    LOOPBACK_STAGE=$OUT/e2e/program E2E=$OUT/e2e SERVER=$OUT/native/testsupport/fake_dictionary_server \
    PORT=$E2E_PORT FONTS_DIR=$WINE_FONTS \
    xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" bash "$HERE/msi_test.sh" || rc=$?
  if ((rc == 0)); then
    say "installer test: passed; screenshots $dir/lookup-96dpi/screenshot.png," \
        "$dir/lookup-144dpi/screenshot.png"
  else
    say "installer test: FAILED (see $dir)"
  fi
  return $rc
}
