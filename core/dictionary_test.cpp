// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The lookup through libcurl, against a loopback HTTPS server with a throwaway
// CA (the tls_certs fixture), aimed there through LookupTarget.
#include "dictionary.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "compressed.h"
#include "curl_global.h"
#include "https_server.h"
#include "raw_tls_server.h"
#include "stdout_capture.h"
#include "strict_utf8.h"
#include "test_names.h"

namespace lemma {
namespace {

using test::ClosedPort;
using test::dictionary_page;
using test::HttpsServer;
using test::RawConnection;
using test::RawTlsServer;
using test::serve_dictionary;
using test::test_certs;

// --- The request line ------------------------------------------------------

struct EncodeCase {
    const char* tag;
    std::string word;
    std::string expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.tag; }

class FormEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FormEncode, encodes_the_query_value) {
    EXPECT_EQ(form_encode(GetParam().word), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormEncode,
    ::testing::Values(
        EncodeCase{"empty", "", ""}, EncodeCase{"letters_and_digits_kept", "AZaz09", "AZaz09"},
        EncodeCase{"four_marks_kept", "-_.~", "-_.~"}, EncodeCase{"space_is_plus", "a b", "a+b"},
        EncodeCase{"plus_is_escaped", "+", "%2B"},
        EncodeCase{"ampersand_and_equals", "a&b=c", "a%26b%3Dc"}, EncodeCase{"percent", "%", "%25"},
        EncodeCase{"solidus", "/", "%2F"}, EncodeCase{"query_and_fragment_marks", "?#", "%3F%23"},
        EncodeCase{"marks_other_encoders_keep", "*!'()", "%2A%21%27%28%29"},
        EncodeCase{"cyrillic_bytes_upper_hex", "кіт", "%D0%BA%D1%96%D1%82"},
        EncodeCase{"modifier_apostrophe", "пʼять", "%D0%BF%CA%BC%D1%8F%D1%82%D1%8C"},
        EncodeCase{"control_and_high_bytes", std::string("\0\n\xFF", 3), "%00%0A%FF"}),
    lemma::test::TagName{});

TEST(LookupUrl, is_the_search_page_with_one_swrd_parameter) {
    EXPECT_EQ(lookup_url("https://localhost:8443", "кіт пес"),
              "https://localhost:8443/index.php?swrd=%D0%BA%D1%96%D1%82+%D0%BF%D0%B5%D1%81");
    EXPECT_EQ(lookup_url("https://example.invalid", "a&swrd=b"),
              "https://example.invalid/index.php?swrd=a%26swrd%3Db");
}

TEST(LookupTarget, built_in_target_is_the_dictionary_site_with_the_default_limits) {
    const auto target = LookupTarget::built_in();
    EXPECT_EQ(target.base_url, "https://" + std::string(DICT_SITE));
    EXPECT_EQ(target.user_agent, UA);
    EXPECT_EQ(target.connect_timeout, std::chrono::seconds(12));
    EXPECT_EQ(target.read_timeout, std::chrono::seconds(12));
    EXPECT_EQ(target.total_timeout, std::chrono::seconds(60));
    EXPECT_EQ(target.max_body_bytes, MAX_BODY_BYTES);
    EXPECT_EQ(target.max_received_bytes, MAX_RECEIVED_BYTES);
    EXPECT_FALSE(target.while_waiting);
}

// --- Lookups over the network ----------------------------------------------

struct Outcome {
    LemmaList lemmas;
    std::vector<std::string> lines;               // what the lookup wrote to standard output
    std::string output;                           // the same, as written
    LookupFailure failure = LookupFailure::none;  // which failure, when one was reported
};

Outcome lookup(std::string_view word, const LookupTarget& target) {
    test::StdoutCapture capture;
    LookupFailure failure = LookupFailure::none;
    auto lemmas = fetch_lemmas_from_dictionary(word, target, &failure);
    std::string output = capture.text();
    auto lines = test::lines_of(output);
    return Outcome{std::move(lemmas), std::move(lines), std::move(output), failure};
}

LookupTarget target_for(const std::string& base_url) {
    LookupTarget target;
    target.base_url = base_url;
    target.ca_file = test_certs().ca;
    // Loopback answers in milliseconds; short limits keep the stall cases
    // short.
    target.connect_timeout = std::chrono::seconds(5);
    target.read_timeout = std::chrono::seconds(1);
    // Past every case that must succeed, short of the servers' own lifetimes.
    target.total_timeout = std::chrono::seconds(20);
    return target;
}

::testing::AssertionResult is_one_failure_line(const Outcome& outcome) {
    if (!outcome.lemmas.empty())
        return ::testing::AssertionFailure()
               << "lemmas: " << ::testing::PrintToString(outcome.lemmas);
    if (outcome.lines.size() != 1)
        return ::testing::AssertionFailure()
               << "expected one line, got " << ::testing::PrintToString(outcome.lines);
    const std::string& line = outcome.lines.front();
    if (!line.starts_with("HTTP error: ") || line.size() == std::string("HTTP error: ").size())
        return ::testing::AssertionFailure() << "line: " << line;
    return ::testing::AssertionSuccess();
}

class Lookup : public ::testing::Test {
protected:
    LookupTarget target() const { return target_for(server.base_url()); }

    HttpsServer server;
};

TEST_F(Lookup, homograph_page_gives_each_headword_once_in_page_order) {
    serve_dictionary(server, {{"коси", {"КОСА", "КОСА 2", "КОСИТИ"}}});
    server.start();
    const auto outcome = lookup("коси", target());
    EXPECT_EQ(outcome.lemmas, (LemmaList{"коса", "косити"}));
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
}

TEST_F(Lookup, page_without_headings_is_empty_and_silent) {
    serve_dictionary(server, {{"коси", {"КОСА"}}});
    server.start();
    const auto outcome = lookup("абвгд", target());
    EXPECT_TRUE(outcome.lemmas.empty());
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Lookup, request_carries_user_agent_offered_codings_and_form_encoded_word) {
    serve_dictionary(server, {});
    server.start();
    lookup("кіт пес", target());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/index.php");
    EXPECT_EQ(seen[0].raw_target, "/index.php?swrd=%D0%BA%D1%96%D1%82+%D0%BF%D0%B5%D1%81");
    EXPECT_EQ(seen[0].swrd, "кіт пес");
    EXPECT_EQ(seen[0].user_agent, IS_MAC ? "Mozilla/5.0 (Macintosh; Intel Mac OS X) Marovik/1.5"
                                         : "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Marovik/1.5");
    EXPECT_EQ(seen[0].accept_encoding, "gzip, deflate");
}

TEST_F(Lookup, reserved_characters_reach_the_server_as_one_value) {
    serve_dictionary(server, {});
    server.start();
    const std::string word = "a+b&swrd=c/d%e f";
    lookup(word, target());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].raw_target, "/index.php?swrd=a%2Bb%26swrd%3Dc%2Fd%25e+f");
    EXPECT_EQ(seen[0].swrd, word);
}

