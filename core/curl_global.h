#pragma once

#include <curl/curl.h>

#include <stdexcept>

namespace lemma {

/// libcurl's process-wide set-up, held for the life of main() (or a test main)
/// before any lookup runs.
class CurlGlobal {
public:
    CurlGlobal() {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
    }
    ~CurlGlobal() { curl_global_cleanup(); }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

}  // namespace lemma
