// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "query_word.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "strict_utf8.h"
#include "test_names.h"

namespace lemma {
namespace {

using test::is_strict_utf8;
using test::utf8_of;

// These are the three UTF-8 bytes of U+FFFD, the same ones utf8::sanitized appends for each
// ill-formed sequence; the expected results below are built from it.
const std::string FFFD = "\xEF\xBF\xBD";

// One row of the ExtractQueryWord table: tag names the case in test output, text is the input, and
// expected is what _extract_query_word must return.
struct ExtractCase {
    const char* tag;
    std::string text;
    std::string expected;
};

// GoogleTest finds this PrintTo by argument-dependent lookup when it prints a parameter, so a
// failing case shows its tag rather than its raw, possibly ill-formed, bytes. The other PrintTo
// overloads below do the same for their tables.
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.tag; }

class ExtractQueryWord : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractQueryWord, yields_the_expected_word) {
    const auto& c = GetParam();
    const auto word = _extract_query_word(c.text);
    EXPECT_EQ(word, c.expected);
    // This is checked apart from equality, so a wrong expected value cannot hide output that holds
    // ill-formed bytes.
    EXPECT_TRUE(is_strict_utf8(word));
}

// Traces: in "abc кіт" no run starts before к, so the run wins over the Latin first piece. Ё and ў
// are outside WORD_CHARS; the reading drops only grave and acute marks, so Ё recomposes and splits
// off, giving "лка". "кiт" holds a Cyrillic letter, so its Latin i becomes і; "п’ять" has U+2019
// between letters, so it reads as the ASCII apostrophe. An em dash is neither a word character nor
// whitespace, so it falls back alone or joins "x" in one piece. LF is only whitespace here, so the
// run search reaches later lines.
INSTANTIATE_TEST_SUITE_P(
    Basics, ExtractQueryWord,
    ::testing::Values(ExtractCase{"empty", "", ""},
                      ExtractCase{"spaces_and_tabs_only", "  \t \t ", ""},
                      ExtractCase{"ideographic_spaces_only", "\u3000\u3000", ""},
                      ExtractCase{"every_kind_of_blank", "\u3000\u00A0\u2028\x1F\u0085 \r\n", ""},
                      ExtractCase{"punctuation_dropped_case_kept", "  Кота, ", "Кота"},
                      ExtractCase{"latin_falls_back_to_first_piece", "hello world", "hello"},
                      ExtractCase{"number_passes_through", "123", "123"},
                      ExtractCase{"ukrainian_run_beats_latin_first_token", "abc кіт", "кіт"},
                      ExtractCase{"run_stops_at_digit", "кіт2пес", "кіт"},
                      ExtractCase{"only_first_run", "кіт, пес", "кіт"},
                      ExtractCase{"ascii_apostrophe_inside_word", "п'ять", "п'ять"},
                      ExtractCase{"modifier_apostrophe_inside_word", "пʼять", "пʼять"},
                      ExtractCase{"typographic_apostrophe_inside_word", "п’ять", "п'ять"},
                      ExtractCase{"yo_is_not_a_word_letter", "Ёлка", "лка"},
                      ExtractCase{"small_yo_is_not_a_word_letter", "ёлка", "лка"},
                      ExtractCase{"short_u_is_not_a_word_letter", "сўм", "с"},
                      ExtractCase{"hyphenated_word_whole", "кіт-собака", "кіт-собака"},
                      ExtractCase{"lone_hyphen_is_a_run", "-", "-"},
                      ExtractCase{"lone_em_dash_falls_back", "\u2014", "\u2014"},
                      ExtractCase{"em_dash_then_word", "\u2014 кіт", "кіт"},
                      ExtractCase{"em_dash_joined_to_latin", "\u2014x y", "\u2014x"},
                      ExtractCase{"ideographic_space_trimmed_in_fallback", "\u3000hello\u3000",
                                  "hello"},
                      ExtractCase{"ideographic_space_splits_fallback", "ab\u3000cd", "ab"},
                      ExtractCase{"word_on_a_later_line", "Hello\nпес кіт", "пес"},
                      ExtractCase{"word_after_blank_lines", "123\n\n\u3000абв", "абв"},
                      ExtractCase{"latin_lookalike_i_inside_word", "кiт", "кіт"},  // Latin i
                      ExtractCase{"russian_letters_inside_the_blocks", "съешь", "съешь"},
                      ExtractCase{"ukrainian_capitals", "ҐЕДЗЬ ЇЖАК", "ҐЕДЗЬ"},
                      ExtractCase{"ukrainian_small_letters", "ґєїі", "ґєїі"}),
    lemma::test::TagName{});

