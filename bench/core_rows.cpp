// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Query word extraction over a big pasted batch.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "query_word.h"

namespace lemma::bench {
namespace {

// 100,000 lines of what people paste: Cyrillic words alone and in phrases,
// Latin, numbers, blank lines, ideographic spaces; LF and CR LF endings.
std::string mixed_lines() {
    static const char* const LINES[] = {
        "кота",        "  Собаки, пес ", "hello world",    "12345",   "",
        "   ",         "п'ять днів",     "Mixed кіт text", "ґанок",   "\u3000слово\u3000",
        "Їжаки-вовки", "see: кіт, пес",  "2024-01-01",     "ПРИВІТ!", "\tвода\t",
        "пʼятниця"};
    std::string text;
    for (std::size_t i = 0; i < 100'000; ++i) {
        text += LINES[i % (sizeof LINES / sizeof *LINES)];
        text += (i % 3 == 0) ? "\r\n" : "\n";
    }
    return text;
}

void BM_rows_from_multiline(benchmark::State& state) {
    static const std::string text = mixed_lines();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto words = rows_from_multiline(text);
        rows = words.size();
        benchmark::DoNotOptimize(words.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_rows_from_multiline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lemma::bench
