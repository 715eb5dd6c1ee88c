// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Reading a dictionary result page: picking the headwords out of its markup.

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <time.h>
#endif

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "markup_walk.h"
#include "page.h"
#include "query_word.h"
#include "utf8.h"
#include "word_form.h"

namespace lemma {

namespace {

// Lenient like a browser: malformed markup is repaired, never rejected, and
// nothing is reported. No network access for a DTD or anything else. The page
// is UTF-8 already, whatever its <meta> says. No size limit of the parser's
// own: a body within the download bound decodes to at most about 25 MB, and a
// text, comment or attribute that long is read like a short one (without this
// the parser stops at 10,000,000 bytes of one text and the rest of the page is
// lost). Depth, which that also lifts, has its own bound below.
constexpr int PARSE_OPTIONS = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;

struct ParserDeleter {
    void operator()(htmlParserCtxt* ctxt) const { htmlFreeParserCtxt(ctxt); }
};

// Elements open at once. Deeper than this, the page is not read further: every
// end tag is matched against the open elements, so an unbounded depth would
// make a page of open tags followed by stray end tags cost time quadratic in
// its length. 256 is what the parser's own tree builder allows.
constexpr std::size_t MAX_DEPTH = 256;

// The page goes to the parser in pieces this small. The walk waits at a
// comment or a script until the parser's event after it, so the parser may
// read up to a piece past them before the walk looks again: at most about a
// hundred attributes of a tag right after them.
constexpr std::size_t PIECE_BYTES = 512;

std::string_view text_of(const xmlChar* text) {
    return text == nullptr ? std::string_view{}
                           : std::string_view(reinterpret_cast<const char*>(text));
}

/// The value of the first class attribute in a start tag's attribute list
/// (name, value, ..., null; the parser keeps only the first of repeated
/// attributes), or nothing.
std::optional<std::string_view> class_attribute(const xmlChar** attributes) {
    for (std::size_t i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
        if (text_of(attributes[i]) == "class") return text_of(attributes[i + 1]);
    }
    return std::nullopt;
}

bool has_class_token(const xmlChar** attributes, std::string_view token) {
    const auto cls = class_attribute(attributes);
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

/// The longest stretch of a heading's text that is read at once: room for the
/// longest headword and as much again of stress marks, look-alikes and marks
/// around it.
constexpr std::size_t MAX_STRETCH_BYTES = 2 * MAX_HEADWORD_BYTES;

/// The first word runs of the selected headings, gathered in one pass over the
/// document's text. A heading's text is every text node below it, each trimmed,
/// joined with nothing between them; its run is the first word run of that
/// text read as read_word_forms reads it. Characters that take no part in a
/// word form or a word run, decomposed or not (is_word_form_char), split the
/// text into stretches that read the same on their own,
/// so a heading's run is the first that one of its stretches gives. All open
/// headings read the same stretch, each from where it opened, and only while
/// some heading still waits for its run. A stretch is read once for each
/// heading that finds its run in it (or, cut short, is skipped there), and at
/// most once more: an inner heading's
/// part of a stretch is the end of an outer one's, so where the outer heading
/// finds no run, no inner one does. Headings nested in each other each read
/// their own part of a stretch, so a page of deeply nested headings over long
/// stretches could make reading cost many times its length: past a budget of
/// text read (twice the page, and some), no more is read.
class HeadingRuns {
public:
    HeadingRuns(PageReadCost& cost, std::size_t page_bytes)
        : cost_(cost), budget_(2 * page_bytes + 4 * MAX_STRETCH_BYTES) {}

    void open_heading() {
        open_.push_back({runs_.size(), stretch_.size(), stretch_id_});
        runs_.emplace_back();
    }

    void close_heading() {
        // The heading's text ends here, though the stretch may go on for the
        // headings around it.
        if (open_.size() - 1 >= first_waiting_) read(open_.back());
        open_.pop_back();
        first_waiting_ = std::min(first_waiting_, open_.size());
        if (!wants_text()) clear_stretch();
    }

    /// Whether some open heading still reads text.
    [[nodiscard]] bool wants_text() const { return !exhausted() && first_waiting_ < open_.size(); }

    /// Whether the budget of text read is spent: the page is read no further.
    [[nodiscard]] bool exhausted() const { return budget_ == 0; }

    void text(std::string_view piece) {
        if (!wants_text()) return;
        piece = trim_whitespace(piece);
        cost_.text_bytes += piece.size();
        for (std::size_t pos = 0; pos < piece.size();) {
            const auto step = utf8::next(piece, pos);
            if (is_word_form_char(step.code_point)) {
                if (stretch_.size() + (step.next - pos) <= MAX_STRETCH_BYTES) {
                    stretch_.append(piece.substr(pos, step.next - pos));
                } else {
                    cut_ = true;
                }
            } else if (!stretch_.empty() || cut_) {
                end_stretch();
                if (!wants_text()) return;
            }
            pos = step.next;
        }
    }

    /// The run of each selected heading in document order; nothing for one
    /// whose text holds no headword.
    std::vector<std::optional<std::string>>& runs() { return runs_; }

private:
    struct Open {
        std::size_t index;    // into runs_
        std::size_t start;    // where its text begins in the stretch it opened in
        std::size_t stretch;  // which stretch that was
    };

    /// Reads the heading's part of the stretch; whether it held a run, or may
    /// have held one past a cut. Of a cut stretch only the part that reads the
    /// same however the stretch goes on is read. A run longer than a headword,
    /// none in that part, or one that reaches its end skips the heading.
    bool read(const Open& heading) {
        const std::size_t start = heading.stretch == stretch_id_ ? heading.start : 0;
        const std::string_view own = std::string_view(stretch_).substr(start);
        if (own.size() >= budget_) {
            budget_ = 0;
            return false;
        }
        budget_ -= own.size();
        cost_.text_bytes += own.size();
        const std::string read = cut_ ? read_word_forms_of_cut_text(own) : read_word_forms(own);
        const auto run = WORD_PAT.search(read);
        if (!run) return cut_;
        const bool reaches_cut = cut_ && run->data() + run->size() == read.data() + read.size();
        if (!reaches_cut && run->size() <= MAX_HEADWORD_BYTES)
            runs_[heading.index] = std::string(*run);
        return true;
    }

    void end_stretch() {
        while (wants_text() && read(open_[first_waiting_])) ++first_waiting_;
        clear_stretch();
    }

    void clear_stretch() {
        stretch_.clear();
        cut_ = false;
        ++stretch_id_;
    }

    PageReadCost& cost_;
    std::size_t budget_;  // bytes of stretches that may still be read
    // Open headings, outermost first: below first_waiting_ those that have
    // their run (or were skipped), from it those still waiting for one.
    std::vector<Open> open_;
    std::size_t first_waiting_ = 0;
    std::string stretch_;  // the stretch being read, from where its oldest reader opened
    bool cut_ = false;     // whether the stretch went on past MAX_STRETCH_BYTES
    std::size_t stretch_id_ = 0;
    std::vector<std::optional<std::string>> runs_;
};

/// The CPU time the calling thread has taken.
std::chrono::nanoseconds thread_cpu_time() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return {};
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);  // 100 ns ticks
#else
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return {};
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
#endif
}

/// Keeps the time limits of reading, and runs the caller's hook, between
/// pieces of the page. The steady clock is read at every piece; the CPU clock,
/// which costs a system call, every READ_CPU_PIECES pieces or CPU_READ_EVERY,
/// whichever comes first (a thread takes no more CPU time than passes).
class ReadingPace {
public:
    explicit ReadingPace(const PageReading& reading) : reading_(reading) {
        last_hook_ = last_cpu_read_ = now();
        last_cpu_ = cpu_now();
        // Due at the first piece after the first: what came before reading
        // (decoding the body) has already taken some of the interval.
        last_hook_ -= WHILE_READING_INTERVAL;
    }

