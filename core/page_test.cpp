// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Reading a result page: which headings count, what text they give, and what
// a whole body gives once decoded.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page.h"
#include "strict_utf8.h"
#include "test_names.h"

namespace lemma {
namespace {

using test::is_strict_utf8;

std::string read_testdata(const std::string& name) {
    std::ifstream in(std::string(CORE_TESTDATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string page(const std::string& body_markup) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>" +
           body_markup + "</body></html>";
}

struct HtmlCase {
    const char* tag;
    std::string markup;  // inside <body>
    LemmaList expected;
};

void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.tag; }

class LemmasFromHtml : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(LemmasFromHtml, picks_the_headwords) {
    const auto& c = GetParam();
    const auto lemmas = lemmas_from_html(page(c.markup));
    EXPECT_EQ(lemmas, c.expected);
    for (const auto& lemma : lemmas) EXPECT_TRUE(is_strict_utf8(lemma));
}

#define H4(text) "<h4 class=\"text-uppercase\">" text "</h4>"

INSTANTIATE_TEST_SUITE_P(
    Selection, LemmasFromHtml,
    ::testing::Values(
        HtmlCase{"no_heading", "<p>Нічого не знайдено</p>", {}},
        HtmlCase{"homograph_numbers_collapse", H4("КІТ") H4("КІТ 2"), {"кіт"}},
        HtmlCase{"only_first_run_of_heading", H4("ЙТИ, ІТИ"), {"йти"}},
        HtmlCase{"page_order_not_sorted", H4("ПЕС") H4("КІТ"), {"пес", "кіт"}},
        HtmlCase{"other_class_before", "<h4 class=\"card-title text-uppercase\">КІТ</h4>", {"кіт"}},
        HtmlCase{"other_class_after", "<h4 class=\"text-uppercase mb-2\">КІТ</h4>", {"кіт"}},
        HtmlCase{"classes_split_by_tabs_and_newlines",
                 "<h4 class=\"a\ttext-uppercase\nb\">КІТ</h4>",
                 {"кіт"}},
        HtmlCase{"class_padded_with_spaces", "<h4 class=\"  text-uppercase  \">КІТ</h4>", {"кіт"}},
        HtmlCase{"upper_case_tag_and_attribute", "<H4 CLASS=\"text-uppercase\">КІТ</H4>", {"кіт"}},
        HtmlCase{"unquoted_class", "<h4 class=text-uppercase>КІТ</h4>", {"кіт"}},
        HtmlCase{"h4_without_class_ignored", "<h4>ПЕС</h4>" H4("КІТ"), {"кіт"}},
        HtmlCase{"h4_with_other_class_ignored", "<h4 class=\"card-title\">ПЕС</h4>", {}},
        HtmlCase{"other_elements_with_class_ignored",
                 "<h3 class=\"text-uppercase\">ПЕС</h3><h5 class=\"text-uppercase\">ЛІС</h5>"
                 "<div class=\"text-uppercase\">ДІМ</div><span class=\"text-uppercase\">САД</span>",
                 {}},
        HtmlCase{"class_token_with_suffix", "<h4 class=\"text-uppercase-x\">ПЕС</h4>", {}},
        HtmlCase{"class_token_with_prefix", "<h4 class=\"xtext-uppercase\">ПЕС</h4>", {}},
        HtmlCase{"class_token_case_differs", "<h4 class=\"Text-Uppercase\">ПЕС</h4>", {}},
        HtmlCase{"class_tokens_joined_by_comma", "<h4 class=\"title,text-uppercase\">ПЕС</h4>", {}},
        HtmlCase{"class_value_in_another_attribute",
                 "<h4 id=\"text-uppercase\" data-class=\"text-uppercase\">ПЕС</h4>",
                 {}},
        HtmlCase{"heading_inside_element_with_the_class",
                 "<div class=\"text-uppercase\"><h4 class=\"text-uppercase\">КІТ</h4></div>",
                 {"кіт"}},
        HtmlCase{"deep_inside_a_table",
                 "<table><tr><td><div><section>" H4("КІТ") "</section></div></td></tr></table>",
                 {"кіт"}},
        HtmlCase{"markup_in_script_is_not_markup",
                 "<script>var t = '<h4 class=\"text-uppercase\">ПЕС</h4>';</script>" H4("КІТ"),
                 {"кіт"}},
        HtmlCase{"commented_out_heading_ignored",
                 "<!-- <h4 class=\"text-uppercase\">ПЕС</h4> -->" H4("КІТ"),
                 {"кіт"}}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    Text, LemmasFromHtml,
    ::testing::Values(
        HtmlCase{"superscript_number_joined_then_cut", H4("КІТ<sup>1</sup>"), {"кіт"}},
        HtmlCase{"child_text_joined_without_space", H4("КІТ <span>ЧОРНИЙ</span>"), {"кітчорний"}},
        HtmlCase{"each_text_piece_trimmed", H4("  КІ \n <b>  Т  </b>"), {"кіт"}},
        HtmlCase{"nbsp_trimmed_from_pieces", H4("КІ&nbsp;<b>Т</b>"), {"кіт"}},
        HtmlCase{"ideographic_space_trimmed_from_pieces", H4("КІ\u3000<i>Т</i>"), {"кіт"}},
        HtmlCase{"inner_space_of_a_piece_kept", H4("КІ Т"), {"кі"}},
        HtmlCase{"comment_not_text", H4("<!-- ПЕС -->КІТ"), {"кіт"}},
        HtmlCase{"comment_between_pieces", H4("КІ<!-- x -->Т"), {"кіт"}},
        HtmlCase{"decimal_and_hex_references", H4("&#1050;&#x406;&#1058;"), {"кіт"}},
        HtmlCase{"named_reference_apostrophe", H4("П&apos;ЯТЬ"), {"п'ять"}},
        HtmlCase{"numeric_modifier_apostrophe", H4("П&#x2BC;ЯТЬ"), {"пʼять"}},
        HtmlCase{"ampersand_reference_ends_run", H4("КІТ&amp;ПЕС"), {"кіт"}},
        HtmlCase{"latin_before_the_run", H4("see: кіт"), {"кіт"}},
        HtmlCase{"yo_breaks_the_run", H4("ЁЖ"), {"ж"}},
        HtmlCase{"stress_mark_dropped", H4("КІ&#769;Т"), {"кіт"}},
        HtmlCase{"heading_without_word_characters_skipped",
                 H4("123") H4("") H4("&mdash;") H4("Cat") H4("КІТ"),
                 {"кіт"}},
        HtmlCase{
            "dedupe_keeps_first_place", H4("КІТ") H4("ПЕС") H4("кіт") H4("ПЕС 2"), {"кіт", "пес"}},
        HtmlCase{"lowercase_ukrainian_capitals",
                 H4("ҐЕДЗЬ") H4("ЇЖАК") H4("ЄВРО") H4("ІНЕЙ") H4("ЪЫЭ"),
                 {"ґедзь", "їжак", "євро", "іней", "ъыэ"}},
        HtmlCase{"apostrophes_and_hyphen_kept",
                 H4("М'ЯТА") H4("МʼЯТА") H4("ЧОРНО-БІЛИЙ"),
                 {"м'ята", "мʼята", "чорно-білий"}},
        // A heading inside a heading: the outer one's text holds the inner one's.
        HtmlCase{"nested_heading_run_goes_on_through_it",
                 H4("КІ<div>" H4("Т") "</div>С 1"),
                 {"кітс", "т"}},
        HtmlCase{"nested_heading_holds_the_first_run",
                 H4("1<div>" H4("КІТ") "</div>ПЕС"),
                 {"кітпес", "кіт"}},
        HtmlCase{"nested_heading_run_ends_after_it",
                 H4("КІ<div>" H4("Т") "</div> 2<b>ПЕС</b>"),
                 {"кіт", "т"}},
        HtmlCase{"nested_heading_without_a_run", H4("ЛІС<div>" H4("12") "</div>"), {"ліс"}}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    Malformed, LemmasFromHtml,
    ::testing::Values(
        HtmlCase{"unclosed_heading_then_paragraph",
                 "<h4 class=\"text-uppercase\">КІТ<p>1. опис",
                 {"кіт"}},
        HtmlCase{"misnested_formatting_stays_outside",
                 "<h4 class=\"text-uppercase\"><b>КІ</h4>Т</b>",
                 {"кі"}},
        HtmlCase{"stray_end_tags", "</div></h4>" H4("КІТ") "</span></p>", {"кіт"}},
        HtmlCase{
            "unterminated_attribute_quote", "<h4 class=\"text-uppercase>КІТ</h4>" H4("ПЕС"), {}},
        HtmlCase{"unterminated_comment_hides_rest", H4("КІТ") "<!-- " H4("ПЕС"), {"кіт"}}),
    lemma::test::TagName{});

// Malformed markup where libxml2 builds another tree than a browser's HTML5
// parser would. What the program reads from each, and what a browser would show.
INSTANTIATE_TEST_SUITE_P(
    TreeDiffersFromBrowsers, LemmasFromHtml,
    ::testing::Values(
        // A browser closes the first heading at the second; here the second
        // is inside the first, so the first's text runs on into it.
        HtmlCase{"unclosed_heading_holds_the_next",
                 "<h4 class=\"text-uppercase\">КІТ<h4 class=\"text-uppercase\">ПЕС",
                 {"кітпес", "пес"}},
        // A <p> closes the heading here; a browser keeps it inside (кітпес).
        HtmlCase{"paragraph_closes_the_heading", H4("КІТ<p>ПЕС</p>"), {"кіт"}},
        // "/>" ends the heading here; a browser ignores it and reads КІТ.
        HtmlCase{"self_closing_heading_is_empty",
                 "<h4 class=\"text-uppercase\"/>КІТ</h4>" H4("ПЕС"),
                 {"пес"}},
        // Template content is ordinary content here, as the text of the heading.
        HtmlCase{"template_content_is_text", H4("<template>КІТ</template>ПЕС"), {"кітпес"}},
        // &#133; is U+0085 here, U+2026 in a browser; either ends the run.
        HtmlCase{"reference_133_ends_the_run", H4("КІ&#133;Т"), {"кі"}}),
    lemma::test::TagName{});

// Where libxml2's tokenizer itself changed: from 2.14 on it tokenizes as an
// HTML5 parser does. What each reads, and why.
struct TokenizerCase {
    const char* tag;
    std::string markup;  // inside <body>
    LemmaList before_2_14;
    LemmaList html5_tokenizer;
};

void PrintTo(const TokenizerCase& c, std::ostream* os) { *os << c.tag; }

class TokenizerDiffers : public ::testing::TestWithParam<TokenizerCase> {};

TEST_P(TokenizerDiffers, reads_what_this_libxml2_tokenizes) {
    const auto& c = GetParam();
    const bool html5_tokenizer = std::atoi(xmlParserVersion) >= 21400;
    EXPECT_EQ(lemmas_from_html(page(c.markup)), html5_tokenizer ? c.html5_tokenizer : c.before_2_14)
        << "libxml2 " << xmlParserVersion;
}

INSTANTIATE_TEST_SUITE_P(Markup, TokenizerDiffers,
                         ::testing::Values(
                             // CDATA is not markup in HTML. Before 2.14 it stays literal text,
                             // which ends the run; the HTML5 tokenizer makes it a comment, so the
                             // pieces on either side join (as in a browser).
                             TokenizerCase{
                                 "cdata_section", H4("КІ<![CDATA[x]]>Т"), {"кі"}, {"кіт"}}),
                         lemma::test::TagName{});

#undef H4

TEST(LemmasFromHtml, saved_result_page_gives_its_headwords_in_order) {
    // A made-up page in the site's layout: several dictionaries, homograph
    // numbers in <sup>, headings with other classes, and decoys (nav links,
    // an h5 and a sidebar h4, a commented-out heading, a heading inside a
    // script string, a class that only starts with text-uppercase).
    const auto html = read_testdata("result_page_kosy.html");
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"коса", "косий", "косити"}));
}

TEST(LemmasFromHtml, deeply_nested_unclosed_markup_is_read) {
    // 200 unclosed elements, each a parse error, well within the depth the
    // parser builds.
    std::string html = "<html><body>";
    for (int i = 0; i < 100; ++i) html += "<div><span>";
    html += "<h4 class=\"text-uppercase\">КІТ</h4>";
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кіт"}));
}

TEST(LemmasFromHtml, hostile_nesting_depth_does_not_crash) {
    // 300,000 open elements (1.8 MB; a few KB on the wire when compressed).
    // The tree stops at a depth of 256 and what follows is not read, so no
    // walk over it, nor freeing it, can run out of stack.
    std::string html = "<html><body><h4 class=\"text-uppercase\">КІТ</h4>";
    for (int i = 0; i < 300'000; ++i) html += "<span>";
    html += "<h4 class=\"text-uppercase\">ПЕС</h4>";
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кіт"}));
}

TEST(LemmasFromHtml, nested_headings_are_read_in_linear_time) {
    // 120 nested headings over 100 KB of text. Each heading's run ends after
    // its first word, so the text below it need not be looked at again for
    // every level above.
    std::string html = "<html><body>";
    for (int i = 0; i < 120; ++i) html += "<h4 class=\"text-uppercase\">КІТ 1<div>";
    while (html.size() < 100'000) html += "<p>Значення слова з прикладами.</p>\n";
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost), (LemmaList{"кіт"}));
    EXPECT_LE(cost.text_bytes, html.size());
}

TEST(LemmasFromHtml, run_longer_than_a_headword_skips_its_heading) {
    std::string longest;
    while (longest.size() < MAX_HEADWORD_BYTES) longest += "Я";
    const std::string html = "<h4 class=\"text-uppercase\">" + longest +
                             "</h4><h4 class=\"text-uppercase\">" + longest +
                             "Я</h4><h4 class=\"text-uppercase\">КІТ</h4>";
    std::string expected;
    while (expected.size() < MAX_HEADWORD_BYTES) expected += "я";
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{expected, "кіт"}));
}

