// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "query_word.h"

#include <type_traits>

#include "utf8.h"
#include "word_form.h"

namespace lemma {

// Returns at the first character of the set, so the run is the leftmost one, then extends it while
// the set allows. Ill-formed bytes decode to REPLACEMENT, which is outside WORD_CHARS, so they end
// a run. Example: "abc кіт" skips a, b, c and the space and returns "кіт".
template <typename Set>
std::optional<std::string_view> RunPattern<Set>::search(std::string_view text) const {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto step = utf8::next(text, pos);
        if (!set_.contains(step.code_point)) {
            pos = step.next;
            continue;
        }
        std::size_t end = step.next;
        while (end < text.size()) {
            const auto more = utf8::next(text, end);
            if (!set_.contains(more.code_point)) break;
            end = more.next;
        }
        return text.substr(pos, end - pos);
    }
    return std::nullopt;
}

template class RunPattern<std::remove_cvref_t<decltype(WORD_CHARS)>>;

// begin stays at text.size() until the first non-whitespace character, and end moves past each
// later one. Empty or all-whitespace text leaves begin >= end and gives an empty view.
std::string_view trim_whitespace(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = utf8::next(text, pos);
        if (!WHITESPACE.contains(step.code_point)) {
            if (begin == text.size()) begin = pos;
            end = step.next;
        }
        pos = step.next;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

std::string _extract_query_word(std::string_view text) {
    // The text is trimmed before read_word_forms runs. read must outlive trimmed and the run,
    // which are both views into it. Its result never holds ill-formed bytes, so the returned word
    // is valid UTF-8.
    const std::string read = read_word_forms(trim_whitespace(text));
    const std::string_view trimmed = read;
    if (const auto run = WORD_PAT.search(trimmed)) return std::string(*run);
    // No word run: the first whitespace-separated piece. The text is trimmed,
    // so it starts with the piece.
    std::size_t end = 0;
    while (end < trimmed.size()) {
        const auto step = utf8::next(trimmed, end);
        if (WHITESPACE.contains(step.code_point)) break;
        end = step.next;
    }
    return std::string(trimmed.substr(0, end));
}

std::vector<std::string> rows_from_multiline(std::string_view text) {
    std::vector<std::string> words;
    std::size_t line_begin = 0;
    auto take_line = [&](std::size_t line_end) {
        auto word = _extract_query_word(text.substr(line_begin, line_end - line_begin));
        if (!word.empty()) words.push_back(std::move(word));
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = utf8::next(text, pos);
        if (LINE_BOUNDARIES.contains(step.code_point)) {
            take_line(pos);
            std::size_t next = step.next;
            // A CR directly followed by LF is one boundary. LF then CR stays two boundaries, and
            // the empty line between them yields no word.
            if (step.code_point == U'\r' && next < text.size() && text[next] == '\n') ++next;
            line_begin = next;
            pos = next;
        } else {
            pos = step.next;
        }
    }
    // This takes the last line when the text does not end with a boundary.
    if (line_begin < text.size()) take_line(text.size());
    return words;
}

}  // namespace lemma
