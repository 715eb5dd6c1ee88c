// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Query word extraction on arbitrary bytes: never a crash, never malformed
// UTF-8 out, never an empty row, every result free of whitespace, word forms
// read the same whole as stretch by stretch, and a text cut short reads as the
// start of the whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "query_word.h"
#include "strict_utf8.h"
#include "utf8.h"
#include "word_form.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool has_whitespace(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto step = lemma::utf8::next(text, i);
        if (lemma::WHITESPACE.contains(step.code_point)) return true;
        i = step.next;
    }
    return false;
}

std::vector<std::string_view> runs_of(std::string_view text) {
    std::vector<std::string_view> runs;
    while (const auto run = lemma::WORD_PAT.search(text)) {
        runs.push_back(*run);
        text.remove_prefix(static_cast<std::size_t>(run->data() + run->size() - text.data()));
    }
    return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto word = lemma::_extract_query_word(text);
    check(lemma::test::is_strict_utf8(word));
    check(!has_whitespace(word));
    // The word is a piece of the text as read: the first word run anywhere
    // wins; only text without one falls back, and then the piece holds no word
    // character at all.
    const std::string read = lemma::read_word_forms(lemma::trim_whitespace(text));
    check(lemma::test::is_strict_utf8(read));
    check(read.find(word) != std::string::npos);
    if (const auto run = lemma::WORD_PAT.search(read)) {
        check(word == *run);
    } else {
        check(!lemma::WORD_PAT.search(word));
    }

    // Characters outside the word-form set separate texts that read on their
    // own: the runs read stretch by stretch are the runs of the whole.
    std::string by_stretch;
    std::string stretch;
    auto read_stretch = [&] {
        by_stretch += lemma::read_word_forms(stretch);
        by_stretch += ' ';
        stretch.clear();
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = lemma::utf8::next(text, pos);
        if (lemma::is_word_form_char(step.code_point)) {
            stretch.append(text.substr(pos, step.next - pos));
        } else {
            read_stretch();
        }
        pos = step.next;
    }
    read_stretch();
    const std::string whole = lemma::read_word_forms(text);
    check(runs_of(whole) == runs_of(by_stretch));

    // Read to a space after it, the text is read through; the same as when
    // it is told to read as it is without reading it.
    check(lemma::read_word_forms_of_cut_text(std::string(text) + " ") == whole + " ");

    // The text cut short in the middle reads as the start of the whole, but
    // for its last character where that is no word character.
    std::size_t cut = text.size() / 2;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    const std::string start = lemma::read_word_forms_of_cut_text(text.substr(0, cut));
    check(lemma::test::is_strict_utf8(start));
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < start.size(); pos = lemma::utf8::next(start, pos).next)
        last = pos;
    const bool ends_in_word_char =
        !start.empty() && lemma::WORD_CHARS.contains(lemma::utf8::next(start, last).code_point);
    check(std::string_view(whole).starts_with(
        std::string_view(start).substr(0, ends_in_word_char ? start.size() : last)));

    for (const auto& row : lemma::rows_from_multiline(text)) {
        check(!row.empty());
        check(lemma::test::is_strict_utf8(row));
        check(!has_whitespace(row));
    }
    return 0;
}