TEST_F(Lookup, each_lookup_is_a_fresh_connection_without_cookies) {
    struct Seen {
        std::string cookie;
        int remote_port;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    server.on_get("/index.php", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            seen.push_back({request.get_header_value("Cookie"), request.remote_port});
        }
        response.set_header("Set-Cookie", "session=42; Path=/");
        response.set_content(dictionary_page({"КІТ"}), "text/html; charset=utf-8");
    });
    server.start();
    const auto target = this->target();
    EXPECT_EQ(lookup("кота", target).lemmas, LemmaList{"кіт"});
    EXPECT_EQ(lookup("кота", target).lemmas, LemmaList{"кіт"});
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].cookie, "");
    EXPECT_NE(seen[0].remote_port, seen[1].remote_port);
}

class FailingStatus : public Lookup, public ::testing::WithParamInterface<int> {};

TEST_P(FailingStatus, is_empty_with_one_error_line_and_the_page_unread) {
    const int status = GetParam();
    server.on_get("/index.php", [status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        // An error page that looks like a result must still not be read.
        response.set_content(dictionary_page({"КІТ"}), "text/html; charset=utf-8");
    });
    server.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target())));
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailingStatus, ::testing::Values(400, 404, 500, 503, 599));

TEST(LookupFailure, refused_connection_is_empty_with_one_error_line) {
    const ClosedPort closed;
    EXPECT_TRUE(is_one_failure_line(
        lookup("кота", target_for("https://127.0.0.1:" + std::to_string(closed.port())))));
}

TEST(LookupFailure, untrusted_certificate_is_refused_before_any_request) {
    HttpsServer untrusted(/*untrusted_certificate=*/true);
    serve_dictionary(untrusted, {{"кота", {"КІТ"}}});
    untrusted.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target_for(untrusted.base_url()))));
    EXPECT_TRUE(untrusted.requests().empty());
}

class Redirect : public Lookup, public ::testing::WithParamInterface<int> {};

TEST_P(Redirect, is_followed_and_the_final_page_read) {
    const int status = GetParam();
    server.on_get(
        "/index.php", [status](const httplib::Request& request, httplib::Response& response) {
            response.set_content(dictionary_page({"ПОМИЛКА"}), "text/html; charset=utf-8");
            response.set_redirect("/search/?swrd=" + form_encode(request.get_param_value("swrd")),
                                  status);
        });
    server.on_get("/search/", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(dictionary_page({"КІТ", request.get_param_value("swrd")}),
                             "text/html; charset=utf-8");
    });
    server.start();
    const auto outcome = lookup("кота", target());
    EXPECT_EQ(outcome.lemmas, (LemmaList{"кіт", "кота"}));
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/search/");
}

INSTANTIATE_TEST_SUITE_P(Statuses, Redirect, ::testing::Values(301, 302, 303, 307, 308));

TEST_F(Lookup, redirect_loop_is_a_failure) {
    server.on_get("/index.php", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/index.php?swrd=again", 302);
    });
    server.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target())));
    EXPECT_GT(server.requests().size(), 1u);
}

// The stalling handlers would give up by themselves after a minute; the
// lookup must have given up long before (expired_stalls() == 0).
TEST_F(Lookup, server_silent_before_headers_times_out) {
    server.on_get("/index.php", server.stall_before_headers());
    server.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target())));
    EXPECT_EQ(server.expired_stalls(), 0);
}

TEST_F(Lookup, server_stalling_mid_page_times_out_without_partial_lemmas) {
    // What does arrive holds a heading; a cut-off page is a failed request.
    server.on_get("/index.php", server.stall_mid_body(dictionary_page({"КІТ"}).substr(0, 2500)));
    server.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target())));
    EXPECT_EQ(server.expired_stalls(), 0);
}

TEST_F(Lookup, slow_but_steady_page_is_not_cut_off) {
    // The read limit is about silence: this page takes about three times the
    // limit to arrive (well inside the whole lookup's) but is never silent for
    // long.
    const auto pause = std::chrono::milliseconds(250);
    const int pieces = static_cast<int>(3 * target_for("").read_timeout / pause);
    server.on_get("/index.php", server.trickle(dictionary_page({"КІТ"}), pieces, pause));
    server.start();
    const auto outcome = lookup("кота", target());
    EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
}

TEST_F(Lookup, slower_than_a_byte_a_second_is_not_cut_off_while_bytes_keep_coming) {
    // Four bytes 1.2 s apart, then the rest: under a byte a second, but never
    // a silence as long as the 2 s read limit.
    server.on_get("/index.php",
                  server.drip(dictionary_page({"КІТ"}), 4, std::chrono::milliseconds(1200)));
    server.start();
    auto t = target();
    t.read_timeout = std::chrono::seconds(2);
    const auto outcome = lookup("кота", t);
    EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
}

TEST_F(Lookup, silence_after_a_fast_start_times_out) {
    // Half the page at once, then 3 s of nothing against a 1 s limit.
    const std::string page = dictionary_page({"КІТ"});
    server.on_get("/index.php",
                  server.pause_mid_body(page, page.size() / 2, std::chrono::seconds(3)));
    server.start();
    const auto outcome = lookup("кота", target());
    ASSERT_TRUE(is_one_failure_line(outcome));
    // libcurl's words for a timeout, with what had arrived.
    const std::string& line = outcome.lines.front();
    EXPECT_TRUE(line.starts_with("HTTP error: Operation timed out after ")) << line;
    EXPECT_TRUE(
        line.ends_with(" milliseconds with " + std::to_string(page.size() / 2) + " bytes received"))
        << line;
}

// Bodies past the bound, however they come: a failed request, and the
// transfer ends there instead of growing the process.
TEST_F(Lookup, endless_body_is_a_failure_at_the_bound) {
    constexpr std::size_t server_limit = 8 * MAX_BODY_BYTES;
    server.on_get("/index.php", server.endless_body(server_limit));
    server.start();
    const auto outcome = lookup("кота", target());
    ASSERT_TRUE(is_one_failure_line(outcome));
    // Found by libcurl itself on some versions, by the program on others.
    EXPECT_EQ(outcome.failure, LookupFailure::body_too_large) << outcome.lines.front();
    EXPECT_LT(server.endless_bytes_sent(), server_limit);
}

std::string page_of_size(std::size_t size) {
    std::string page = "<html><body><h4 class=\"text-uppercase\">КІТ</h4>";
    while (page.size() < size) page += "<p>Значення слова з прикладами вживання.</p>\n";
    return page;
}

TEST_F(Lookup, declared_length_past_the_bound_is_a_failure) {
    const std::string page = page_of_size(MAX_BODY_BYTES + 1);
    server.on_get("/index.php", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html; charset=utf-8");
    });
    server.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target())));
}