TEST(LemmasFromHtml, nested_headings_over_a_long_text_stay_small) {
    // Every one of 100 nested headings would hold the whole 1 MB run below
    // them: 100 MB of lemmas from a 1 MB page.
    std::string html = "<html><body>";
    for (int i = 0; i < 100; ++i) html += "<h4 class=\"text-uppercase\">К<div>";
    html += "<h4 class=\"text-uppercase\">КІТ</h4> ";
    while (html.size() < 1'000'000) html += "ЛІС";
    std::size_t total = 0;
    for (const auto& lemma : lemmas_from_html(html)) total += lemma.size();
    EXPECT_LE(total, html.size());
}

TEST(LemmasFromHtml, a_page_gives_its_first_max_lemmas_distinct_lemmas) {
    // 20,000 distinct headwords, each twice: every heading is checked against
    // the lemmas seen so far in one step, not one step per earlier lemma, and
    // only the first MAX_LEMMAS distinct ones come back, in page order.
    const std::string letters[] = {"А", "Б", "В", "Г", "Д", "Е", "Ж", "З",
                                   "И", "К", "Л", "М", "Н", "О", "П", "Р"};
    const std::string lower[] = {"а", "б", "в", "г", "д", "е", "ж", "з",
                                 "и", "к", "л", "м", "н", "о", "п", "р"};
    std::string html = "<html><body>";
    LemmaList expected;
    constexpr int headwords = 20'000;
    for (int i = 0; i < headwords; ++i) {
        std::string word;
        std::string lemma;
        for (int n = i, digit = 0; digit < 4; n /= 16, ++digit) {
            word += letters[n % 16];
            lemma += lower[n % 16];
        }
        html += "<h4 class=\"text-uppercase\">" + word + "</h4><h4 class=\"text-uppercase\">" +
                word + " 2</h4>";
        if (expected.size() < MAX_LEMMAS) expected.push_back(lemma);
    }
    PageReadCost cost;
    const auto lemmas = lemmas_from_html(html, &cost);
    EXPECT_EQ(lemmas, expected);
    EXPECT_LE(cost.lemmas_examined, std::size_t{2 * headwords});
}