    /// Whether the next piece may be read. The hook's exception passes out.
    bool next_piece() {
        const auto at = now();
        if (at >= reading_.deadline) return false;
        if (++pieces_ >= READ_CPU_PIECES || at - last_cpu_read_ >= CPU_READ_EVERY) {
            const auto cpu = cpu_now();
            spent_ += cpu - last_cpu_;
            last_cpu_ = cpu;
            last_cpu_read_ = at;
            pieces_ = 0;
            if (spent_ >= reading_.cpu_budget) return false;
        }
        if (reading_.while_reading && at - last_hook_ >= WHILE_READING_INTERVAL) {
            reading_.while_reading();
            // What the hook took is not reading's.
            last_hook_ = last_cpu_read_ = now();
            last_cpu_ = cpu_now();
        }
        return true;
    }

private:
    static constexpr std::size_t READ_CPU_PIECES = 64;
    static constexpr std::chrono::milliseconds CPU_READ_EVERY{10};

    std::chrono::steady_clock::time_point now() const {
        return reading_.clock ? reading_.clock() : std::chrono::steady_clock::now();
    }
    std::chrono::nanoseconds cpu_now() const {
        return reading_.cpu_clock ? reading_.cpu_clock() : thread_cpu_time();
    }

    const PageReading& reading_;
    std::chrono::steady_clock::time_point last_hook_;
    std::chrono::steady_clock::time_point last_cpu_read_;
    std::chrono::nanoseconds last_cpu_{};
    std::chrono::nanoseconds spent_{};
    std::size_t pieces_ = 0;
};

std::string lowercase(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

/// Reads the page from the parser's events as they come, the way the parser's
/// own tree builder would put them together (consecutive text into one text
/// node, script content into one CDATA node), without keeping the tree.
class PageReader {
public:
    PageReader(std::string_view page, PageReadCost& cost, const PageReading& reading)
        : page_(page),
          cost_(cost),
          pace_(reading),
          tokenizer_(linked_tokenizer()),
          walk_(page, tokenizer_, open_names_),
          headings_(cost, page.size()) {}

    /// Lets the parser read the page piece by piece, as from a file; returns
    /// the bytes it was handed.
    std::size_t read(htmlParserCtxt* parser) {
        parser_ = parser;
        xmlDoc* doc =
            htmlCtxtReadIO(parser, read_piece, nullptr, this, nullptr, "UTF-8", PARSE_OPTIONS);
        xmlFreeDoc(doc);  // none is built; the events were read as they came
        cost_.parse_errors += errors_;
        if (failure_) std::rethrow_exception(failure_);
        flush_text();
        while (!open_.empty()) close_element();
        return given_;
    }

    std::vector<std::optional<std::string>>& runs() { return headings_.runs(); }

    static htmlSAXHandler handler() {
        htmlSAXHandler sax{};
        sax.startElement = [](void* self, const xmlChar* name, const xmlChar** attributes) {
            static_cast<PageReader*>(self)->start_element(text_of(name), attributes);
        };
        sax.endElement = [](void* self, const xmlChar*) {
            static_cast<PageReader*>(self)->end_element();
        };
        sax.characters = [](void* self, const xmlChar* text, int len) {
            static_cast<PageReader*>(self)->add_text(TextKind::text, text, len);
        };
        sax.cdataBlock = [](void* self, const xmlChar* text, int len) {
            static_cast<PageReader*>(self)->add_text(TextKind::cdata, text, len);
        };
        // Comments and processing instructions are no text, but they end a
        // text node: the text on either side is two pieces.
        sax.comment = [](void* self, const xmlChar*) {
            static_cast<PageReader*>(self)->other_event();
        };
        sax.processingInstruction = [](void* self, const xmlChar*, const xmlChar*) {
            static_cast<PageReader*>(self)->other_event();
        };
        // A DOCTYPE builds nothing; its end is where the walk goes on.
        sax.internalSubset = [](void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
            static_cast<PageReader*>(self)->event();
        };
        // Errors are counted, not read. The structured handler is taken only
        // from a handler marked as SAX2's; the HTML parser takes no other
        // callback of SAX2's.
        sax.serror = [](void* self, auto*) {
            auto& reader = *static_cast<PageReader*>(self);
            ++reader.errors_;
        };
        sax.initialized = XML_SAX2_MAGIC;
        return sax;
    }

private:
    enum class TextKind { none, text, cdata };

    static int read_piece(void* self, char* buffer, int len) {
        auto& reader = *static_cast<PageReader*>(self);
        const std::size_t stop = std::min(reader.page_.size(), reader.hostile_);
        if (reader.stopped_ || len <= 0 || reader.given_ >= stop) return 0;
        // Time runs out as a hostile page does: the parser reads the page as
        // if it ended here. The hook's exception cannot pass through the
        // parser: it waits until the parser has returned.
        if (reader.errors_ > MAX_PARSE_ERRORS) {
            reader.hostile_ = reader.given_;
            return 0;
        }
        if (reader.given_ > 0) {
            bool go_on = false;
            try {
                go_on = reader.pace_.next_piece();
            } catch (...) {
                reader.failure_ = std::current_exception();
                reader.stopped_ = true;
            }
            if (!go_on) {
                reader.cost_.out_of_time = !reader.failure_;
                reader.hostile_ = reader.given_;
                return 0;
            }
        }
        const std::size_t rest = stop - reader.given_;
        std::size_t n = std::min({rest, PIECE_BYTES, static_cast<std::size_t>(len)});
        // Whole characters only, so that what the parser has converted is
        // exactly what it was handed.
        while (n < rest && n > 1 &&
               (static_cast<unsigned char>(reader.page_[reader.given_ + n]) & 0xC0) == 0x80) {
            --n;
        }
        // Nor right after "&", "&#" or "&#x": libxml2 before 2.14 reads a
        // character reference in an attribute value three bytes ahead without
        // asking for more input, and a piece ending there ends the value (and
        // with it the tag's later attributes). Elsewhere it keeps a few
        // hundred bytes ahead.
        if (n < rest) {
            for (std::size_t back = 1; back <= 3 && back < n; ++back) {
                if (reader.page_[reader.given_ + n - back] == '&') {
                    n -= back;
                    break;
                }
            }
        }
        // Up to where the page turns hostile, if it does in this piece: the
        // parser reads the page as if it ended there.
        const std::size_t admitted = reader.walk_.admit(reader.given_ + n);
        if (admitted < reader.given_ + n) {
            reader.hostile_ = admitted;
            n = admitted > reader.given_ ? admitted - reader.given_ : 0;
            if (n == 0) return 0;
        }
        std::copy_n(reader.page_.data() + reader.given_, n, buffer);
        reader.given_ += n;
        return static_cast<int>(n);
    }

    /// Where the parser reads in the page now.
    [[nodiscard]] std::optional<std::size_t> position() const {
#if LIBXML_VERSION >= 21500
        unsigned long at = 0;
        if (xmlCtxtGetInputPosition(parser_, 0, nullptr, nullptr, nullptr, &at) < 0)
            return std::nullopt;
        return std::min(static_cast<std::size_t>(at), given_);
#else
        // What lies between the parser and the end of what it was handed.
        const xmlParserInput* input = parser_->input;
        if (input == nullptr || input->cur == nullptr || input->end < input->cur)
            return std::nullopt;
        const auto unread = static_cast<std::size_t>(input->end - input->cur);
        return unread > given_ ? std::nullopt : std::optional<std::size_t>(given_ - unread);
#endif
    }

    /// Tells the walk where the parser is, and whether it reads raw text.
    void event() {
        if (const auto at = position()) walk_.event(*at, !open_.empty() && open_.back().raw_text);
    }

    void start_element(std::string_view name, const xmlChar** attributes) {
        if (stopped_) return;
        flush_text();
        if (open_.size() == MAX_DEPTH) {
            stopped_ = true;
            xmlStopParser(parser_);
            return;
        }
        // The parser gives element names in lower case.
        const bool selected = name == "h4" && has_class_token(attributes, "text-uppercase");
        open_.push_back({selected, has_raw_text(tokenizer_, name)});
        open_names_.push_back(name);  // the parser's own copy, kept for the whole parse
        if (selected) headings_.open_heading();
        event();
    }

    void end_element() {
        if (stopped_) return;
        flush_text();
        if (!open_.empty()) close_element();
        event();
    }

    void other_event() {
        flush_text();
        event();
    }

    void close_element() {
        if (open_.back().heading) headings_.close_heading();
        open_.pop_back();
        open_names_.pop_back();
        stop_if_headings_exhausted();
    }

    void add_text(TextKind kind, const xmlChar* text, int len) {
        if (stopped_) return;
        event();
        if (kind != text_kind_) flush_text();
        text_kind_ = kind;
        // A heading opens or closes only between text nodes, so text that no
        // heading reads now needs no keeping.
        if (headings_.wants_text() && len > 0)
            text_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(len));
    }

    void flush_text() {
        if (!text_.empty()) headings_.text(text_);
        text_.clear();
        text_kind_ = TextKind::none;
        stop_if_headings_exhausted();
    }

    void stop_if_headings_exhausted() {
        if (stopped_ || !headings_.exhausted()) return;
        stopped_ = true;
        xmlStopParser(parser_);
    }

    std::string_view page_;
    PageReadCost& cost_;
    ReadingPace pace_;
    std::exception_ptr failure_;  // from the caller's hook
    std::size_t errors_ = 0;      // the parser reported
    htmlParserCtxt* parser_ = nullptr;
    std::size_t given_ = 0;
    bool stopped_ = false;
    Tokenizer tokenizer_;
    std::vector<std::string_view> open_names_;  // of the open elements, outermost first
    MarkupWalk walk_;
    std::size_t hostile_ = std::string_view::npos;  // where the walk found the page turn hostile
    HeadingRuns headings_;
    struct Open {
        bool heading;
        bool raw_text;
    };
    std::vector<Open> open_;  // the open elements, outermost first
    std::string text_;        // the text node being read, when a heading reads it
    TextKind text_kind_ = TextKind::none;
};

}  // namespace