// The request offers compressed content codings but no transfer coding, so a
// compressed transfer coding is refused, small or a bomb, on every libcurl
// version.
class UnaskedTransferCoding : public Lookup, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(UnaskedTransferCoding, is_a_failure) {
    server.on_get("/index.php", server.gzip_transfer_encoding(page_of_size(GetParam())));
    server.start();
    const auto outcome = lookup("кота", target());
    ASSERT_TRUE(is_one_failure_line(outcome));
    EXPECT_EQ(outcome.failure, LookupFailure::unoffered_coding) << outcome.lines.front();
}

// An ordinary page, and some 30 KB on the wire that decode past 8 MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, UnaskedTransferCoding,
                         ::testing::Values(std::size_t{1000}, MAX_BODY_BYTES + 1));

TEST_F(Lookup, redirect_to_plain_http_is_a_failure_and_never_followed) {
    test::PlainHttpServer plain;
    plain.serve(dictionary_page({"КІТ"}));
    plain.start();
    const std::string location = plain.base_url() + "/index.php?swrd=x";
    server.on_get("/index.php", [location](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(location, 302);
    });
    server.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target())));
    EXPECT_EQ(plain.requests(), 0);
}

TEST(LookupFailure, plain_http_target_is_refused_before_any_request) {
    test::PlainHttpServer plain;
    plain.serve(dictionary_page({"КІТ"}));
    plain.start();
    EXPECT_TRUE(is_one_failure_line(lookup("кота", target_for(plain.base_url()))));
    EXPECT_EQ(plain.requests(), 0);
}

// A 200 answer whose character set is odd: decoded as well as can be, read,
// never reported as a failed request.
struct CharsetCase {
    const char* tag;
    std::optional<std::string> content_type;  // nothing: no Content-Type header at all
    std::string body;
    std::optional<LemmaList> expected;  // nothing: any valid result will do
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.tag; }

class PageCharset : public Lookup, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(PageCharset, is_decoded_and_read_without_an_error_line) {
    const auto& c = GetParam();
    server.on_get("/index.php", [&c](const httplib::Request&, httplib::Response& response) {
        response.body = c.body;
        if (c.content_type) response.set_header("Content-Type", *c.content_type);
    });
    server.start();
    const auto outcome = lookup("кота", target());
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    if (c.expected) {
        EXPECT_EQ(outcome.lemmas, *c.expected);
    }
    for (const auto& lemma : outcome.lemmas) EXPECT_TRUE(test::is_strict_utf8(lemma));
}

const std::string HEADING_1251 =
    "<html><body><h4 class=\"text-uppercase\">\xCA\xB2\xD2</h4></body></html>";
const std::string HEADING_UTF8 = "<html><body><h4 class=\"text-uppercase\">КІТ</h4></body></html>";

INSTANTIATE_TEST_SUITE_P(
    Table, PageCharset,
    ::testing::Values(
        CharsetCase{"windows_1251_by_content_type", "text/html; charset=windows-1251",
                    "<meta charset=\"utf-8\">" + HEADING_1251, LemmaList{"кіт"}},
        CharsetCase{"quoted_upper_case_charset", "text/html; Charset=\"KOI8-U\"",
                    "<html><body><h4 class=\"text-uppercase\">\xEB\xB6\xF4</h4></body></html>",
                    LemmaList{"кіт"}},
        CharsetCase{"unknown_charset_name", "text/html; charset=x-martian-7", HEADING_UTF8,
                    LemmaList{"кіт"}},
        CharsetCase{"charset_text_inside_a_quoted_parameter",
                    "text/html; foo=\"a;charset=koi8-u\"; charset=utf-8", HEADING_UTF8,
                    LemmaList{"кіт"}},
        CharsetCase{"empty_charset_value", "text/html; charset=\"\"", HEADING_UTF8,
                    LemmaList{"кіт"}},
        CharsetCase{"no_content_type_header", std::nullopt, HEADING_UTF8, LemmaList{"кіт"}},
        CharsetCase{"not_html_at_all", "application/octet-stream", HEADING_UTF8, LemmaList{"кіт"}},
        CharsetCase{"utf16_claimed_for_utf8_bytes", "text/html; charset=utf-16", HEADING_UTF8,
                    std::nullopt},
        CharsetCase{"utf8_claimed_for_1251_bytes", "text/html; charset=utf-8", HEADING_1251,
                    LemmaList{}},
        // The page's own byte-order mark over the server's claim.
        CharsetCase{"utf8_byte_order_mark_over_declared_windows_1251",
                    "text/html; charset=windows-1251", "\xEF\xBB\xBF" + HEADING_UTF8,
                    LemmaList{"кіт"}}),
    lemma::test::TagName{});

// --- Answers no well-behaved server sends (a raw TLS server) ---------------

const std::string PAGE = dictionary_page({"КІТ"});
const std::string UTF8_TYPE = "Content-Type: text/html; charset=utf-8\r\n";

std::string length_of(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n";
}

/// A status line, header fields (each ending in CRLF), the blank line, a body.
std::string answer(const std::string& status, const std::string& fields, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + fields + "\r\n" + body;
}

std::string hex(std::size_t n) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n, 16).ptr;
    return std::string(buffer, end);
}

const std::string CHUNKED = "Transfer-Encoding: chunked\r\n";
constexpr std::chrono::milliseconds GAP{300};  // well inside the tests' 1 s read limit

struct RawCase {
    const char* tag;
    RawTlsServer::Script script;
    std::optional<LemmaList> expected;  // nothing: a failed request
    // With libcurl's Schannel backend (the Windows build) the case is a failed
    // request instead; each such case says why.
    bool fails_with_schannel = false;
};

RawCase fails_with_schannel(RawCase c) {
    c.fails_with_schannel = true;
    return c;
}

bool tls_is_schannel() {
    const char* backend = curl_version_info(CURLVERSION_NOW)->ssl_version;
    return backend != nullptr && std::string_view(backend).starts_with("Schannel");
}

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.tag; }

class RawAnswer : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawAnswer, is_read_or_one_failure_line) {
    RawTlsServer server(GetParam().script);
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    if (GetParam().expected && !(GetParam().fails_with_schannel && tls_is_schannel())) {
        EXPECT_EQ(outcome.lemmas, *GetParam().expected);
        EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    } else {
        EXPECT_TRUE(is_one_failure_line(outcome));
    }
}

RawCase sends(const char* tag, std::string bytes, std::optional<LemmaList> expected) {
    return RawCase{tag, [bytes](RawConnection& c) { c.send(bytes); }, std::move(expected)};
}

const std::string KOI8_PAGE =
    "<html><body><h4 class=\"text-uppercase\">\xEB\xB6\xF4</h4></body></html>";

