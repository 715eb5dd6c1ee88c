// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Decoding a response body: which charset, and the one pass from its bytes to
// the text the page reader takes.

#include "body_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "ascii.h"

namespace lemma {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";  // U+FFFD

std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
    const auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from),
                                haystack.end(), needle.begin(), needle.end(),
                                [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
    return it == haystack.end() ? std::string_view::npos
                                : static_cast<std::size_t>(it - haystack.begin());
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

/// The charset parameter of a Content-Type value ("text/html; charset=UTF-8").
/// Parameter values may be quoted strings (RFC 9110), which can hold ';', '='
/// and backslash escapes; a value in single quotes is taken as browsers take it.
std::string declared_charset(std::string_view content_type) {
    std::size_t pos = content_type.find(';');
    while (pos != std::string_view::npos && ++pos < content_type.size()) {
        const std::size_t stop = content_type.find_first_of("=;", pos);
        const auto name = trim_ascii(content_type.substr(pos, stop - pos));
        if (stop == std::string_view::npos) break;
        pos = stop;
        if (content_type[pos] == ';') continue;
        ++pos;
        while (pos < content_type.size() && (content_type[pos] == ' ' || content_type[pos] == '\t'))
            ++pos;
        std::string value;
        if (pos < content_type.size() && content_type[pos] == '"') {
            for (++pos; pos < content_type.size() && content_type[pos] != '"'; ++pos) {
                if (content_type[pos] == '\\' && pos + 1 < content_type.size()) ++pos;
                value += content_type[pos];
            }
            pos = content_type.find(';', pos);
        } else {
            const std::size_t end = content_type.find(';', pos);
            value = std::string(unquote(trim_ascii(content_type.substr(pos, end - pos))));
            pos = end;
        }
        if (iequals(name, "charset")) return value;
    }
    return {};
}

/// A charset named by a <meta> tag in the first 1024 bytes, as browsers look
/// for one: <meta charset="..."> or <meta http-equiv ... content="...; charset=...">.
std::string_view meta_charset(std::string_view body) {
    const auto head = body.substr(0, 1024);
    for (std::size_t tag = ifind(head, "<meta"); tag != std::string_view::npos;
         tag = ifind(head, "<meta", tag + 5)) {
        const std::size_t close = head.find('>', tag);
        const auto inside = head.substr(
            tag, close == std::string_view::npos ? std::string_view::npos : close - tag);
        const std::size_t at = ifind(inside, "charset");
        if (at == std::string_view::npos) continue;
        std::size_t p = at + 7;
        while (p < inside.size() && (inside[p] == ' ' || inside[p] == '=')) ++p;
        while (p < inside.size() && (inside[p] == '"' || inside[p] == '\'')) ++p;
        std::size_t end = p;
        while (end < inside.size() &&
               std::string_view(" \t\r\n\f\"';/>").find(inside[end]) == std::string_view::npos) {
            ++end;
        }
        if (end > p) return inside.substr(p, end - p);
    }
    return {};
}

/// Which charset the body is in, by name; empty for UTF-8. A byte-order mark
/// decides first, as the HTML standard and browsers have it: a page saved
/// with one is in that encoding whatever the server's configuration claims.
std::string body_charset(std::string_view body, std::string_view content_type) {
    if (body.starts_with(BYTE_ORDER_MARK)) return {};
    if (body.starts_with("\xFE\xFF")) return "UTF-16BE";
    if (body.starts_with("\xFF\xFE")) return "UTF-16LE";
    std::string charset = declared_charset(content_type);
    if (!charset.empty()) return charset;
    return std::string(meta_charset(body));
}

bool is_utf8_name(std::string_view name) { return iequals(name, "utf-8") || iequals(name, "utf8"); }

/// Appends valid UTF-8 to `out`, each NUL as U+FFFD.
void append_without_nul(std::string& out, std::string_view text) {
    for (std::size_t nul; (nul = text.find('\0')) != std::string_view::npos;) {
        out.append(text.substr(0, nul));
        out.append(REPLACEMENT_CHARACTER);
        text.remove_prefix(nul + 1);
    }
    out.append(text);
}

void drop_byte_order_mark(std::string& text) {
    if (std::string_view(text).starts_with(BYTE_ORDER_MARK)) text.erase(0, BYTE_ORDER_MARK.size());
}

struct ConverterDeleter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

/// Decoding callback: every byte sequence the charset cannot decode becomes U+FFFD.
void write_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                 UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    static constexpr UChar REPLACEMENT = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &REPLACEMENT, 1, 0, status);
}

/// `body` decoded from `charset` straight into UTF-8, in one pass through a
/// small buffer; nothing when ICU does not know the charset.
std::optional<std::string> converted(std::string_view body, const std::string& charset) {
    UErrorCode status = U_ZERO_ERROR;
    const Converter from{ucnv_open(charset.c_str(), &status)};
    if (U_FAILURE(status) || !from) return std::nullopt;
    const Converter to{ucnv_open("UTF-8", &status)};
    if (U_FAILURE(status) || !to) return std::nullopt;
    // ICU's default substitution writes U+001A, not U+FFFD, for a multi-byte
    // sequence cut off at the end of the body.
    ucnv_setToUCallBack(from.get(), write_replacement_character, nullptr, nullptr, nullptr,
                        &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::string out;
    out.reserve(body.size());
    std::array<UChar, 1024> pivot{};
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    std::array<char, 16 * 1024> buffer{};
    const char* source = body.data();
    bool reset = true;
    do {
        status = U_ZERO_ERROR;
        char* target = buffer.data();
        ucnv_convertEx(to.get(), from.get(), &target, buffer.data() + buffer.size(), &source,
                       body.data() + body.size(), pivot.data(), &pivot_source, &pivot_target,
                       pivot.data() + pivot.size(), reset, true, &status);
        reset = false;
        append_without_nul(
            out, std::string_view(buffer.data(), static_cast<std::size_t>(target - buffer.data())));
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    if (U_FAILURE(status)) return std::nullopt;
    drop_byte_order_mark(out);
    return out;
}

}  // namespace

BodyText BodyText::from_utf8(std::string_view bytes) {
    if (bytes.starts_with(BYTE_ORDER_MARK)) bytes.remove_prefix(BYTE_ORDER_MARK.size());
    BodyText text;
    std::string& out = text.text_;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    // Runs of well-formed characters other than NUL are copied whole.
    int32_t copied = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = s[i];
        if (c < 0x80) {
            ++i;
        } else {
            U8_NEXT(s, i, length, c);
        }
        if (c > 0) continue;
        out.append(bytes.data() + copied, static_cast<std::size_t>(start - copied));
        out.append(REPLACEMENT_CHARACTER);
        copied = i;
    }
    out.append(bytes.data() + copied, static_cast<std::size_t>(length - copied));
    return text;
}

BodyText decode_body(std::string_view body, std::string_view content_type) {
    const std::string charset = body_charset(body, content_type);
    if (charset.empty() || is_utf8_name(charset)) return BodyText::from_utf8(body);
    auto text = converted(body, charset);
    if (!text) return BodyText::from_utf8(body);
    BodyText decoded;
    decoded.text_ = std::move(*text);
    return decoded;
}

}  // namespace lemma
