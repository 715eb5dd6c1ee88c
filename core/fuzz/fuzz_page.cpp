// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Page reading on arbitrary bytes. The first line of the input is taken as the
// Content-Type header, the rest as the body. Never a crash, the decoded body
// always valid UTF-8 without NUL, and every lemma a distinct, whole, lowercase word run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "body_text.h"
#include "page.h"
#include "query_word.h"
#include "strict_utf8.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void check_lemmas(const lemma::LemmaList& lemmas) {
    for (auto it = lemmas.begin(); it != lemmas.end(); ++it) {
        check(!it->empty());
        check(lemma::test::is_strict_utf8(*it));
        const auto run = lemma::WORD_PAT.search(*it);
        check(run && *run == *it);                        // one whole run of word characters
        check(std::find(lemmas.begin(), it, *it) == it);  // each once
        check(lemma::lemmas_from_html("<h4 class=text-uppercase>" + *it + "</h4>") ==
              lemma::LemmaList{*it});  // already lowercase
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view content_type =
        newline == std::string_view::npos ? std::string_view{} : input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? input : input.substr(newline + 1);

    const lemma::BodyText text = lemma::decode_body(body, content_type);
    check(lemma::test::is_strict_utf8(text.str()));
    check(text.str().find('\0') == std::string::npos);
    check_lemmas(lemma::lemmas_from_html(text));
    // The parser is lenient about bytes too, not only about markup.
    check_lemmas(lemma::lemmas_from_html(input));
    return 0;
}
