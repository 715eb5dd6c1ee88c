// Reading a dictionary result page: decoding the body and picking the headwords.
//
// Reading a page does not fail: any bytes and any markup give a lemma list,
// possibly empty. An empty list means the page held no matching heading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lemma {

/// Distinct lowercase lemmas in page order; possibly empty.
using LemmaList = std::vector<std::string>;

/// The lemmas a result page lists: the first word run of each
/// <h4 class="... text-uppercase ..."> heading, lowercased, each once, in
/// document order. `html` is the page as UTF-8 text; any markup is accepted.
/// The parser builds no tree deeper than 256 elements: whatever a page holds
/// after that depth is not read.
[[nodiscard]] LemmaList lemmas_from_html(std::string_view html);

/// The response body as UTF-8, decoded by the charset of `content_type` (the
/// Content-Type header, may be empty). See page.cpp for the rules when none is
/// declared.
[[nodiscard]] std::string decode_body(std::string_view body, std::string_view content_type);

}  // namespace lemma
