// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

// Compressed bodies for tests, made with zlib as servers make them.
#pragma once

#include <string>
#include <string_view>

namespace lemma::test {

/// `data` in the gzip format (RFC 1952), as "Content-Encoding: gzip" sends it.
[[nodiscard]] std::string gzip(std::string_view data);

/// `data` in the zlib format (RFC 1950), as "Content-Encoding: deflate" sends it.
[[nodiscard]] std::string zlib_deflate(std::string_view data);

}  // namespace lemma::test