// The word set is a table of ranges; every neighbour of a range edge must fall
// outside it, and every edge inside. The search is tried on the text as it
// stands: read as a word form, Ѐ and Ѓ lose their accents and join the run.
struct CharCase {
    const char* tag;
    // The code point is put between "аб" and "вг", so it either joins one five-character run or
    // ends the run after "аб".
    char32_t code_point;
    bool in_word_set;
};

void PrintTo(const CharCase& c, std::ostream* os) { *os << c.tag; }

class WordSetEdges : public ::testing::TestWithParam<CharCase> {};

// WORD_PAT.search runs without _extract_query_word, so only the table decides. Example: 0x0404 (Є)
// gives the whole "абЄвг", while 0x0405 gives "аб". The assertion holds for every row, since "аб"
// always starts a run.
TEST_P(WordSetEdges, joins_or_breaks_a_run) {
    const auto& c = GetParam();
    const std::string text = "аб" + utf8_of(c.code_point) + "вг";
    const auto run = WORD_PAT.search(text);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, c.in_word_set ? text : "аб");
}

// Range edges appear next to the code points just outside them, such as 0x040F before the capital
// block and 0x02BB and 0x02BD around the modifier apostrophe. U+2010, the en dash and the minus
// sign stay outside, like those neighbours.
INSTANTIATE_TEST_SUITE_P(
    Table, WordSetEdges,
    ::testing::Values(
        CharCase{"A_first_capital", 0x0410, true}, CharCase{"Ya_last_small", 0x044F, true},
        CharCase{"Ie_grave_before_block", 0x0400, false}, CharCase{"Dzhe_before_A", 0x040F, false},
        CharCase{"ie_grave_after_block", 0x0450, false}, CharCase{"Gje_before_Ye", 0x0403, false},
        CharCase{"Ye", 0x0404, true}, CharCase{"Dze_after_Ye", 0x0405, false},
        CharCase{"I", 0x0406, true}, CharCase{"Yi", 0x0407, true},
        CharCase{"Je_after_Yi", 0x0408, false}, CharCase{"gje_before_ye", 0x0453, false},
        CharCase{"ye", 0x0454, true}, CharCase{"dze_after_ye", 0x0455, false},
        CharCase{"i", 0x0456, true}, CharCase{"yi", 0x0457, true},
        CharCase{"je_after_yi", 0x0458, false}, CharCase{"before_Ghe_upturn", 0x048F, false},
        CharCase{"Ghe_upturn", 0x0490, true}, CharCase{"ghe_upturn", 0x0491, true},
        CharCase{"Ghe_stroke_after", 0x0492, false},
        CharCase{"turned_comma_before_apostrophe", 0x02BB, false},
        CharCase{"modifier_apostrophe", 0x02BC, true},
        CharCase{"after_modifier_apostrophe", 0x02BD, false},
        CharCase{"ascii_apostrophe", 0x0027, true},
        CharCase{"ampersand_before_apostrophe", 0x0026, false},
        CharCase{"left_paren_after_apostrophe", 0x0028, false},
        CharCase{"hyphen_minus", 0x002D, true}, CharCase{"comma_before_hyphen", 0x002C, false},
        CharCase{"full_stop_after_hyphen", 0x002E, false}, CharCase{"hyphen_u2010", 0x2010, false},
        CharCase{"en_dash", 0x2013, false}, CharCase{"minus_sign", 0x2212, false}),
    lemma::test::TagName{});

// Whitespace splits the fallback piece; anything else, however blank it looks,
// stays inside it.
struct SpaceCase {
    const char* tag;
    // The code point is tried inside a Latin piece, before one, and at both ends for
    // trim_whitespace.
    char32_t code_point;
    bool is_whitespace;
};

