# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Benchmarks of the lookup core: page reading (beside a bare parse by the same
# HTML parser), query word extraction, and a lookup round trip over loopback
# HTTPS (beside a bare libcurl GET of the same page), and over a link of
# limited rate, the page compressed and not.
find_package(CURL REQUIRED)
find_package(LibXml2 REQUIRED)

set(core_bench_dir "${CMAKE_CURRENT_LIST_DIR}")
add_executable(bench_core
  "${core_bench_dir}/core_main.cpp"
  "${core_bench_dir}/core_pages.cpp"
  "${core_bench_dir}/core_page.cpp"
  "${core_bench_dir}/core_page_bounds.cpp"
  "${core_bench_dir}/core_rows.cpp")
target_link_libraries(bench_core PRIVATE
  lemma_core lemma_build_settings benchmark::benchmark LibXml2::LibXml2 CURL::libcurl)

# The round trip needs the loopback test server, which exists only in builds
# with tests. It makes the throwaway certificates itself when they are missing.
if(TARGET lemma_testsupport)
  target_sources(bench_core PRIVATE
    "${core_bench_dir}/core_lookup.cpp" "${core_bench_dir}/core_slow_link.cpp")
  target_link_libraries(bench_core PRIVATE lemma_testsupport)
  target_compile_definitions(bench_core PRIVATE
    LEMMA_MAKE_TEST_CERTS="${PROJECT_SOURCE_DIR}/testsupport/make_test_certs.sh")
endif()
unset(core_bench_dir)
