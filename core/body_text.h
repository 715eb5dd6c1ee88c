// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Decoding a response body into the text the page reader reads.
//
// Decoding does not fail: any bytes in any charset give text, with U+FFFD where
// a byte sequence means no character.
#pragma once

#include <string>
#include <string_view>

namespace lemma {

/// A page as text the HTML parser can be handed as it is: valid UTF-8, without
/// NUL and without a byte-order mark at its start. The parser takes a NUL for
/// the end of the page, and, reading in pieces, it takes an ill-formed sequence
/// for a sign that the page is Latin-1 and reads every later piece so.
class BodyText {
public:
    BodyText() = default;

    /// `bytes` read as UTF-8: each ill-formed sequence (its maximal subpart, as
    /// the Unicode standard recommends) and each NUL become U+FFFD, and a
    /// byte-order mark at the start is dropped.
    [[nodiscard]] static BodyText from_utf8(std::string_view bytes);

    [[nodiscard]] const std::string& str() const { return text_; }

private:
    friend BodyText decode_body(std::string_view body, std::string_view content_type);
    std::string text_;
};

/// The response body as text, decoded by the charset of `content_type` (the
/// Content-Type header, may be empty). Which charset: a byte-order mark at the
/// start (UTF-8, UTF-16BE, UTF-16LE), whatever the header says; else the one
/// the header declares (its parameter value may be a quoted string); else a
/// <meta> declaration in the first 1024 bytes, as browsers look for one; else
/// UTF-8. A name ICU does not know is read as
/// UTF-8. Bytes that are not valid in the chosen charset become U+FFFD, and so
/// does NUL.
[[nodiscard]] BodyText decode_body(std::string_view body, std::string_view content_type);

}  // namespace lemma
