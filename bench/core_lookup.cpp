// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// One lookup over loopback HTTPS, a fresh connection each time as the program
// makes it, beside a bare libcurl GET of the same page with the same TLS
// set-up: the difference is the program's own share (decoding, parsing,
// heading search) next to the connection and the handshake.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "dictionary.h"
#include "https_server.h"

namespace lemma::bench {

std::string realistic_result_page(std::size_t target_bytes, int headings);  // core_pages.cpp

namespace {

// The tests' throwaway certificates, made here when no test run has made them.
void ensure_certificates() {
    const auto certs = test::test_certs();
    if (std::filesystem::exists(certs.ca) && std::filesystem::exists(certs.key)) return;
    const auto dir = std::filesystem::path(certs.ca).parent_path().string();
    const std::string command = std::string("sh '") + LEMMA_MAKE_TEST_CERTS + "' '" + dir + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("could not make " + dir);
}

struct Site {
    Site() {
        ensure_certificates();
        server = std::make_unique<test::HttpsServer>();
        server->on_get("/index.php", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, "text/html; charset=utf-8");
        });
        server->start();
        target.base_url = server->base_url();
        target.ca_file = test::test_certs().ca;
    }
    const std::string page = realistic_result_page(40 * 1024, 3);
    std::unique_ptr<test::HttpsServer> server;
    LookupTarget target;
};

Site& site() {
    static Site instance;
    return instance;
}

void BM_lookup_round_trip(benchmark::State& state) {
    Site& s = site();
    std::size_t lemmas = 0;
    for (auto _ : state) lemmas = fetch_lemmas_from_dictionary("коси", s.target).size();
    if (lemmas != 3) state.SkipWithError("the lookup did not give the page's 3 lemmas");
    state.counters["page_bytes"] = static_cast<double>(s.page.size());
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_bare_tls_get(benchmark::State& state) {
    Site& s = site();
    const std::string url = lookup_url(s.target.base_url, "коси");
    long status = 0;
    for (auto _ : state) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, s.target.user_agent.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, s.target.ca_file.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
        if (curl_easy_perform(curl.get()) != CURLE_OK) {
            state.SkipWithError("GET failed");
            break;
        }
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    }
    if (status != 200) state.SkipWithError("GET did not answer 200");
}

BENCHMARK(BM_lookup_round_trip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bare_tls_get)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lemma::bench
