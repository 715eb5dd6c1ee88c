// ASCII-only case handling for protocol text (header names, charset names,
// markup keywords), where Unicode case mapping must not apply.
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

}  // namespace lemma
