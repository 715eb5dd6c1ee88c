// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// ASCII-only case and space handling for protocol text (header fields, charset
// names, markup keywords), where Unicode case mapping and Unicode white space
// must not apply.
#pragma once

#include <algorithm>
#include <string_view>

namespace lemma {

[[nodiscard]] constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Whether `a` and `b` are equal when ASCII letters are compared without case.
[[nodiscard]] inline bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

/// `s` without the ASCII white space (space, tab, CR, LF, form feed) at either end.
[[nodiscard]] constexpr std::string_view trim_ascii(std::string_view s) {
    constexpr std::string_view space = " \t\r\n\f";
    const auto b = s.find_first_not_of(space);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

}  // namespace lemma