TEST(LemmasFromHtml, meta_charset_of_the_decoded_page_is_not_obeyed) {
    // decode_body has already turned the page into UTF-8; its <meta> still
    // names the charset it came in, which must not be applied a second time.
    const std::string html =
        "<html><head><meta charset=\"windows-1251\"></head><body>"
        "<h4 class=\"text-uppercase\">КІТ</h4></body></html>";
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кіт"}));
}

TEST(LemmasFromHtml, malformed_utf8_in_the_page_gives_valid_lemmas) {
    const std::string html = page(
        "<h4 class=\"text-uppercase\">\xFF"
        "КІ\x80Т</h4>"
        "<h4 class=\"text-uppercase\">\xED\xA0\x80ПЕС</h4>"
        // Halves of one letter in two text nodes are no letter.
        "<h4 class=\"text-uppercase\">ЛІ\xD0<b>\x9A</b>С</h4>");
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кі", "пес", "лі"}));
}

TEST(LemmasFromHtml, malformed_utf8_early_in_a_long_page_leaves_the_rest_utf8) {
    // The parser reads the page in pieces of a few KB; a cut-off sequence in
    // an attribute of the first must not make it read the later ones as
    // Latin-1.
    const std::string html = page("<div title=\"\xE2\x80x\"></div>" + std::string(10'000, ' ') +
                                  "<h4 class=\"text-uppercase\">КІТ</h4>");
    EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кіт"}));
}

// A whole body as the lookup reads it: decoded by its charset, then read.
struct BodyCase {
    const char* tag;
    std::string (*body)();  // made when the case runs: some are megabytes
    const char* content_type;
    LemmaList expected;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.tag; }

class ReadBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ReadBody, gives_every_heading) {
    const auto& c = GetParam();
    EXPECT_EQ(lemmas_from_html(decode_body(c.body(), c.content_type)), c.expected);
}

const std::string NUL(1, '\0');
const std::string KIT_H4 = "<h4 class=\"text-uppercase\">КІТ</h4>";
const std::string PES_H4 = "<h4 class=\"text-uppercase\">ПЕС</h4>";

