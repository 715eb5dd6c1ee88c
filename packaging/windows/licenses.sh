# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Sourced by build.sh: the licences folder of the staged program, its check,
# and the sources archive written beside the installer.
#
# Every component that ships gets a folder in licenses/ with the licence
# texts and copyright notices its own source package gives: the Debian
# copyright file (every holder and licence, file by file), the upstream
# project's licence files from its tarball, and the texts of
# /usr/share/common-licenses that the copyright file refers to. They are
# read from the pinned packages of sources.tsv, so a version moved brings
# its own texts.

# What each shipped file is made of: a glob (a path in the program's folder),
# then the licence folders that cover it. The start-up code of MinGW-w64's
# runtime is linked into every executable and DLL.
LICENSE_MAP=(
  "uk-lemma.exe|uk-lemma mingw-w64"
  "Qt6*.dll|qt6-base mingw-w64"
  "platforms/qwindows.dll|qt6-base mingw-w64"
  "styles/qmodernwindowsstyle.dll|qt6-base mingw-w64"
  "translations/qtbase_ja.qm|qt6-translations-l10n"
  "icuuc*.dll|icu mingw-w64"
  "icudt*.dll|icu mingw-w64"
  "libxml2.dll|libxml2 mingw-w64"
  "libcurl.dll|curl zlib mingw-w64"
  "libstdc++-6.dll|gcc-mingw-w64 mingw-w64"
  "libgcc_s_seh-1.dll|gcc-mingw-w64 mingw-w64"
  "libwinpthread-1.dll|mingw-w64"
)

# The licence folders: folder|the package of sources.tsv its texts are
# taken from|what it covers|its licence, in short.
LICENSE_FOLDERS=(
  "uk-lemma||this program, uk-lemma|MIT"
  "qt6-base|qt6-base|Qt (qtbase): Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the two plugins|LGPL-3.0-only (LGPL-3.0-only.txt, which adds to GPL-3.0-only.txt); the third-party code inside Qt under the licences its debian-copyright.txt names"
  "qt6-translations-l10n|qt6-translations-l10n|Qt's Japanese texts, translations\\qtbase_ja.qm|GPL-3 with the Qt exception and LGPL-2.1, as its debian-copyright.txt says"
  "icu|icu|ICU: the icuuc and icudt (its data) DLLs|Unicode-3.0 (LICENSE.txt)"
  "curl|curl|libcurl: libcurl.dll|the curl licence (COPYING.txt)"
  "zlib|zlib|zlib, built into libcurl.dll|Zlib"
  "libxml2|libxml2|libxml2: libxml2.dll|MIT (Copyright.txt)"
  "gcc-mingw-w64|gcc-mingw-w64-x86-64-posix-runtime|GCC's runtime for MinGW-w64: libstdc++-6.dll and libgcc_s_seh-1.dll|GPL-3.0-or-later with the GCC Runtime Library Exception 3.1 (in debian-copyright.txt)"
  "mingw-w64|mingw-w64|MinGW-w64: libwinpthread-1.dll (winpthreads), and the start-up code in every .exe and .dll|winpthreads: MIT and BSD-3-Clause (COPYING.txt); the runtime: ZPL-2.1 and public domain, as its debian-copyright.txt says"
)

# licensed_by FILE: the licence folders LICENSE_MAP gives FILE (a path in the
# program's folder); nothing when no line matches.
licensed_by() {
  local entry glob
  for entry in "${LICENSE_MAP[@]}"; do
    glob=${entry%%|*}
    # shellcheck disable=SC2053  # the map's left side is a glob
    if [[ $1 == $glob ]]; then
      printf '%s\n' "${entry#*|}"
      return 0
    fi
  done
}