void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.tag; }

class WhitespaceSet : public ::testing::TestWithParam<SpaceCase> {};

// "ab" and "cd" are Latin, so there is no WORD_PAT run and the fallback piece decides. With no
// Cyrillic letter present, read_word_forms keeps invisible marks such as U+200B, so they stay
// inside the piece. Example: a tab gives "ab"; U+200B gives all five characters.
TEST_P(WhitespaceSet, splits_and_trims_only_when_whitespace) {
    const auto& c = GetParam();
    const std::string ch = utf8_of(c.code_point);
    EXPECT_EQ(_extract_query_word("ab" + ch + "cd"), c.is_whitespace ? "ab" : "ab" + ch + "cd");
    EXPECT_EQ(_extract_query_word(ch + "ab"), c.is_whitespace ? "ab" : ch + "ab");
    EXPECT_EQ(trim_whitespace(ch + "ab" + ch), c.is_whitespace ? "ab" : ch + "ab" + ch);
}

// Each range of WHITESPACE has a member here. The false rows sit next to those ranges or look
// blank: 0x08 and 0x0E beside the control range, 0x84 and 0x86 beside NEL, the zero-width
// characters and the byte order mark.
INSTANTIATE_TEST_SUITE_P(
    Table, WhitespaceSet,
    ::testing::Values(
        SpaceCase{"tab", 0x09, true}, SpaceCase{"lf", 0x0A, true}, SpaceCase{"vt", 0x0B, true},
        SpaceCase{"ff", 0x0C, true}, SpaceCase{"cr", 0x0D, true},
        SpaceCase{"file_separator", 0x1C, true}, SpaceCase{"unit_separator", 0x1F, true},
        SpaceCase{"space", 0x20, true}, SpaceCase{"nel", 0x85, true}, SpaceCase{"nbsp", 0xA0, true},
        SpaceCase{"ogham_space", 0x1680, true}, SpaceCase{"en_quad", 0x2000, true},
        SpaceCase{"hair_space", 0x200A, true}, SpaceCase{"line_separator", 0x2028, true},
        SpaceCase{"paragraph_separator", 0x2029, true}, SpaceCase{"narrow_nbsp", 0x202F, true},
        SpaceCase{"math_space", 0x205F, true}, SpaceCase{"ideographic_space", 0x3000, true},
        SpaceCase{"backspace", 0x08, false}, SpaceCase{"shift_in", 0x0E, false},
        SpaceCase{"escape", 0x1B, false}, SpaceCase{"delete", 0x7F, false},
        SpaceCase{"c1_0x84", 0x84, false}, SpaceCase{"c1_0x86", 0x86, false},
        SpaceCase{"zero_width_space", 0x200B, false}, SpaceCase{"hyphenation_point", 0x2027, false},
        SpaceCase{"lre", 0x202A, false}, SpaceCase{"word_joiner", 0x2060, false},
        SpaceCase{"mongolian_vowel_sep", 0x180E, false},
        SpaceCase{"ideographic_comma", 0x3001, false}, SpaceCase{"bom", 0xFEFF, false}),
    lemma::test::TagName{});

struct RowsCase {
    const char* tag;
    std::string text;
    std::vector<std::string> expected;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.tag; }

class RowsFromMultiline : public ::testing::TestWithParam<RowsCase> {};

// Besides the exact list, every row must be non-empty and valid UTF-8, the two promises
// rows_from_multiline makes.
TEST_P(RowsFromMultiline, yields_one_word_per_line) {
    const auto& c = GetParam();
    const auto rows = rows_from_multiline(c.text);
    EXPECT_EQ(rows, c.expected);
    for (const auto& row : rows) {
        EXPECT_FALSE(row.empty());
        EXPECT_TRUE(is_strict_utf8(row));
    }
}

