# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# The Windows resources of a program: a multi-size icon made from the PNG in
# packaging/icons/, version information from the project version, and the
# application manifest. Through CMake, so MinGW's windres and Visual Studio's
# rc.exe build the same resources.
#
# The names and descriptions are those of the Linux desktop entry and AppStream
# metadata; the installer (packaging/windows/msi.sh) shows the same texts, read
# from the include file written here beside the .rc.
enable_language(RC)

set(LEMMA_PRODUCT_NAME_JA "ウクライナ語 原形変換")
set(LEMMA_PRODUCT_NAME_EN "Ukrainian Lemmatizer")
set(LEMMA_DESCRIPTION_JA "ウクライナ語の変化形を原形（辞書形）に変換")
set(LEMMA_DESCRIPTION_EN "Turn inflected Ukrainian words into their dictionary forms")
set(LEMMA_PUBLISHER "The uk-lemma developers")

# Windows' own convert.exe converts file systems: on a Windows host only
# ImageMagick 7's magick will do.
if(CMAKE_HOST_WIN32)
  find_program(LEMMA_MAGICK NAMES magick REQUIRED)
else()
  find_program(LEMMA_MAGICK NAMES magick convert REQUIRED)
endif()
find_program(LEMMA_ICOTOOL NAMES icotool REQUIRED)

# lemma_windows_resources(TARGET PNG): compiles the resources into TARGET.
function(lemma_windows_resources target png)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  # The sizes Explorer, the taskbar, the Start menu and the title bar ask for
  # at 100 % to 200 %, as bitmaps, which every reader of icons takes; 256 px as
  # PNG, as Windows' own icons keep it (9 KB instead of 260 KB), from which
  # Windows scales the large views.
  set(sizes 16 20 24 32 40 48 64)
  set(pngs "")
  set(commands "")
  foreach(size IN LISTS sizes)
    list(APPEND pngs "${dir}/icon-${size}.png")
    list(APPEND commands COMMAND "${LEMMA_MAGICK}" "${png}" -resize "${size}x${size}"
         -strip "PNG32:${dir}/icon-${size}.png")
  endforeach()
  set(ico "${dir}/${target}.ico")
  add_custom_command(
    OUTPUT "${ico}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    ${commands}
    COMMAND "${LEMMA_ICOTOOL}" --create --output "${ico}" ${pngs} --raw "${png}"
    DEPENDS "${png}"
    COMMENT "Making ${target}.ico from ${png}"
    VERBATIM)

  set(manifest "${dir}/${target}.manifest")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/uk-lemma.manifest.in" "${manifest}" @ONLY)
  set(LEMMA_RC_ICON "${ico}")
  if(MSVC)
    # Visual Studio's linker writes a manifest of its own and merges this one in.
    set(LEMMA_RC_MANIFEST "")
    target_sources(${target} PRIVATE "${manifest}")
  else()
    # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST
    set(LEMMA_RC_MANIFEST "1 24 \"${manifest}\"")
  endif()
  set(rc "${dir}/${target}.rc")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/uk-lemma.rc.in" "${rc}" @ONLY)
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ico};${manifest}")
  target_sources(${target} PRIVATE "${rc}")

  # The installer's texts: the same names, publisher and version.
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../packaging/windows/uk-lemma-product.wxi.in"
                 "${CMAKE_CURRENT_BINARY_DIR}/uk-lemma-product.wxi" @ONLY)
endfunction()
