// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "csv.h"

#include <array>
#include <charconv>
#include <cstddef>

namespace lemma {
namespace {

// Written once at the very start of the output, ahead of the header, so that a spreadsheet reads
// the text as UTF-8.
constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view HEADER = "input_form,lemmas,lemma_count,status,source\r\n";
constexpr std::string_view RECORD_END = "\r\n";

// Only these four characters force quoting. A tab, a semicolon, spaces at either end or a NUL byte
// leave a field bare, as the field tests expect.
bool needs_quotes(std::string_view text) {
    for (const char ch : text) {
        if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') return true;
    }
    return false;
}

void append_field(std::string& out, std::string_view text) {
    if (!needs_quotes(text)) {
        out += text;
        return;
    }
    out += '"';
    // Copies the text in runs that each end just after a double quote, then adds a second quote
    // after each run. For example, a"b is copied as a" plus an extra ", then b, giving "a""b" once
    // the field is enclosed.
    for (std::size_t start = 0;;) {
        const std::size_t quote = text.find('"', start);
        if (quote == std::string_view::npos) {
            out.append(text.substr(start));
            break;
        }
        out.append(text.substr(start, quote + 1 - start));
        out += '"';
        start = quote + 1;
    }
    out += '"';
}

void append_lemmas(std::string& out, const LemmaList& lemmas) {
    // Joined here rather than through lemma_display_text: same text, no
    // temporary string per record.
    bool quote = false;
    // One lemma that needs quotes decides for the whole field. The joined text is then quoted as
    // one, so the lemmas x,y and "z" become "x,y / ""z""". Otherwise the lemmas are joined
    // straight into out.
    for (const auto& lemma : lemmas) quote = quote || needs_quotes(lemma);
    if (quote) {
        append_field(out, lemma_display_text(lemmas));
        return;
    }
    for (std::size_t i = 0; i < lemmas.size(); ++i) {
        if (i != 0) out += " / ";
        out += lemmas[i];
    }
}

void append_count(std::string& out, std::size_t count) {
    std::array<char, 24> digits{};
    // 24 digits hold any size_t, so the conversion cannot run out of room.
    const auto converted = std::to_chars(digits.data(), digits.data() + digits.size(), count);
    // to_chars writes no terminator. The ptr in its result marks the end of the digits, so a count
    // of 3 appends just "3".
    out.append(digits.data(), converted.ptr);
}

}  // namespace

std::string csv_field(std::string_view text) {
    std::string out;
    append_field(out, text);
    return out;
}

std::string results_csv(const std::vector<BatchResult>& results, std::string_view source) {
    std::string quoted_source;
    // The source is the same in every record, so it is quoted once here and copied as it stands
    // below.
    append_field(quoted_source, source);

    // One allocation for the usual case; fields that need quotes grow it a little.
    std::size_t size = BOM.size() + HEADER.size();
    for (const auto& result : results) {
        // The 16 covers the four commas, CR LF and up to ten count digits. Each lemma adds 3 for
        // its " / " separator. Quoting can push past the estimate, which only costs a regrowth.
        size += result.input_form.size() + result.status.size() + quoted_source.size() + 16;
        for (const auto& lemma : result.lemmas) size += lemma.size() + 3;
    }
    std::string out;
    out.reserve(size);

    out += BOM;
    out += HEADER;
    for (const auto& result : results) {
        append_field(out, result.input_form);
        out += ',';
        append_lemmas(out, result.lemmas);
        out += ',';
        // The count comes from the list size, so a lemma that itself holds " / " still counts
        // once.
        append_count(out, result.lemmas.size());
        out += ',';
        append_field(out, result.status);
        out += ',';
        out += quoted_source;
        out += RECORD_END;
    }
    return out;
}

}  // namespace lemma
