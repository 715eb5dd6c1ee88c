// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "word_form.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

#include "page.h"
#include "query_word.h"
#include "strict_utf8.h"
#include "test_names.h"
#include "utf8.h"

namespace lemma {
namespace {

using test::is_strict_utf8;
using namespace std::string_literals;

// One table of cases, each read through every way a text reaches the reading:
// the query word of a typed or pasted text, a line of the batch box, and a
// dictionary heading, given as one text and cut into text nodes. `word` is the
// query word; a heading of the text gives it lowercased, or nothing when it is
// no word run (a Latin word or a number passes through as the query only).
struct WordFormCase {
    const char* tag;
    std::string text;
    std::string word;
};

void PrintTo(const WordFormCase& c, std::ostream* os) { *os << c.tag; }

std::string lowercase(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

LemmaList lemmas_of(const std::string& word) {
    const auto run = WORD_PAT.search(word);
    if (!run) return {};
    EXPECT_EQ(*run, word) << "a query word with a run is that run";
    return {lowercase(word)};
}

std::string heading_page(const std::string& text) {
    return "<html><body><h4 class=\"text-uppercase\">" + text + "</h4></body></html>";
}

/// `text` with an empty comment between every two code points that are not
/// whitespace: one text node per character, whose trimmed pieces join back to
/// the trimmed text.
std::string in_pieces(std::string_view text) {
    std::string out;
    bool after_non_space = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = utf8::next(text, pos);
        const bool space = WHITESPACE.contains(step.code_point);
        if (after_non_space && !space) out += "<!---->";
        out.append(text.substr(pos, step.next - pos));
        after_non_space = !space;
        pos = step.next;
    }
    return out;
}

class ReadWordForms : public ::testing::TestWithParam<WordFormCase> {};

TEST_P(ReadWordForms, gives_the_query_word) {
    const auto& c = GetParam();
    const auto word = _extract_query_word(c.text);
    EXPECT_EQ(word, c.word);
    EXPECT_TRUE(is_strict_utf8(word));
}

TEST_P(ReadWordForms, gives_the_same_word_in_a_batch_line) {
    const auto& c = GetParam();
    const auto rows = rows_from_multiline("кіт\r\n" + c.text + "\nпес");
    const std::vector<std::string> expected = c.word.empty()
                                                  ? std::vector<std::string>{"кіт", "пес"}
                                                  : std::vector<std::string>{"кіт", c.word, "пес"};
    EXPECT_EQ(rows, expected);
}

TEST_P(ReadWordForms, gives_the_lemma_in_a_heading_whole_and_in_pieces) {
    const auto& c = GetParam();
    const LemmaList expected = lemmas_of(c.word);
    EXPECT_EQ(lemmas_from_html(heading_page(c.text)), expected) << "whole";
    EXPECT_EQ(lemmas_from_html(heading_page(in_pieces(c.text))), expected) << "in pieces";
}

// What learners paste, beside what the reading must leave alone.
INSTANTIATE_TEST_SUITE_P(
    Pasted, ReadWordForms,
    ::testing::Values(
        WordFormCase{"precomposed_grave_on_ie", "прѐдок", "предок"},
        WordFormCase{"precomposed_grave_on_capital_i", "ВОДЍТИ", "ВОДИТИ"},
        WordFormCase{"precomposed_acute_on_gje", "абѓвг", "абгвг"},
        WordFormCase{"acute_tone_mark_u0341", "моло\u0341ко", "молоко"},
        WordFormCase{"grave_tone_mark_u0340", "во\u0340да", "вода"},
        WordFormCase{"latin_o_with_acute_for_the_stress", "мол\u00F3ко", "молоко"},
        WordFormCase{"latin_e_with_acute_for_the_stress", "каф\u00E9", "кафе"},
        WordFormCase{"soft_hyphen_before_a_lookalike", "к\u00ADoт", "кот"},
        WordFormCase{"soft_hyphen_before_typographic_apostrophe", "п\u00AD’ять", "п'ять"},
        WordFormCase{"lookalike_before_an_apostrophe", "p'ять", "р'ять"},
        WordFormCase{"kelvin_sign_after_a_letter", "Д\u212A", "ДК"},
        WordFormCase{"kelvin_sign_alone_is_a_latin_k", "\u212A", "K"},
        WordFormCase{"nul_is_no_line_end", "кіт\0собака"s, "кіт"},
        WordFormCase{"yo_left_alone", "Ёлка", "лка"},
        WordFormCase{"latin_word_with_acute_left_alone", "caf\u00E9", "caf\u00E9"},
        WordFormCase{"latin_word_with_combining_acute_composed", "cafe\u0301", "caf\u00E9"},
        WordFormCase{"latin_letters_before_a_hyphen_left_alone", "abc-кіт", "-кіт"},
        WordFormCase{"latin_name_before_the_word_left_alone", "Felis catus КІТ", "КІТ"},
        WordFormCase{"quotation_marks_around_the_word", "‘кіт’", "кіт"},
        WordFormCase{"modifier_apostrophe_kept", "пʼять", "пʼять"},
        WordFormCase{"ascii_apostrophe_kept", "п'ять", "п'ять"}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    StressAndComposition, ReadWordForms,
    ::testing::Values(WordFormCase{"acute_on_cyrillic_dropped", "моло\u0301ко", "молоко"},
                      WordFormCase{"grave_on_cyrillic_dropped", "во\u0300да", "вода"},
                      WordFormCase{"acute_on_capital_dropped", "ВОДИ\u0301ТИ", "ВОДИТИ"},
                      WordFormCase{"acute_on_precomposed_yi_dropped", "ї\u0301жак", "їжак"},
                      WordFormCase{"acute_after_breve_dropped_then_composed", "чаи\u0306\u0301",
                                   "чай"},
                      WordFormCase{"breve_composes_short_i", "чаи\u0306", "чай"},
                      WordFormCase{"diaeresis_composes_yi", "\u0456\u0308жак", "їжак"},
                      WordFormCase{"composed_yo_stays_outside", "е\u0308лка", "лка"},
                      WordFormCase{"composed_short_u_stays_outside", "су\u0306м", "с"},
                      WordFormCase{"acute_on_latin_kept_and_composed", "cafe\u0301", "caf\u00E9"},
                      WordFormCase{"acute_without_a_letter_kept", "\u0301", "\u0301"},
                      WordFormCase{"macron_on_cyrillic_kept", "мо\u0304ре", "мо"}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    InvisibleMarks, ReadWordForms,
    ::testing::Values(WordFormCase{"soft_hyphen_inside", "пе\u00ADре", "пере"},
                      WordFormCase{"zero_width_joiner_inside", "ко\u200Dта", "кота"},
                      WordFormCase{"zero_width_space_inside", "ко\u200Bта", "кота"},
                      WordFormCase{"zero_width_non_joiner_inside", "ко\u200Cта", "кота"},
                      WordFormCase{"word_joiner_inside", "ко\u2060та", "кота"},
                      WordFormCase{"bom_inside", "ко\uFEFFта", "кота"},
                      WordFormCase{"several_inside", "ко\u00AD\u200Bта", "кота"},
                      WordFormCase{"next_to_apostrophe_and_hyphen", "п'\u00ADять-\u200Dсот",
                                   "п'ять-сот"},
                      WordFormCase{"soft_hyphen_before_word_kept", "\u00ADкіт", "кіт"},
                      WordFormCase{"soft_hyphen_before_latin_ends_run", "кіт\u00ADdog", "кіт"},
                      WordFormCase{"between_latin_letters_kept", "ab\u200Bcd", "ab\u200Bcd"}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    LatinLookalikes, ReadWordForms,
    ::testing::Values(WordFormCase{"latin_i_in_cyrillic_word", "кiт", "кіт"},
                      WordFormCase{"latin_o_and_a", "кoтa", "кота"},
                      WordFormCase{"latin_capitals", "КIТ", "КІТ"},
                      WordFormCase{"latin_first_letters", "Xата", "Хата"},
                      WordFormCase{"latin_i_diaeresis", "\u00EFжак", "їжак"},
                      WordFormCase{"latin_i_with_combining_diaeresis", "i\u0308жак", "їжак"},
                      WordFormCase{"every_small_lookalike", "яacеiopxy", "яасеіорху"},
                      WordFormCase{"every_capital_lookalike", "ЯABCEHIKMOPTX", "ЯАВСЕНІКМОРТХ"},
                      WordFormCase{"latin_word_alone_kept", "hello", "hello"},
                      WordFormCase{"latin_lookalikes_alone_kept", "OK", "OK"},
                      WordFormCase{"latin_word_beside_cyrillic_kept", "cat кіт", "кіт"},
                      WordFormCase{"other_latin_letter_ends_run", "кbіт", "к"},
                      WordFormCase{"hyphen_separates_letter_runs", "OK-кіт", "-кіт"}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    TypographicApostrophe, ReadWordForms,
    ::testing::Values(WordFormCase{"between_letters", "п’ятьма", "п'ятьма"},
                      WordFormCase{"between_capitals", "П’ЯТЬ", "П'ЯТЬ"},
                      WordFormCase{"before_yi", "сім’ї", "сім'ї"},
                      WordFormCase{"after_a_letter_and_its_mark", "ї’я", "ї'я"},
                      WordFormCase{"after_a_lookalike", "дoм’я", "дом'я"},
                      WordFormCase{"quotes_around_word", "‘кіт’", "кіт"},
                      WordFormCase{"closing_quote_after_word", "кіт’", "кіт"},
                      WordFormCase{"after_a_hyphen_ends_run", "кіт-’я", "кіт-"},
                      WordFormCase{"modifier_apostrophe_kept", "пʼять", "пʼять"},
                      WordFormCase{"ascii_apostrophe_kept", "п'ять", "п'ять"},
                      WordFormCase{"yo_still_outside", "Ёлка", "лка"}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    Together, ReadWordForms,
    ::testing::Values(WordFormCase{"stress_and_apostrophe", "п’я\u0301ть", "п'ять"},
                      WordFormCase{"stress_soft_hyphen_and_lookalike", "мо\u0301\u00ADлoко",
                                   "молоко"},
                      WordFormCase{"trimmed_first", "\u3000 ко\u0301та,  ", "кота"},
                      WordFormCase{"malformed_byte_still_foreign", "ко\xFFта", "ко"}),
    lemma::test::TagName{});

// What only a page can hold: character references, and marks and letters in
// elements of their own.
struct HeadingCase {
    const char* tag;
    std::string heading;
    LemmaList lemmas;
};

void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.tag; }

class HeadingWordForms : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingWordForms, gives_the_lemma) {
    const auto& c = GetParam();
    EXPECT_EQ(lemmas_from_html(heading_page(c.heading)), c.lemmas);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, HeadingWordForms,
    ::testing::Values(
        HeadingCase{"stress_mark_as_reference", "ВОДИ&#769;ТИ", {"водити"}},
        HeadingCase{"precomposed_stress_as_reference", "ПР&#1104;ДОК", {"предок"}},
        HeadingCase{"stress_mark_in_its_own_element", "МОЛО<b>\u0301</b>КО", {"молоко"}},
        HeadingCase{"typographic_apostrophe_as_reference", "П&rsquo;ЯТЬ", {"п'ять"}},
        HeadingCase{"soft_hyphen_as_reference", "ПЕ&shy;РЕ", {"пере"}},
        HeadingCase{"kelvin_sign_as_reference_in_its_own_element", "Д<b>&#x212A;</b>", {"дк"}},
        HeadingCase{"stress_then_number", "КІ\u0301Т<sup>1</sup>", {"кіт"}}),
    lemma::test::TagName{});

TEST(HeadingWordForms, nested_heading_reads_its_own_text) {
    // The inner heading's text is «OТ»: a Cyrillic Т makes the Latin O one.
    const std::string html =
        "<h4 class=\"text-uppercase\">К<div><h4 class=\"text-uppercase\">OТ</h4></div> 1</h4>";
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кот", "от"}));
}

std::string acute_accents(int n) {
    std::string marks;
    for (int i = 0; i < n; ++i) marks += "\u0301";
    return marks;
}

// Of an unbroken stretch of word-form characters only the first 2 KiB are
// read, and of them only what reads the same however the stretch goes on. A
// heading whose first run is not found whole in that part gives nothing, not
// a run cut short nor a later one; the heading after it is read as ever.
INSTANTIATE_TEST_SUITE_P(
    CutStretch, HeadingWordForms,
    ::testing::Values(
        // Read whole, this heading is «КОТ»: its stress marks go on far past
        // the part of the stretch that is read.
        HeadingCase{"run_past_the_part_read_skips_the_heading",
                    "К" + acute_accents(1500) + "ОТ ПЕС</h4><h4 class=\"text-uppercase\">ЛІС",
                    {"ліс"}},
        // ḃ is b and a mark: the b ends every word form, whatever follows it.
        HeadingCase{"run_before_the_last_boundary_is_read",
                    "КІТ\u1E03" + acute_accents(1500) + "</h4><h4 class=\"text-uppercase\">ЛІС",
                    {"кіт", "ліс"}}),
    lemma::test::TagName{});

TEST(HeadingWordForms, nested_headings_over_long_stretches_stop_within_a_budget) {
    // Each of 120 nested headings reads its own part of a 2 KB stretch: read
    // to its end, the page would cost some forty times its length.
    const std::string h4 = "<h4 class=\"text-uppercase\">";
    std::string html = h4 + "КІТ</h4>";
    while (html.size() < 2'000'000) {
        for (int i = 0; i < 120; ++i) html += h4 + "К<div>";
        for (int i = 0; i < 350; ++i) html += "ЛІС";
        html += " ";
        for (int i = 0; i < 120; ++i) html += "</div></h4>";
    }
    PageReadCost cost;
    const auto lemmas = lemmas_from_html(html, &cost);
    ASSERT_FALSE(lemmas.empty());
    EXPECT_EQ(lemmas.front(), "кіт");
    EXPECT_LE(cost.text_bytes, 4 * html.size());
    EXPECT_LT(cost.bytes_parsed, html.size());
}

// What makes reading headings stretch by stretch sound: a character outside
// the word-form set never changes how the text on either side reads. Random
// texts over the characters that matter give the same word runs read whole as
// read one stretch at a time.
std::vector<std::string> runs_of(std::string_view text) {
    std::vector<std::string> runs;
    for (auto rest = text; const auto run = WORD_PAT.search(rest);) {
        runs.emplace_back(*run);
        rest.remove_prefix(static_cast<std::size_t>(run->data() + run->size() - rest.data()));
    }
    return runs;
}

/// Random texts over the characters that matter: word characters, look-alikes
/// and other Latin letters, marks (and characters that are a letter and a
/// mark), invisible marks, apostrophes, singletons that decompose into another
/// character, Hangul jamo that compose with each other, and separators.
class RandomTexts {
public:
    explicit RandomTexts(unsigned seed, int max_length) : random_(seed), length_(1, max_length) {}

    std::string next() {
        std::string text;
        for (int n = length_(random_); n > 0; --n) text += ALPHABET[pick_(random_)];
        return text;
    }

private:
    static inline const std::vector<std::string> ALPHABET = {
        "к",      "И",      "и",      "і",      "І",      "е",      "у",      "'",      "ʼ",
        "-",      "a",      "i",      "o",      "I",      "K",      "p",      "ï",      "b",
        "z",      "\u0301", "\u0300", "\u0341", "\u0340", "\u0306", "\u0308", "\u0304", "\u0307",
        "\u0483", "\u00AD", "\u200D", "\uFEFF", "’",      "ә",      "ё",      "Ё",      "ѝ",
        "Ѝ",      "ѐ",      "\u00F3", "\u00E9", "\u1E03", "\u212A", "\u2126", "\u1100", "\u1161",
        " ",      "1",      ",",      "\xFF"};
    std::mt19937 random_;
    std::uniform_int_distribution<std::size_t> pick_{0, ALPHABET.size() - 1};
    std::uniform_int_distribution<int> length_;
};

// What makes reading headings stretch by stretch sound: a character outside
// the word-form set never changes how the text on either side reads: the same
// word runs come out read whole as read one stretch at a time.
TEST(IsWordFormChar, separates_texts_that_read_on_their_own) {
    RandomTexts texts(20261217, 12);
    for (int round = 0; round < 20'000; ++round) {
        const std::string text = texts.next();
        std::vector<std::string> by_stretch;
        std::string stretch;
        auto read_stretch = [&] {
            for (auto& run : runs_of(read_word_forms(stretch))) by_stretch.push_back(run);
            stretch.clear();
        };
        for (std::size_t pos = 0; pos < text.size();) {
            const auto step = utf8::next(text, pos);
            if (is_word_form_char(step.code_point)) {
                stretch.append(text, pos, step.next - pos);
            } else {
                read_stretch();
            }
            pos = step.next;
        }
        read_stretch();
        ASSERT_EQ(runs_of(read_word_forms(text)), by_stretch) << text;
    }
}

// A text cut short reads as the start of the whole text's reading, but for its
// last character: one that ends every word form, which a mark after the cut
// may still compose with (b and a dot above are ḃ), yet never into a word
// character.
TEST(ReadWordFormsOfCutText, is_the_start_of_the_whole_reading) {
    RandomTexts texts(20261218, 16);
    for (int round = 0; round < 5'000; ++round) {
        const std::string text = texts.next();
        const std::string whole = read_word_forms(text);
        // A space ends every word form, so the text and a space after it are
        // all read, as a text that needs reading is: the same as text that
        // reads as it is, told without reading it.
        ASSERT_EQ(read_word_forms_of_cut_text(text + " "), whole + " ") << text;
        for (std::size_t cut = 0; cut <= text.size();) {
            const std::string start = read_word_forms_of_cut_text(text.substr(0, cut));
            ASSERT_TRUE(is_strict_utf8(start));
            std::size_t last = 0;
            for (std::size_t pos = 0; pos < start.size(); pos = utf8::next(start, pos).next)
                last = pos;
            const bool ends_in_word_char =
                !start.empty() && WORD_CHARS.contains(utf8::next(start, last).code_point);
            const std::string_view kept =
                std::string_view(start).substr(0, ends_in_word_char ? start.size() : last);
            ASSERT_TRUE(std::string_view(whole).starts_with(kept))
                << "text «" << text << "» cut at " << cut << ": «" << start << "» against «"
                << whole << "»";
            if (cut == text.size()) break;
            cut = utf8::next(text, cut).next;
        }
    }
}

}  // namespace
}  // namespace lemma
