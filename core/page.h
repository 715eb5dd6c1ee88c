// Reading a dictionary result page: decoding the body and picking the headwords.
//
// Reading a page does not fail: any bytes and any markup give a lemma list,
// possibly empty. An empty list means the page held no matching heading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lemma {

/// Distinct lowercase lemmas in page order; possibly empty.
using LemmaList = std::vector<std::string>;

/// The longest lemma a heading can give, in UTF-8 bytes (512 Cyrillic letters).
inline constexpr std::size_t MAX_HEADWORD_BYTES = 1024;

/// What reading one page cost. Reading is linear in the page: tests hold the
/// counts against the page's size.
struct PageReadCost {
    std::size_t text_bytes = 0;       // bytes of heading text looked at for a run
    std::size_t lemmas_examined = 0;  // earlier lemmas a new one was checked against
    std::size_t bytes_parsed = 0;     // bytes of the page handed to the parser
};

/// The lemmas a result page lists: the first word run of each
/// <h4 class="... text-uppercase ..."> heading, lowercased, each once, in
/// document order. `html` is the page as UTF-8 text; any markup is accepted.
/// A first run longer than MAX_HEADWORD_BYTES is no headword: its heading is
/// skipped. The parser builds no tree deeper than 256 elements: whatever a page
/// holds after that depth is not read. Nor is what follows a start tag with
/// 176 attributes or more (which would cost the parser time quadratic in
/// their number): the page ends a few KB after it.
/// `cost`, when given, receives what reading the page cost.
[[nodiscard]] LemmaList lemmas_from_html(std::string_view html, PageReadCost* cost = nullptr);

/// The response body as UTF-8, decoded by the charset of `content_type` (the
/// Content-Type header, may be empty). See page.cpp for the rules when none is
/// declared.
[[nodiscard]] std::string decode_body(std::string_view body, std::string_view content_type);

}  // namespace lemma