// Traces: "кіт\r\n\n   \nhello world\rпес" splits into кіт, an empty line, a blank line, "hello
// world" and "пес"; the two blank lines give empty words and are dropped. U+001F is whitespace but
// not a line end, so "кіт\x1Fпес" is one line whose run is "кіт". NUL is neither, so it only ends
// the run on its line. U+2028 is both, and the line split comes first, so "world" gets its own
// row.
INSTANTIATE_TEST_SUITE_P(
    Lines, RowsFromMultiline,
    ::testing::Values(
        RowsCase{"empty", "", {}}, RowsCase{"blank_lines_only", "\n \n\u3000\r\n", {}},
        RowsCase{"mixed_endings_and_blank_lines",
                 "кіт\r\n\n   \nhello world\rпес",
                 {"кіт", "hello", "пес"}},
        RowsCase{"repeated_lines_stay_repeated", "кіт\nкіт", {"кіт", "кіт"}},
        RowsCase{"one_word_per_line", "кіт пес\nабв где", {"кіт", "абв"}},
        RowsCase{"ukrainian_run_anywhere_in_line", "hello кіт\n42", {"кіт", "42"}},
        RowsCase{"trailing_boundary", "кіт\n", {"кіт"}},
        RowsCase{"crlf_pairs", "кіт\r\nпес\r\n", {"кіт", "пес"}},
        RowsCase{"lf_cr_is_two_boundaries", "кіт\n\rпес", {"кіт", "пес"}},
        RowsCase{"unit_separator_is_not_a_line_end",
                 "кіт\x1F"
                 "пес",
                 {"кіт"}},
        RowsCase{"tab_is_not_a_line_end", "hello\tworld\nпес", {"hello", "пес"}},
        RowsCase{
            "nul_is_not_a_line_end", std::string("кіт") + '\0' + "собака\nпес", {"кіт", "пес"}},
        RowsCase{"nbsp_is_not_a_line_end", "hello\u00A0кіт", {"кіт"}},
        RowsCase{"line_end_beats_fallback_piece", "hello\u2028world", {"hello", "world"}}),
    lemma::test::TagName{});

// Each line boundary must end a line: the word after it is a row of its own.
struct BoundaryCase {
    const char* tag;
    // The boundary text: one code point, or the CR LF pair.
    std::string boundary;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.tag; }

class LineBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

// If a boundary counted only as whitespace, each text would be one line and give just "кіт" or
// "one".
TEST_P(LineBoundaries, split_lines) {
    const auto& b = GetParam().boundary;
    EXPECT_EQ(rows_from_multiline("кіт" + b + "пес" + b + "hello"),
              (std::vector<std::string>{"кіт", "пес", "hello"}));
    // Whichever line a Latin word is on, the boundary keeps it from the next line.
    EXPECT_EQ(rows_from_multiline("one two" + b + "three"),
              (std::vector<std::string>{"one", "three"}));
}

// Every code point of LINE_BOUNDARIES has a row here, plus one more row for CR LF.
INSTANTIATE_TEST_SUITE_P(Table, LineBoundaries,
                         ::testing::Values(BoundaryCase{"lf", "\n"}, BoundaryCase{"cr", "\r"},
                                           BoundaryCase{"crlf", "\r\n"}, BoundaryCase{"vt", "\v"},
                                           BoundaryCase{"ff", "\f"}, BoundaryCase{"fs", "\x1C"},
                                           BoundaryCase{"gs", "\x1D"}, BoundaryCase{"rs", "\x1E"},
                                           BoundaryCase{"nel", "\u0085"},
                                           BoundaryCase{"line_separator", "\u2028"},
                                           BoundaryCase{"paragraph_separator", "\u2029"}),
                         lemma::test::TagName{});

// Malformed UTF-8: each ill-formed sequence (maximal subpart) is one foreign
// character, neither word nor whitespace nor line end, and U+FFFD in output.
struct MalformedCase {
    const char* tag;
    std::string text;
    // word is what _extract_query_word returns, and rows is what rows_from_multiline returns, for
    // the same text.
    std::string word;
    std::vector<std::string> rows;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.tag; }

class MalformedInput : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedInput, behaves_as_a_foreign_character) {
    const auto& c = GetParam();
    const auto word = _extract_query_word(c.text);
    EXPECT_EQ(word, c.word);
    EXPECT_TRUE(is_strict_utf8(word));
    const auto rows = rows_from_multiline(c.text);
    EXPECT_EQ(rows, c.rows);
    for (const auto& row : rows) EXPECT_TRUE(is_strict_utf8(row));
}

