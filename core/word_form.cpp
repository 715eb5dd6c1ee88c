// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "word_form.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "unicode_sets.h"
#include "utf8.h"

namespace lemma {

namespace {

constexpr char32_t GRAVE = 0x0300;
constexpr char32_t ACUTE = 0x0301;
constexpr char32_t RIGHT_SINGLE_QUOTATION_MARK = 0x2019;

/// Latin letters that look like Cyrillic ones, each with its Cyrillic twin.
constexpr std::array<std::pair<char32_t, char32_t>, 22> LOOKALIKES{{
    {U'a', U'а'}, {U'c', U'с'}, {U'e', U'е'}, {U'i', U'і'}, {U'o', U'о'}, {U'p', U'р'},
    {U'x', U'х'}, {U'y', U'у'}, {U'A', U'А'}, {U'B', U'В'}, {U'C', U'С'}, {U'E', U'Е'},
    {U'H', U'Н'}, {U'I', U'І'}, {U'K', U'К'}, {U'M', U'М'}, {U'O', U'О'}, {U'P', U'Р'},
    {U'T', U'Т'}, {U'X', U'Х'}, {U'ï', U'ї'}, {U'Ï', U'Ї'},
}};

/// The Cyrillic twin of each ASCII character, or 0.
constexpr std::array<char32_t, 128> ASCII_TWINS = [] {
    std::array<char32_t, 128> twins{};
    for (const auto& [latin, cyrillic] : LOOKALIKES) {
        if (latin < 0x80) twins[latin] = cyrillic;
    }
    return twins;
}();

/// The Cyrillic twin of a Latin look-alike, or 0.
char32_t cyrillic_twin(char32_t c) {
    if (c < 0x80) return ASCII_TWINS[c];
    if (c == U'ï') return U'ї';
    if (c == U'Ï') return U'Ї';
    return 0;
}

/// Marks that justified text and text shaping put inside words; they are
/// never seen, so a word holding one looks whole to the reader.
bool is_invisible(char32_t c) {
    return c == 0x00AD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

/// The word set's letters: its characters less the apostrophes and the hyphen.
bool is_set_letter(char32_t c) {
    return WORD_CHARS.contains(c) && c != U'\'' && c != 0x02BC && c != U'-';
}

/// The Cyrillic block less its combining marks (U+0483 to U+0489).
bool is_cyrillic_block_letter(char32_t c) {
    return c >= 0x0400 && c <= 0x04FF && !(c >= 0x0483 && c <= 0x0489);
}

bool is_mark(char32_t c) {
    if (c < 0x0300 || is_cyrillic_block_letter(c)) return false;
    const auto cp = static_cast<UChar32>(c);
    return u_getCombiningClass(cp) != 0 || (U_GET_GC_MASK(cp) & (U_GC_MN_MASK | U_GC_ME_MASK)) != 0;
}

bool is_cyrillic_letter(char32_t c) {
    if (c < 0x0300) return false;
    if (is_cyrillic_block_letter(c)) return true;
    const auto cp = static_cast<UChar32>(c);
    UErrorCode status = U_ZERO_ERROR;
    return u_isUAlphabetic(cp) && !is_mark(c) &&
           uscript_getScript(cp, &status) == USCRIPT_CYRILLIC && U_SUCCESS(status);
}

/// Whether composing leaves `c` as it is whatever stands around it, as long as
/// no combining mark follows: true of everything before the combining marks
/// and of the Cyrillic block's letters, which is nearly all this program reads.
bool is_composed_alone(char32_t c) { return c < 0x0300 || is_cyrillic_block_letter(c); }

/// Decodes `text`; each ill-formed sequence becomes U+FFFD.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = utf8::next(text, pos);
        out.push_back(step.code_point);
        pos = step.next;
    }
    return out;
}

/// Stress marks are dropped before composing, so that a stressed й or ї (or
/// any stressed letter) composes as the unstressed one would.
std::u32string drop_stress_and_compose(std::u32string text) {
    bool on_cyrillic_letter = false;
    bool composed = true;
    std::size_t out = 0;
    for (const char32_t c : text) {
        if ((c == GRAVE || c == ACUTE) && on_cyrillic_letter) continue;
        if (is_mark(c)) {
            composed = false;
        } else {
            on_cyrillic_letter = is_cyrillic_letter(c);
            composed = composed && is_composed_alone(c);
        }
        text[out++] = c;
    }
    text.resize(out);
    if (composed) return text;

    icu::UnicodeString kept;
    for (const char32_t c : text) kept.append(static_cast<UChar32>(c));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString normalized = nfc->normalize(kept, status);
    if (U_FAILURE(status)) return text;
    std::u32string result;
    result.reserve(static_cast<std::size_t>(normalized.length()));
    for (int32_t i = 0; i < normalized.length(); i = normalized.moveIndex32(i, 1))
        result.push_back(static_cast<char32_t>(normalized.char32At(i)));
    return result;
}

/// Drops each run of invisible marks that stands between two word characters.
void drop_invisible_marks(std::u32string& text) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!is_invisible(text[i])) {
            text[out++] = text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_invisible(text[end])) ++end;
        const bool inside_word = out > 0 && WORD_CHARS.contains(text[out - 1]) &&
                                 end < text.size() && WORD_CHARS.contains(text[end]);
        if (!inside_word) {
            for (std::size_t k = i; k < end; ++k) text[out++] = text[k];
        }
        i = end;
    }
    text.resize(out);
}

/// Turns the look-alikes of each letter run that holds a Cyrillic letter into
/// their twins.
void replace_lookalikes(std::u32string& text) {
    for (std::size_t i = 0; i < text.size();) {
        if (!is_set_letter(text[i]) && cyrillic_twin(text[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool cyrillic = false;
        while (end < text.size() && (is_set_letter(text[end]) || cyrillic_twin(text[end]) != 0)) {
            cyrillic = cyrillic || is_set_letter(text[end]);
            ++end;
        }
        if (cyrillic) {
            for (std::size_t k = i; k < end; ++k) {
                if (const char32_t twin = cyrillic_twin(text[k])) text[k] = twin;
            }
        }
        i = end;
    }
}

/// U+2019 between two letters is the apostrophe that keyboards and word
/// processors put there in place of U+0027.
void read_typographic_apostrophes(std::u32string& text) {
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == RIGHT_SINGLE_QUOTATION_MARK && is_set_letter(text[i - 1]) &&
            is_set_letter(text[i + 1])) {
            text[i] = U'\'';
        }
    }
}

std::string utf8_of(const std::u32string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char32_t c : text) {
        uint8_t bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
        if (error) {
            out.append("\xEF\xBF\xBD");  // U+FFFD
        } else {
            out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        }
    }
    return out;
}

}  // namespace

std::string read_word_forms(std::string_view text) {
    std::u32string points = drop_stress_and_compose(code_points(text));
    drop_invisible_marks(points);
    replace_lookalikes(points);
    read_typographic_apostrophes(points);
    return utf8_of(points);
}

bool is_word_form_char(char32_t c) {
    if (WORD_CHARS.contains(c) || cyrillic_twin(c) != 0) return true;
    if (c < 0x80) return false;
    if (c == RIGHT_SINGLE_QUOTATION_MARK || is_invisible(c) || is_mark(c)) return true;
    // A precomposed Cyrillic letter (Ё, Ў, ѝ, ...) may lose a stress mark or
    // compose with a following mark; what it becomes is decided with its
    // neighbours, so it stays with them.
    return is_cyrillic_letter(c);
}

}  // namespace lemma
