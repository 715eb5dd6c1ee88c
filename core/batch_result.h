// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The record of one word of a batch run, shared by the batch table and the CSV
// export. Plain data: nothing here looks anything up or knows about the UI.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "page.h"

namespace lemma {

/// Status of a word whose lemma list is not empty.
inline constexpr std::string_view STATUS_OK = "OK";
/// Status of a word whose lookup found nothing or failed (the two are not told apart).
inline constexpr std::string_view STATUS_NOT_FOUND = "未取得";

struct BatchResult {
    std::string input_form;  // the query word exactly as it was looked up
    LemmaList lemmas;        // empty when nothing was found
    std::string status;      // STATUS_OK when `lemmas` is not empty, else STATUS_NOT_FOUND

    /// The record of `word` whose lookup gave `lemmas`; the status follows from
    /// the list, so no caller can make the two disagree.
    static BatchResult of(std::string word, LemmaList lemmas) {
        std::string status(lemmas.empty() ? STATUS_NOT_FOUND : STATUS_OK);
        return {std::move(word), std::move(lemmas), std::move(status)};
    }
};

/// How a lemma list is shown everywhere (output field, table, clipboard, CSV):
/// the lemmas in order joined by " / "; the empty text for an empty list.
inline std::string lemma_display_text(const LemmaList& lemmas) {
    static constexpr std::string_view SEPARATOR = " / ";
    std::size_t size = 0;
    for (const auto& lemma : lemmas) size += lemma.size() + SEPARATOR.size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lemmas.size(); ++i) {
        if (i != 0) text += SEPARATOR;
        text += lemmas[i];
    }
    return text;
}

}  // namespace lemma
