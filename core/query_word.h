// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Turning loose text (a typed field, the clipboard, one line of the batch box)
// into one query word.
//
// All text is UTF-8. Malformed bytes never crash these functions and never come
// out as malformed UTF-8: an ill-formed sequence counts as one foreign character
// (neither a word character nor whitespace nor a line end) and is written as
// U+FFFD wherever it would appear in a result.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unicode_sets.h"

namespace lemma {

/// A search for runs of characters of one set.
template <typename Set>
class RunPattern {
public:
    constexpr explicit RunPattern(const Set& set) : set_(set) {}

    /// The leftmost run in `text`, taken as long as it goes; nothing when `text`
    /// holds no character of the set. The run is a view into `text`.
    std::optional<std::string_view> search(std::string_view text) const;

    constexpr bool matches(char32_t c) const { return set_.contains(c); }

private:
    Set set_;
};

/// Matches a run of Ukrainian word characters (see WORD_CHARS). Also cuts the
/// lemma out of a dictionary heading.
inline constexpr RunPattern WORD_PAT{WORD_CHARS};

/// The one query word of `text`, trimmed and read as read_word_forms reads it
/// (word_form.h: decomposed; in each word form holding a Cyrillic letter,
/// stress and invisible marks dropped, Latin look-alikes made Cyrillic and
/// U+2019 between letters read as the apostrophe; composed): the first
/// WORD_PAT run anywhere in it; else its first whitespace-separated piece (a
/// Latin word or a number passes through as it is); else the empty text.
std::string _extract_query_word(std::string_view text);

/// One query word per line of `text` that yields one, in line order; repeated
/// words stay repeated. Never holds an empty element.
std::vector<std::string> rows_from_multiline(std::string_view text);

/// `text` without whitespace at either end, as a view into it.
std::string_view trim_whitespace(std::string_view text);

}  // namespace lemma
