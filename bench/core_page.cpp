// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Reading a result page, beside a bare parse of the same page by the same
// parser with the same options, with a tree and without (SAX callbacks that do
// nothing): the difference is what the heading search, the text gathering and
// the page's bounds cost on top of parsing. Decoding the body comes before
// reading and is measured on its own.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/xmlversion.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "page.h"

namespace lemma::bench {

std::string realistic_result_page(std::size_t target_bytes, int headings);  // core_pages.cpp

namespace {

// The options lemmas_from_html parses with.
constexpr int PARSE_OPTIONS = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;

// Sizes of real result pages: a short entry and a long one with many dictionaries.
const std::string& page_for(const benchmark::State& state) {
    static const std::string small = realistic_result_page(40 * 1024, 3);
    static const std::string large = realistic_result_page(100 * 1024, 5);
    return state.range(0) == 40 ? small : large;
}

void BM_lemmas_from_html(benchmark::State& state) {
    const std::string& page = page_for(state);
    // Decoded once, as the lookup decodes the body before reading it
    // (BM_body_text_from_utf8 is that step).
    const BodyText text = BodyText::from_utf8(page);
    std::size_t lemmas = 0;
    for (auto _ : state) {
        const auto list = lemmas_from_html(text);
        lemmas = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    if (lemmas != static_cast<std::size_t>(state.range(1)))
        state.SkipWithError("the page gave the wrong number of lemmas");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["lemmas"] = static_cast<double>(lemmas);
}

void BM_body_text_from_utf8(benchmark::State& state) {
    const std::string& page = page_for(state);
    for (auto _ : state) {
        const BodyText text = BodyText::from_utf8(page);
        benchmark::DoNotOptimize(text.str().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_libxml2_parse_only(benchmark::State& state) {
    const std::string& page = page_for(state);
    // This parse builds the tree.
    for (auto _ : state) {
        xmlDoc* doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                                     PARSE_OPTIONS);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

void BM_libxml2_sax_parse_only(benchmark::State& state) {
    const std::string& page = page_for(state);
    // The same parse with SAX callbacks that do nothing and no tree: the
    // floor under any reader that takes the parser's events.
    htmlSAXHandler sax{};
    sax.startElement = [](void*, const xmlChar*, const xmlChar**) {};
    sax.endElement = [](void*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    sax.cdataBlock = [](void*, const xmlChar*, int) {};
    sax.comment = [](void*, const xmlChar*) {};
    sax.initialized = 1;
    for (auto _ : state) {
#if LIBXML_VERSION >= 21100
        htmlParserCtxt* parser = htmlNewSAXParserCtxt(&sax, nullptr);
#else
        htmlParserCtxt* parser = htmlNewParserCtxt();
        if (parser != nullptr && parser->sax != nullptr) *parser->sax = sax;
#endif
        if (parser == nullptr) {
            state.SkipWithError("no parser context");
            break;
        }
        xmlDoc* doc = htmlCtxtReadMemory(parser, page.data(), static_cast<int>(page.size()),
                                         nullptr, "UTF-8", PARSE_OPTIONS);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
        htmlFreeParserCtxt(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

// Arguments: page size in KiB, headings on the page.
BENCHMARK(BM_lemmas_from_html)->Args({40, 3})->Args({100, 5})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_body_text_from_utf8)->Args({40, 3})->Args({100, 5})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libxml2_parse_only)->Args({40, 3})->Args({100, 5})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libxml2_sax_parse_only)->Args({40, 3})->Args({100, 5})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lemma::bench
