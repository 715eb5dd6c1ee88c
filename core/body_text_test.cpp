// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Decoding a response body: which charset is read, and that whatever the bytes
// are, the text is valid UTF-8 without NUL or a leading byte-order mark.
#include "body_text.h"

#include <gtest/gtest.h>

#include <string>

#include "page.h"
#include "strict_utf8.h"
#include "test_names.h"

namespace lemma {
namespace {

using test::is_strict_utf8;

const std::string FFFD = "\xEF\xBF\xBD";
const std::string NUL(1, '\0');

// Body decoding: the declared charset first, then what the bytes say, then UTF-8.
struct DecodeCase {
    const char* tag;
    std::string body;
    std::string content_type;
    std::string expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.tag; }

class DecodeBody : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeBody, gives_utf8) {
    const auto& c = GetParam();
    const auto text = decode_body(c.body, c.content_type).str();
    EXPECT_EQ(text, c.expected);
    EXPECT_TRUE(is_strict_utf8(text));
}

const std::string KIT_1251 = "\xEA\xB3\xF2";
const std::string KIT_KOI8U = "\xCB\xA6\xD4";

INSTANTIATE_TEST_SUITE_P(
    Declared, DecodeBody,
    ::testing::Values(
        DecodeCase{"windows_1251", KIT_1251, "text/html; charset=windows-1251", "кіт"},
        DecodeCase{"quoted_charset", KIT_1251, "text/html; charset=\"windows-1251\"", "кіт"},
        DecodeCase{"single_quoted_charset", KIT_1251, "text/html; charset='windows-1251'", "кіт"},
        DecodeCase{"upper_case_name_and_value", KIT_1251, "TEXT/HTML; CHARSET=WINDOWS-1251", "кіт"},
        DecodeCase{"spaces_around_equals", KIT_1251, "text/html ;  charset = windows-1251 ", "кіт"},
        DecodeCase{"after_other_parameters", KIT_1251,
                   "text/html; format=flowed; charset=windows-1251", "кіт"},
        DecodeCase{"alias_cp1251", KIT_1251, "text/html; charset=cp1251", "кіт"},
        DecodeCase{"koi8_u", KIT_KOI8U, "text/html; charset=koi8-u", "кіт"},
        // A quoted string is one value, whatever it holds.
        DecodeCase{"charset_text_inside_another_quoted_value", "кіт",
                   "text/html; foo=\"a;charset=koi8-u\"; charset=utf-8", "кіт"},
        DecodeCase{"escaped_quote_inside_another_quoted_value", "кіт",
                   "text/html; foo=\"x\\\";charset=koi8-u\"; charset=utf-8", "кіт"},
        DecodeCase{"escapes_in_quoted_charset", KIT_KOI8U, "text/html; charset=\"koi8\\-u\"",
                   "кіт"},
        DecodeCase{"header_beats_meta", "<meta charset=\"utf-8\">" + KIT_1251,
                   "text/html; charset=windows-1251", "<meta charset=\"utf-8\">кіт"},
        DecodeCase{"utf8_declared", "кіт", "text/html; charset=utf-8", "кіт"},
        DecodeCase{"utf8_invalid_bytes_replaced", "к\xFFт\xD0", "text/html; charset=UTF-8",
                   "к" + FFFD + "т" + FFFD},
        DecodeCase{"unknown_charset_read_as_utf8", "кіт", "text/html; charset=x-no-such-set",
                   "кіт"},
        // EA B3 is a cut-off three-byte sequence, F2 a cut-off four-byte one.
        DecodeCase{"unknown_charset_invalid_bytes", KIT_1251, "text/html; charset=x-no-such-set",
                   FFFD + FFFD},
        DecodeCase{"empty_body", "", "text/html; charset=windows-1251", ""}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(
    Undeclared, DecodeBody,
    ::testing::Values(
        DecodeCase{"no_header_utf8", "кіт", "", "кіт"},
        DecodeCase{"no_charset_parameter", "кіт", "text/html", "кіт"},
        DecodeCase{"empty_charset_parameter", "кіт", "text/html; charset=", "кіт"},
        DecodeCase{"invalid_utf8_replaced", "к\x80т", "text/html", "к" + FFFD + "т"},
        DecodeCase{"meta_charset", "<meta charset=\"windows-1251\">" + KIT_1251, "text/html",
                   "<meta charset=\"windows-1251\">кіт"},
        DecodeCase{"meta_charset_unquoted_upper", "<META CHARSET=KOI8-U>" + KIT_KOI8U, "",
                   "<META CHARSET=KOI8-U>кіт"},
        DecodeCase{
            "meta_http_equiv",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">" +
                KIT_1251,
            "text/html",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
            "кіт"},
        DecodeCase{"meta_unknown_charset", "<meta charset=\"nonsense\">к\xFF", "",
                   "<meta charset=\"nonsense\">к" + FFFD}),
    lemma::test::TagName{});

// A byte-order mark at the start decides over the header and <meta>, and is
// no part of the text.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, DecodeBody,
    ::testing::Values(DecodeCase{"utf8_over_declared_windows_1251", "\xEF\xBB\xBFкіт",
                                 "text/html; charset=windows-1251", "кіт"},
                      DecodeCase{"utf8_over_meta", "\xEF\xBB\xBF<meta charset=\"koi8-u\">кіт",
                                 "text/html", "<meta charset=\"koi8-u\">кіт"},
                      DecodeCase{"utf16le_over_declared_utf8",
                                 std::string("\xFF\xFE\x3A\x04\x56\x04\x42\x04", 8),
                                 "text/html; charset=utf-8", "кіт"},
                      DecodeCase{"utf16be_over_declared_windows_1251",
                                 std::string("\xFE\xFF\x04\x3A\x04\x56\x04\x42", 8),
                                 "text/html; charset=windows-1251", "кіт"},
                      // Anywhere else the same bytes are text of the declared charset.
                      DecodeCase{"utf8_mark_after_the_start", KIT_1251 + "\xEF\xBB\xBF",
                                 "text/html; charset=windows-1251", "кіт" + std::string("п»ї")}),
    lemma::test::TagName{});

TEST(DecodeBody, byte_order_marks_decide_without_a_declaration) {
    // The text after the mark comes out right, and the mark itself is gone.
    const std::string utf8_bom = "\xEF\xBB\xBF<p>кіт</p>";
    const std::string utf16le_bom = std::string("\xFF\xFE<\0p\0>\0\x3A\x04\x56\x04\x42\x04", 14);
    const std::string utf16be_bom = std::string("\xFE\xFF\0<\0p\0>\x04\x3A\x04\x56\x04\x42", 14);
    for (const auto* body : {&utf8_bom, &utf16le_bom, &utf16be_bom}) {
        const auto text = decode_body(*body, "text/html").str();
        EXPECT_TRUE(is_strict_utf8(text));
        EXPECT_NE(text.find("<p>кіт"), std::string::npos) << ::testing::PrintToString(text);
        EXPECT_TRUE(text.starts_with("<p>кіт")) << ::testing::PrintToString(text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Undecodable, DecodeBody,
    ::testing::Values(DecodeCase{"byte_without_a_character", "\xE1\xD2\xE2",
                                 "text/html; charset=windows-1253", "α" + FFFD + "β"},
                      DecodeCase{"unassigned_double_byte",
                                 "a\x85\x40"
                                 "b",
                                 "text/html; charset=shift_jis", "a" + FFFD + "b"},
                      DecodeCase{"double_byte_cut_off_at_end", "a\x81",
                                 "text/html; charset=shift_jis", "a" + FFFD},
                      DecodeCase{"odd_byte_of_utf16", std::string("<\0p\0>", 5),
                                 "text/html; charset=utf-16le", "<p" + FFFD}),
    lemma::test::TagName{});

TEST(DecodeBody, decoded_windows_1251_page_gives_its_headwords) {
    const std::string body =
        "<html><body><h4 class=\"text-uppercase\">\xCA\xB2\xD2</h4>"
        "<h4 class=\"text-uppercase\">\xA5\xC0\xCD\xCE\xCA</h4></body></html>";
    EXPECT_EQ(lemmas_from_html(decode_body(body, "text/html; charset=windows-1251")),
              (LemmaList{"кіт", "ґанок"}));
}

// NUL in any charset: one more character that is no text, U+FFFD, as an
// ill-formed byte is; the page reader's parser would take it for the end.
INSTANTIATE_TEST_SUITE_P(
    Nul, DecodeBody,
    ::testing::Values(DecodeCase{"utf8_declared", "к" + NUL + "т" + NUL, "text/html; charset=utf-8",
                                 "к" + FFFD + "т" + FFFD},
                      DecodeCase{"undeclared", NUL + NUL + "кіт", "", FFFD + FFFD + "кіт"},
                      DecodeCase{"beside_an_ill_formed_byte", "\xD0" + NUL, "", FFFD + FFFD},
                      DecodeCase{"windows_1251", NUL + KIT_1251 + NUL,
                                 "text/html; charset=windows-1251", FFFD + "кіт" + FFFD},
                      DecodeCase{"utf16", std::string("a\0\0\0b\0", 6),
                                 "text/html; charset=utf-16le", "a" + FFFD + "b"}),
    lemma::test::TagName{});

TEST(DecodeBody, long_body_in_a_charset_is_decoded_whole) {
    // Far longer than the buffer ICU decodes through, with a NUL and a
    // cut-off double byte on the way and at the end.
    std::string body;
    std::string expected;
    for (int i = 0; i < 40'000; ++i) {
        body += "a\x82\xA0";  // あ in Shift_JIS
        expected += "aあ";
        if (i % 9'999 == 0) {
            body += NUL;
            expected += FFFD;
        }
    }
    body += "\x82";
    expected += FFFD;
    EXPECT_EQ(decode_body(body, "text/html; charset=shift_jis").str(), expected);
}

TEST(BodyText, from_utf8_keeps_valid_text_and_repairs_the_rest) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"кіт <p>", "кіт <p>"},
        {"\xEF\xBB\xBFкіт", "кіт"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFк", "\xEF\xBB\xBFк"},  // only the first mark is no text
        {"к\xEF\xBB\xBF", "к\xEF\xBB\xBF"},
        {NUL, FFFD},
        {"\xE2\x80x" + NUL + "\xF0\x9F\x98", FFFD + "x" + FFFD + FFFD},
        {"\xED\xA0\x80", FFFD + FFFD + FFFD},  // a surrogate is no character
    };
    for (const auto& c : cases) {
        const auto text = BodyText::from_utf8(c.bytes).str();
        EXPECT_EQ(text, c.text) << ::testing::PrintToString(c.bytes);
        EXPECT_TRUE(is_strict_utf8(text));
    }
}

}  // namespace
}  // namespace lemma
