// Reading a dictionary result page: decoding the body and picking the headwords.

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "page.h"
#include "query_word.h"
#include "utf8.h"

namespace lemma {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
    const auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from),
                                haystack.end(), needle.begin(), needle.end(),
                                [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
    return it == haystack.end() ? std::string_view::npos
                                : static_cast<std::size_t>(it - haystack.begin());
}

std::string_view trim_ascii(std::string_view s) {
    constexpr std::string_view space = " \t\r\n\f";
    const auto b = s.find_first_not_of(space);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

/// The charset parameter of a Content-Type value ("text/html; charset=UTF-8").
std::string_view declared_charset(std::string_view content_type) {
    std::size_t pos = content_type.find(';');
    while (pos != std::string_view::npos) {
        const std::size_t next = content_type.find(';', pos + 1);
        const auto param = content_type.substr(pos + 1, next == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : next - pos - 1);
        const auto eq = param.find('=');
        if (eq != std::string_view::npos && iequals(trim_ascii(param.substr(0, eq)), "charset")) {
            return unquote(trim_ascii(param.substr(eq + 1)));
        }
        pos = next;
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
        const auto inside = head.substr(tag, close == std::string_view::npos
                                                 ? std::string_view::npos
                                                 : close - tag);
        const std::size_t at = ifind(inside, "charset");
        if (at == std::string_view::npos) continue;
        std::size_t p = at + 7;
        while (p < inside.size() && (inside[p] == ' ' || inside[p] == '=')) ++p;
        while (p < inside.size() && (inside[p] == '"' || inside[p] == '\'')) ++p;
        std::size_t end = p;
        while (end < inside.size() && std::string_view(" \t\r\n\f\"';/>").find(inside[end]) ==
                                          std::string_view::npos) {
            ++end;
        }
        if (end > p) return inside.substr(p, end - p);
    }
    return {};
}

bool is_utf8_name(std::string_view name) { return iequals(name, "utf-8") || iequals(name, "utf8"); }

struct ConverterDeleter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

/// Decoding callback: every byte sequence the charset cannot decode becomes U+FFFD.
void write_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                 UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    static constexpr UChar REPLACEMENT = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &REPLACEMENT, 1, 0, status);
}

}  // namespace

// Which character set: the one the Content-Type header declares; without one, a
// byte-order mark; else a <meta> declaration near the top of the page; else
// UTF-8. A name ICU does not know is read as UTF-8. Bytes that are not valid in
// the chosen set become U+FFFD.
std::string decode_body(std::string_view body, std::string_view content_type) {
    std::string charset(declared_charset(content_type));
    if (charset.empty()) {
        if (body.starts_with("\xEF\xBB\xBF")) {
            charset = "UTF-8";
        } else if (body.starts_with("\xFE\xFF")) {
            charset = "UTF-16BE";
        } else if (body.starts_with("\xFF\xFE")) {
            charset = "UTF-16LE";
        } else {
            charset = std::string(meta_charset(body));
        }
    }
    if (charset.empty() || is_utf8_name(charset)) return utf8::sanitized(body);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterDeleter> converter{ucnv_open(charset.c_str(), &status)};
    if (U_FAILURE(status) || !converter) return utf8::sanitized(body);

    // ICU's default substitution writes U+001A, not U+FFFD, for a multi-byte
    // sequence cut off at the end of the body.
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), write_replacement_character, nullptr, nullptr, nullptr,
                        &status);
    if (U_FAILURE(status)) return utf8::sanitized(body);
    const icu::UnicodeString text(body.data(), static_cast<int32_t>(body.size()), converter.get(),
                                  status);
    if (U_FAILURE(status)) return utf8::sanitized(body);
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

// Lenient like a browser: malformed markup is repaired, never rejected, and
// nothing is reported. No network access for a DTD or anything else.
constexpr int PARSE_OPTIONS =
    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string_view text_of(const xmlChar* text) {
    return text == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(text));
}

bool is_element(const xmlNode* node, std::string_view name) {
    // The HTML parser gives element names in lower case.
    return node->type == XML_ELEMENT_NODE && text_of(node->name) == name;
}

/// The value of the element's first class attribute (the parser keeps only the
/// first of repeated attributes), or nothing.
std::optional<std::string_view> class_attribute(const xmlNode* element) {
    for (const xmlAttr* attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        if (text_of(attribute->name) != "class") continue;
        // An HTML attribute's value is one text node; an empty value has none.
        const xmlNode* value = attribute->children;
        return value != nullptr && value->type == XML_TEXT_NODE ? text_of(value->content)
                                                                : std::string_view{};
    }
    return std::nullopt;
}

bool has_class_token(const xmlNode* element, std::string_view token) {
    const auto cls = class_attribute(element);
    if (!cls) return false;
    const std::string_view value = *cls;
    std::size_t pos = 0;
    while (pos < value.size()) {
        // Split at whitespace runs.
        std::size_t begin = pos;
        while (begin < value.size()) {
            const auto step = utf8::next(value, begin);
            if (!WHITESPACE.contains(step.code_point)) break;
            begin = step.next;
        }
        std::size_t end = begin;
        while (end < value.size()) {
            const auto step = utf8::next(value, end);
            if (WHITESPACE.contains(step.code_point)) break;
            end = step.next;
        }
        if (end > begin && value.substr(begin, end - begin) == token) return true;
        pos = end;
    }
    return false;
}

/// The node after `node` in document order, not descending into `node` when
/// `descend` is false; nothing past `root`. No recursion and no stack.
const xmlNode* next_in_document(const xmlNode* node, const xmlNode* root, bool descend = true) {
    // Only elements hold content; the children of a DTD node are its declarations.
    if (descend && node->children != nullptr && node->type == XML_ELEMENT_NODE)
        return node->children;
    while (node != nullptr && node != root) {
        if (node->next != nullptr) return node->next;
        node = node->parent;
    }
    return nullptr;
}

bool is_text(const xmlNode* node) {
    // The content of <script> and <style> comes as CDATA nodes; it is text.
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

/// All text below `heading`, each text node trimmed, empty ones dropped, joined
/// with nothing between them. Comments are not text.
std::string heading_text(const xmlNode* heading) {
    std::string text;
    for (const xmlNode* node = heading->children; node != nullptr;
         node = next_in_document(node, heading)) {
        if (is_text(node)) text += trim_whitespace(text_of(node->content));
    }
    return text;
}

std::string lowercase(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace

LemmaList lemmas_from_html(std::string_view html) {
    LemmaList lemmas;
    if (html.size() > static_cast<std::size_t>(INT_MAX)) return lemmas;
    // The parser does not recurse per level, and it stops building the tree
    // at a depth of 256, so no page can exhaust the call stack here or when
    // the tree is freed.
    const std::unique_ptr<xmlDoc, DocDeleter> doc{htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", PARSE_OPTIONS)};
    if (!doc) return lemmas;

    const xmlNode* root = reinterpret_cast<const xmlNode*>(doc.get());
    for (const xmlNode* node = doc->children; node != nullptr; node = next_in_document(node, root)) {
        if (!is_element(node, "h4") || !has_class_token(node, "text-uppercase")) continue;
        // The run is a view into the text, which must outlive it.
        const std::string text = heading_text(node);
        if (const auto run = WORD_PAT.search(text)) {
            auto lemma = lowercase(*run);
            if (std::find(lemmas.begin(), lemmas.end(), lemma) == lemmas.end())
                lemmas.push_back(std::move(lemma));
        }
    }
    return lemmas;
}

}  // namespace lemma
