// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Code point iteration over UTF-8 text, on top of ICU's UTF-8 macros.
//
// Malformed input: each ill-formed sequence (ICU takes its maximal subpart, as
// the Unicode standard recommends) is one code point of value REPLACEMENT. It is
// neither a word character nor whitespace nor a line boundary, so it behaves like
// any other foreign character; text that this program hands out is always valid
// UTF-8, with U+FFFD where the input was malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lemma::utf8 {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

/// The code point starting at byte offset `pos` of `text`, and where the next one starts.
struct Step {
    char32_t code_point;
    std::size_t next;
};

/// Decodes the code point at `pos` (< text.size()).
[[nodiscard]] Step next(std::string_view text, std::size_t pos);

/// Whether `text` holds no ill-formed sequence.
[[nodiscard]] bool is_valid(std::string_view text);

/// `text` with every ill-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string sanitized(std::string_view text);

}  // namespace lemma::utf8
