#include "dictionary.h"

#include <curl/curl.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "build_settings.h"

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

namespace {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

using Clock = std::chrono::steady_clock;

void report_failure(std::string_view description) {
    // Flushed at once: the line is the only trace of a network failure, and a
    // batch run may keep the process busy for a long time after it.
    std::cout << "HTTP error: " << description << std::endl;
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
    // Counted after libcurl has undone any compression, so a small compressed
    // answer cannot grow past the bound either.
    if (n > transfer.max_body_bytes - transfer.response.body.size()) {
        transfer.body_too_large = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.response.body.append(data, n);
    return n;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->last_data = Clock::now();
    return size * count;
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
/// Nothing when the request failed; the failure has then been reported.
std::optional<Response> http_get(const std::string& url, const LookupTarget& target) {
    CurlEasy curl{curl_easy_init()};
    if (!curl) {
        report_failure("could not create a libcurl handle");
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
    if (set != CURLE_OK) {
        report_failure(curl_easy_strerror(set));
        return std::nullopt;
    }

    const CURLcode result = curl_easy_perform(curl.get());
    if (result == CURLE_ABORTED_BY_CALLBACK && transfer.silence) {
        // libcurl's own text for this says only "Callback aborted".
        report_failure("Operation timed out after " + std::to_string(transfer.silence->count()) +
                       " milliseconds with " + std::to_string(transfer.response.body.size()) +
                       " bytes received");
        return std::nullopt;
    }
    if (result == CURLE_WRITE_ERROR && transfer.body_too_large) {
        report_failure("Maximum file size exceeded: more than " +
                       std::to_string(target.max_body_bytes) + " bytes");
        return std::nullopt;
    }
    if (result != CURLE_OK) {
        report_failure(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result));
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && status <= 599) {
        // The same words libcurl uses when it fails a request on its status.
        report_failure("The requested URL returned error: " + std::to_string(status));
        return std::nullopt;
    }
    const char* content_type = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK &&
        content_type != nullptr) {
        transfer.response.content_type = content_type;
    }
    return std::move(transfer.response);
}

}  // namespace

LemmaList fetch_lemmas_from_dictionary(std::string_view word, const LookupTarget& target) {
    const auto response = http_get(lookup_url(target.base_url, word), target);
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
