// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "utf8.h"

#include <unicode/utf8.h>

namespace lemma::utf8 {

// Needs pos < text.size(). U8_NEXT moves i past one code point, or past the maximal ill-formed
// subpart; in the second case it sets c negative, which becomes REPLACEMENT. A real U+FFFD in the
// text gives the same value.
Step next(std::string_view text, std::size_t pos) {
    // ASCII needs no decoding; it is most of any page's markup.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, pos + 1};

    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto i = static_cast<int32_t>(pos);
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    return {c < 0 ? REPLACEMENT : static_cast<char32_t>(c), static_cast<std::size_t>(i)};
}

// Empty text counts as valid. The loop returns false at the first ill-formed sequence.
bool is_valid(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Each ill-formed subpart becomes three bytes, so out can grow past the reserved size.
std::string sanitized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        // Well-formed sequences, ASCII included, are copied byte for byte.
        if (c >= 0) {
            out.append(text.data() + start, static_cast<std::size_t>(i - start));
        } else {
            out.append("\xEF\xBF\xBD");  // U+FFFD
        }
    }
    return out;
}

}  // namespace lemma::utf8