/// A redirect to the search page again, then `final_answer` on the next connection.
RawTlsServer::Script redirect_then(std::string redirect, std::string final_answer) {
    return [redirect, final_answer](RawConnection& c) {
        c.send(c.index() == 0 ? redirect : final_answer);
    };
}

INSTANTIATE_TEST_SUITE_P(
    HeaderSection, RawAnswer,
    ::testing::Values(
        sends("cut_after_the_status_line", "HTTP/1.1 200 OK\r\n", std::nullopt),
        sends("cut_after_one_field", "HTTP/1.1 200 OK\r\n" + UTF8_TYPE, std::nullopt),
        sends("cut_inside_a_field", "HTTP/1.1 200 OK\r\nContent-Ty", std::nullopt),
        // A complete header section and no body is an empty page, not a failure.
        // Schannel (as Wine has it, at least) takes the end of a body that runs
        // to the end of the connection for a connection cut without
        // close_notify, though the server sends one: one failure line, which
        // keeps the contract as well.
        fails_with_schannel(sends("complete_section_then_close", answer("200 OK", UTF8_TYPE, ""),
                                  LemmaList{})),
        sends("conflicting_content_length_fields",
              answer("200 OK", UTF8_TYPE + length_of(PAGE) + "Content-Length: 5\r\n", PAGE),
              std::nullopt),
        sends("conflicting_content_length_list",
              answer("200 OK",
                     UTF8_TYPE + "Content-Length: " + std::to_string(PAGE.size()) + ", 5\r\n",
                     PAGE),
              std::nullopt),
        sends("repeated_equal_content_length",
              answer("200 OK", UTF8_TYPE + length_of(PAGE) + length_of(PAGE), PAGE),
              LemmaList{"кіт"})),
    lemma::test::TagName{});

// Only the final response's Content-Type names the page's charset.
INSTANTIATE_TEST_SUITE_P(
    Charset, RawAnswer,
    ::testing::Values(
        sends("of_early_hints_is_not_used",
              answer("103 Early Hints",
                     "Content-Type: text/html; charset=utf-16\r\nLink: </s.css>; rel=preload\r\n",
                     "") +
                  answer("200 OK", length_of(PAGE), PAGE),
              LemmaList{"кіт"}),
        RawCase{"of_a_redirect_is_not_used",
                redirect_then(answer("302 Found",
                                     "Location: /index.php?swrd=x\r\nContent-Type: text/html; "
                                     "charset=utf-16\r\nContent-Length: 0\r\nConnection: close\r\n",
                                     ""),
                              answer("200 OK", length_of(PAGE), PAGE)),
                LemmaList{"кіт"}},
        sends("of_the_final_answer_after_early_hints_is_used",
              answer("103 Early Hints", "Link: </s.css>; rel=preload\r\n", "") +
                  answer("200 OK",
                         "Content-Type: text/html; charset=koi8-u\r\n" + length_of(KOI8_PAGE),
                         KOI8_PAGE),
              LemmaList{"кіт"})),
    lemma::test::TagName{});

// The read limit restarts on every byte from the server, whatever libcurl does
// with it; none of these is ever silent for the 1 s limit, all take longer.
// libcurl shows each TLS record as it arrives with its OpenSSL backend only:
// with Schannel the limit restarts on each complete header line and on body
// bytes, so a header line dripped over more than the limit times out there.
// Slower than promised, never a hang.
INSTANTIATE_TEST_SUITE_P(
    ReadLimit, RawAnswer,
    ::testing::Values(
        fails_with_schannel(RawCase{"header_line_one_byte_at_a_time",
                                    [](RawConnection& c) {
                                        c.send("HTTP/1.1 200 OK\r\n") && c.pause(GAP) &&
                                            c.drip("X-Slow: 1\r\n", GAP) && c.pause(GAP) &&
                                            c.send(UTF8_TYPE + length_of(PAGE) + "\r\n" + PAGE);
                                    },
                                    LemmaList{"кіт"}}),
        // A redirect's body is read (the connection is kept) and dropped.
        RawCase{"redirect_body_a_byte_at_a_time",
                [](RawConnection& c) {
                    c.send(answer("301 Moved Permanently",
                                  "Location: /index.php?swrd=x\r\nContent-Length: 8\r\n", "")) &&
                        c.pause(GAP) && c.drip("01234567", GAP) && c.next_request() &&
                        c.send(answer("200 OK", UTF8_TYPE + length_of(PAGE), PAGE));
                },
                LemmaList{"кіт"}},
        RawCase{"chunk_extension_one_byte_at_a_time",
                [](RawConnection& c) {
                    c.send(answer("200 OK", UTF8_TYPE + CHUNKED, "") + hex(PAGE.size())) &&
                        c.pause(GAP) && c.drip(";ext=012", GAP) && c.pause(GAP) &&
                        c.send("\r\n" + PAGE + "\r\n0\r\n\r\n");
                },
                LemmaList{"кіт"}},
        // And silence is still silence, inside a header section too.
        RawCase{"silent_inside_the_header_section",
                [](RawConnection& c) {
                    c.send("HTTP/1.1 200 OK\r\n") && c.pause(std::chrono::seconds(3)) &&
                        c.send(UTF8_TYPE + length_of(PAGE) + "\r\n" + PAGE);
                },
                std::nullopt}),
    lemma::test::TagName{});

// Header fields without end, before the body or as trailers after its last
// chunk: the request fails at the bound, and the server is not read to its own
// limit.
class HeaderFlood : public ::testing::TestWithParam<bool> {};

TEST_P(HeaderFlood, fails_at_the_bound) {
    const bool trailers = GetParam();
    constexpr std::size_t server_limit = 32 * 1024 * 1024;
    RawTlsServer server([trailers](RawConnection& c) {
        std::string head = answer("200 OK", UTF8_TYPE + CHUNKED, "");
        if (trailers) {
            head += hex(PAGE.size()) + "\r\n" + PAGE + "\r\n0\r\n";
        } else {
            head.resize(head.size() - 2);  // the blank line never comes
        }
        const std::string field = "X-Filler: " + std::string(1000, 'a') + "\r\n";
        if (!c.send(head)) return;
        for (std::size_t sent = 0; sent < server_limit && c.send(field);) sent += field.size();
    });
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    ASSERT_TRUE(is_one_failure_line(outcome));
    EXPECT_EQ(outcome.lines.front(), "HTTP error: the answer's header fields and trailers exceed " +
                                         std::to_string(MAX_HEADER_BYTES) + " bytes");
    EXPECT_LT(server.bytes_sent(), server_limit);
}

INSTANTIATE_TEST_SUITE_P(Where, HeaderFlood, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& where) {
                             return where.param ? "trailers" : "header_section";
                         });

// --- Compressed answers ----------------------------------------------------

