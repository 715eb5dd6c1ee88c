// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Reading a word form as people write it.
//
// Text pasted from textbooks, web pages, word processors and PDFs spells many
// Ukrainian words with characters that are not word characters themselves:
// stress marks (combining or precomposed, on a Cyrillic letter or on a Latin
// look-alike), letters split into a base and a combining mark, invisible marks
// of justified text, Latin letters that look like Cyrillic ones, and the
// typographic apostrophe. Read as they are, they cut the word at the first such
// character. `read_word_forms` turns them into the word characters they stand
// for, and leaves everything else as it is.
#pragma once

#include <string>
#include <string_view>

namespace lemma {

/// `text` with its word forms read as written:
/// 1. the text is decomposed canonically (NFD);
/// 2. a word form is a maximal run of Cyrillic letters (any letter of
///    Unicode's Cyrillic script), the Latin look-alikes
///    a c e i o p x y A B C E H I K M O P T X, combining marks, the
///    apostrophes ' U+02BC U+2019 and the invisible marks U+00AD,
///    U+200B to U+200D, U+2060 and U+FEFF; any other character (another Latin
///    letter, a digit, a hyphen, a space, punctuation) ends it;
/// 3. in each word form that holds a Cyrillic letter the invisible marks and
///    the grave and acute accents (U+0300, U+0301) are dropped, each look-alike
///    becomes its Cyrillic twin, and U+2019 between two letters becomes the
///    apostrophe U+0027; a word form without a Cyrillic letter stays as it is;
/// 4. the text is composed canonically (NFC), so и + U+0306 is й and
///    і + U+0308 is ї.
/// Ill-formed UTF-8 comes out as U+FFFD; the result is always valid UTF-8.
[[nodiscard]] std::string read_word_forms(std::string_view text);

/// The reading of the start of `text`, a text cut short, that stays the start
/// of the reading however the text goes on: read_word_forms of `text` up to
/// and including its last character that no word form goes through and no
/// mark after it can change into a word character (a hyphen, a space, a Latin
/// letter that is no look-alike, ...), once decomposed. Empty when there is
/// none. A word run of it that does not reach its end is a word run of the
/// whole text's reading; one that reaches its end may go on.
[[nodiscard]] std::string read_word_forms_of_cut_text(std::string_view text);

/// Whether `c` may take part in a word form or in a word run: a word
/// character, a character of a word form, a mark, or a character whose
/// decomposition holds one of them. Any other character separates word forms:
/// reading the text on either side of it on its own gives the same word runs
/// as reading the whole text.
[[nodiscard]] bool is_word_form_char(char32_t c);

}  // namespace lemma