LemmaList lemmas_from_html(const BodyText& text, PageReadCost* cost, const PageReading& reading) {
    PageReadCost ignored;
    if (cost == nullptr) cost = &ignored;
    LemmaList lemmas;
    const std::string_view page = text.str();

    PageReader reader(page, *cost, reading);
    htmlSAXHandler sax = PageReader::handler();
#if LIBXML_VERSION >= 21100
    const std::unique_ptr<htmlParserCtxt, ParserDeleter> parser{
        htmlNewSAXParserCtxt(&sax, &reader)};
    if (!parser) return lemmas;
#else
    // Before 2.11 a context takes its handler and user data in these fields.
    const std::unique_ptr<htmlParserCtxt, ParserDeleter> parser{htmlNewParserCtxt()};
    if (!parser || parser->sax == nullptr) return lemmas;
    *parser->sax = sax;
    parser->userData = &reader;
#endif
    cost->bytes_parsed += reader.read(parser.get());

    std::unordered_set<std::string> seen;
    for (auto& run : reader.runs()) {
        if (!run) continue;
        auto lemma = lowercase(*run);
        ++cost->lemmas_examined;
        if (seen.insert(lemma).second) lemmas.push_back(std::move(lemma));
        if (lemmas.size() == MAX_LEMMAS) break;
    }
    return lemmas;
}

LemmaList lemmas_from_html(std::string_view html, PageReadCost* cost, const PageReading& reading) {
    return lemmas_from_html(BodyText::from_utf8(html), cost, reading);
}

}  // namespace lemma