// The request offers gzip and deflate; an answer in either is read as its
// decoded page, and anything else in the way of a content coding is one
// failure line, never a page read as if it were not coded.
struct CodingCase {
    const char* tag;
    std::string fields;                 // header fields after the status line, each ending in CRLF
    std::string body;                   // as it goes out
    std::optional<LemmaList> expected;  // nothing: a failed request of kind `failure`
    LookupFailure failure = LookupFailure::none;
};

void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.tag; }

class ContentCoding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(ContentCoding, is_decoded_or_one_failure_line) {
    const auto& c = GetParam();
    RawTlsServer server(
        [&c](RawConnection& connection) { connection.send(answer("200 OK", c.fields, c.body)); });
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    if (c.expected) {
        EXPECT_EQ(outcome.lemmas, *c.expected);
        EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    } else {
        ASSERT_TRUE(is_one_failure_line(outcome));
        EXPECT_EQ(outcome.failure, c.failure) << outcome.lines.front();
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\r\nAccept-Encoding: gzip, deflate\r\n"), std::string::npos)
        << requests[0];
}

/// A 200 answer of `body` under "Content-Encoding: `coding`", with its length.
CodingCase coded(const char* tag, const std::string& coding, const std::string& body,
                 std::optional<LemmaList> expected, LookupFailure failure = LookupFailure::none) {
    return {tag, UTF8_TYPE + "Content-Encoding: " + coding + "\r\n" + length_of(body), body,
            std::move(expected), failure};
}

const std::string GZIP_PAGE = test::gzip(PAGE);

/// The gzip header of GZIP_PAGE, then bytes that are no deflate data.
std::string corrupt_gzip() {
    std::string bytes = GZIP_PAGE;
    std::fill(bytes.begin() + 10, bytes.end(), '\xFF');
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Offered, ContentCoding,
    ::testing::Values(
        coded("gzip", "gzip", GZIP_PAGE, LemmaList{"кіт"}),
        coded("deflate", "deflate", test::zlib_deflate(PAGE), LemmaList{"кіт"}),
        coded("name_in_capitals", "GZIP", GZIP_PAGE, LemmaList{"кіт"}),
        coded("identity", "identity", PAGE, LemmaList{"кіт"}),
        CodingCase{"gzip_in_chunks", UTF8_TYPE + "Content-Encoding: gzip\r\n" + CHUNKED,
                   hex(10) + "\r\n" + GZIP_PAGE.substr(0, 10) + "\r\n" +
                       hex(GZIP_PAGE.size() - 10) + "\r\n" + GZIP_PAGE.substr(10) + "\r\n0\r\n\r\n",
                   LemmaList{"кіт"}},
        // The charset applies to the decoded page.
        CodingCase{"gzip_of_a_koi8_u_page",
                   "Content-Type: text/html; charset=koi8-u\r\nContent-Encoding: gzip\r\n" +
                       length_of(test::gzip(KOI8_PAGE)),
                   test::gzip(KOI8_PAGE), LemmaList{"кіт"}}),
    lemma::test::TagName{});

INSTANTIATE_TEST_SUITE_P(Undecodable, ContentCoding,
                         ::testing::Values(coded("corrupt_gzip", "gzip", corrupt_gzip(),
                                                 std::nullopt, LookupFailure::undecodable_body),
                                           coded("plain_page_called_gzip", "gzip", PAGE,
                                                 std::nullopt, LookupFailure::undecodable_body),
                                           coded("plain_page_called_deflate", "deflate", PAGE,
                                                 std::nullopt, LookupFailure::undecodable_body),
                                           // The page whole, its checksum wrong.
                                           coded("gzip_with_a_wrong_checksum", "gzip",
                                                 GZIP_PAGE.substr(0, GZIP_PAGE.size() - 8) +
                                                     std::string(8, 'x'),
                                                 std::nullopt, LookupFailure::undecodable_body)),
                         lemma::test::TagName{});

// Codings some libcurl builds decode and others do not; the request offers
// none of them.
INSTANTIATE_TEST_SUITE_P(
    Unoffered, ContentCoding,
    ::testing::Values(
        coded("brotli", "br", std::string("\x1B\x2F\x00\x00\x24\x0B\x96\x33", 8), std::nullopt,
              LookupFailure::unoffered_coding),
        coded("zstd", "zstd", std::string("\x28\xB5\x2F\xFD\x04\x00\x01\x00\x00", 9), std::nullopt,
              LookupFailure::unoffered_coding),
        coded("x_gzip", "x-gzip", GZIP_PAGE, std::nullopt, LookupFailure::unoffered_coding),
        coded("compress", "compress", PAGE, std::nullopt, LookupFailure::unoffered_coding),
        coded("gzip_then_brotli", "gzip, br", GZIP_PAGE, std::nullopt,
              LookupFailure::unoffered_coding),
        CodingCase{
            "in_a_second_field",
            UTF8_TYPE + "Content-Encoding: gzip\r\nContent-Encoding: br\r\n" + length_of(GZIP_PAGE),
            GZIP_PAGE, std::nullopt, LookupFailure::unoffered_coding}),
    lemma::test::TagName{});

/// `body` of exactly `size` bytes: the page with one heading, padded.
std::string page_of_exactly(std::size_t size) {
    std::string page = page_of_size(size);
    page.resize(size, ' ');
    return page;
}

// The body bound counts the page as decoded: a few KB on the wire that decode
// to one byte past it are a failure, exactly at it a page.
TEST(DecodedBound, counts_the_decoded_page) {
    for (const std::size_t size : {MAX_BODY_BYTES, MAX_BODY_BYTES + 1}) {
        SCOPED_TRACE(size);
        const std::string compressed = test::gzip(page_of_exactly(size));
        ASSERT_LT(compressed.size(), MAX_BODY_BYTES / 64);
        RawTlsServer server([&compressed](RawConnection& c) {
            c.send(answer("200 OK",
                          UTF8_TYPE + "Content-Encoding: gzip\r\n" + length_of(compressed),
                          compressed));
        });
        server.start();
        const auto outcome = lookup("кота", target_for(server.base_url()));
        if (size <= MAX_BODY_BYTES) {
            EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
            EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
        } else {
            ASSERT_TRUE(is_one_failure_line(outcome));
            EXPECT_EQ(outcome.failure, LookupFailure::body_too_large) << outcome.lines.front();
        }
    }
}

// Some 64 KB that decode to 64 MiB: the lookup ends at the decoded bound.
TEST(DecodedBound, ends_a_decompression_bomb_at_the_bound) {
    const std::string bomb = test::gzip(std::string(64 * 1024 * 1024, ' '));
    RawTlsServer server([&bomb](RawConnection& c) {
        c.send(answer("200 OK", UTF8_TYPE + "Content-Encoding: gzip\r\n" + length_of(bomb), bomb));
    });
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    ASSERT_TRUE(is_one_failure_line(outcome));
    EXPECT_EQ(outcome.failure, LookupFailure::body_too_large) << outcome.lines.front();
}

// --- Redirects: which statuses, and what a Location may be ----------------

const std::string OTHER_PAGE = dictionary_page({"ПОМИЛКА"});

/// `first` on the first connection; OTHER_PAGE on any later one.
RawTlsServer::Script first_then_other(std::string first) {
    return [first](RawConnection& c) {
        c.send(c.index() == 0 ? first
                              : answer("200 OK", UTF8_TYPE + length_of(OTHER_PAGE), OTHER_PAGE));
    };
}

// Only 301, 302, 303, 307 and 308 redirect (the Redirect suite above); any
// other 3xx is an answer like a 200: its page is read, its Location is not
// followed.
struct StatusCase {
    const char* tag;
    std::string status;
    std::string body;
    LemmaList expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.tag; }

class NotARedirect : public ::testing::TestWithParam<StatusCase> {};

TEST_P(NotARedirect, is_read_as_the_page_and_its_location_not_followed) {
    const auto& c = GetParam();
    RawTlsServer server(first_then_other(answer(
        c.status,
        UTF8_TYPE + "Location: /index.php?swrd=x\r\n" + length_of(c.body) + "Connection: close\r\n",
        c.body)));
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    EXPECT_EQ(outcome.lemmas, c.expected);
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    EXPECT_EQ(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, NotARedirect,
    ::testing::Values(StatusCase{"multiple_choices_300", "300 Multiple Choices", PAGE, {"кіт"}},
                      StatusCase{"use_proxy_305", "305 Use Proxy", PAGE, {"кіт"}},
                      StatusCase{"unused_306", "306 Switch Proxy", PAGE, {"кіт"}},
                      StatusCase{"unknown_399", "399 Unknown", PAGE, {"кіт"}},
                      // A 304 has no body, whatever its fields say.
                      StatusCase{"not_modified_304", "304 Not Modified", "", {}}),
    lemma::test::TagName{});

// A redirect whose Location cannot be followed: one line of the program's
// own words, and no second request.
struct LocationCase {
    const char* tag;
    std::string status;
    std::string location;  // the field's value as sent
    std::string line;      // the whole line expected
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.tag; }

class UnfollowableLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(UnfollowableLocation, is_one_failure_line) {
    const auto& c = GetParam();
    RawTlsServer server(first_then_other(
        answer(c.status,
               "Location: " + c.location + "\r\nContent-Length: 0\r\nConnection: close\r\n", "")));
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    ASSERT_TRUE(is_one_failure_line(outcome));
    EXPECT_EQ(outcome.lines.front(), c.line);
    EXPECT_EQ(outcome.failure, LookupFailure::malformed_answer);
    EXPECT_EQ(server.requests().size(), 1u);
}

LocationCase empty_location(const char* tag, int status, std::string value = "") {
    return {
        tag, std::to_string(status) + " Redirect", std::move(value),
        "HTTP error: the answer redirects (" + std::to_string(status) + ") with an empty Location"};
}

/// A Location of `size` bytes to the search page.
std::string location_of(std::size_t size) {
    std::string location = "/index.php?swrd=";
    location.resize(size, 'a');
    return location;
}

INSTANTIATE_TEST_SUITE_P(
    Locations, UnfollowableLocation,
    ::testing::Values(empty_location("empty_301", 301), empty_location("empty_302", 302),
                      empty_location("empty_303", 303), empty_location("empty_307", 307),
                      empty_location("empty_308", 308),
                      empty_location("only_spaces", 302, "   \t "),
                      LocationCase{
                          "past_the_bound", "302 Found", location_of(MAX_LOCATION_BYTES + 1),
                          "HTTP error: the answer redirects to a Location of " +
                              std::to_string(MAX_LOCATION_BYTES + 1) +
                              " bytes, over the limit of " + std::to_string(MAX_LOCATION_BYTES)},
                      // libcurl fails a header line this long before it is seen.
                      LocationCase{"past_libcurls_line_limit", "302 Found", location_of(100 * 1024),
                                   "HTTP error: the answer has a header line longer than " +
                                       std::to_string(CURL_MAX_HTTP_HEADER) + " bytes"}),
    lemma::test::TagName{});

TEST(RedirectLocation, at_the_bound_is_followed) {
    const std::string location = location_of(MAX_LOCATION_BYTES);
    RawTlsServer server([&location](RawConnection& c) {
        c.send(c.index() == 0 ? answer("302 Found",
                                       "Location: " + location +
                                           "\r\nContent-Length: 0\r\nConnection: close\r\n",
                                       "")
                              : answer("200 OK", UTF8_TYPE + length_of(PAGE), PAGE));
    });
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].starts_with("GET " + location + " HTTP/1.1\r\n"));
}

