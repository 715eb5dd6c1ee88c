// Query word extraction on arbitrary bytes: never a crash, never malformed
// UTF-8 out, never an empty row, and every result free of whitespace.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "query_word.h"
#include "strict_utf8.h"
#include "utf8.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool has_whitespace(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto step = lemma::utf8::next(text, i);
        if (lemma::WHITESPACE.contains(step.code_point)) return true;
        i = step.next;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto word = lemma::_extract_query_word(text);
    check(lemma::test::is_strict_utf8(word));
    check(!has_whitespace(word));
    // Valid input comes out as a piece of itself, untouched.
    if (lemma::test::is_strict_utf8(text)) check(text.find(word) != std::string_view::npos);
    // The first word run anywhere wins; only text without one falls back, and
    // then the piece holds no word character at all.
    if (const auto run = lemma::WORD_PAT.search(text)) {
        check(word == *run);
    } else {
        check(!lemma::WORD_PAT.search(word));
    }

    for (const auto& row : lemma::rows_from_multiline(text)) {
        check(!row.empty());
        check(lemma::test::is_strict_utf8(row));
        check(!has_whitespace(row));
    }
    return 0;
}
