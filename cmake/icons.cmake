# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT

# The program's icon as bitmaps, rendered from the one drawing,
# packaging/icons/<app id>.svg, at build time: the hicolor sizes desktops look
# for (menus and docks at 16-64 px, software centres and the switcher at 128
# and 256 px) beside the scalable one. They land in a hicolor tree in the build
# folder, LEMMA_ICON_DIR/<N>x<N>/apps/<app id>.png, where the window's own icon
# (app/) and the package (packaging/) find them.
set(LEMMA_APP_ID "io.github.uklemma.UkLemma")
set(LEMMA_ICON_SVG "${CMAKE_CURRENT_LIST_DIR}/../packaging/icons/${LEMMA_APP_ID}.svg")
set(LEMMA_ICON_SIZES 16 24 32 48 64 128 256)
set(LEMMA_ICON_DIR "${CMAKE_BINARY_DIR}/icons/hicolor")

# lemma_icon_png(SIZE): the path of the SIZE px bitmap.
function(lemma_icon_png out size)
  set(${out} "${LEMMA_ICON_DIR}/${size}x${size}/apps/${LEMMA_APP_ID}.png" PARENT_SCOPE)
endfunction()

# lemma_render_icons(TARGET): a target, built by default, that renders every
# size. Call it once, in the folder whose targets use the bitmaps: a file that
# a custom command makes is a dependency only in the folder that makes it.
function(lemma_render_icons target)
  # librsvg draws the SVG as desktops do; Debian's ImageMagick reads no SVG
  # without its extra coders.
  find_program(LEMMA_RSVG_CONVERT rsvg-convert REQUIRED)
  set(pngs "")
  foreach(size IN LISTS LEMMA_ICON_SIZES)
    lemma_icon_png(png ${size})
    get_filename_component(dir "${png}" DIRECTORY)
    add_custom_command(
      OUTPUT "${png}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
      COMMAND "${LEMMA_RSVG_CONVERT}" --width ${size} --height ${size} --format png
              --output "${png}" "${LEMMA_ICON_SVG}"
      DEPENDS "${LEMMA_ICON_SVG}"
      COMMENT "Rendering the ${size} px icon"
      VERBATIM)
    list(APPEND pngs "${png}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${pngs})
endfunction()
