// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

// One lookup over a slow link: a loopback server that sends its answer at a
// fixed rate, as a slow connection delivers it, either compressed (gzip, when
// the request accepts it, as web servers answer) or as it is (what every
// lookup got before the request offered compression). On such a link the
// page's bytes on the wire are most of the lookup's time.
//
// Only the answer is paced; the TLS handshake and the request go at loopback
// speed, and there is no added latency, so the figures are the transfer's
// share alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "compressed.h"
#include "dictionary.h"
#include "https_server.h"
#include "raw_tls_server.h"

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

constexpr std::size_t PAGE_BYTES = 60 * 1024;

/// A result page of about PAGE_BYTES whose definitions are made-up words of
/// Ukrainian syllables: it compresses about as much as real text does (some
/// 4 times), where the benchmarks' usual page, built of a few words over and
/// over, compresses some 17 times.
std::string varied_result_page() {
    static const char* const SYLLABLES[] = {
        "ко", "ва", "ні", "ти", "ла", "ро", "ми", "се", "до", "пі", "ра",  "ли",  "на",
        "ве", "ку", "зе", "бо", "жи", "ха", "ге", "ду", "ґа", "ці", "чу",  "ше",  "ща",
        "юр", "яс", "ої", "єв", "ль", "ст", "пр", "кр", "гл", "бр", "ств", "ння", "ськ"};
    constexpr std::size_t count = sizeof SYLLABLES / sizeof *SYLLABLES;
    std::uint32_t state = 12345;  // a fixed linear congruential sequence
    const auto next = [&state](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return ((state & 0x7FFFFFFFu) >> 8) % n;
    };
    const auto made_up_word = [&](std::uint32_t syllables) {
        std::string word;
        for (std::uint32_t i = 0; i < syllables; ++i) word += SYLLABLES[next(count)];
        return word;
    };
    std::string page = realistic_result_page(16 * 1024, 3);
    const std::size_t end_of_main = page.rfind("</main>");
    std::string definitions;
    while (page.size() + definitions.size() < PAGE_BYTES) {
        definitions += "<p><b>" + made_up_word(2 + next(3)) + "</b>, <i>ч.</i> ";
        for (int k = 0; k < 14; ++k)
            definitions += made_up_word(1 + next(4)) + (next(5) == 0 ? ", " : " ");
        definitions +=
            "<a href=\"/index.php?swrd=" + std::to_string(next(100000)) + "\">посилання</a>.</p>\n";
    }
    return page.insert(end_of_main, definitions);
}

// Sent in slices of 10 ms of the link's rate.
constexpr std::chrono::milliseconds SLICE{10};

/// A server whose answers leave at `bytes_per_second`, compressed when
/// `compress` and the request accepts gzip.
struct SlowSite {
    SlowSite(std::string page_, std::size_t bytes_per_second, bool compress)
        : page(std::move(page_)),
          compressed_page(test::gzip(page)),
          server(
              [this, bytes_per_second, compress](test::RawConnection& c) {
                  const bool gzip = compress && c.request().find("\r\nAccept-Encoding: gzip") !=
                                                    std::string::npos;
                  const std::string& body = gzip ? compressed_page : page;
                  const std::string answer =
                      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n" +
                      std::string(gzip ? "Content-Encoding: gzip\r\n" : "") +
                      "Content-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body;
                  if (gzip) ++compressed_answers;
                  const std::size_t slice = bytes_per_second * SLICE.count() / 1000;
                  for (std::size_t at = 0; at < answer.size(); at += slice) {
                      if (at > 0 && !c.pause(SLICE)) return;
                      if (!c.send(std::string_view(answer).substr(at, slice))) return;
                  }
              },
              std::chrono::hours(1)) {
        server.start();
        target.base_url = server.base_url();
        target.ca_file = test::test_certs().ca;
    }

    const std::string page;
    const std::string compressed_page;
    std::atomic<int> compressed_answers{0};
    test::RawTlsServer server;
    LookupTarget target;
};

/// Arguments: the link's rate in kbit/s; whether the server compresses;
/// which page (0: the usual generated one, 1: one of varied text).
void BM_lookup_over_a_slow_link(benchmark::State& state) {
    ensure_certificates();
    const auto kbit = static_cast<std::size_t>(state.range(0));
    const bool compress = state.range(1) != 0;
    SlowSite site(state.range(2) == 0 ? realistic_result_page(PAGE_BYTES, 3) : varied_result_page(),
                  kbit * 1000 / 8, compress);
    std::size_t lemmas = 0;
    for (auto _ : state) lemmas = fetch_lemmas_from_dictionary("коси", site.target).size();
    if (lemmas != 3) state.SkipWithError("the lookup did not give the page's 3 lemmas");
    if (compress && site.compressed_answers == 0)
        state.SkipWithError("the request did not accept gzip");
    state.counters["page_bytes"] = static_cast<double>(site.page.size());
    state.counters["body_bytes_on_the_wire"] =
        static_cast<double>(compress ? site.compressed_page.size() : site.page.size());
}

BENCHMARK(BM_lookup_over_a_slow_link)
    ->ArgNames({"kbit_per_s", "gzip", "varied_text"})
    ->ArgsProduct({{512, 2000, 8000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lemma::bench
