// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Explicit code point sets for the word pattern, whitespace and line boundaries.
//
// They are written out as tables on purpose: the program's behaviour must not
// change with a library's or a locale's idea of what a letter, a space or a line
// end is.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace lemma {

/// An inclusive range of code points.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

/// A fixed set of code points given as a table of ranges. Build the table with
/// std::to_array, so that its size is the number of ranges written: an array
/// declared larger fills the rest with {0, 0}, a range holding NUL.
template <std::size_t N>
class CodePointSet {
public:
    constexpr explicit CodePointSet(const std::array<CodePointRange, N>& ranges)
        : ranges_(ranges) {}

    constexpr bool contains(char32_t c) const {
        return std::any_of(ranges_.begin(), ranges_.end(),
                           [c](const CodePointRange& r) { return r.first <= c && c <= r.last; });
    }

private:
    std::array<CodePointRange, N> ranges_;
};

/// The characters of a Ukrainian word: both 32-letter Cyrillic blocks (which
/// include the Russian-only letters inside them), І Ї Є Ґ in both cases, the
/// modifier letter apostrophe, the ASCII apostrophe and hyphen-minus. Not in it:
/// Latin letters, digits, U+2019, Ё ё, Ў ў and every other dash.
inline constexpr CodePointSet WORD_CHARS{std::to_array<CodePointRange>({
    {0x0410, 0x042F},  // А..Я
    {0x0430, 0x044F},  // а..я
    {0x0404, 0x0404},  // Є
    {0x0406, 0x0407},  // І Ї
    {0x0454, 0x0454},  // є
    {0x0456, 0x0457},  // і ї
    {0x0490, 0x0491},  // Ґ ґ
    {0x02BC, 0x02BC},  // ʼ modifier letter apostrophe
    {0x0027, 0x0027},  // ' ASCII apostrophe
    {0x002D, 0x002D},  // - hyphen-minus
})};

/// Whitespace wherever the program trims or splits text. The ideographic space
/// that Japanese input methods produce is in it.
inline constexpr CodePointSet WHITESPACE{std::to_array<CodePointRange>({
    {0x0009, 0x000D},
    {0x001C, 0x001F},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
})};

/// Single code points that end a line. CR followed by LF is one boundary; the
/// splitter handles that pair itself.
inline constexpr CodePointSet LINE_BOUNDARIES{std::to_array<CodePointRange>({
    {0x000A, 0x000D},  // LF, VT, FF, CR
    {0x001C, 0x001E},  // FS, GS, RS (US is whitespace, but no line end)
    {0x0085, 0x0085},  // NEL
    {0x2028, 0x2029},  // LS, PS
})};

}  // namespace lemma
