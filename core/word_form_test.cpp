// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "word_form.h"

#include <gtest/gtest.h>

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

// One row per rule, each both ways: the text a user pastes that the rule mends,
// and a neighbour it must leave alone. `word` is the query word of the text,
// and `lemma` what a heading of the text in capitals gives (empty: none).
struct WordFormCase {
    const char* tag;
    std::string text;
    std::string word;
};

void PrintTo(const WordFormCase& c, std::ostream* os) { *os << c.tag; }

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

// Headings on a page are read by the same rules.
struct HeadingCase {
    const char* tag;
    std::string heading;
    LemmaList lemmas;
};

void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.tag; }

class HeadingWordForms : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingWordForms, gives_the_lemma) {
    const auto& c = GetParam();
    const std::string html =
        "<html><body><h4 class=\"text-uppercase\">" + c.heading + "</h4></body></html>";
    EXPECT_EQ(lemmas_from_html(html), c.lemmas);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadingWordForms,
    ::testing::Values(HeadingCase{"stress_mark", "ВОДИ\u0301ТИ", {"водити"}},
                      HeadingCase{"stress_mark_as_reference", "ВОДИ&#769;ТИ", {"водити"}},
                      HeadingCase{
                          "stress_mark_in_its_own_element", "МОЛО<b>\u0301</b>КО", {"молоко"}},
                      HeadingCase{"typographic_apostrophe", "П’ЯТЬ", {"п'ять"}},
                      HeadingCase{"typographic_apostrophe_as_reference", "П&rsquo;ЯТЬ", {"п'ять"}},
                      HeadingCase{"soft_hyphen_as_reference", "ПЕ&shy;РЕ", {"пере"}},
                      HeadingCase{"decomposed_short_i", "ЧАИ\u0306", {"чай"}},
                      HeadingCase{"latin_lookalike", "КIТ 2", {"кіт"}},
                      HeadingCase{"quoted_heading", "‘КІТ’", {"кіт"}},
                      HeadingCase{"latin_heading_skipped", "OK", {}},
                      HeadingCase{"yo_still_breaks", "ЁЖ", {"ж"}},
                      HeadingCase{"stress_then_number", "КІ\u0301Т<sup>1</sup>", {"кіт"}}),
    lemma::test::TagName{});

TEST(HeadingWordForms, nested_heading_reads_its_own_text) {
    // The inner heading's text is «OТ»: a Cyrillic Т makes the Latin O one.
    const std::string html =
        "<h4 class=\"text-uppercase\">К<div><h4 class=\"text-uppercase\">OТ</h4></div> 1</h4>";
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кот", "от"}));
}

TEST(HeadingWordForms, stretch_past_its_bound_gives_no_cut_run) {
    // Read whole, this heading is «КОТ»: its stress marks go on far past the
    // part of a stretch that is read. What is read, «К», is not its headword.
    std::string heading = "К";
    for (int i = 0; i < 1500; ++i) heading += "\u0301";
    heading += "ОТ";
    const std::string html =
        "<h4 class=\"text-uppercase\">" + heading + "</h4><h4 class=\"text-uppercase\">ПЕС</h4>";
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"пес"}));
}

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

TEST(IsWordFormChar, separates_texts_that_read_on_their_own) {
    const std::vector<std::string> alphabet = {
        "к",      "И",      "и",      "і",      "І",      "е",      "у",      "'",   "ʼ",
        "-",      "a",      "i",      "o",      "I",      "ï",      "b",      "z",   "\u0301",
        "\u0300", "\u0306", "\u0308", "\u0304", "\u00AD", "\u200D", "\uFEFF", "’",   "ә",
        "ё",      "Ё",      "ѝ",      " ",      "1",      ",",      "\u00E9", "\xFF"};
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 20'000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];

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

}  // namespace
}  // namespace lemma
