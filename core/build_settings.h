// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The settings a build compiles in. They are not configurable at run time.
//
// They are defined in an object of their own (build_settings.cpp.in, made for
// each set of values by lemma_add_build_settings), and every program links
// exactly one such object. So a test program can link other values into the
// same compiled libraries as uk-lemma (the end-to-end test's program defines
// them itself, the site from its argument), and nothing else is built twice.
// The site itself is `lemma::DICT_SITE` (dictionary.h), defined there too.
#pragma once

#include <string_view>

namespace lemma::build_settings {
/// CA bundle the lookup trusts; empty means the system's store.
extern const std::string_view DICT_CA_FILE;
}  // namespace lemma::build_settings