// Traces: "кі\x80т" reads as кі, U+FFFD, т, and the run stops before U+FFFD. "ab\x80cd ef" has no
// run, so the fallback piece runs up to the space with the byte replaced. A lead byte followed by
// к or by LF is a one-byte ill-formed subpart, so the к still starts "кіт" and the LF still ends
// the line. A line holding only an ill-formed byte yields U+FFFD as its word, so it still counts
// as a row.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedInput,
    ::testing::Values(
        MalformedCase{"lone_continuation", "\x80", FFFD, {FFFD}},
        MalformedCase{"continuation_breaks_run", "кі\x80т", "кі", {"кі"}},
        MalformedCase{"continuation_is_not_whitespace",
                      "ab\x80"
                      "cd ef",
                      "ab" + FFFD + "cd",
                      {"ab" + FFFD + "cd"}},
        MalformedCase{"continuation_before_word", "\x80 кіт", "кіт", {"кіт"}},
        MalformedCase{"truncated_two_byte_at_end", "кіт\xD0", "кіт", {"кіт"}},
        MalformedCase{"truncated_two_byte_alone", "\xD0", FFFD, {FFFD}},
        MalformedCase{"truncated_three_byte_is_one_char", "x\xE2\x80", "x" + FFFD, {"x" + FFFD}},
        MalformedCase{"truncated_four_byte_is_one_char", "\xF0\x9F\x98 y", FFFD, {FFFD}},
        MalformedCase{"lead_without_trail_keeps_next_char",
                      "\xC2"
                      "кіт",
                      "кіт",
                      {"кіт"}},
        MalformedCase{"overlong_space_is_not_whitespace",
                      "ab\xC0\xA0"
                      "cd",
                      "ab" + FFFD + FFFD + "cd",
                      {"ab" + FFFD + FFFD + "cd"}},
        MalformedCase{"overlong_lf_is_not_a_line_end",
                      "one\xC0\x8Atwo\nthree",
                      "one" + FFFD + FFFD + "two",
                      {"one" + FFFD + FFFD + "two", "three"}},
        MalformedCase{"overlong_cyrillic_is_not_a_letter",
                      "\xE0\x90\xB0",
                      FFFD + FFFD + FFFD,
                      {FFFD + FFFD + FFFD}},
        MalformedCase{"encoded_high_surrogate", "кі\xED\xA0\x80т", "кі", {"кі"}},
        MalformedCase{
            "encoded_surrogate_alone", "\xED\xBF\xBF", FFFD + FFFD + FFFD, {FFFD + FFFD + FFFD}},
        MalformedCase{"above_max_code_point",
                      "\xF4\x90\x80\x80",
                      FFFD + FFFD + FFFD + FFFD,
                      {FFFD + FFFD + FFFD + FFFD}},
        MalformedCase{"ff_byte",
                      "\xFF"
                      "a b",
                      FFFD + "a",
                      {FFFD + "a"}},
        MalformedCase{"broken_nel_is_not_a_line_end",
                      "кіт\xC2"
                      "пес",
                      "кіт",
                      {"кіт"}},
        MalformedCase{"malformed_line_then_word", "\x80\nкіт", "кіт", {FFFD, "кіт"}},
        MalformedCase{
            "lead_byte_swallows_no_line_end", "ab\xE2\ncd", "ab" + FFFD, {"ab" + FFFD, "cd"}}),
    lemma::test::TagName{});

