# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# The window's own costs: the column fit and a batch with an instant lookup.
if(TARGET lemma_app)
  add_executable(bench_app app_bench.cpp)
  target_link_libraries(bench_app PRIVATE lemma_app lemma_build_settings benchmark::benchmark)
endif()