# check_licenses DIR: every program file in DIR (an .exe, a .dll, a .qm) has
# a line of LICENSE_MAP, and each folder it names is in DIR/licenses with a
# copyright or licence text in it. Fails naming the first file that has not.
check_licenses() {
  local dir=$1 f rel folders folder
  [[ -f $dir/licenses/README.txt ]] || die "licences: no $dir/licenses/README.txt"
  while read -r f; do
    rel=${f#"$dir"/}
    folders=$(licensed_by "$rel")
    [[ -n $folders ]] || die "licences: $rel has no licence: no line of LICENSE_MAP (licenses.sh) names it"
    for folder in $folders; do
      [[ -d $dir/licenses/$folder && -n $(find "$dir/licenses/$folder" -name '*.txt' -size +0) ]] \
        || die "licences: $rel has no licence beside it: $dir/licenses/$folder holds none"
    done
  done < <(find "$dir" -path "$dir/licenses" -prune -o -type f \
             \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.qm' \) -print | LC_ALL=C sort)
}

# sources_row NAME: the "version use path sha256" of NAME in sources.tsv.
sources_row() {
  awk -F '\t' -v name="$1" '$1 == name { print $2, $3, $4, $5; exit }' "$HERE/sources.tsv"
}

# license_copy FROM TO-FOLDER [NAME]: FROM into the folder as NAME (default
# FROM's name), with .txt added when it has no such ending, so Windows opens
# it; FROM must exist and hold something.
license_copy() {
  local from=$1 to=$2 name=${3:-${1##*/}}
  [[ -s $from ]] || die "licences: $from is missing or empty"
  [[ $name == *.txt ]] || name=$name.txt
  cp "$from" "$to/$name"
}

# license_common_texts COPYRIGHT TO-FOLDER: the texts of
# /usr/share/common-licenses a Debian copyright file refers to (Debian's
# copyright files name these rather than repeat them).
license_common_texts() {
  local name
  while read -r name; do
    [[ -f /usr/share/common-licenses/$name ]] \
      && license_copy "/usr/share/common-licenses/$name" "$2" "common-licenses-$name"
  done < <(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$1" \
             | sed 's|.*/||' | LC_ALL=C sort -u)
}

# license_tree NAME: the unpacked tree of the ship or tool source NAME.
license_tree() {
  local ver use path sha
  read -r ver use path sha < <(sources_row "$1")
  [[ -n $ver && -d $CACHE/src/$1-${ver//:/_} ]] \
    || die "licences: no unpacked source of $1 in $CACHE/src (run the libs step)"
  printf '%s\n' "$CACHE/src/$1-${ver//:/_}"
}

# license_from_tarball NAME MEMBER-GLOB OUT: one file of the source package
# NAME (a source-only line of sources.tsv, not unpacked) from the first of its
# tarballs that holds it, into OUT. Kept beside the unpacked sources, under
# the version, so that each staging does not unpack the tarballs again.
license_from_tarball() {
  local ver use path sha f kept
  read -r ver use path sha < <(sources_row "$1")
  kept=$CACHE/src/$1-${ver//:/_}.texts/$(tr '/*' '_-' <<<"$2")
  if [[ -s $kept ]]; then
    cp "$kept" "$3"
    return 0
  fi
  [[ -f $DOWNLOADS/${path##*/} ]] || die "licences: no $DOWNLOADS/${path##*/} (run the libs step)"
  while read -r _ _ f; do
    if tar -xOf "$DOWNLOADS/$f" --wildcards "$2" >"$3" 2>/dev/null && [[ -s $3 ]]; then
      mkdir -p "${kept%/*}"
      cp "$3" "$kept"
      return 0
    fi
  done < <(dsc_files "$DOWNLOADS/${path##*/}")
  die "licences: no $2 in the tarballs of $1 $ver"
}

# license_host_source PACKAGE SOURCE: the installed host PACKAGE is the
# version sources.tsv names and is built from (or, by its Built-Using, with)
# the source-only line SOURCE, so that the notices and the source shipped are
# those of the DLLs shipped.
license_host_source() {
  local ver use path sha installed from
  read -r ver use path sha < <(sources_row "$1")
  installed=$(installed_version "$1")
  [[ $installed == "$ver" ]] || die "licences: $1 installed is ${installed:-nothing}; sources.tsv names $ver"
  from=$(dpkg-query -W -f='${source:Package} (= ${source:Version}), ${Built-Using}' "$1")
  read -r ver use path sha < <(sources_row "$2")
  [[ -n $ver && ", $from," == *", $2 (= $ver),"* ]] \
    || die "licences: $1 is built from $from; sources.tsv names $2 ${ver:-(none)}"
}

# collect_licenses DIR VERSION: DIR/licenses, every folder of LICENSE_FOLDERS
# and the README that says what they are and where the source is.
collect_licenses() {
  local dir=$1 version=$2 out tree f work entry
  out=$dir/licenses
  rm -rf "$out"
  for entry in "${LICENSE_FOLDERS[@]}"; do
    mkdir -p "$out/${entry%%|*}"
  done

  license_copy "$ROOT/LICENSE" "$out/uk-lemma"

  tree=$(license_tree qt6-base)
  license_copy "$tree/debian/copyright" "$out/qt6-base" debian-copyright
  for f in "$tree"/LICENSES/*.txt; do license_copy "$f" "$out/qt6-base"; done
  tree=$(license_tree qt6-translations-l10n)
  license_copy "$tree/usr/share/doc/qt6-translations-l10n/copyright" "$out/qt6-translations-l10n" \
    debian-copyright
  tree=$(license_tree icu)
  license_copy "$tree/debian/copyright" "$out/icu" debian-copyright
  license_copy "$tree/LICENSE" "$out/icu"
  tree=$(license_tree curl)
  license_copy "$tree/debian/copyright" "$out/curl" debian-copyright
  license_copy "$tree/COPYING" "$out/curl"
  tree=$(license_tree zlib)
  license_copy "$tree/debian/copyright" "$out/zlib" debian-copyright
  license_copy "$tree/LICENSE" "$out/zlib"
  tree=$(license_tree libxml2)
  license_copy "$tree/debian/copyright" "$out/libxml2" debian-copyright
  license_copy "$tree/Copyright" "$out/libxml2"

  # The runtime DLLs are the host's own packages: their copyright file as
  # installed (it holds the GCC Runtime Library Exception), checked to be of
  # the versions and sources sources.tsv pins.
  license_host_source gcc-mingw-w64-x86-64-posix-runtime gcc-12
  license_copy /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$out/gcc-mingw-w64" \
    debian-copyright
  license_host_source mingw-w64-x86-64-dev mingw-w64
  work=$(mktemp -d)
  license_from_tarball mingw-w64 'debian/copyright' "$work/copyright"
  license_copy "$work/copyright" "$out/mingw-w64" debian-copyright
  license_from_tarball mingw-w64 '*/mingw-w64-libraries/winpthreads/COPYING' "$work/COPYING"
  license_copy "$work/COPYING" "$out/mingw-w64"
  rm -rf "$work"

  for f in "$out"/*/debian-copyright.txt; do
    license_common_texts "$f" "${f%/*}"
  done
  license_readme "$dir" "$version" >"$out/README.txt"
}

# license_readme DIR VERSION: what the licences folder holds, which file each
# shipped file's notices are in, and where the source is.
license_readme() {
  local dir=$1 version=$2 entry folder package what licence f ver
  cat <<EOF
uk-lemma $version for Windows: licences and notices

uk-lemma is free software under the MIT licence (uk-lemma\\LICENSE.txt). It
ships with libraries of other projects, each under its own licence. Each
folder here holds, for one of them, the licence texts and copyright notices
its source package gives: debian-copyright.txt (the Debian package's
copyright file: every copyright holder and licence, file by file), the
upstream project's own licence files, and the licence texts Debian's file
refers to (common-licenses-*.txt).

Folders:

EOF
  for entry in "${LICENSE_FOLDERS[@]}"; do
    IFS='|' read -r folder package what licence <<<"$entry"
    if [[ -n $package ]]; then
      read -r ver _ < <(sources_row "$package")
      printf '  %s\\ (from the Debian package %s %s)\n' "$folder" "$package" "$ver"
    else
      printf '  %s\\\n' "$folder"
    fi
    printf '%s\n' "$what" "$licence" | fold -s -w 70 | sed 's/ *$//; s/^/      /'
  done
  printf '\nThe files of this program and the folders whose notices cover them:\n\n'
  while read -r f; do
    printf '  %-34s %s\n' "${f//\//\\}" "$(licensed_by "$f" | sed 's/ /, /g')"
  done < <(cd "$dir" && find . -path ./licenses -prune -o -type f \
             \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.qm' \) -print | sed 's|^\./||' \
             | LC_ALL=C sort)
  cat <<EOF

Source

The source of every library above, exactly as this build used it (Debian's
source packages: the .dsc, the upstream tarballs and Debian's changes and
patches), the source of the runtime DLLs, and the source of uk-lemma itself
with the recipes that build all of it (packaging/windows/) are in
uk-lemma-$version-win64-sources.tar, published beside this release's zip and
installer. To rebuild, on Debian 12:

  tar -xf uk-lemma-$version-win64-sources.tar
  cd uk-lemma-$version-win64-sources/uk-lemma-$version
  ./dev windows --archive file://\$PWD/../archive

packaging/windows/README.md in it tells the whole of it. The program loads
Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plugins from its own folder:
Qt built from changed source can replace them there.
EOF
}

# make_sources_tar: build/win64/uk-lemma-<version>-win64-sources.tar, beside
# the installer: every file the build fetched (laid out as in the archive, so
# that it serves as one: --archive file://.../archive) and the program's own
# source with its recipes, as tracked; the same bytes from the same commit.
make_sources_tar() {
  local version name top tar name_ ver use path sha f
  version=$(project_version)
  name=uk-lemma-$version-win64-sources
  top=$OUT/sources-tar/$name
  tar=$OUT/$name.tar
  rm -rf "$OUT/sources-tar" "$tar"
  mkdir -p "$top"
  # Links to the downloads and the tree, dereferenced by tar: nothing copied.
  while IFS=$'\t' read -r name_ ver use path sha; do
    [[ -z $name_ || $name_ == '#'* || $use == host ]] && continue
    fetch "${path##*/}" "$path" "$sha" "$name_ $ver"
    mkdir -p "$top/archive/${path%/*}"
    ln -s "$DOWNLOADS/${path##*/}" "$top/archive/$path"
    if [[ $path == *.dsc ]]; then
      while read -r sha _ f; do
        fetch "$f" "${path%/*}/$f" "$sha" "$name_ $ver"
        ln -sf "$DOWNLOADS/$f" "$top/archive/${path%/*}/$f"
      done < <(dsc_files "$DOWNLOADS/${path##*/}")
    fi
  done <"$HERE/sources.tsv"
  while IFS= read -r -d '' f; do
    [[ -f $ROOT/$f ]] || continue
    mkdir -p "$top/uk-lemma-$version/$(dirname "$f")"
    ln -s "$ROOT/$f" "$top/uk-lemma-$version/$f"
  done < <(program_files)
  license_sources_readme "$version" >"$top/README.txt"
  (cd "$OUT/sources-tar" && LC_ALL=C tar --create --file "$tar" --dereference --sort=name \
     --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
     --mode='u=rwX,go=rX' "$name") || die "could not write $tar"
  rm -rf "$OUT/sources-tar"
  say "staged $tar ($(du -k "$tar" | cut -f1) KiB, $(tar -tf "$tar" | grep -c -v '/$') files)"
}

# program_files: the program's source files, NUL-separated: those git tracks,
# or outside a git checkout every file but the build folders.
program_files() {
  if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$ROOT" ls-files -z
  else
    (cd "$ROOT" && find . \( -path ./.git -o -path ./build -o -path './build-*' \) -prune -o \
       -type f -print0 | sed -z 's|^\./||')
  fi
}

# license_sources_readme VERSION: the README at the top of the sources archive.
license_sources_readme() {
  cat <<EOF
uk-lemma $1 for Windows: the complete source

archive/           every file the Windows build fetched from the Debian
                   archive, at its path there (pool/main/...): the source
                   packages (.dsc, upstream tarballs, Debian's changes) of
                   every library the zip and the installer ship (Qt, ICU,
                   libcurl, zlib, libxml2), of the runtime DLLs (gcc-12,
                   mingw-w64), of what builds them and of what
                   the tests are built with, and the binary packages it takes
                   files from (Qt's Japanese translations, mingw-w64-common's
                   headers). packaging/windows/sources.tsv names each with its
                   SHA-256.
uk-lemma-$1/
                   the source of uk-lemma; packaging/windows/ holds the
                   recipes that build the libraries, the program, the zip
                   and the installer.

To rebuild, on Debian 12 (as root or with sudo, which installs the tools):

  cd uk-lemma-$1
  ./dev windows --archive file://\$PWD/../archive

packaging/windows/README.md tells the whole of it.
EOF
}
