// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Pages as large as the body bound admits (8 MiB), ordinary and hostile: each
// is read in about the time of the ordinary one, or reading stops where the
// page turns hostile. The hostile pages use ever new names, which a parser
// that keeps every name in a dictionary reads in time quadratic in their
// number, or give one tag hundreds of distinct attributes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "page.h"

namespace lemma::bench {

std::string realistic_result_page(std::size_t target_bytes, int headings);  // core_pages.cpp

namespace {

constexpr std::size_t PAGE_BYTES = 8 * 1024 * 1024;
const std::string HEADINGS =
    "<html><body><h4 class=\"text-uppercase\">КІТ</h4><h4 class=\"text-uppercase\">ПЕС</h4>";

/// The i-th of the names a, b, ..., z, ba, bb, ...
std::string name(std::size_t i) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('a' + i % 26));
        i /= 26;
    } while (i != 0);
    return out;
}

/// Two headings, then `piece(i)` for i = 0, 1, ... up to the body bound.
template <class Piece>
std::string hostile_page(Piece piece) {
    std::string page = HEADINGS;
    for (std::size_t i = 0; page.size() < PAGE_BYTES; ++i) page += piece(i);
    page.resize(PAGE_BYTES);
    return page;
}

std::string page_of_kind(int kind) {
    switch (kind) {
        case 0: return realistic_result_page(PAGE_BYTES, 2);
        case 1: return hostile_page([](std::size_t i) { return "<" + name(i) + "/>"; });
        case 2: return hostile_page([](std::size_t i) { return "</" + name(i) + ">"; });
        case 3: return hostile_page([](std::size_t i) { return "&" + name(i) + ";"; });
        case 4: return hostile_page([](std::size_t i) { return "<p " + name(i) + ">"; });
        case 5: {
            // Tags of as many distinct attributes as one may have.
            std::string tag = "<p";
            for (std::size_t i = 0; i < 200; ++i) tag += " " + name(i);
            tag += ">";
            return hostile_page([&](std::size_t) { return tag; });
        }
        default: {
            // One tag: those attributes over and over.
            std::string names;
            for (std::size_t i = 0; i < 200; ++i) names += " " + name(i);
            return hostile_page([&](std::size_t i) { return i == 0 ? "<p" + names : names; });
        }
    }
}

const char* const KIND_NAMES[] = {"ordinary",
                                  "distinct_elements",
                                  "distinct_end_tags",
                                  "distinct_entities",
                                  "distinct_attributes",
                                  "tags_of_200_attributes",
                                  "one_tag_repeating_200_attributes"};

void BM_lemmas_from_8_MiB_page(benchmark::State& state) {
    const std::string page = page_of_kind(static_cast<int>(state.range(0)));
    state.SetLabel(KIND_NAMES[state.range(0)]);
    PageReadCost cost;
    std::size_t lemmas = 0;
    for (auto _ : state) {
        cost = {};
        const auto list = lemmas_from_html(page, &cost);
        lemmas = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    if (lemmas != 2) state.SkipWithError("the page gave the wrong number of lemmas");
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["bytes_parsed"] = static_cast<double>(cost.bytes_parsed);
}

BENCHMARK(BM_lemmas_from_8_MiB_page)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lemma::bench
