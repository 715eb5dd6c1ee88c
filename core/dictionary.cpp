#include "dictionary.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "ascii.h"
#include "build_settings.h"
#include "utf8.h"

namespace lemma {

LookupTarget LookupTarget::built_in() {
    return LookupTarget{.base_url = "https://" + std::string(DICT_SITE),
                        .ca_file = std::string(build_settings::DICT_CA_FILE)};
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

using Clock = std::chrono::steady_clock;

/// A failed request: its code and its description.
struct Failure {
    CURLcode code;
    std::string description;
};

void report_failure(const Failure& failure, CURLcode* code) {
    if (code != nullptr) *code = failure.code;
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

/// What the callbacks of one transfer share.
struct Transfer {
    Response response;
    std::size_t max_body_bytes = 0;
    bool body_too_large = false;

    // The header callback sees the header section of every response (1xx,
    // redirects, the final one), then the trailers of a chunked body.
    std::size_t header_bytes = 0;
    bool in_header_section = false;             // between a status line and its blank line
    bool header_section_ended = false;          // the latest response's section was complete
    std::optional<std::string> content_length;  // of the current response
    std::optional<Failure> refused;             // why a callback ended the transfer

    // The read timeout: armed from the moment a request is sent (connecting
    // and the TLS handshake have their own limit), renewed by every byte of
    // the answer, headers included.
    std::chrono::milliseconds read_timeout{};
    bool waiting_for_data = false;
    Clock::time_point last_data{};
    std::optional<std::chrono::milliseconds> silence;  // set when the read timeout ran out
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    transfer.last_data = Clock::now();
    // Counted as libcurl hands it over, after any decoding, so a small
    // compressed answer could not grow past the bound either.
    if (n > transfer.max_body_bytes - transfer.response.body.size()) {
        transfer.body_too_large = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.response.body.append(data, n);
    return n;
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
            transfer.refused =
                Failure{CURLE_WEIRD_SERVER_REPLY,
                        "the answer declares conflicting Content-Length values (" +
                            *transfer.content_length + " and " + std::string(length) + ")"};
            return false;
        });
    } else if (iequals(name, "Transfer-Encoding")) {
        // The request offers no transfer coding but chunked (HTTP/1.1's own);
        // some libcurl versions decode an unasked gzip, others refuse it. It
        // is refused here on every version.
        return for_each_element(value, [&](std::string_view coding) {
            if (iequals(coding, "chunked")) return true;
            transfer.refused = Failure{CURLE_BAD_CONTENT_ENCODING,
                                       "the answer uses a transfer coding the request did not "
                                       "offer (" +
                                           std::string(coding) + ")"};
            return false;
        });
    }
    return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    transfer.last_data = Clock::now();
    // libcurl bounds one response's header section but not the trailers,
    // which it keeps in memory however many come.
    transfer.header_bytes += n;
    if (transfer.header_bytes > MAX_HEADER_BYTES) {
        transfer.refused =
            Failure{CURLE_RECV_ERROR, "the answer's header fields and trailers exceed " +
                                          std::to_string(MAX_HEADER_BYTES) + " bytes"};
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
/// it afterwards: TLS records, header bytes, bodies of redirects it drops,
/// chunk framing. That is what "data arriving" means for the read timeout.
/// (The header and body callbacks note arrivals too, for a libcurl built
/// without its trace.)
int on_debug(CURL*, curl_infotype type, char*, size_t, void* user) {
    if (type == CURLINFO_SSL_DATA_IN || type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) {
        static_cast<Transfer*>(user)->last_data = Clock::now();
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

/// Called about once a second, also while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.waiting_for_data) return 0;
    const auto quiet =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.last_data);
    if (quiet < transfer.read_timeout) return 0;
    transfer.silence = quiet;
    return 1;  // ends the transfer with CURLE_ABORTED_BY_CALLBACK
}

/// One GET on a fresh handle, so no connection, cookie or cache outlives it.
/// Nothing when the request failed; the failure has then been reported and its
/// code stored in `code` (when given).
///
/// The failures found here rather than by libcurl carry the code nearest to
/// them: CURLE_OPERATION_TIMEDOUT for the read timeout,
/// CURLE_FILESIZE_EXCEEDED for a body past the bound, CURLE_RECV_ERROR for
/// header fields past MAX_HEADER_BYTES or a header section cut off,
/// CURLE_WEIRD_SERVER_REPLY for conflicting lengths, CURLE_BAD_CONTENT_ENCODING
/// for a transfer coding not offered, CURLE_HTTP_RETURNED_ERROR for a 4xx/5xx.
std::optional<Response> http_get(const std::string& url, const LookupTarget& target,
                                 CURLcode* code) {
    CurlEasy curl{curl_easy_init()};
    if (!curl) {
        report_failure({CURLE_FAILED_INIT, "could not create a libcurl handle"}, code);
        return std::nullopt;
    }
    char error_buffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.max_body_bytes = target.max_body_bytes;
    transfer.read_timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(target.read_timeout);
    const std::string user_agent = target.user_agent;

    CURLcode set = CURLE_OK;
    auto opt = [&](CURLoption option, auto value) {
        if (set == CURLE_OK) set = curl_easy_setopt(curl.get(), option, value);
    };
    opt(CURLOPT_ERRORBUFFER, error_buffer);
    opt(CURLOPT_URL, url.c_str());
    opt(CURLOPT_USERAGENT, user_agent.c_str());
    opt(CURLOPT_NOSIGNAL, 1L);  // timeouts without SIGALRM
    // Only https, for the request and for every redirect: a redirect to plain
    // http would send the word in clear text and read an answer anyone on the
    // way could have written.
    opt(CURLOPT_PROTOCOLS_STR, "https");
    opt(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    opt(CURLOPT_FOLLOWLOCATION, 1L);
    opt(CURLOPT_MAXREDIRS, 10L);  // a loop ends as a failure, not a hang
    opt(CURLOPT_SSL_VERIFYPEER, 1L);
    opt(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!target.ca_file.empty()) opt(CURLOPT_CAINFO, target.ca_file.c_str());
    opt(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::chrono::milliseconds(target.connect_timeout).count()));
    // A declared length over the bound fails before the body is read; an
    // undeclared one is counted as it arrives.
    opt(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(target.max_body_bytes));
    opt(CURLOPT_WRITEFUNCTION, on_body);
    opt(CURLOPT_WRITEDATA, &transfer);
    opt(CURLOPT_HEADERFUNCTION, on_header);
    opt(CURLOPT_HEADERDATA, &transfer);
    opt(CURLOPT_SOCKOPTFUNCTION, on_new_socket);
    opt(CURLOPT_SOCKOPTDATA, &transfer);
    opt(CURLOPT_PREREQFUNCTION, on_request);
    opt(CURLOPT_PREREQDATA, &transfer);
    opt(CURLOPT_XFERINFOFUNCTION, on_progress);
    opt(CURLOPT_XFERINFODATA, &transfer);
    opt(CURLOPT_NOPROGRESS, 0L);
    // With a debug function, "verbose" sends libcurl's trace there and
    // nothing to standard error; it is read only to see bytes arrive.
    opt(CURLOPT_DEBUGFUNCTION, on_debug);
    opt(CURLOPT_DEBUGDATA, &transfer);
    opt(CURLOPT_VERBOSE, 1L);
    if (set != CURLE_OK) {
        report_failure({set, curl_easy_strerror(set)}, code);
        return std::nullopt;
    }

    const CURLcode result = curl_easy_perform(curl.get());
    if (result == CURLE_ABORTED_BY_CALLBACK && transfer.silence) {
        // libcurl's own text for this says only "Callback aborted".
        report_failure({CURLE_OPERATION_TIMEDOUT,
                        "Operation timed out after " + std::to_string(transfer.silence->count()) +
                            " milliseconds with " + std::to_string(transfer.response.body.size()) +
                            " bytes received"},
                       code);
        return std::nullopt;
    }
    if (result == CURLE_WRITE_ERROR && transfer.body_too_large) {
        report_failure(
            {CURLE_FILESIZE_EXCEEDED, "Maximum file size exceeded: more than " +
                                          std::to_string(target.max_body_bytes) + " bytes"},
            code);
        return std::nullopt;
    }
    if (result == CURLE_WRITE_ERROR && transfer.refused) {
        report_failure(*transfer.refused, code);
        return std::nullopt;
    }
    if (result != CURLE_OK) {
        report_failure(
            {result, error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result)}, code);
        return std::nullopt;
    }
    if (!transfer.header_section_ended) {
        // libcurl takes a connection closed after the status line, or inside
        // a header field, for the end of an empty answer.
        report_failure({CURLE_RECV_ERROR,
                        "the connection closed before the end of the answer's header section"},
                       code);
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && status <= 599) {
        // The same words libcurl uses when it fails a request on its status.
        report_failure({CURLE_HTTP_RETURNED_ERROR,
                        "The requested URL returned error: " + std::to_string(status)},
                       code);
        return std::nullopt;
    }
    if (code != nullptr) *code = CURLE_OK;
    return std::move(transfer.response);
}

}  // namespace

LemmaList fetch_lemmas_from_dictionary(std::string_view word, const LookupTarget& target,
                                       CURLcode* failure) {
    if (word.size() > MAX_QUERY_BYTES) {
        report_failure({CURLE_BAD_FUNCTION_ARGUMENT,
                        "the query word is " + std::to_string(word.size()) +
                            " bytes long, over the limit of " + std::to_string(MAX_QUERY_BYTES) +
                            "; no request was sent"},
                       failure);
        return {};
    }
    const auto response = http_get(lookup_url(target.base_url, word), target, failure);
    if (!response) return {};
    return lemmas_from_html(decode_body(response->body, response->content_type));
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
