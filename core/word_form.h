// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Reading a word form as people write it.
//
// Text pasted from textbooks, web pages, word processors and PDFs spells many
// Ukrainian words with characters that are not word characters themselves:
// stress marks, letters split into a base and a combining mark, invisible
// marks of justified text, Latin letters that look like Cyrillic ones, and the
// typographic apostrophe. Read as they are, they cut the word at the first such
// character. `read_word_forms` turns them into the word characters they stand
// for, and leaves everything else as it is.
#pragma once

#include <string>
#include <string_view>

namespace lemma {

/// `text` with its word forms read as written, in this order:
/// 1. a combining grave or acute accent (U+0300, U+0301) on a Cyrillic letter
///    is dropped, then the text is composed canonically (NFC), so и + U+0306
///    is й and і + U+0308 is ї;
/// 2. U+00AD, U+200B, U+200C, U+200D, U+2060 and U+FEFF standing between two
///    word characters are dropped;
/// 3. in a run of letters (the word set's letters and the Latin look-alikes
///    a c e i o p x y A B C E H I K M O P T X ï Ï) that holds at least one
///    Cyrillic letter, each look-alike becomes its Cyrillic twin; a run of
///    Latin letters alone is left as it is;
/// 4. U+2019 between two letters of the word set becomes the apostrophe U+0027.
/// Ill-formed UTF-8 comes out as U+FFFD; the result is always valid UTF-8.
[[nodiscard]] std::string read_word_forms(std::string_view text);

/// Whether `c` may take part in a word form: a word character, or a character
/// that read_word_forms can turn into one or drop from inside one. Any other
/// character separates word forms: reading the text on either side of it on
/// its own gives the same word characters as reading the whole text.
[[nodiscard]] bool is_word_form_char(char32_t c);

}  // namespace lemma
