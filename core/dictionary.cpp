// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "dictionary.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "ascii.h"
#include "build_settings.h"
#include "utf8.h"

namespace lemma {

LookupTarget LookupTarget::built_in() {
    LookupTarget target;
    target.base_url = "https://" + std::string(DICT_SITE);
    target.ca_file = std::string(build_settings::DICT_CA_FILE);
    return target;
}

std::string form_encode(std::string_view word) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(word.size() * 3);
    for (const char ch : word) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                                byte == '.' || byte == '~';
        if (unreserved) {
            out.push_back(ch);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0x0F]);
        }
    }
    return out;
}

std::string lookup_url(std::string_view base_url, std::string_view word) {
    std::string url(base_url);
    url += "/index.php?swrd=";
    url += form_encode(word);
    return url;
}

std::string one_line_description(std::string_view description) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    const std::string text = utf8::sanitized(description);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [cp, next] = utf8::next(text, pos);
        const bool control =
            cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
        if (control) {
            out += REPLACEMENT;
        } else {
            out.append(text, pos, next - pos);
        }
        pos = next;
    }
    return out;
}

namespace {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds ms_since(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
}

/// The content codings the request offers (Accept-Encoding). Exactly these,
/// not libcurl's "" (every coding it was built with): that list differs from
/// one build to the next (brotli and zstd on some, not on the Windows one),
/// and so would which answers a lookup can read. gzip and deflate decode in
/// every libcurl built with zlib, and every server that compresses offers gzip.
constexpr const char* OFFERED_CODINGS = "gzip, deflate";

/// A failed request: its kind and its description.
struct Failure {
    LookupFailure kind;
    std::string description;
};

/// The kind of a failure libcurl itself reports.
LookupFailure kind_of(CURLcode code) {
    switch (code) {
        case CURLE_OK: return LookupFailure::none;
        case CURLE_OPERATION_TIMEDOUT: return LookupFailure::timed_out;
        case CURLE_FILESIZE_EXCEEDED: return LookupFailure::body_too_large;
        // Also what libcurl 8 says of an unasked transfer coding; a body that
        // does not decode is told apart where the failure is reported.
        case CURLE_BAD_CONTENT_ENCODING: return LookupFailure::unoffered_coding;
        case CURLE_TOO_MANY_REDIRECTS: return LookupFailure::too_many_redirects;
        case CURLE_HTTP_RETURNED_ERROR: return LookupFailure::http_status;
        default: return LookupFailure::network;
    }
}

Failure curl_failure(CURLcode code, const char* error_buffer) {
    return {kind_of(code), error_buffer != nullptr && error_buffer[0] != '\0'
                               ? std::string(error_buffer)
                               : std::string(curl_easy_strerror(code))};
}

void report_failure(const Failure& failure, LookupFailure* kind) {
    if (kind != nullptr) *kind = failure.kind;
    // One line whatever the description holds (a server's certificate name
    // can hold anything). Flushed at once: the line is the only trace of a
    // network failure, and a batch run may keep the process busy for a long
    // time after it.
    std::cout << "HTTP error: " << one_line_description(failure.description) << std::endl;
}

/// Calls `each` with every element of a comma-separated field value, trimmed;
/// stops and returns false as soon as `each` does.
template <typename Each>
bool for_each_element(std::string_view value, Each each) {
    while (true) {
        const std::size_t comma = value.find(',');
        const auto element = trim_ascii(value.substr(0, comma));
        if (!element.empty() && !each(element)) return false;
        if (comma == std::string_view::npos) return true;
        value.remove_prefix(comma + 1);
    }
}

struct Response {
    std::string body;
    std::string content_type;
};

/// What the callbacks of one lookup share, over all its requests (the first
/// and each redirect).
struct Transfer {
    Response response;  // of the latest request
    std::size_t max_body_bytes = 0;