// This checks properties instead of exact words: each word is valid UTF-8 with no whitespace at
// either end, and each row is non-empty and valid UTF-8.
TEST(MalformedInput, random_bytes_never_give_malformed_or_blank_results) {
    // Bytes biased towards UTF-8 fragments, blanks and line ends, so that
    // sequences get cut at every possible point.
    static const std::vector<std::string> pieces = {
        "\x80", "\xBF", "\xC0", "\xC1", "\xC2", "\xD0",   "\xD1",   "\xE0",   "\xE2",
        "\xED", "\xEF", "\xF0", "\xF4", "\xF5", "\xFF",   "\x85",   "\xA0",   "\x80\x80",
        " ",    "\n",   "\r",   "\x1F", "\x0B", "\u3000", "\u2028", "\u0085", "к",
        "і",    "'",    "-",    "a",    "1",    "\u2014", "\u00A0"};
    // A fixed seed makes every run try the same texts, so a failure repeats; each assertion prints
    // the failing text.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // A length of zero pieces is allowed, so the empty text is tried too.
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // The list holds both a lone 0x85 byte, which is ill-formed, and the encoded NEL, which is
        // a line end, so both readings meet every neighbour.
        for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
        const auto word = _extract_query_word(text);
        ASSERT_TRUE(is_strict_utf8(word)) << ::testing::PrintToString(text);
        // An empty word passes too, since trimming it gives it back unchanged.
        ASSERT_EQ(trim_whitespace(word), word) << ::testing::PrintToString(text);
        for (const auto& row : rows_from_multiline(text)) {
            ASSERT_FALSE(row.empty()) << ::testing::PrintToString(text);
            ASSERT_TRUE(is_strict_utf8(row)) << ::testing::PrintToString(text);
        }
    }
}

struct TrimCase {
    const char* tag;
    std::string text;
    std::string expected;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.tag; }

class TrimWhitespace : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhitespace, trims_both_ends_only) {
    EXPECT_EQ(trim_whitespace(GetParam().text), GetParam().expected);
}

// "malformed_byte_is_kept": trim_whitespace works on the raw view and does not sanitize, so the
// 0x80 byte comes back unreplaced, unlike in _extract_query_word. "inner_blanks_kept" shows that
// only the ends are cut.
INSTANTIATE_TEST_SUITE_P(
    Table, TrimWhitespace,
    ::testing::Values(TrimCase{"empty", "", ""}, TrimCase{"blank_only", " \u3000\t", ""},
                      TrimCase{"inner_blanks_kept", "\u3000 a \u3000 b\n", "a \u3000 b"},
                      TrimCase{"nothing_to_trim", "кіт", "кіт"},
                      TrimCase{"malformed_byte_is_kept", " \x80 ", "\x80"}),
    lemma::test::TagName{});

// Big input: correctness only. A pasted 10 MB text must still give the first
// word, wherever it is, and every line's word.
TEST(BigInput, ten_megabytes_of_latin_with_one_word_at_the_end) {
    std::string text;
    // The reserve only avoids reallocation while the text grows past 10'000'000 bytes.
    text.reserve(10'500'000);
    while (text.size() < 10'000'000) text += "lorem ipsum dolor sit amet 12345\n";
    text += "кіт";
    EXPECT_EQ(_extract_query_word(text), "кіт");
}

TEST(BigInput, ten_megabytes_of_lines) {
    std::string text;
    text.reserve(10'500'000);
    std::size_t lines = 0;
    while (text.size() < 10'000'000) {
        text += (lines % 3 == 0) ? "слово " : (lines % 3 == 1) ? "word\u3000x" : "\u3000";
        text += std::to_string(lines);
        // CR LF endings, one boundary each.
        text += "\r\n";
        ++lines;
    }
    const auto rows = rows_from_multiline(text);
    ASSERT_EQ(rows.size(), lines);
    EXPECT_EQ(rows[0], "слово");
    EXPECT_EQ(rows[1], "word");
    EXPECT_EQ(rows[2], "2");
    // The last line's shape follows (lines - 1) modulo 3, as in the loop; the third shape yields
    // its own number.
    EXPECT_EQ(rows[lines - 1], (lines - 1) % 3 == 0   ? "слово"
                               : (lines - 1) % 3 == 1 ? "word"
                                                      : std::to_string(lines - 1));
}

TEST(BigInput, ten_megabytes_without_any_blank_is_one_piece) {
    // The text has no whitespace and no word character, so the fallback piece is the whole text.
    // Being ASCII, it comes back from read_word_forms unchanged.
    const std::string text(10'000'000, 'x');
    EXPECT_EQ(_extract_query_word(text).size(), text.size());
}

}  // namespace
}  // namespace lemma
