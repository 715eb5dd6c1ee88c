// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

// A heading's text read in pieces, as the page reader reads it (text node by
// text node, stretch by stretch, an inner heading from where it opens), gives
// the lemma that reading the heading's whole text gives. Where it may not (a
// stretch past the part that is read), it gives none rather than another.
//
// Each input byte is one token of the heading's text: a character that matters
// to the reading (word characters, look-alikes, marks, letters with marks,
// invisible marks, apostrophes, characters that decompose into them, spaces),
// a break between text nodes, the start of an inner heading, a repeat of the
// next token, or any code point from the next three bytes.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"
#include "query_word.h"
#include "utf8.h"
#include "word_form.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::array<std::string_view, 64> TOKENS = {
    "к",      "Д",      "И",      "и",      "і",      "І",      "е",      "у",
    "Т",      "О",      "ь",      "я",      "'",      "ʼ",      "’",      "‘",
    "-",      "a",      "c",      "e",      "i",      "o",      "p",      "y",
    "K",      "T",      "O",      "b",      "z",      "\u0301", "\u0300", "\u0341",
    "\u0340", "\u0306", "\u0308", "\u0304", "\u0307", "\u0483", "\u00AD", "\u200B",
    "\u200D", "\u2060", "\uFEFF", "ѐ",      "ѝ",      "Ѝ",      "Ё",      "ї",
    "й",      "\u00EF", "\u00F3", "\u00E9", "\u1E03", "\u212A", "\u2126", "\u1100",
    "\u1161", " ",      "\t",     "\n",     "\u3000", "1",      ",",      "\xFF"};

constexpr uint8_t PIECE_BREAK = 0xF0;
constexpr uint8_t INNER_HEADING = 0xF1;
constexpr uint8_t REPEAT = 0xF2;      // then a count byte (times 8) and the token
constexpr uint8_t CODE_POINT = 0xF3;  // then three bytes

/// A code point the page carries as it is: no markup, no NUL, CR or other
/// control character, no surrogate or noncharacter.
std::optional<std::string> plain_character(uint32_t c) {
    c %= 0x110000;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == '<' || c == '&' || c == '>') return {};
    if ((c >= 0xD800 && c < 0xE000) || (c >= 0xFDD0 && c < 0xFDF0) || (c & 0xFFFE) == 0xFFFE)
        return {};
    std::string out;
    icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
    return out;
}

struct Heading {
    std::vector<std::string> pieces;  // its text nodes, in order
    std::size_t inner_from = 0;       // the first piece of the inner heading, if there is one
    bool has_inner = false;
};

Heading heading_of(std::string_view input) {
    Heading h;
    h.pieces.emplace_back();
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto b = static_cast<uint8_t>(input[i]);
        if (b == PIECE_BREAK || (b == INNER_HEADING && h.has_inner)) {
            h.pieces.emplace_back();
        } else if (b == INNER_HEADING) {
            h.pieces.emplace_back();
            h.has_inner = true;
            h.inner_from = h.pieces.size() - 1;
        } else if (b == REPEAT && i + 2 < input.size()) {
            const std::size_t times = static_cast<uint8_t>(input[i + 1]) * std::size_t{8};
            const auto token = TOKENS[static_cast<uint8_t>(input[i + 2]) % TOKENS.size()];
            for (std::size_t n = 0; n < times; ++n) h.pieces.back() += token;
            i += 2;
        } else if (b == CODE_POINT && i + 3 < input.size()) {
            const uint32_t c = static_cast<uint32_t>(static_cast<uint8_t>(input[i + 1])) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(input[i + 2])) << 8 |
                               static_cast<uint8_t>(input[i + 3]);
            if (const auto character = plain_character(c)) h.pieces.back() += *character;
            i += 3;
        } else if (b < PIECE_BREAK) {
            h.pieces.back() += TOKENS[b % TOKENS.size()];
        }
    }
    return h;
}

std::string page_of(const Heading& h) {
    std::string page = "<html><body><h4 class=\"text-uppercase\">";
    for (std::size_t i = 0; i < h.pieces.size(); ++i) {
        if (h.has_inner && i == h.inner_from) {
            page += "<div><h4 class=\"text-uppercase\">";
        } else if (i > 0) {
            page += "<!---->";
        }
        page += h.pieces[i];
    }
    if (h.has_inner) page += "</h4></div>";
    return page + "</h4></body></html>";
}

/// The text of the pieces from `first` on: each trimmed, joined with nothing.
std::string text_from(const Heading& h, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < h.pieces.size(); ++i)
        text += lemma::trim_whitespace(h.pieces[i]);
    return text;
}

bool has_long_stretch(std::string_view text) {
    std::size_t stretch = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = lemma::utf8::next(text, pos);
        stretch = lemma::is_word_form_char(step.code_point) ? stretch + (step.next - pos) : 0;
        if (stretch > 2 * lemma::MAX_HEADWORD_BYTES) return true;
        pos = step.next;
    }
    return false;
}

std::string lowercase(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

/// What a heading of `text` may give, read whole: its lemma, or nothing.
/// Either, when it may meet a stretch that goes on past the part that is read.
std::vector<std::optional<std::string>> outcomes(const std::string& text, bool may_meet_a_cut) {
    const std::string read = lemma::read_word_forms(text);
    const auto run = lemma::WORD_PAT.search(read);
    if (!run || run->size() > lemma::MAX_HEADWORD_BYTES) return {std::nullopt};
    if (may_meet_a_cut) return {lowercase(*run), std::nullopt};
    return {lowercase(*run)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Heading h = heading_of(std::string_view(reinterpret_cast<const char*>(data), size));
    const lemma::LemmaList got = lemma::lemmas_from_html(page_of(h));

    // The headings share the stretch they are in: an inner heading that opens
    // in the outer one's stretch reads on from there, cut where it is cut.
    const std::string whole = text_from(h, 0);
    const bool cut = has_long_stretch(whole);
    const auto outer = outcomes(whole, cut);
    const auto inner = h.has_inner ? outcomes(text_from(h, h.inner_from), cut)
                                   : std::vector<std::optional<std::string>>{std::nullopt};
    bool allowed = false;
    for (const auto& o : outer) {
        for (const auto& i : inner) {
            lemma::LemmaList expected;
            if (o) expected.push_back(*o);
            if (i && i != o) expected.push_back(*i);
            allowed = allowed || got == expected;
        }
    }
    check(allowed);
    return 0;
}