    // The header callback sees the header section of every response (1xx,
    // redirects, the final one), then the trailers of a chunked body.
    std::size_t header_bytes = 0;
    bool in_header_section = false;             // between a status line and its blank line
    bool header_section_ended = false;          // the latest response's section was complete
    std::optional<std::string> content_length;  // of the current response
    bool codings_offered = false;               // the request offers OFFERED_CODINGS
    bool content_coded = false;  // the current response's body comes gzip or deflate coded
    // The current response's first Location field: libcurl's choice too. Past
    // MAX_LOCATION_BYTES only its length is kept.
    std::optional<std::string> location;
    std::size_t location_bytes = 0;
    std::optional<Failure> refused;  // why the lookup ends; the first reason counts

    // Everything received, as libcurl's trace shows it arriving (TLS
    // messages, header bytes, bodies with their chunk framing, before any
    // decoding), and, for a libcurl built without the trace, what reaches the
    // header and body callbacks. The larger of the two counts.
    std::size_t traced_bytes = 0;
    std::size_t delivered_bytes = 0;
    std::size_t max_received_bytes = 0;

    // The read timeout: armed from the moment a request is sent (connecting
    // and the TLS handshake have their own limit), renewed by every byte of
    // the answer, headers included. Each byte counts against
    // `max_received_bytes`, and the whole lookup has its own time limit, so
    // no drip or flood of bytes can keep renewing it for longer.
    std::chrono::milliseconds read_timeout{};
    bool waiting_for_data = false;
    Clock::time_point last_data{};

    [[nodiscard]] std::size_t received() const { return std::max(traced_bytes, delivered_bytes); }

    /// Ends the lookup with `failure` unless it already has a reason to end.
    void refuse(Failure failure) {
        if (!refused) refused = std::move(failure);
    }

