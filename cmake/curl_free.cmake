# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Outside the core nothing sees libcurl. The folders above it (export/, app/)
# call lemma_curl_free_folder(), which puts a curl/curl.h that stops the build
# ahead of libcurl's own header for every target they make, so the rule holds
# whether or not curl's real header sits in the compiler's default path.
set(LEMMA_CURL_FREE_DIR "${CMAKE_CURRENT_LIST_DIR}/curl_free")

macro(lemma_curl_free_folder)
  include_directories(BEFORE "${LEMMA_CURL_FREE_DIR}")
endmacro()

# That the guard is in the way: a file including curl's header, compiled with
# the guard's folder as those targets have it, fails with the guard's message.
function(lemma_add_curl_free_test)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  add_test(NAME curl_header_stays_in_the_core
    COMMAND "${CMAKE_CXX_COMPILER}" -std=c++20 -fsyntax-only -I "${LEMMA_CURL_FREE_DIR}"
            "${LEMMA_CURL_FREE_DIR}/check.cpp")
  set_tests_properties(curl_header_stays_in_the_core PROPERTIES
    PASS_REGULAR_EXPRESSION "libcurl's header is included outside the core")
endfunction()
