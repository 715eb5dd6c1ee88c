// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "curl_global.h"

#include <curl/curl.h>

#include <cstdlib>
#include <stdexcept>

namespace lemma {

CurlGlobal::CurlGlobal() {
    // libcurl, and OpenSSL builds that support it, write the secrets of
    // every TLS session to the file this variable names. The program takes
    // nothing from its environment, least of all a place to leave its
    // traffic's keys in the clear. The proxy variables stay: a
    // user behind a proxy needs them, and certificates are still checked.
#ifdef _WIN32
    _putenv_s("SSLKEYLOGFILE", "");  // an empty value removes the variable
#else
    unsetenv("SSLKEYLOGFILE");
#endif
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw std::runtime_error("libcurl could not be initialised");
}

CurlGlobal::~CurlGlobal() { curl_global_cleanup(); }

}  // namespace lemma