    /// Notes `n` bytes arriving; false once the lookup has received too much.
    bool note_received(std::size_t& counter, std::size_t n) {
        last_data = Clock::now();
        counter += n;
        if (received() <= max_received_bytes) return true;
        refuse({LookupFailure::received_too_much, "Exceeded the maximum of " +
                                                      std::to_string(max_received_bytes) +
                                                      " bytes received for one lookup"});
        return false;
    }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // A decoded body says nothing of what arrived on the wire; its bytes are
    // counted as they arrive, by the trace, and bounded here once decoded.
    std::size_t decoded_bytes = 0;
    if (!transfer.note_received(transfer.content_coded ? decoded_bytes : transfer.delivered_bytes,
                                n))
        return 0;
    // Counted as libcurl hands it over, after any decoding, so a small
    // compressed answer cannot grow past the bound either.
    if (n > transfer.max_body_bytes - transfer.response.body.size()) {
        transfer.refuse({LookupFailure::body_too_large,
                         "Maximum file size exceeded: more than " +
                             std::to_string(transfer.max_body_bytes) + " bytes"});
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.response.body.append(data, n);
    return n;
}

/// A failure libcurl reports, in the program's words where libcurl's name no
/// reason or the wrong one.
Failure described_failure(CURLcode code, const char* error_buffer, const Transfer& transfer) {
    // A header line past libcurl's limit never reaches the header callback:
    // libcurl ends the transfer as out of memory (7.x) or with
    // CURLE_TOO_LARGE (8.6 on; the name is missing from older headers).
    constexpr auto too_large = static_cast<CURLcode>(100);
    if ((code == CURLE_OUT_OF_MEMORY || code == too_large) && !transfer.header_section_ended) {
        return {LookupFailure::malformed_answer, "the answer has a header line longer than " +
                                                     std::to_string(CURL_MAX_HTTP_HEADER) +
                                                     " bytes"};
    }
    Failure failure = curl_failure(code, error_buffer);
    // After a complete header section that named gzip or deflate, the coding
    // is one the request offered: the body itself does not decode.
    if (code == CURLE_BAD_CONTENT_ENCODING && transfer.header_section_ended &&
        transfer.content_coded)
        failure.kind = LookupFailure::undecodable_body;
    return failure;
}

/// A field of the current response's header section. False (with the reason
/// in `transfer.refused`) ends the transfer.
bool check_field(Transfer& transfer, std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    const auto name = trim_ascii(line.substr(0, colon));
    const auto value = trim_ascii(line.substr(colon + 1));
    if (iequals(name, "Content-Type")) {
        // Only the final response's own field counts: a 103 or a redirect may
        // name another charset, and a final answer may name none.
        transfer.response.content_type = std::string(value);
    } else if (iequals(name, "Content-Length")) {
        // Repeated fields or a list are fine only when they all agree; two
        // lengths leave the end of the body, and of the connection's next
        // answer, to guessing.
        return for_each_element(value, [&](std::string_view length) {
            if (!transfer.content_length) transfer.content_length = std::string(length);
            if (*transfer.content_length == length) return true;
            transfer.refuse({LookupFailure::malformed_answer,
                             "the answer declares conflicting Content-Length values (" +
                                 *transfer.content_length + " and " + std::string(length) + ")"});
            return false;
        });
    } else if (iequals(name, "Content-Encoding")) {
        // libcurl decodes every coding it was built for, asked or not, and
        // refuses the others: which answers a lookup could read would depend
        // on the build. Only what the request offers is taken, everywhere.
        return for_each_element(value, [&](std::string_view coding) {
            if (iequals(coding, "identity")) return true;
            if (transfer.codings_offered &&
                (iequals(coding, "gzip") || iequals(coding, "deflate"))) {
                transfer.content_coded = true;
                return true;
            }
            transfer.refuse({LookupFailure::unoffered_coding,
                             "the answer uses a content coding the request did not offer (" +
                                 std::string(coding) + ")"});
            return false;
        });
    } else if (iequals(name, "Location")) {
        if (!transfer.location) {
            transfer.location_bytes = value.size();
            transfer.location =
                value.size() <= MAX_LOCATION_BYTES ? std::string(value) : std::string();
        }
    } else if (iequals(name, "Transfer-Encoding")) {
        // The request offers no transfer coding but chunked (HTTP/1.1's own);
        // some libcurl versions decode an unasked gzip, others refuse it. It
        // is refused here on every version.
        return for_each_element(value, [&](std::string_view coding) {
            if (iequals(coding, "chunked")) return true;
            transfer.refuse({LookupFailure::unoffered_coding,
                             "the answer uses a transfer coding the request did not "
                             "offer (" +
                                 std::string(coding) + ")"});
            return false;
        });
    }
    return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!transfer.note_received(transfer.delivered_bytes, n)) return 0;
    // libcurl bounds one response's header section but not the trailers,
    // which it keeps in memory however many come.
    transfer.header_bytes += n;
    if (transfer.header_bytes > MAX_HEADER_BYTES) {
        transfer.refuse(
            {LookupFailure::malformed_answer, "the answer's header fields and trailers exceed " +
                                                  std::to_string(MAX_HEADER_BYTES) + " bytes"});
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    const std::string_view line(data, n);
    const bool blank = line == "\r\n" || line == "\n";
    if (!transfer.in_header_section) {
        // A new response after a complete one (after a 1xx or a redirect), or
        // else a trailer, which carries nothing the lookup uses.
        if (line.starts_with("HTTP/")) {
            transfer.in_header_section = true;
            transfer.header_section_ended = false;
            transfer.response.content_type.clear();
            transfer.content_length.reset();
            transfer.content_coded = false;
            transfer.location.reset();
            transfer.location_bytes = 0;
        }
        return n;
    }
    if (blank) {
        transfer.in_header_section = false;
        transfer.header_section_ended = true;
        return n;
    }
    return check_field(transfer, line) ? n : 0;
}

/// Everything libcurl receives passes here, byte-exact, whatever it does with
/// it afterwards: TLS messages, header bytes, chunk framing. That is what
/// "data arriving" means for the read timeout, and what the received bytes
/// count. The trace cannot end the transfer itself; the wait loop and the
/// other callbacks do, once the count is past the bound.
int on_debug(CURL*, curl_infotype type, char*, size_t size, void* user) {
    if (type == CURLINFO_SSL_DATA_IN || type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) {
        auto& transfer = *static_cast<Transfer*>(user);
        transfer.note_received(transfer.traced_bytes, size);
    }
    return 0;
}

/// A new connection is about to be made: until its request goes out, only the
/// connect timeout applies.
int on_new_socket(void* user, curl_socket_t, curlsocktype) {
    static_cast<Transfer*>(user)->waiting_for_data = false;
    return CURL_SOCKOPT_OK;
}

/// The connection is ready and the request is about to be sent.
int on_request(void* user, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.waiting_for_data = true;
    transfer.last_data = Clock::now();
    return CURL_PREREQFUNC_OK;
}

/// The limits of one lookup that no callback of libcurl's enforces.
struct Limits {
    Clock::time_point start;
    Clock::time_point deadline;  // of the whole lookup
    const std::function<void()>* while_waiting;
};

/// Why the lookup must end now, if it must: the read timeout or the whole
/// lookup's time limit ran out. In libcurl's words for a timeout (its own
/// text for an aborted transfer, "Callback aborted", would say nothing).
std::optional<Failure> time_up(const Transfer& transfer, const Limits& limits) {
    const auto now = Clock::now();
    if (now >= limits.deadline) {
        return Failure{LookupFailure::timed_out,
                       "Operation timed out after " +
                           std::to_string(ms_since(limits.start).count()) + " milliseconds with " +
                           std::to_string(transfer.received()) + " bytes received"};
    }
    if (transfer.waiting_for_data && now - transfer.last_data >= transfer.read_timeout) {
        return Failure{LookupFailure::timed_out,
                       "Operation timed out after " +
                           std::to_string(ms_since(transfer.last_data).count()) +
                           " milliseconds with " + std::to_string(transfer.response.body.size()) +
                           " bytes received"};
    }
    return std::nullopt;
}

/// Runs the request set up on `easy` to its end, or until the lookup has a
/// reason to end (`transfer.refused`). The caller's hook runs between waits
/// of at most WHILE_WAITING_INTERVAL: libcurl's own blocking call would wait
/// up to a second at a time, and its progress callback comes about once a
/// second while nothing arrives.
CURLcode perform(CURLM* multi, CURL* easy, Transfer& transfer, const Limits& limits) {
    if (const CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) {
        transfer.refuse({LookupFailure::network, curl_multi_strerror(added)});
        return CURLE_FAILED_INIT;
    }
    // Removed on every way out, an exception from the hook included; removing
    // an unfinished transfer ends it.
    const std::unique_ptr<CURL, std::function<void(CURL*)>> attached(
        easy, [multi](CURL* e) { curl_multi_remove_handle(multi, e); });
    while (true) {
        int running = 0;
        if (const CURLMcode m = curl_multi_perform(multi, &running); m != CURLM_OK) {
            transfer.refuse({LookupFailure::network, curl_multi_strerror(m)});
            return CURLE_FAILED_INIT;
        }
        if (running == 0) break;
        if (auto failure = time_up(transfer, limits)) transfer.refuse(std::move(*failure));
        if (transfer.refused) return CURLE_ABORTED_BY_CALLBACK;
        if (*limits.while_waiting) (*limits.while_waiting)();
        if (const CURLMcode m = curl_multi_poll(
                multi, nullptr, 0, static_cast<int>(WHILE_WAITING_INTERVAL.count()), nullptr);
            m != CURLM_OK) {
            transfer.refuse({LookupFailure::network, curl_multi_strerror(m)});
            return CURLE_FAILED_INIT;
        }
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            return message->data.result;
    }
    return CURLE_FAILED_INIT;
}

/// Redirects followed at most; one more is a failure (a loop ends there).
constexpr long MAX_REDIRECTS = 10;

/// One GET on a fresh handle, so no connection, cookie or cache outlives it,
/// and the redirects it leads to. Nothing when the request failed; the
/// failure has then been reported and its kind stored in `kind` (when given).
///
/// The redirects are followed here, not by libcurl, so that their bodies
/// reach the body callback and are counted like any other (libcurl reads and
/// drops them out of the program's sight). Only HTTP/1.1 is spoken: one small
/// GET gains nothing from HTTP/2, whose frames (padding, PING, SETTINGS,
/// unknown types) a server could send without end past every callback.
std::optional<Response> http_get(const std::string& first_url, const LookupTarget& target,
                                 LookupFailure* kind) {
    const Limits limits{.start = Clock::now(),
                        .deadline = Clock::now() + target.total_timeout,
                        .while_waiting = &target.while_waiting};
    CurlMulti multi{curl_multi_init()};
    CurlEasy curl{curl_easy_init()};
    if (!curl || !multi) {
        report_failure({LookupFailure::network, "could not create a libcurl handle"}, kind);
        return std::nullopt;
    }
    char error_buffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.max_body_bytes = target.max_body_bytes;
    transfer.max_received_bytes = target.max_received_bytes;
    transfer.read_timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(target.read_timeout);
    const std::string user_agent = target.user_agent;

    CURLcode set = CURLE_OK;
    auto opt = [&](CURLoption option, auto value) {
        if (set == CURLE_OK) set = curl_easy_setopt(curl.get(), option, value);
    };
    opt(CURLOPT_ERRORBUFFER, error_buffer);
    opt(CURLOPT_USERAGENT, user_agent.c_str());
    opt(CURLOPT_NOSIGNAL, 1L);  // timeouts without SIGALRM
    // Only https, for the request and for every redirect: a redirect to plain
    // http would send the word in clear text and read an answer anyone on the
    // way could have written.
    opt(CURLOPT_PROTOCOLS_STR, "https");
    opt(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // A result page is a few times smaller compressed, and on a slow link its
    // size is most of the lookup's time. libcurl decodes it before the body
    // callback sees it, when it was built with zlib (every build the program
    // ships with is); without, the request offers no coding at all.
    transfer.codings_offered =
        (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_LIBZ) != 0;
    if (transfer.codings_offered) opt(CURLOPT_ACCEPT_ENCODING, OFFERED_CODINGS);
    opt(CURLOPT_SSL_VERIFYPEER, 1L);
    opt(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!target.ca_file.empty()) opt(CURLOPT_CAINFO, target.ca_file.c_str());
    opt(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::chrono::milliseconds(target.connect_timeout).count()));
    // A declared length over the bound fails before the body is read (for a
    // compressed body, its length as sent); the body as decoded is counted
    // as it arrives.
    opt(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(target.max_body_bytes));
    opt(CURLOPT_WRITEFUNCTION, on_body);
    opt(CURLOPT_WRITEDATA, &transfer);
    opt(CURLOPT_HEADERFUNCTION, on_header);
    opt(CURLOPT_HEADERDATA, &transfer);
    opt(CURLOPT_SOCKOPTFUNCTION, on_new_socket);
    opt(CURLOPT_SOCKOPTDATA, &transfer);
    opt(CURLOPT_PREREQFUNCTION, on_request);
    opt(CURLOPT_PREREQDATA, &transfer);
    // With a debug function, "verbose" sends libcurl's trace there and
    // nothing to standard error; it is read only to see bytes arrive.
    opt(CURLOPT_DEBUGFUNCTION, on_debug);
    opt(CURLOPT_DEBUGDATA, &transfer);
    opt(CURLOPT_VERBOSE, 1L);
    if (set != CURLE_OK) {
        report_failure({kind_of(set), curl_easy_strerror(set)}, kind);
        return std::nullopt;
    }

    std::string url = first_url;
    for (long redirects = 0;; ++redirects) {
        transfer.response = Response{};
        transfer.in_header_section = false;
        transfer.header_section_ended = false;
        error_buffer[0] = '\0';
        // libcurl's own limit on the whole request too, for what it does
        // without coming back to the wait loop (resolving a name, on some
        // builds); the loop ends the lookup at the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limits.deadline - Clock::now());
        opt(CURLOPT_URL, url.c_str());
        opt(CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left.count()) + 1000));
        if (set != CURLE_OK) {
            report_failure({kind_of(set), curl_easy_strerror(set)}, kind);
            return std::nullopt;
        }
        const CURLcode result = perform(multi.get(), curl.get(), transfer, limits);
        if (transfer.refused) {
            report_failure(*transfer.refused, kind);
            return std::nullopt;
        }
        if (result != CURLE_OK) {
            report_failure(described_failure(result, error_buffer, transfer), kind);
            return std::nullopt;
        }
        if (!transfer.header_section_ended) {
            // libcurl takes a connection closed after the status line, or
            // inside a header field, for the end of an empty answer.
            report_failure({LookupFailure::malformed_answer,
                            "the connection closed before the end of the answer's header section"},
                           kind);
            return std::nullopt;
        }
        long status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        // Only these redirect; another 3xx is an answer like any other, and
        // one without a Location leaves nothing to follow. libcurl would
        // follow any 3xx with a Location.
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || !transfer.location) break;
        if (transfer.location_bytes > MAX_LOCATION_BYTES) {
            report_failure({LookupFailure::malformed_answer,
                            "the answer redirects to a Location of " +
                                std::to_string(transfer.location_bytes) +
                                " bytes, over the limit of " + std::to_string(MAX_LOCATION_BYTES)},
                           kind);
            return std::nullopt;
        }
        if (transfer.location->empty()) {
            report_failure(
                {LookupFailure::malformed_answer,
                 "the answer redirects (" + std::to_string(status) + ") with an empty Location"},
                kind);
            return std::nullopt;
        }
        // The Location resolved against the request's URL, as libcurl reads it.
        char* location = nullptr;
        curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location);
        if (location == nullptr) {
            report_failure({LookupFailure::malformed_answer, "the answer redirects (" +
                                                                 std::to_string(status) +
                                                                 ") to a Location that is no URL"},
                           kind);
            return std::nullopt;
        }
        if (redirects == MAX_REDIRECTS) {
            report_failure({LookupFailure::too_many_redirects,
                            "Maximum (" + std::to_string(MAX_REDIRECTS) + ") redirects followed"},
                           kind);
            return std::nullopt;
        }
        url = location;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && status <= 599) {
        // The same words libcurl uses when it fails a request on its status.
        report_failure({LookupFailure::http_status,
                        "The requested URL returned error: " + std::to_string(status)},
                       kind);
        return std::nullopt;
    }
    if (kind != nullptr) *kind = LookupFailure::none;
    return std::move(transfer.response);
}

}  // namespace

