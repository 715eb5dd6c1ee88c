// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "csv.h"
#include "test_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lemma {
namespace {

// Read in binary mode so that the golden file's BOM and CR LF ends arrive byte for byte. If the
// file cannot be opened, the expectation fails, and the empty string returned makes the comparison
// fail too.
std::string read_golden(const std::string& name) {
    const std::string path = std::string(CSV_TESTDATA_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lemmas given here are the ones the record lists and counts. The status text is left to
// BatchResult::of.
BatchResult ok(std::string form, LemmaList lemmas) {
    return BatchResult::of(std::move(form), std::move(lemmas));
}

// An empty lemma list gives a record with an empty lemmas field and a count of 0, as the
// one_failed_word case and the source test below expect.
BatchResult failed(std::string form) { return BatchResult::of(std::move(form), {}); }

// The tag names the test instance through TagName. golden is a file name under CSV_TESTDATA_DIR
// whose whole content must equal the output.
struct FileCase {
    const char* tag;
    std::vector<BatchResult> results;
    std::string_view source;
    const char* golden;
};

class ResultsCsv : public testing::TestWithParam<FileCase> {};

TEST_P(ResultsCsv, matches_golden_file_byte_for_byte) {
    const FileCase& c = GetParam();
    EXPECT_EQ(results_csv(c.results, c.source), read_golden(c.golden));
}

// The quoting case mixes fields that must be quoted (comma, quote, CR, LF, and a lemma list
// holding x,y) with fields that must not be (padded, empty). Its source holds no comma and stays
// bare.
INSTANTIATE_TEST_SUITE_P(
    Files, ResultsCsv,
    testing::Values(
        FileCase{"no_results_give_bom_and_header_only", {}, "slovnyk.ua", "no_results.csv"},
        FileCase{"one_failed_word_gives_empty_lemmas_and_zero",
                 {failed("hello")},
                 "slovnyk.ua",
                 "one_failed_word.csv"},
        FileCase{"ok_and_failed_words_in_input_order",
                 {ok("кота", {"кіт"}), ok("стали", {"стати", "сталь"}), failed("hello"),
                  ok("кота", {"кіт"})},
                 "slovnyk.ua",
                 "ok_and_failed_words.csv"},
        FileCase{
            "only_commas_quotes_and_line_ends_are_quoted",
            {failed("a,b"), failed("say \"hi\""), failed("\""), failed("cr\rhere"),
             failed("lf\nhere"), ok(" кіт ", {"кіт"}), failed(""), ok("кома", {"x,y", "\"z\""})},
            "127.0.0.1:8443",
            "quoting.csv"},
        FileCase{"cyrillic_and_japanese_text_pass_through",
                 {ok("Кота", {"кіт"}), ok("ґрунтів", {"ґрунт"}), ok("п’ятьох", {"п’ять"}),
                  ok("їжака", {"їжак"}), failed("猫")},
                 "slovnyk.ua",
                 "cyrillic_and_japanese.csv"}),
    lemma::test::TagName{});

// Checks that the once-quoted source is repeated in every record, not quoted only in the first.
TEST(ResultsCsv, source_that_needs_quotes_is_quoted_in_every_record) {
    const std::string csv = results_csv({failed("a"), failed("b")}, "x,y");
    EXPECT_EQ(csv, std::string("\xEF\xBB\xBF") +
                       "input_form,lemmas,lemma_count,status,source\r\n"
                       "a,,0,未取得,\"x,y\"\r\n"
                       "b,,0,未取得,\"x,y\"\r\n");
}

TEST(ResultsCsv, lemma_count_is_the_number_of_lemmas_not_of_separators) {
    // A lemma holding " / " must not change the count: it is taken from the list.
    const std::string csv = results_csv({ok("w", {"a / b", "c", "d"})}, "s");
    // The record is searched for after the header's CR LF, so a match cannot start inside the
    // header.
    EXPECT_NE(csv.find("\r\nw,a / b / c / d,3,OK,s\r\n"), std::string::npos) << csv;
}

struct FieldCase {
    const char* tag;
    std::string_view text;
    std::string_view expected;
};

class CsvField : public testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, quotes_only_when_needed) {
    EXPECT_EQ(csv_field(GetParam().text), GetParam().expected);
}

// A quote is doubled and the whole field enclosed, so two quotes in a row become six: one opening,
// two pairs, one closing. The NUL case builds both views with an explicit length of 3, because
// views built from the literal alone would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvField,
    testing::Values(FieldCase{"plain", "кіт", "кіт"}, FieldCase{"empty", "", ""},
                    FieldCase{"spaces_kept_unquoted", "  a b  ", "  a b  "},
                    FieldCase{"semicolon_and_tab_unquoted", "a;b\tc", "a;b\tc"},
                    FieldCase{"apostrophe_unquoted", "п'ять", "п'ять"},
                    FieldCase{"comma", ",", "\",\""},
                    FieldCase{"quote_doubled", "a\"b", "\"a\"\"b\""},
                    FieldCase{"quotes_at_both_ends", "\"a\"", "\"\"\"a\"\"\""},
                    FieldCase{"two_quotes_in_a_row", "\"\"", "\"\"\"\"\"\""},
                    FieldCase{"cr", "a\rb", "\"a\rb\""}, FieldCase{"lf", "a\nb", "\"a\nb\""},
                    FieldCase{"crlf_and_comma", "a,\r\nb", "\"a,\r\nb\""},
                    FieldCase{"nul_byte_unquoted", std::string_view("a\0b", 3),
                              std::string_view("a\0b", 3)}),
    lemma::test::TagName{});

struct DisplayCase {
    const char* tag;
    LemmaList lemmas;
    std::string_view expected;
};

class LemmaDisplayText : public testing::TestWithParam<DisplayCase> {};

TEST_P(LemmaDisplayText, joins_with_spaced_solidus) {
    EXPECT_EQ(lemma_display_text(GetParam().lemmas), GetParam().expected);
}

// The three-lemma case shows that the list order is kept, not sorted.
INSTANTIATE_TEST_SUITE_P(
    Lists, LemmaDisplayText,
    testing::Values(DisplayCase{"empty_list_gives_empty_text", {}, ""},
                    DisplayCase{"one_lemma_as_is", {"кіт"}, "кіт"},
                    DisplayCase{"two_lemmas", {"стати", "сталь"}, "стати / сталь"},
                    DisplayCase{"three_lemmas_in_order", {"в", "б", "а"}, "в / б / а"}),
    lemma::test::TagName{});

}  // namespace
}  // namespace lemma