// --- Bounds on the whole lookup ---------------------------------------------

// Bytes without end that are neither header fields nor page: the lookup fails
// at the bound on what it receives (or the body bound, for a redirect's body),
// and the server is not read to its own limit.
struct FloodCase {
    const char* tag;
    std::string head;    // sent once
    std::string filler;  // then sent again and again
    LookupFailure expected;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.tag; }

class Flood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(Flood, fails_at_the_bound) {
    constexpr std::size_t server_limit = 4 * MAX_RECEIVED_BYTES;
    const FloodCase& c = GetParam();
    RawTlsServer server([&c](RawConnection& connection) {
        if (!connection.send(c.head)) return;
        for (std::size_t sent = 0; sent < server_limit && connection.send(c.filler);)
            sent += c.filler.size();
    });
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    ASSERT_TRUE(is_one_failure_line(outcome));
    EXPECT_EQ(outcome.failure, c.expected) << outcome.lines.front();
    EXPECT_LT(server.bytes_sent(), server_limit);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Flood,
    ::testing::Values(
        // libcurl skips a chunk extension however long it is.
        FloodCase{"chunk_extension_without_end", answer("200 OK", UTF8_TYPE + CHUNKED, "") + "1;x=",
                  std::string(16384, 'a'), LookupFailure::received_too_much},
        // A redirect's body, which libcurl would read and drop.
        FloodCase{"redirect_body_without_end",
                  answer("302 Found", "Location: /index.php?swrd=x\r\n" + CHUNKED, ""),
                  "4000\r\n" + std::string(0x4000, 'a') + "\r\n", LookupFailure::body_too_large}),
    lemma::test::TagName{});

