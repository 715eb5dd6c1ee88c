#include "dictionary.h"

#include <curl/curl.h>

#include <iostream>
#include <memory>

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

size_t append_to_string(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void report_failure(std::string_view description) {
    // Flushed at once: the line is the only trace of a network failure, and a
    // batch run may keep the process busy for a long time after it.
    std::cout << "HTTP error: " << description << std::endl;
}

struct Response {
    std::string body;
    std::string content_type;
};

/// One GET on a fresh handle, so no connection, cookie or cache outlives it.
/// Nothing when the request failed; the failure has then been reported.
std::optional<Response> http_get(const std::string& url, const LookupTarget& target) {
    CurlEasy curl{curl_easy_init()};
    if (!curl) {
        report_failure("could not create a libcurl handle");
        return std::nullopt;
    }
    char error_buffer[CURL_ERROR_SIZE] = {};
    Response response;
    const std::string user_agent = target.user_agent;

    CURLcode set = CURLE_OK;
    auto opt = [&](CURLoption option, auto value) {
        if (set == CURLE_OK) set = curl_easy_setopt(curl.get(), option, value);
    };
    opt(CURLOPT_ERRORBUFFER, error_buffer);
    opt(CURLOPT_URL, url.c_str());
    opt(CURLOPT_USERAGENT, user_agent.c_str());
    opt(CURLOPT_NOSIGNAL, 1L);  // timeouts without SIGALRM
    opt(CURLOPT_PROTOCOLS_STR, "http,https");
    opt(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    opt(CURLOPT_FOLLOWLOCATION, 1L);
    opt(CURLOPT_MAXREDIRS, 10L);  // a loop ends as a failure, not a hang
    opt(CURLOPT_SSL_VERIFYPEER, 1L);
    opt(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!target.ca_file.empty()) opt(CURLOPT_CAINFO, target.ca_file.c_str());
    opt(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::chrono::milliseconds(target.connect_timeout).count()));
    // A read timeout: fail once less than 1 byte/s arrives for read_timeout.
    opt(CURLOPT_LOW_SPEED_LIMIT, 1L);
    opt(CURLOPT_LOW_SPEED_TIME, static_cast<long>(target.read_timeout.count()));
    opt(CURLOPT_WRITEFUNCTION, append_to_string);
    opt(CURLOPT_WRITEDATA, &response.body);
    if (set != CURLE_OK) {
        report_failure(curl_easy_strerror(set));
        return std::nullopt;
    }

    const CURLcode result = curl_easy_perform(curl.get());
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
        response.content_type = content_type;
    }
    return response;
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
