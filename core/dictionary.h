// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Looking a word up in the online Ukrainian dictionary over HTTPS. Reading the
// page it answers with is page.h.
//
// Contract: an empty lemma list is the only failure signal this module gives.
// It stands for every way of finding nothing: the word is not in the dictionary,
// the page did not have the expected form, or the request failed. A failed
// request also writes one line "HTTP error: <description>" to standard output;
// that line is the module's own business and callers never see the failure.
//
// Every lookup blocks the calling thread for the whole request and the reading
// of its page; a hook of the target (`while_waiting`) runs on that thread
// meanwhile.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "page.h"
#include "platform.h"

namespace lemma {

/// The User-Agent for a platform profile.
[[nodiscard]] constexpr std::string_view user_agent_for(bool is_mac) {
    return is_mac ? "Mozilla/5.0 (Macintosh; Intel Mac OS X) Marovik/1.5"
                  : "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Marovik/1.5";
}

inline constexpr std::string_view UA = user_agent_for(IS_MAC);

/// Authority (host[:port]) of the dictionary site, fixed at build time. A
/// reference, so that a test program can aim the same compiled code at a
/// loopback server whose port the system picks at each run; in the program it
/// refers to a constant (build_settings.h).
extern const std::string_view& DICT_SITE;

/// The default bound on a response body: 8 MiB.
inline constexpr std::size_t MAX_BODY_BYTES = 8 * 1024 * 1024;

/// The longest query word looked up, in UTF-8 bytes: far past any Ukrainian
/// word, short enough that a pasted text of megabytes never reaches the
/// network. A longer word fails at once, without a request.
inline constexpr std::size_t MAX_QUERY_BYTES = 1024;

/// The bound on the header fields of all responses of one lookup (redirects and
/// 1xx answers included) together with the trailers of a chunked body. Real
/// answers carry a few KB; past the bound the request fails.
inline constexpr std::size_t MAX_HEADER_BYTES = 256 * 1024;

/// The longest Location a redirect may name; a longer one fails the lookup.
/// A search page's address is well under 4 KB even for the longest query
/// word, and past 100 KB libcurl would fail the header line in words that
/// name no reason.
inline constexpr std::size_t MAX_LOCATION_BYTES = 16 * 1024;

/// The default bound on everything one lookup receives from the server, over
/// all its responses: TLS handshakes, header sections, bodies (of redirects
/// too, compressed as they came) and their framing. Twice the body bound: a
/// result page is 40-100 KB, a TLS handshake a few KB.
inline constexpr std::size_t MAX_RECEIVED_BYTES = 2 * MAX_BODY_BYTES;

/// How often at least `LookupTarget::while_waiting` runs while a request is
/// outstanding, data arriving or not.
inline constexpr std::chrono::milliseconds WHILE_WAITING_INTERVAL{100};

/// Why a lookup found nothing. Callers never need it (the empty list says
/// everything they act on); it tells failures apart for tests and tools.
enum class LookupFailure {
    none,                // no failure: the lemma list is the page's (maybe empty)
    query_too_long,      // the word is over MAX_QUERY_BYTES; nothing was sent
    network,             // no connection, TLS refused, a protocol error, no such host
    timed_out,           // the connect, read or whole-lookup time limit ran out
    body_too_large,      // a body past `max_body_bytes`
    received_too_much,   // the lookup received more than `max_received_bytes` in all
    malformed_answer,    // header bytes past the bound, cut off or contradicting itself
    unoffered_coding,    // a transfer or content coding the request did not offer
    undecodable_body,    // a gzip or deflate body that does not decode
    http_status,         // a 4xx or 5xx final answer
    too_many_redirects,  // more than ten redirects
};

/// Where a lookup goes. The built-in target is the only one the program uses;
/// tests aim the same code at a loopback server.
struct LookupTarget {
    std::string base_url;  // scheme and authority, no trailing slash
    std::string ca_file;   // CA bundle to trust; empty = the system's store
    std::string user_agent{UA};
    // 12 s to establish the connection (TCP and TLS), and at most 12 s
    // without any byte arriving, from the request being sent to the last byte
    // of the answer: a slow but steady page still arrives.
    std::chrono::seconds connect_timeout{12};
    std::chrono::seconds read_timeout{12};
    // The whole lookup, redirects included, from its start to the last byte:
    // far past any real answer (a second or two), and short enough that no
    // server can hold a lookup, or the window waiting on it, for longer.
    std::chrono::seconds total_timeout{60};
    // The largest body accepted, counted after any decompression; a larger
    // one is a failed request. Result pages are 40-100 KB.
    std::size_t max_body_bytes = MAX_BODY_BYTES;
    // Everything received in all (see MAX_RECEIVED_BYTES); past it the
    // lookup fails.
    std::size_t max_received_bytes = MAX_RECEIVED_BYTES;
    // Called on the calling thread while the request is outstanding, at least
    // every WHILE_WAITING_INTERVAL, and while its page is read, at least every
    // WHILE_READING_INTERVAL (page.h), so a window waiting on the lookup can
    // keep itself drawn. An exception from it ends the lookup and passes out
    // of it.
    std::function<void()> while_waiting{};
    // The CPU time reading the page may take (page.h). Reading also ends at
    // the whole lookup's time limit; either way the page is read as if it
    // ended there, and the lemmas before count.
    std::chrono::nanoseconds page_cpu_budget = PAGE_CPU_BUDGET;

    /// https://DICT_SITE with the build's CA setting and the default limits.
    [[nodiscard]] static LookupTarget built_in();
};

/// The lemmas of `word` from the dictionary's search page.
LemmaList fetch_lemmas_from_dictionary(std::string_view word);
/// `failure`, when given, receives LookupFailure::none after a request that
/// did not fail, else the kind of the failure.
LemmaList fetch_lemmas_from_dictionary(std::string_view word, const LookupTarget& target,
                                       LookupFailure* failure = nullptr);

/// The first lemma of `word`, or nothing when its lemma list is empty.
std::optional<std::string> fetch_lemma_from_dictionary(std::string_view word);
std::optional<std::string> fetch_lemma_from_dictionary(std::string_view word,
                                                       const LookupTarget& target);

/// The query string value for `word`: UTF-8 bytes, A-Z a-z 0-9 - _ . ~ kept,
/// space as '+', every other byte as %XX with uppercase hex digits.
[[nodiscard]] std::string form_encode(std::string_view word);

/// The search page URL for `word` under `base_url`.
[[nodiscard]] std::string lookup_url(std::string_view base_url, std::string_view word);

/// A failure description made fit for one line of a terminal: valid UTF-8 in
/// which every control character (C0, DEL, C1, and the Unicode line and
/// paragraph separators) is replaced by U+FFFD, as ill-formed bytes are.
[[nodiscard]] std::string one_line_description(std::string_view description);

}  // namespace lemma