TEST(ReceivedBound, counts_every_byte_of_the_lookup) {
    // One redirect and a page that together pass a bound each fits within.
    const std::string redirect = answer(
        "301 Moved Permanently",
        "Location: /index.php?swrd=x\r\nContent-Length: " + std::to_string(PAGE.size()) + "\r\n",
        PAGE);
    const std::string final_answer = answer("200 OK", UTF8_TYPE + length_of(PAGE), PAGE);
    const auto script = [&](RawConnection& c) {
        c.send(redirect) && c.next_request() && c.send(final_answer);
    };
    for (const bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bound below both" : "default bound");
        RawTlsServer server(script);
        server.start();
        auto target = target_for(server.base_url());
        // Below the two answers' own bytes, so that the bound is passed on a TLS
        // backend whose records libcurl's trace does not report (Schannel) as
        // on one whose it does (OpenSSL).
        if (bounded) target.max_received_bytes = redirect.size() + final_answer.size() - 1;
        const auto outcome = lookup("кота", target);
        if (bounded) {
            ASSERT_TRUE(is_one_failure_line(outcome));
            EXPECT_EQ(outcome.failure, LookupFailure::received_too_much);
        } else {
            EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
            EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
        }
    }
}

// A compressed page counts as the bytes that came, not as the page they
// decode to.
TEST(ReceivedBound, counts_a_compressed_body_as_it_came) {
    const std::string page = page_of_size(1024 * 1024);
    const std::string compressed = test::gzip(page);
    const std::string whole = answer(
        "200 OK", UTF8_TYPE + "Content-Encoding: gzip\r\n" + length_of(compressed), compressed);
    for (const bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bound below the compressed body" : "bound below the page");
        RawTlsServer server([&whole](RawConnection& c) { c.send(whole); });
        server.start();
        auto target = target_for(server.base_url());
        target.max_received_bytes = bounded ? compressed.size() - 1 : page.size() / 8;
        ASSERT_GT(page.size() / 8, 16 * whole.size());
        const auto outcome = lookup("кота", target);
        if (bounded) {
            ASSERT_TRUE(is_one_failure_line(outcome));
            EXPECT_EQ(outcome.failure, LookupFailure::received_too_much);
        } else {
            EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
            EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
        }
    }
}

// Never silent for the 1 s read limit, and a page at the end, but slower in
// all than the whole lookup's limit: a failure in libcurl's words for a timeout.
class TotalLimit : public ::testing::TestWithParam<RawCase> {};

TEST_P(TotalLimit, ends_the_lookup) {
    RawTlsServer server(GetParam().script);
    server.start();
    auto target = target_for(server.base_url());
    target.total_timeout = std::chrono::seconds(2);
    const auto outcome = lookup("кота", target);
    ASSERT_TRUE(is_one_failure_line(outcome));
    EXPECT_EQ(outcome.failure, LookupFailure::timed_out) << outcome.lines.front();
    EXPECT_TRUE(outcome.lines.front().starts_with("HTTP error: Operation timed out after "))
        << outcome.lines.front();
}

const std::string LONG_DRIP(40, 'x');  // 40 × GAP: 12 s

INSTANTIATE_TEST_SUITE_P(
    Drips, TotalLimit,
    ::testing::Values(
        RawCase{"chunk_extension",
                [](RawConnection& c) {
                    c.send(answer("200 OK", UTF8_TYPE + CHUNKED, "") + hex(PAGE.size()) + ";") &&
                        c.drip(LONG_DRIP, GAP) && c.send("\r\n" + PAGE + "\r\n0\r\n\r\n");
                },
                std::nullopt},
        RawCase{"header_line",
                [](RawConnection& c) {
                    c.send("HTTP/1.1 200 OK\r\nX-Slow: ") && c.drip(LONG_DRIP, GAP) &&
                        c.send("\r\n" + UTF8_TYPE + length_of(PAGE) + "\r\n" + PAGE);
                },
                std::nullopt},
        RawCase{"redirect_bodies",
                [](RawConnection& c) {
                    // Five redirects on one connection, each body 8 bytes a GAP apart.
                    for (int i = 0; i < 5; ++i) {
                        if (!(c.send(answer("301 Moved Permanently",
                                            "Location: /index.php?swrd=" + std::to_string(i) +
                                                "\r\nContent-Length: 8\r\n",
                                            "")) &&
                              c.drip("01234567", GAP) && c.next_request()))
                            return;
                    }
                    c.send(answer("200 OK", UTF8_TYPE + length_of(PAGE), PAGE));
                },
                std::nullopt}),
    lemma::test::TagName{});

TEST(LookupProtocol, a_server_offering_http2_is_answered_in_http_1_1) {
    // HTTP/2 frames that carry no page (padding, PING, SETTINGS, unknown
    // types) would pass every callback uncounted: the lookup never offers h2.
    RawTlsServer server(
        [](RawConnection& c) { c.send(answer("200 OK", UTF8_TYPE + length_of(PAGE), PAGE)); });
    server.prefer_h2();
    server.start();
    const auto outcome = lookup("кота", target_for(server.base_url()));
    EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
    const auto alpn = server.alpn();
    ASSERT_EQ(alpn.size(), 1u);
    EXPECT_NE(alpn[0].taken, "h2");
    EXPECT_EQ(alpn[0].offered.find("h2"), std::string::npos) << alpn[0].offered;
}

// --- The caller's hook while waiting -------------------------------------------

