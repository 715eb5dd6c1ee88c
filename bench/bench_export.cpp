// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Writing the CSV file of a batch of 100,000 words: the writer must produce at
// least 100 MB/s so that saving never shows up next to the lookups themselves.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "csv.h"

namespace {

// Word forms and lemmas of the lengths a batch really holds, a homograph now and
// then, about one failed word in eight, and the odd form that needs quoting.
std::vector<lemma::BatchResult> realistic_batch(std::size_t count) {
    struct Sample {
        const char* form;
        lemma::LemmaList lemmas;
    };
    const std::vector<Sample> samples = {
        {"кота", {"кіт"}},
        {"книжками", {"книжка"}},
        {"стали", {"стати", "сталь"}},
        {"ґрунтів", {"ґрунт"}},
        {"п’ятьох", {"п’ять"}},
        {"найрізноманітніших", {"найрізноманітніший"}},
        {"мене", {"я"}},
        {"hello", {}},
        {"їжаками", {"їжак"}},
        {"води", {"вода"}},
        {"ключі", {"ключ"}},
        {"світла", {"світло", "світлий"}},
        {"say \"hi\", please", {}},
        {"учителів", {"учитель"}},
        {"працювали", {"працювати"}},
        {"ёлка", {}},
    };
    std::vector<lemma::BatchResult> batch;
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Sample& s = samples[i % samples.size()];
        batch.push_back(lemma::BatchResult::of(s.form, s.lemmas));
    }
    return batch;
}

void BM_results_csv(benchmark::State& state) {
    const auto batch = realistic_batch(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string csv = lemma::results_csv(batch, "slovnyk.ua");
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_results_csv)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
