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
        "$(msi_id "${rel:+$rel/}$name")" "$name" "${rel:+$rel/}$name"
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
  msibuild "$1" -q "$2" || die "installer: msibuild failed on: $2"
}

# msi_table_value MSI TABLE KEY COLUMN: one field, as msiinfo exports it.
msi_table_value() {
  msiinfo export "$1" "$2" | tr -d '\r' | awk -F '\t' -v key="$3" -v col="$4" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i; next }
    NR > 3 && $1 == key { print $c }'
}

# msi_finish MSI WXI VERSION: what wixl cannot write.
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
msi_finish() {
  local msi=$1 wxi=$2 version=$3 name desc tmp upgrade_code
  name=$(wxi_value "$wxi" ProductName)
  desc=$(wxi_value "$wxi" ProductDescription)
  [[ -n $name && -n $desc && $name$desc != *"'"* ]] || die "installer: bad texts in $wxi"
  tmp=$(mktemp -d)
  printf '\r\n\r\n932\t_ForceCodepage\r\n' >"$tmp/_ForceCodepage.idt"
  msibuild "$msi" -i "$tmp/_ForceCodepage.idt" || die "installer: could not set the code page"
  rm -rf "$tmp"
  msi_query "$msi" "UPDATE \`Property\` SET \`Value\` = '$name' WHERE \`Property\` = 'ProductName'"
  msi_query "$msi" "UPDATE \`Shortcut\` SET \`Name\` = '$name', \`Description\` = '$desc' WHERE \`Shortcut\` = 'ProgramShortcut'"
  upgrade_code=$(msi_table_value "$msi" Property UpgradeCode Value)
  # Attributes is part of the table's key: the row is replaced, not updated.
  msi_query "$msi" "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
  msi_query "$msi" "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('$upgrade_code', '$version', 513, 'WIX_UPGRADE_DETECTED')"
  # What Windows Installer will read back.
  [[ $(msi_table_value "$msi" Property ProductName Value) == "$name" ]] \
    || die "installer: ProductName did not take"
  [[ $(msi_table_value "$msi" Shortcut ProgramShortcut Name) == "$name" ]] \
    || die "installer: the shortcut's name did not take"
  [[ $(msiinfo export "$msi" Upgrade | tr -d '\r' | grep -c -P "\t$version\t\t513\t") == 1 ]] \
    || die "installer: the upgrade rule did not take"
}

# build_msi STAGE WXI MSI [VERSION]: the installer of the program staged in
# STAGE; VERSION (default: the project's) only for testing upgrades.
build_msi() {
  local stage=$1 wxi=$2 msi=$3 version=${4:-} work log
  version=${version:-$(wxi_value "$wxi" ProductVersion)}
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
  (cd "$work" && wixl -a x64 -I "$(dirname "$wxi")" -D MsiVersion="$version" \
     -o "$msi" "$HERE/uk-lemma.wxs" files.wxs) >"$log" 2>&1 \
    || { cat "$log" >&2; die "installer: wixl failed"; }
  if grep -E 'WARNING|CRITICAL|unhandled|unimplemented' "$log" >&2; then
    die "installer: wixl warned (log: $log)"
  fi
  msi_finish "$msi" "$wxi" "$version"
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
  say "staged $MSI ($(du -k "$MSI" | cut -f1) KiB)"
}

# run_msi_test: the installer tried as a user would (msi_test.sh), with the
# installers it needs beside the product's: an older version, a rebuild of
# this one, and one of the build for the fake dictionary.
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
  build_msi "$OUT/stage/$name" "$OUT/app/uk-lemma-product.wxi" "$dir/$name-rebuild.msi"
  build_msi "$OUT/e2e/program" "$OUT/e2e-build/app/uk-lemma-product.wxi" \
    "$dir/$name-loopback.msi"
  say "installer test: installing, starting, looking up and uninstalling under Wine"
  DIR=$dir WXI=$OUT/app/uk-lemma-product.wxi MSI=$MSI STAGE=$OUT/stage/$name \
    VERSION=$version OLD_MSI=$dir/uk-lemma-0.9.0-win64.msi OLD_STAGE=$dir/old-stage \
    OLD_VERSION=0.9.0 SAME_MSI=$dir/$name-rebuild.msi LOOPBACK_MSI=$dir/$name-loopback.msi \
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