TEST_F(Lookup, while_waiting_runs_on_the_calling_thread_while_no_byte_comes) {
    server.on_get("/index.php", [this](const httplib::Request&, httplib::Response& response) {
        server.wait_for_stop(std::chrono::milliseconds(1500));
        response.set_content(dictionary_page({"КІТ"}), "text/html; charset=utf-8");
    });
    server.start();
    auto t = target();
    t.read_timeout = std::chrono::seconds(5);
    int calls = 0;
    int elsewhere = 0;
    const auto caller = std::this_thread::get_id();
    t.while_waiting = [&] {
        ++calls;
        if (std::this_thread::get_id() != caller) ++elsewhere;
    };
    const auto outcome = lookup("кота", t);
    EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
    // 1.5 s of silence at WHILE_WAITING_INTERVAL gives some 15 calls; libcurl's
    // own progress callback would come about once a second.
    EXPECT_GE(calls, 5);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(Lookup, an_exception_from_while_waiting_ends_the_lookup_and_passes_out) {
    server.on_get("/index.php", server.stall_before_headers());
    server.start();
    auto t = target();
    t.while_waiting = [] { throw std::runtime_error("from the hook"); };
    test::StdoutCapture capture;
    EXPECT_THROW(fetch_lemmas_from_dictionary("кота", t), std::runtime_error);
    EXPECT_EQ(capture.text(), "");
    t.while_waiting = {};
    EXPECT_TRUE(is_one_failure_line(lookup("кота", t)));  // the next lookup is unaffected
    EXPECT_EQ(server.expired_stalls(), 0);
}

TEST_F(Lookup, a_page_past_its_reading_budget_gives_the_lemmas_before_and_no_line) {
    server.on_get("/index.php", [](const httplib::Request&, httplib::Response& response) {
        std::string filler;
        while (filler.size() < 300'000) filler += "<p>Значення слова з прикладами.</p>\n";
        response.set_content("<html><body><h4 class=\"text-uppercase\">КІТ</h4>" + filler +
                                 "<h4 class=\"text-uppercase\">ПЕС</h4></body></html>",
                             "text/html; charset=utf-8");
    });
    server.start();
    auto t = target();
    EXPECT_EQ(lookup("кота", t).lemmas, (LemmaList{"кіт", "пес"}));
    // Spent at the first look at the CPU clock, a few pieces into the page.
    t.page_cpu_budget = std::chrono::nanoseconds(0);
    const auto outcome = lookup("кота", t);
    EXPECT_EQ(outcome.lemmas, LemmaList{"кіт"});
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.failure, LookupFailure::none);
}

// --- What reaches standard output -------------------------------------------

TEST(LookupFailure, certificate_name_cannot_forge_a_line_or_reach_the_terminal) {
    // Signed by the trusted CA, no subjectAltName, a common name holding a line
    // feed, "HTTP error: ...", escape sequences and a carriage return: libcurl
    // quotes the name in its error.
    HttpsServer forged(test_certs().forged_cert, test_certs().forged_key);
    serve_dictionary(forged, {{"кота", {"КІТ"}}});
    forged.start();
    const auto outcome = lookup("кота", target_for(forged.base_url()));
    ASSERT_TRUE(is_one_failure_line(outcome));
    EXPECT_EQ(outcome.output, outcome.lines.front() + "\n");
    EXPECT_TRUE(test::is_strict_utf8(outcome.output));
    EXPECT_EQ(one_line_description(outcome.lines.front()), outcome.lines.front());
    EXPECT_TRUE(forged.requests().empty());
}

struct DescriptionCase {
    const char* tag;
    std::string description;
    std::string expected;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.tag; }

class OneLineDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(OneLineDescription, replaces_control_characters_visibly) {
    EXPECT_EQ(one_line_description(GetParam().description), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneLineDescription,
    ::testing::Values(DescriptionCase{"line_feed", "a\nHTTP error: b", "a\uFFFDHTTP error: b"},
                      DescriptionCase{"carriage_return_tab_nul", std::string("a\r\t\0b", 5),
                                      "a\uFFFD\uFFFD\uFFFDb"},
                      DescriptionCase{"escape_sequences", "\x1b[31mred\x1b]0;t\x07",
                                      "\uFFFD[31mred\uFFFD]0;t\uFFFD"},
                      DescriptionCase{"delete_and_c1_csi", "a\x7f\u009b31m", "a\uFFFD\uFFFD31m"},
                      DescriptionCase{"unicode_line_separators", "a\u2028b\u2029c",
                                      "a\uFFFDb\uFFFDc"},
                      DescriptionCase{"ill_formed_bytes", "a\xFF\xC0z", "a\uFFFD\uFFFDz"},
                      DescriptionCase{"printable_text_kept", "SSL: 'кіт' «x» a\u00A0b ✓",
                                      "SSL: 'кіт' «x» a\u00A0b ✓"}),
    lemma::test::TagName{});

// --- Bounds on the request -------------------------------------------------

TEST_F(Lookup, query_word_past_the_bound_fails_at_once_without_a_request) {
    serve_dictionary(server, {});
    server.start();
    for (const std::size_t size : {MAX_QUERY_BYTES + 1, std::size_t{100} << 20}) {
        SCOPED_TRACE(size);
        const auto outcome = lookup(std::string(size, 'a'), target());
        ASSERT_TRUE(is_one_failure_line(outcome));
        EXPECT_EQ(outcome.lines.front(), "HTTP error: the query word is " + std::to_string(size) +
                                             " bytes long, over the limit of 1024; no request "
                                             "was sent");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Lookup, query_word_at_the_bound_is_sent) {
    serve_dictionary(server, {});
    server.start();
    std::string word;
    while (word.size() < MAX_QUERY_BYTES) word += "ї";
    ASSERT_EQ(word.size(), MAX_QUERY_BYTES);
    const auto outcome = lookup(word, target());
    EXPECT_TRUE(outcome.lines.empty()) << ::testing::PrintToString(outcome.lines);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].swrd, word);
}

// --- The process -------------------------------------------------------------

void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());  // empty: removed
#else
    if (value.empty()) {
        unsetenv(name);
    } else {
        setenv(name, value.c_str(), 1);
    }
#endif
}

TEST(CurlGlobal, tls_key_log_file_is_never_written) {
    // libcurl reads the variable when it is set up, so the lookup runs in a
    // new process of this test program, whose main() sets libcurl up as the
    // program's does, with the variable inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path log =
        std::filesystem::path(::testing::TempDir()) /
        ("uk-lemma-keylog-" +
         std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
    set_environment("SSLKEYLOGFILE", log.string());
    EXPECT_EXIT(
        {
            bool found = false;
            {
                HttpsServer server;
                serve_dictionary(server, {{"кота", {"КІТ"}}});
                server.start();
                found = lookup("кота", target_for(server.base_url())).lemmas == LemmaList{"кіт"};
            }
            std::exit(found ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    set_environment("SSLKEYLOGFILE", "");
    EXPECT_FALSE(std::filesystem::exists(log)) << log;
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
}

// The one-lemma form: nothing exactly when the list form is empty.
struct FirstLemmaCase {
    const char* tag;
    std::string word;
    bool reachable;
    std::optional<std::string> expected;
};

void PrintTo(const FirstLemmaCase& c, std::ostream* os) { *os << c.tag; }

class FetchLemma : public Lookup, public ::testing::WithParamInterface<FirstLemmaCase> {};

TEST_P(FetchLemma, is_the_first_lemma_or_nothing) {
    const auto& c = GetParam();
    serve_dictionary(server, {{"коси", {"КОСА", "КОСИТИ"}}, {"кота", {"КІТ"}}});
    server.start();
    const ClosedPort closed;
    const auto t =
        c.reachable ? target() : target_for("https://127.0.0.1:" + std::to_string(closed.port()));
    test::StdoutCapture capture;
    const auto list = fetch_lemmas_from_dictionary(c.word, t);
    const auto first = fetch_lemma_from_dictionary(c.word, t);
    capture.text();  // ends the capture: only the lemmas are checked here
    EXPECT_EQ(first, c.expected);
    EXPECT_EQ(first.has_value(), !list.empty());
    if (first && !list.empty()) {
        EXPECT_EQ(*first, list.front());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FetchLemma,
    ::testing::Values(FirstLemmaCase{"homograph", "коси", true, "коса"},
                      FirstLemmaCase{"single", "кота", true, "кіт"},
                      FirstLemmaCase{"unknown_word", "ліс", true, std::nullopt},
                      FirstLemmaCase{"failed_request", "кота", false, std::nullopt}),
    lemma::test::TagName{});

}  // namespace
}  // namespace lemma

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // As the program does: libcurl is told not to touch signals, and a peer
    // that hangs up must be an error, not the end of the run.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const lemma::CurlGlobal curl;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
