# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Start-up of the program's window against a bare Qt window with the same
# widgets: time from process start to the first painted window, and peak RSS up
# to then, under Xvfb. `bench_startup` (a script made here) runs both programs
# alternately and prints the medians side by side with their ratio; the window
# should stay within 1.3 times the bare window on both.
#
# The helper programs are not called bench_*: `./dev bench` runs those directly.
if(NOT TARGET lemma_app)
  return()  # an application-less build has no window to start
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)

add_executable(startup_window "${CMAKE_CURRENT_SOURCE_DIR}/startup_window.cpp")
target_include_directories(startup_window PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(startup_window PRIVATE lemma_app lemma_build_settings)
# The window's icon comes with lemma_app, as in the program.

add_executable(startup_bare_window "${CMAKE_CURRENT_SOURCE_DIR}/bare_window.cpp")
target_include_directories(startup_bare_window PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(startup_bare_window PRIVATE Qt6::Widgets)

add_executable(startup_runner "${CMAKE_CURRENT_SOURCE_DIR}/startup_runner.cpp")

file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/bench_startup"
  INPUT "${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.sh.in"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
