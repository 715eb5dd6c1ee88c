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
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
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

struct ParserDeleter {
    void operator()(htmlParserCtxt* ctxt) const { htmlFreeParserCtxt(ctxt); }
};

// The parser checks each attribute of a start tag against all earlier ones of
// that tag, so one element with 100,000 attributes costs half a minute. Its
// attribute array (two slots per attribute) doubles from 22 slots; once it
// passes this size a start tag holds 176 attributes or more, which no real
// page comes near, and the page is not read further. Up to the bound, 8 MiB
// of such start tags cost about as much as 8 MiB of the smallest elements.
constexpr int MAX_ATTRIBUTE_SLOTS = 512;

// Small enough that a start tag can add only a few hundred attributes between
// two looks at the array; big enough to cost nothing on ordinary pages.
constexpr std::size_t PIECE_BYTES = 4096;

/// Hands the page to the parser piece by piece, as a file would be read, and
/// ends the input early when the start tag being read has too many attributes.
/// Like the parser's own depth bound, this keeps what was read before.
struct PageInput {
    std::string_view rest;
    const htmlParserCtxt* parser = nullptr;
    std::size_t bytes_given = 0;
};

int read_page_piece(void* context, char* buffer, int len) {
    auto& input = *static_cast<PageInput*>(context);
    if (len <= 0 || input.parser->maxatts > MAX_ATTRIBUTE_SLOTS) return 0;
    const std::size_t n = std::min({input.rest.size(), PIECE_BYTES, static_cast<std::size_t>(len)});
    std::copy_n(input.rest.data(), n, buffer);
    input.rest.remove_prefix(n);
    input.bytes_given += n;
    return static_cast<int>(n);
}

std::string_view text_of(const xmlChar* text) {
    return text == nullptr ? std::string_view{}
                           : std::string_view(reinterpret_cast<const char*>(text));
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

bool is_text(const xmlNode* node) {
    // The content of <script> and <style> comes as CDATA nodes; it is text.
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

/// The first word runs of the selected headings, gathered in one pass over the
/// document's text. A heading's text is every text node below it, each trimmed,
/// joined with nothing between them, so all open headings read the same text
/// from the point where each opened: a word character starts the run of every
/// heading still waiting for one, and a non-word character (or the heading's
/// end) ends every run in progress. Each piece of text is looked at once,
/// however deeply headings nest, and only while some heading still needs it.
class HeadingRuns {
public:
    explicit HeadingRuns(PageReadCost& cost) : cost_(cost) {}

    void open_heading() {
        open_.push_back({runs_.size(), 0});
        runs_.emplace_back();
    }

    void close_heading() {
        const std::size_t top = open_.size() - 1;
        if (top >= first_active_ && top < first_waiting_) finish(open_[top]);
        open_.pop_back();
        first_waiting_ = std::min(first_waiting_, open_.size());
        first_active_ = std::min(first_active_, open_.size());
        if (first_active_ == first_waiting_) run_.clear();
    }

    void text(std::string_view piece) {
        // Headings below first_active_ have their run: nothing to read for them.
        if (first_active_ == open_.size()) return;
        piece = trim_whitespace(piece);
        cost_.text_bytes += piece.size();
        for (std::size_t pos = 0; pos < piece.size();) {
            const auto step = utf8::next(piece, pos);
            if (WORD_PAT.matches(step.code_point)) {
                for (std::size_t i = first_waiting_; i < open_.size(); ++i)
                    open_[i].start = run_.size();
                first_waiting_ = open_.size();
                run_.append(piece.substr(pos, step.next - pos));
            } else if (first_active_ < first_waiting_) {
                for (std::size_t i = first_active_; i < first_waiting_; ++i) finish(open_[i]);
                first_active_ = first_waiting_;
                run_.clear();
                if (first_active_ == open_.size()) return;
            }
            pos = step.next;
        }
    }

    /// The run of each selected heading in document order; nothing for one
    /// whose text holds no word character.
    std::vector<std::optional<std::string>>& runs() { return runs_; }

private:
    struct Open {
        std::size_t index;  // into runs_
        std::size_t start;  // where its run begins in run_, once it has one
    };

    void finish(const Open& heading) {
        // No headword is that long; a page could otherwise make every one of
        // ~100 nested headings copy megabytes of letters.
        if (run_.size() - heading.start > MAX_HEADWORD_BYTES) return;
        runs_[heading.index] = run_.substr(heading.start);
    }

    PageReadCost& cost_;
    // Open headings, outermost first, in three layers: those whose run has
    // ended, [first_active_, first_waiting_) whose run is in progress, and
    // from first_waiting_ those that have not met a word character yet.
    std::vector<Open> open_;
    std::size_t first_active_ = 0;
    std::size_t first_waiting_ = 0;
    std::string run_;  // the word characters since the oldest run in progress began
    std::vector<std::optional<std::string>> runs_;
};

std::string lowercase(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace

LemmaList lemmas_from_html(std::string_view html, PageReadCost* cost) {
    PageReadCost ignored;
    if (cost == nullptr) cost = &ignored;
    LemmaList lemmas;
    if (html.size() > static_cast<std::size_t>(INT_MAX)) return lemmas;
    // The parser does not recurse per level, and it stops building the tree
    // at a depth of 256, so no page can exhaust the call stack here or when
    // the tree is freed.
    const std::unique_ptr<htmlParserCtxt, ParserDeleter> parser{htmlNewParserCtxt()};
    if (!parser) return lemmas;
    // Read in pieces, the parser takes an ill-formed sequence for a sign that
    // the page is Latin-1 and reads every later piece so; each one becomes
    // U+FFFD first instead, as it does in decode_body.
    std::string repaired;
    if (!utf8::is_valid(html)) {
        repaired = utf8::sanitized(html);
        html = repaired;
    }
    // Read from memory, the parser drops a byte-order mark when it takes the
    // encoding it is told; read in pieces it would keep it as text.
    PageInput input{html.starts_with("\xEF\xBB\xBF") ? html.substr(3) : html, parser.get()};
    const std::unique_ptr<xmlDoc, DocDeleter> doc{htmlCtxtReadIO(
        parser.get(), read_page_piece, nullptr, &input, nullptr, "UTF-8", PARSE_OPTIONS)};
    cost->bytes_parsed += input.bytes_given;
    if (!doc) return lemmas;

    // Document order, any depth, without recursion: down to the first child,
    // else on to the next sibling, else up until a parent has one; a selected
    // heading ends when the walk leaves it.
    HeadingRuns headings(*cost);
    const xmlNode* root = reinterpret_cast<const xmlNode*>(doc.get());
    std::vector<const xmlNode*> open;  // the selected headings the walk is inside
    const xmlNode* node = doc->children;
    while (node != nullptr) {
        const bool selected = is_element(node, "h4") && has_class_token(node, "text-uppercase");
        if (selected) headings.open_heading();
        if (is_text(node)) headings.text(text_of(node->content));
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            if (selected) open.push_back(node);
            node = node->children;
            continue;
        }
        if (selected) headings.close_heading();
        while (node != nullptr && node != root && node->next == nullptr) {
            node = node->parent;
            if (!open.empty() && open.back() == node) {
                open.pop_back();
                headings.close_heading();
            }
        }
        node = node == nullptr || node == root ? nullptr : node->next;
    }

    std::unordered_set<std::string> seen;
    for (auto& run : headings.runs()) {
        if (!run) continue;
        auto lemma = lowercase(*run);
        ++cost->lemmas_examined;
        if (seen.insert(lemma).second) lemmas.push_back(std::move(lemma));
    }
    return lemmas;
}

}  // namespace lemma