std::string utf16le(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// A NUL, from any charset, is one more character that is no word character:
// U+FFFD, as an ill-formed byte is. It ends a heading's run, and what follows
// it is read.
INSTANTIATE_TEST_SUITE_P(
    Nul, ReadBody,
    ::testing::Values(
        BodyCase{"between_two_headings",
                 [] { return page(KIT_H4 + NUL + PES_H4); },
                 "text/html; charset=utf-8",
                 {"кіт", "пес"}},
        BodyCase{"at_the_start",
                 [] { return NUL + page(KIT_H4 + PES_H4); },
                 "text/html",
                 {"кіт", "пес"}},
        BodyCase{"inside_a_heading_ends_its_run",
                 [] { return page("<h4 class=\"text-uppercase\">КІ" + NUL + "Т</h4>" + PES_H4); },
                 "text/html",
                 {"кі", "пес"}},
        BodyCase{"in_a_start_tag_and_a_comment",
                 [] {
                     return page("<div" + NUL + " title=\"a" + NUL + "\"><!--" + NUL + "-->" +
                                 KIT_H4 + "</div>" + PES_H4);
                 },
                 "text/html",
                 {"кіт", "пес"}},
        BodyCase{"from_windows_1251",
                 [] {
                     return "<h4 class=\"text-uppercase\">\xCA\xB2\xD2</h4>" + NUL +
                            "<h4 class=\"text-uppercase\">\xCF\xC5\xD1</h4>";
                 },
                 "text/html; charset=windows-1251",
                 {"кіт", "пес"}},
        BodyCase{"from_utf16",
                 [] {
                     return utf16le(std::u16string(u"<h4 class=\"text-uppercase\">КІТ</h4>") +
                                    u'\0' + u"<h4 class=\"text-uppercase\">ПЕС</h4>");
                 },
                 "text/html; charset=utf-16le",
                 {"кіт", "пес"}}),
    lemma::test::TagName{});

// Pages within the 8 MiB download bound whose decoded text, comment, script or
// attribute value is over 10,000,000 bytes (the parser's own limit for one):
// read to their end. Decoding makes a windows-1251 letter two bytes, an
// ill-formed byte or a NUL three (U+FFFD), a UTF-16 ideograph three.
constexpr std::size_t LONG = 5'050'000;

std::string around(const std::string& long_part) { return KIT_H4 + long_part + PES_H4; }

std::string around_1251(const std::string& long_part) {
    return "<h4 class=\"text-uppercase\">\xCA\xB2\xD2</h4>" + long_part +
           "<h4 class=\"text-uppercase\">\xCF\xC5\xD1</h4>";
}

INSTANTIATE_TEST_SUITE_P(
    LongPieces, ReadBody,
    ::testing::Values(
        BodyCase{"windows_1251_letters",
                 [] { return around_1251("<p>" + std::string(LONG, '\xEE') + "</p>"); },
                 "text/html; charset=windows-1251",
                 {"кіт", "пес"}},
        BodyCase{"ill_formed_bytes",
                 [] { return around("<p>" + std::string(LONG * 2 / 3, '\xFF') + "</p>"); },
                 "text/html; charset=utf-8",
                 {"кіт", "пес"}},
        BodyCase{"nul_bytes",
                 [] { return around("<p>" + std::string(LONG * 2 / 3, '\0') + "</p>"); },
                 "text/html; charset=utf-8",
                 {"кіт", "пес"}},
        BodyCase{"utf16_ideographs",
                 [] {
                     return utf16le(u"<h4 class=\"text-uppercase\">КІТ</h4><p>" +
                                    std::u16string(LONG * 2 / 3, u'\u4E00') +
                                    u"</p><h4 class=\"text-uppercase\">ПЕС</h4>");
                 },
                 "text/html; charset=utf-16le",
                 {"кіт", "пес"}},
        BodyCase{"script",
                 [] { return around_1251("<script>" + std::string(LONG, '\xEE') + "</script>"); },
                 "text/html; charset=windows-1251",
                 {"кіт", "пес"}},
        BodyCase{"comment",
                 [] { return around_1251("<!--" + std::string(LONG, '\xEE') + "-->"); },
                 "text/html; charset=windows-1251",
                 {"кіт", "пес"}},
        BodyCase{
            "attribute_value",
            [] { return around_1251("<div title=\"" + std::string(LONG, '\xEE') + "\"></div>"); },
            "text/html; charset=windows-1251",
            {"кіт", "пес"}},
        // No-break spaces, trimmed from the heading's text.
        BodyCase{"heading_text",
                 [] {
                     return around_1251("") + "<h4 class=\"text-uppercase\">" +
                            std::string(LONG, '\xA0') + "\xD1\xCE\xC2\xC0</h4>";
                 },
                 "text/html; charset=windows-1251",
                 {"кіт", "пес", "сова"}}),
    lemma::test::TagName{});

std::string distinct_words(const char* prefix, const char* suffix) {
    std::string words;
    for (int i = 0; i < 3000; ++i) words += prefix + std::to_string(i) + suffix;
    return words;
}

// Thousands of distinct names where the parser reads no start tag: the page
// is read to its end.
INSTANTIATE_TEST_SUITE_P(
    NoStartTag, ReadBody,
    ::testing::Values(BodyCase{"script_comparing_with_less_than",
                               [] {
                                   return around("<script>if (a<b) {" +
                                                 distinct_words(" v", " = 1;") + "}</script>");
                               },
                               "text/html",
                               {"кіт", "пес"}},
                      BodyCase{
                          "commented_out_start_tag",
                          [] { return around("<!-- <div" + distinct_words(" a", "") + "> -->"); },
                          "text/html",
                          {"кіт", "пес"}},
                      BodyCase{"text",
                               [] { return around("<p>" + distinct_words(" слово", "") + "</p>"); },
                               "text/html",
                               {"кіт", "пес"}}),
    lemma::test::TagName{});

bool html5_tokenizer() { return std::atoi(xmlParserVersion) >= 21400; }

// The parser checks each attribute of a start tag against every earlier one:
// 100,000 distinct attributes on one element (700 KB) took half a minute on
// libxml2 2.9 and on 2.15 alike. A start tag with more than a few hundred
// distinct attribute names ends the page where it begins; ordinary ones, and
// repeats of one attribute (which the parser drops at once), are read to the
// end.
struct AttributeCase {
    const char* tag;
    std::string (*attribute)(int i);
    int attributes;
    bool read_to_the_end;
    bool only_html5_reads_names = false;  // before 2.14 they are no attribute
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.tag; }

class ManyAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(ManyAttributes, hostile_start_tag_ends_the_page) {
    const auto& c = GetParam();
    std::string html = "<html><body><h4 class=\"text-uppercase\">КІТ</h4><div";
    for (int i = 0; i < c.attributes; ++i) html += c.attribute(i);
    html += "><h4 class=\"text-uppercase\">ПЕС</h4></div>" + std::string(20'000, ' ');
    PageReadCost cost;
    const auto lemmas = lemmas_from_html(html, &cost);
    if (c.read_to_the_end || (c.only_html5_reads_names && !html5_tokenizer())) {
        EXPECT_EQ(lemmas, (LemmaList{"кіт", "пес"}));
        EXPECT_EQ(cost.bytes_parsed, html.size());
    } else {
        EXPECT_EQ(lemmas, (LemmaList{"кіт"}));
        EXPECT_GT(cost.bytes_parsed, 0U);
        EXPECT_LE(cost.bytes_parsed, std::size_t{16 * 1024});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, ManyAttributes,
    ::testing::Values(
        AttributeCase{"hundred_distinct", [](int i) { return " a" + std::to_string(i); }, 100,
                      true},
        AttributeCase{"sixty_with_distinct_quoted_values",
                      [](int i) {
                          return " data-a" + std::to_string(i) + "=\"value " + std::to_string(i) +
                                 "\"";
                      },
                      60, true},
        AttributeCase{"one_repeated_100000_times", [](int) { return std::string(" a0"); }, 100'000,
                      true},
        // Quoted values hold no names, however many words they have.
        AttributeCase{"one_value_of_100000_distinct_words",
                      [](int i) {
                          return (i == 0 ? " d=\"w" : " w") + std::to_string(i) +
                                 (i == 99'999 ? "\"" : "");
                      },
                      100'000, true},
        AttributeCase{"distinct_100000", [](int i) { return " a" + std::to_string(i); }, 100'000,
                      false},
        // Both tokenizers start a name right after a closing quote, and the
        // HTML5 one also after a '/'.
        AttributeCase{"distinct_100000_after_quotes",
                      [](int i) { return (i == 0 ? " a" : "a") + std::to_string(i) + "=\"\""; },
                      100'000, false},
        AttributeCase{"distinct_100000_after_slashes",
                      [](int i) { return "/a" + std::to_string(i); }, 100'000, false, true},
        // A name that holds a quote: the HTML5 tokenizer reads the '=' after
        // it as the name's value; the one before 2.14 drops it up to a space,
        // and the words after it are names.
        AttributeCase{
            "names_after_a_quote_in_a_name",
            [](int i) { return i == 0 ? std::string(" x\"=\"\" \"") : " a" + std::to_string(i); },
            100'000, false}),
    lemma::test::TagName{});

// Ordinary pages whose one rich start tag (quoted values of many words) comes
// before two headings, at every offset a search word echoed in the page could
// shift them to: both headings come back.
std::string svg_path(int commands) {
    std::string d;
    for (int i = 0; i < commands; ++i) {
        d += (i == 0 ? "M" : (i % 3 == 0 ? " C" : (i % 3 == 1 ? " L" : " Q"))) +
             std::to_string(i * 7 % 100) + "." + std::to_string(i % 10) + " " +
             std::to_string(i * 13 % 100) + "." + std::to_string(i % 7);
        if (i % 3 == 0) d += " " + std::to_string(i % 50) + " " + std::to_string(i % 30);
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" class=\"logo\">"
           "<path fill=\"#123456\" d=\"" +
           d + "\"/></svg>";
}

std::string svg_path_of_tokens(int tokens) {
    std::string d;
    for (int i = 0; i < tokens; ++i)
        d += (i == 0 ? "M" : (i % 2 ? " " : " L")) + std::to_string(i * 37 % 100);
    return "<svg viewBox=\"0 0 100 100\"><path d=\"" + d + "\"/></svg>";
}

/// Prose of `n` short distinct words, as many as fit in a few hundred bytes.
std::string prose(int n) {
    const std::string consonants = "bcdfghklmnprstvwyzjq";
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += std::string(i ? " " : "") + consonants[i % 20] + "aeiou"[i / 20 % 5];
        if (i >= 100) out += 'n';
    }
    return out;
}

std::string words(int n) {
    const char* const some[] = {"the", "dictionary", "word", "слово", "значення", "form", "мови"};
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? " " : "") + std::string(some[i % 7]) + std::to_string(i);
    return out;
}

struct RichTagCase {
    const char* tag;
    std::string (*markup)();
};

void PrintTo(const RichTagCase& c, std::ostream* os) { *os << c.tag; }

class RichStartTag : public ::testing::TestWithParam<RichTagCase> {};

TEST_P(RichStartTag, headings_after_it_are_read_at_every_offset) {
    const std::string markup = GetParam().markup();
    for (int shift = 0; shift < 64; ++shift) {
        const std::string html = page(
            "<form><input name=\"swrd\" value=\"" + std::string(shift, 'x') + "\"></form>" +
            markup + "<h4 class=\"text-uppercase\">КІТ</h4><h4 class=\"text-uppercase\">ПЕС</h4>");
        EXPECT_EQ(lemmas_from_html(html), (LemmaList{"кіт", "пес"})) << "shifted by " << shift;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ordinary, RichStartTag,
    ::testing::Values(
        RichTagCase{"svg_logo_path_of_150_commands", [] { return svg_path(150); }},
        RichTagCase{"data_props_json_of_60_keys",
                    [] {
                        std::string json = "{";
                        for (int i = 0; i < 60; ++i) {
                            json += (i ? ", \"key" : "\"key") + std::to_string(i) + "\": \"value " +
                                    std::to_string(i) + "\"";
                        }
                        return "<div id=\"app\" data-props='" + json + "}'></div>";
                    }},
        RichTagCase{"meta_description_of_210_words",
                    [] { return "<meta name=\"description\" content=\"" + words(210) + "\">"; }},
        RichTagCase{"img_srcset_of_105_candidates",
                    [] {
                        std::string set;
                        for (int i = 0; i < 105; ++i) {
                            set += (i ? ", /img/logo-" : "/img/logo-") + std::to_string(i) +
                                   ".webp " + std::to_string(100 + 10 * i) + "w";
                        }
                        return "<img alt=\"logo\" srcset=\"" + set +
                               "\" sizes=\"(max-width: 600px) 100vw, 50vw\" src=\"/img/logo.png\">";
                    }},
        RichTagCase{"svg_path_of_110_tokens_then_a_paragraph_of_120_words",
                    [] { return svg_path_of_tokens(110) + "<p>" + prose(120) + "</p>"; }}),
    lemma::test::TagName{});

// The headings a whole-buffer parse of the page finds: h4 elements whose
// class attribute is exactly "text-uppercase".
int tree_headings(const std::string& html) {
    constexpr int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                            HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;
    xmlDoc* doc =
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options);
    int found = 0;
    std::vector<xmlNode*> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty()) {
        xmlNode* node = todo.back();
        todo.pop_back();
        if (node == nullptr) continue;
        if (node->type == XML_ELEMENT_NODE &&
            xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>("h4"))) {
            xmlChar* cls = xmlGetProp(node, reinterpret_cast<const xmlChar*>("class"));
            if (cls != nullptr &&
                xmlStrEqual(cls, reinterpret_cast<const xmlChar*>("text-uppercase")))
                ++found;
            xmlFree(cls);
        }
        todo.push_back(node->next);
        todo.push_back(node->children);
    }
    xmlFreeDoc(doc);
    return found;
}

// Character references in a long attribute value, before the class of the
// heading that holds it. The page reaches the parser in pieces, and the value
// crosses the end of one at every offset of the references in it: the value
// is read whole wherever the cut falls, as a parse of the whole page reads it.
struct ReferenceCase {
    const char* tag;
    const char* reference;  // one of those repeated in the value
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.tag; }

class ReferenceInAttribute : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceInAttribute, value_is_read_whole_at_every_offset_of_a_piece) {
    std::string value;
    while (value.size() < 1200) value += std::string(GetParam().reference) + "кіт ";
    std::vector<int> lost;
    for (int shift = 0; shift <= 1100; ++shift) {
        const std::string html = page("<p>" + std::string(shift, 'x') + "</p><h4 title=\"" + value +
                                      "\" class=\"text-uppercase\">КІТ</h4>"
                                      "<h4 class=\"text-uppercase\">ПЕС</h4>");
        ASSERT_EQ(tree_headings(html), 2) << "shifted by " << shift;
        if (lemmas_from_html(html) != LemmaList{"кіт", "пес"}) lost.push_back(shift);
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " offsets lose a heading, the first "
                              << (lost.empty() ? 0 : lost.front());
}

INSTANTIATE_TEST_SUITE_P(Pieces, ReferenceInAttribute,
                         ::testing::Values(ReferenceCase{"guillemets", "&#171;кіт&#187;"},
                                           ReferenceCase{"decimal_apostrophe", "it&#39;s "},
                                           ReferenceCase{"hex_apostrophe", "it&#x27;s "},
                                           ReferenceCase{"named_reference",
                                                         "&laquo;a&raquo; &amp; "}),
                         lemma::test::TagName{});

std::string distinct_attributes(int n) {
    std::string tag = "<div";
    for (int i = 0; i < n; ++i) tag += " a" + std::to_string(i);
    return tag + ">";
}

// What stands between the last event the parser reports and a hostile start
// tag: things that report nothing (a DOCTYPE, a stray end tag, a bogus
// comment), or that report from inside the tag (the elements a first tag
// implies). The tag is found all the same.
struct BeforeTagCase {
    const char* tag;
    std::string before;  // the page up to the tag
    LemmaList expected;
    // The HTML5 tokenizer reads what begins with `before` as a bogus comment
    // up to the tag's '>': no tag, and the page is read to its end.
    bool html5_reads_no_tag = false;
};

void PrintTo(const BeforeTagCase& c, std::ostream* os) { *os << c.tag; }

class BeforeHostileTag : public ::testing::TestWithParam<BeforeTagCase> {};

TEST_P(BeforeHostileTag, the_tag_still_ends_the_page) {
    const auto& c = GetParam();
    const std::string html =
        c.before + distinct_attributes(100'000) + "<h4 class=\"text-uppercase\">ПЕС</h4>";
    PageReadCost cost;
    const auto lemmas = lemmas_from_html(html, &cost);
    if (c.html5_reads_no_tag && html5_tokenizer()) {
        EXPECT_EQ(lemmas, (LemmaList{"кіт", "пес"}));
        EXPECT_EQ(cost.bytes_parsed, html.size());
    } else {
        EXPECT_EQ(lemmas, c.expected);
        EXPECT_LE(cost.bytes_parsed, std::size_t{16 * 1024});
    }
}

std::string after_heading(const std::string& markup) {
    return "<html><body><h4 class=\"text-uppercase\">КІТ</h4>" + markup;
}

INSTANTIATE_TEST_SUITE_P(
    Markup, BeforeHostileTag,
    ::testing::Values(
        BeforeTagCase{"nothing_before_the_first_element", "", {}},
        BeforeTagCase{"doctype", "<!DOCTYPE html>", {}},
        BeforeTagCase{"doctype_without_a_name", "<!DOCTYPE>", {}},
        BeforeTagCase{
            "doctype_with_gt_in_an_identifier", "<!DOCTYPE html PUBLIC \"a>b\" \"c\">", {}},
        BeforeTagCase{"stray_end_tag", after_heading("</x>"), {"кіт"}},
        BeforeTagCase{"end_tag_with_a_quoted_gt", after_heading("</x a=\">\">"), {"кіт"}},
        BeforeTagCase{"bogus_comment", after_heading("<!x>"), {"кіт"}},
        BeforeTagCase{"processing_instruction", after_heading("<?php x ?>"), {"кіт"}},
        // Before 2.14 "<?" without a name is dropped and the tag is read.
        BeforeTagCase{"question_mark_without_a_name", after_heading("<? "), {"кіт"}, true},
        // Before 2.14 "<!" other than a comment or a DOCTYPE is the text "<",
        // and "<?." no processing instruction: the tag right after is a tag.
        BeforeTagCase{"bang_before_the_tag", after_heading("<!"), {"кіт"}, true},
        BeforeTagCase{"bang_and_text_before_the_tag", after_heading("<!x "), {"кіт"}, true},
        BeforeTagCase{"question_mark_and_full_stop", after_heading("<?."), {"кіт"}, true},
        BeforeTagCase{"comment", after_heading("<!-- <div a=\" -->"), {"кіт"}},
        BeforeTagCase{"script_with_markup_in_it",
                      after_heading("<script>var a = '<b c=\"';</script>"),
                      {"кіт"}},
        BeforeTagCase{"style", after_heading("<style>a { b: c }</style>"), {"кіт"}},
        BeforeTagCase{"title", "<html><head><title>t</title></head><body>", {}},
        BeforeTagCase{"open_paragraph_the_tag_closes", after_heading("<p>x"), {"кіт"}}),
    lemma::test::TagName{});

// Names the parser keeps in a dictionary (element, attribute and entity
// names): 8 MiB of ever new ones took 22-37 s on libxml2 2.9. Past 10,000
// distinct names reading stops where the page uses one more; a page of a few
// thousand is read whole.
std::string name_of(int i) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('a' + i % 26));
        i /= 26;
    } while (i != 0);
    return out;
}

struct NamesCase {
    const char* tag;
    std::string (*piece)(int i);  // the i-th piece using a new name
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.tag; }

class DistinctNames : public ::testing::TestWithParam<NamesCase> {};

std::string names_page(const NamesCase& c, int names) {
    std::string html = "<html><body><h4 class=\"text-uppercase\">КІТ</h4>";
    for (int i = 0; i < names; ++i) html += c.piece(i);
    return html + "<h4 class=\"text-uppercase\">ПЕС</h4>";
}

TEST_P(DistinctNames, reading_stops_past_the_bound) {
    const std::string html = names_page(GetParam(), 40'000);
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost), (LemmaList{"кіт"}));
    // Up to the 10,000th name, each piece a few dozen bytes at most.
    EXPECT_GT(cost.bytes_parsed, std::size_t{10'000});
    EXPECT_LT(cost.bytes_parsed, std::size_t{400'000});
}

TEST_P(DistinctNames, a_few_thousand_are_read_to_the_end) {
    const std::string html = names_page(GetParam(), 5'000);
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost), (LemmaList{"кіт", "пес"}));
    EXPECT_EQ(cost.bytes_parsed, html.size());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DistinctNames,
    ::testing::Values(
        NamesCase{"self_closed_elements", [](int i) { return "<" + name_of(i) + "/>"; }},
        NamesCase{"end_tags", [](int i) { return "</" + name_of(i) + ">"; }},
        NamesCase{"unknown_entities", [](int i) { return "&" + name_of(i) + ";"; }},
        NamesCase{"entities_in_attribute_values",
                  [](int i) { return "<a href=\"?x&" + name_of(i) + "=1\"></a>"; }},
        NamesCase{"attributes_of_many_tags", [](int i) { return "<p " + name_of(i) + "></p>"; }}),
    lemma::test::TagName{});

TEST(DistinctNames, case_variants_of_an_entity_are_distinct) {
    // Entity names are compared as written; element names in lower case.
    std::string html = "<html><body><h4 class=\"text-uppercase\">КІТ</h4>";
    for (int i = 0; i < 40'000; ++i) {
        std::string name = "abcdefghijklmnop";
        for (int bit = 0; bit < 16; ++bit)
            if ((i >> bit) & 1) name[bit] = static_cast<char>(name[bit] - 'a' + 'A');
        html += "&" + name + ";";
    }
    html += "<h4 class=\"text-uppercase\">ПЕС</h4>";
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost), (LemmaList{"кіт"}));
    EXPECT_LT(cost.bytes_parsed, html.size() / 2);
}

TEST(ManyAttributes, attributes_that_cost_too_many_comparisons_end_the_page) {
    // 200 distinct names, each compared with those before it: ordinary enough
    // in one tag, but in thousands of tags, or over and over in one, they
    // would make the parser compare attributes about a billion times.
    std::string names;
    for (int i = 0; i < 200; ++i) names += " " + name_of(i);
    const std::string heading = "<h4 class=\"text-uppercase\">КІТ</h4>";
    std::string many_tags = "<html><body>" + heading;
    for (int i = 0; i < 5'000; ++i) many_tags += "<p" + names + ">";
    std::string one_tag = "<html><body>" + heading + "<p";
    for (int i = 0; i < 2'000; ++i) one_tag += names;
    one_tag += ">";
    for (auto html : {many_tags, one_tag}) {
        html += "<h4 class=\"text-uppercase\">ПЕС</h4>";
        PageReadCost cost;
        EXPECT_EQ(lemmas_from_html(html, &cost), (LemmaList{"кіт"}));
        EXPECT_LT(cost.bytes_parsed, html.size() / 2);
    }
}

// --- Reading as part of the lookup's wait --------------------------------------

/// A page of the two headings with `filler` between them.
std::string two_headings_around(const std::string& filler) {
    return "<html><body><h4 class=\"text-uppercase\">КІТ</h4>" + filler +
           "<h4 class=\"text-uppercase\">ПЕС</h4></body></html>";
}

std::string paragraphs(std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += "<p>Значення <b>слова</b> з <i>прикладами</i>.</p>\n";
    return out;
}

/// A steady clock that moves on by `step` each time it is read.
struct FakeClock {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    std::chrono::milliseconds step;
    std::chrono::steady_clock::time_point operator()() { return at += step; }
};

TEST(PageReading, the_hook_runs_between_pieces_while_the_page_is_read) {
    const std::string html = two_headings_around(paragraphs(1'000'000));
    PageReading reading;
    reading.clock = FakeClock{.step = std::chrono::milliseconds(10)};
    int calls = 0;
    reading.while_reading = [&] { ++calls; };
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost, reading), (LemmaList{"кіт", "пес"}));
    EXPECT_EQ(cost.bytes_parsed, html.size());
    EXPECT_FALSE(cost.out_of_time);
    // A megabyte is a couple of thousand pieces; at 10 ms a piece by that
    // clock, the hook is due every few of them.
    EXPECT_GE(calls, 200);
}

TEST(PageReading, an_exception_from_the_hook_ends_reading_and_passes_out) {
    const std::string html = two_headings_around(paragraphs(200'000));
    PageReading reading;
    reading.clock = FakeClock{.step = std::chrono::milliseconds(100)};
    int calls = 0;
    reading.while_reading = [&] {
        if (++calls == 3) throw std::runtime_error("from the hook");
    };
    EXPECT_THROW((void)lemmas_from_html(html, nullptr, reading), std::runtime_error);
    EXPECT_EQ(calls, 3);
    reading.while_reading = {};
    EXPECT_EQ(lemmas_from_html(html, nullptr, reading), (LemmaList{"кіт", "пес"}));
}

// Past a time limit the page is read as if it ended there: the lemmas before
// count, the rest of the page is not read.
struct TimeCase {
    const char* tag;
    PageReading (*reading)();
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.tag; }

class OutOfTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(OutOfTime, reading_stops_where_it_is_and_keeps_the_lemmas_before) {
    const std::string html = two_headings_around(paragraphs(2'000'000));
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost, GetParam().reading()), LemmaList{"кіт"});
    EXPECT_TRUE(cost.out_of_time);
    EXPECT_LT(cost.bytes_parsed, html.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, OutOfTime,
    ::testing::Values(TimeCase{"cpu_budget",
                               [] {
                                   // Each reading of the CPU clock finds a
                                   // millisecond more spent.
                                   PageReading reading;
                                   reading.cpu_budget = std::chrono::milliseconds(5);
                                   reading.cpu_clock = [t = std::chrono::nanoseconds{}]() mutable {
                                       return t += std::chrono::milliseconds(1);
                                   };
                                   return reading;
                               }},
                      TimeCase{"deadline",
                               [] {
                                   PageReading reading;
                                   FakeClock clock{.step = std::chrono::milliseconds(1)};
                                   reading.deadline = clock.at + std::chrono::milliseconds(50);
                                   reading.clock = clock;
                                   return reading;
                               }},
                      TimeCase{"deadline_already_passed",
                               [] {
                                   PageReading reading;
                                   reading.deadline = std::chrono::steady_clock::now();
                                   return reading;
                               }}),
    lemma::test::TagName{});

TEST(PageReading, the_hooks_own_time_is_not_reading_time) {
    // A hook that takes 10 ms of CPU, by the clock, at every call: reading
    // itself takes none, so the budget is never spent.
    const std::string html = two_headings_around(paragraphs(500'000));
    PageReading reading;
    std::chrono::nanoseconds cpu{};
    reading.cpu_budget = std::chrono::milliseconds(5);
    reading.cpu_clock = [&] { return cpu; };
    reading.clock = FakeClock{.step = std::chrono::milliseconds(20)};
    reading.while_reading = [&] { cpu += std::chrono::milliseconds(10); };
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost, reading), (LemmaList{"кіт", "пес"}));
    EXPECT_FALSE(cost.out_of_time);
}

// Hostile pages that escaped the other bounds: each ends where it turns
// hostile, with the lemmas before it, well before the time limits, which the
// clocks here never let run out.
struct HostileCase {
    const char* tag;
    std::string (*page)();
    std::size_t read_at_most;  // bytes of the page
    // The HTML5 tokenizer (libxml2 2.14 and later) words few errors and looks
    // entity names up at once: it reads such a page to its end as quickly as
    // an ordinary one.
    bool html5_reads_whole = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.tag; }

class HostilePage : public ::testing::TestWithParam<HostileCase> {};

PageReading timeless() {
    PageReading reading;
    reading.cpu_clock = [] { return std::chrono::nanoseconds{}; };
    return reading;
}

TEST_P(HostilePage, ends_where_it_turns_hostile) {
    const std::string html = GetParam().page();
    PageReadCost cost;
    const auto lemmas = lemmas_from_html(html, &cost, timeless());
    if (GetParam().html5_reads_whole && html5_tokenizer()) {
        EXPECT_EQ(lemmas, (LemmaList{"кіт", "пес"}));
        return;
    }
    EXPECT_EQ(lemmas, LemmaList{"кіт"});
    EXPECT_LE(cost.bytes_parsed, GetParam().read_at_most);
    EXPECT_GT(cost.bytes_parsed, 0U);
}

INSTANTIATE_TEST_SUITE_P(Pages, HostilePage,
                         ::testing::Values(HostileCase{"stray_end_tags_under_deep_nesting",
                                                       [] {
                                                           std::string filler = "<b><table>";
                                                           for (int i = 0; i < 248; ++i)
                                                               filler += "<span>";
                                                           while (filler.size() < 4'000'000)
                                                               filler += "</b>";
                                                           return two_headings_around(filler);
                                                       },
                                                       200'000},
                                           HostileCase{"references_to_undefined_entities",
                                                       [] {
                                                           std::string filler;
                                                           while (filler.size() < 4'000'000)
                                                               filler += "&zz;";
                                                           return two_headings_around(filler);
                                                       },
                                                       1'000'000, true},
                                           HostileCase{
                                               "parser_errors_only",
                                               [] {
                                                   // Letters a public identifier may not hold: an
                                                   // error each.
                                                   std::string filler = "<!DOCTYPE html PUBLIC \"";
                                                   while (filler.size() < 4'000'000)
                                                       filler += "кіт";
                                                   return two_headings_around(filler + "\">");
                                               },
                                               2'000'000, true}),
                         lemma::test::TagName{});

TEST(HostilePage, deep_nesting_with_matching_end_tags_is_read_to_the_end) {
    // As deep as the stray end tags above, but every end tag closes the
    // innermost element: the parser finds it at once.
    std::string filler = "<b><table>";
    for (int i = 0; i < 240; ++i) filler += "<span>";
    while (filler.size() < 2'000'000) filler += "<i>x</i>";
    const std::string html = two_headings_around(filler);
    PageReadCost cost;
    EXPECT_EQ(lemmas_from_html(html, &cost, timeless()), (LemmaList{"кіт", "пес"}));
    EXPECT_EQ(cost.bytes_parsed, html.size());
}

}  // namespace
}  // namespace lemma
