# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# The CSV writer on a large batch; reports MB/s of file text produced.
add_executable(bench_export "${CMAKE_CURRENT_SOURCE_DIR}/bench_export.cpp")
target_link_libraries(bench_export PRIVATE lemma_export benchmark::benchmark)