LemmaList fetch_lemmas_from_dictionary(std::string_view word, const LookupTarget& target,
                                       LookupFailure* failure) {
    if (word.size() > MAX_QUERY_BYTES) {
        report_failure({LookupFailure::query_too_long,
                        "the query word is " + std::to_string(word.size()) +
                            " bytes long, over the limit of " + std::to_string(MAX_QUERY_BYTES) +
                            "; no request was sent"},
                       failure);
        return {};
    }
    // Reading the page is part of the lookup's time, and of its wait.
    const auto deadline = Clock::now() + target.total_timeout;
    const auto response = http_get(lookup_url(target.base_url, word), target, failure);
    if (!response) return {};
    return lemmas_from_html(decode_body(response->body, response->content_type), nullptr,
                            {.while_reading = target.while_waiting,
                             .deadline = deadline,
                             .cpu_budget = target.page_cpu_budget});
}

LemmaList fetch_lemmas_from_dictionary(std::string_view word) {
    static const LookupTarget target = LookupTarget::built_in();
    return fetch_lemmas_from_dictionary(word, target);
}

std::optional<std::string> fetch_lemma_from_dictionary(std::string_view word,
                                                       const LookupTarget& target) {
    auto lemmas = fetch_lemmas_from_dictionary(word, target);
    if (lemmas.empty()) return std::nullopt;
    return std::move(lemmas.front());
}

std::optional<std::string> fetch_lemma_from_dictionary(std::string_view word) {
    auto lemmas = fetch_lemmas_from_dictionary(word);
    if (lemmas.empty()) return std::nullopt;
    return std::move(lemmas.front());
}

}  // namespace lemma
