// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// bench_core: benchmarks of the lookup core. libcurl's global set-up is held
// for the whole run, as the program's main() does.
#include <benchmark/benchmark.h>

#include "curl_global.h"

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
