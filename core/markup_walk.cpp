// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The tokenizer rules the walk follows. Both of libxml2's tokenizers read a
// start tag as its name and then a list of attributes: a name, optionally '='
// and a value; a value that begins with a quote ends at the same quote, one
// that does not ends at white space or '>'; the tag ends at a '>' outside a
// value. They differ in what they make of text that fits none of that:
//
// - The HTML5 tokenizer (libxml2 2.14 and later) follows the HTML standard's
//   tag, attribute name and attribute value states: a name is everything up to
//   white space, '/', '>' or '=', quotes included; a '/' not before '>' is
//   skipped; an end tag has attributes too. Comments, bogus comments ("<!x>",
//   "<?x>", "</1>"), DOCTYPEs and character references are the standard's.
// - The tokenizer before 2.14 takes as a name only a letter, '_', ':' or '.'
//   followed by letters, digits and ":._-", at most 100 bytes of them (the
//   rest starts the next name), and skips anything else up to white space or
//   "/>" unread. An end tag is its name, then anything up to '>'. "<?" with a
//   name is skipped up to '>'; "<?" without one is dropped, and "<!" other than
//   a comment or a DOCTYPE is the text "<": what follows either is read as
//   content, so a tag right after them is a tag.
//
// Both lowercase element and attribute names, so names are compared so.
#include "markup_walk.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlversion.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ascii.h"

namespace lemma {

namespace {

constexpr std::size_t NONE = std::string_view::npos;

// The longest name the tokenizer before 2.14 reads at once.
constexpr std::size_t SHORT_NAME_BYTES = 100;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_markup_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_short_name_start(char c) { return is_ascii_letter(c) || c == '_' || c == ':' || c == '.'; }

/// Whether "<?" and this byte begin a processing instruction before 2.14,
/// which runs to the next '>'. A non-ASCII letter does too there; walking its
/// content as markup instead only counts more than the parser reads.
bool is_pi_name_start(char c) { return is_ascii_letter(c) || c == '_' || c == ':'; }
bool is_short_name_char(char c) { return is_short_name_start(c) || is_ascii_digit(c) || c == '-'; }

/// A byte of an entity name as either tokenizer could read one: the name
/// characters of XML, of which every byte of a non-ASCII character counts.
bool is_reference_char(char c) {
    return is_short_name_char(c) || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

Tokenizer linked_tokenizer() {
    return std::atoi(xmlParserVersion) >= 21400 ? Tokenizer::html5 : Tokenizer::before_2_14;
}

bool has_raw_text(Tokenizer tokenizer, std::string_view name) {
    if (name == "script" || name == "style") return true;
    if (tokenizer == Tokenizer::before_2_14) return false;
    // The HTML standard's raw text, escapable raw text and plaintext elements
    // (noscript reads as markup without scripting, as in this parser).
    for (const std::string_view raw :
         {"xmp", "iframe", "noembed", "noframes", "textarea", "title", "plaintext"}) {
        if (name == raw) return true;
    }
    return false;
}

std::size_t MarkupWalk::admit(std::size_t end) {
    end = std::min(end, page_.size());
    while (hostile_ == NONE && pos_ < end && state_ != State::waiting) {
        if (state_ == State::text) {
            step_text(end);
        } else if (state_ == State::to_gt) {
            const std::size_t gt = page_.substr(0, end).find('>', pos_);
            pos_ = gt == NONE ? end : gt + 1;
            if (gt != NONE) state_ = State::text;
        } else {
            step_tag(end);
        }
    }
    return std::min(end, hostile_);
}

void MarkupWalk::event(std::size_t at, bool in_raw_text) {
    if (state_ != State::waiting || at <= wait_from_ || in_raw_text) return;
    state_ = State::text;
    pos_ = at;
    // Some events come from inside a start tag, right after its name (an
    // element the tag implies or closes): the walk goes on from the tag.
    std::size_t k = at;
    while (k > wait_from_ + 1 && page_[k - 1] != '<' && page_[k - 1] != '>' &&
           page_[k - 1] != '/' && !is_markup_space(page_[k - 1])) {
        --k;
    }
    if (k > wait_from_ + 1 && k < at && page_[k - 1] == '<' && is_ascii_letter(page_[k]))
        pos_ = k - 1;
}

std::size_t MarkupWalk::find_either(std::size_t from, std::size_t end, char a, char b) {
    if (from >= end) return end;
    const char* const data = page_.data();
    // Where `a` is, from an earlier search up to the same end if it holds.
    if (found_.c != a || found_.end != end || found_.from > from || found_.at < from) {
        const void* at = std::memchr(data + from, a, end - from);
        found_ = {a, from, end,
                  at ? static_cast<std::size_t>(static_cast<const char*>(at) - data) : end};
    }
    const void* second = std::memchr(data + from, b, found_.at - from);
    return second ? static_cast<std::size_t>(static_cast<const char*>(second) - data) : found_.at;
}

void MarkupWalk::step_text(std::size_t end) {
    const std::size_t found = find_either(pos_, end, '<', '&');
    const std::size_t at = found == end ? NONE : found;
    if (at == NONE) {
        pos_ = end;
    } else if (page_[at] == '&') {
        reference(at);
    } else {
        open_markup(at);
    }
}

void MarkupWalk::open_markup(std::size_t at) {
    const auto next = [&](std::size_t i) { return i < page_.size() ? page_[i] : '\0'; };
    const bool html5 = tokenizer_ == Tokenizer::html5;
    const char c = next(at + 1);
    const bool end_tag =
        c == '/' && (html5 ? is_ascii_letter(next(at + 2)) : is_short_name_start(next(at + 2)));
    if (is_ascii_letter(c) || end_tag) {
        tag_start_ = at;
        end_tag_ = end_tag;
        ++tag_;
        tag_names_ = 0;
        raw_text_ = false;
        pos_ = at + (end_tag ? 2 : 1);
        start_name(pos_);
        state_ = State::tag_name;
    } else if (c == '!' && page_.substr(at, 4) == "<!--") {
        state_ = State::waiting;
        wait_from_ = at;
    } else if (c == '!' && !html5 && iequals(page_.substr(at + 2, 7), "doctype")) {
        // Its quoted identifiers may hold '>'.
        state_ = State::waiting;
        wait_from_ = at;
    } else if (html5 ? (c == '!' || c == '?' || c == '/')
                     : (c == '?' && is_pi_name_start(next(at + 2)))) {
        state_ = State::to_gt;
        pos_ = at + 2;
    } else {
        // Before 2.14 any other "<" is the text "<" ("<!x" included), and
        // "<?" or "</" without a name is dropped: what follows is content.
        pos_ = at + (c == '?' || c == '/' ? 2 : 1);
    }
}

void MarkupWalk::step_tag(std::size_t end) {
    while (pos_ < end && hostile_ == NONE && state_ != State::text && state_ != State::waiting) {
        // A quoted value is read to its quote or a reference at once.
        if (state_ == State::double_quoted || state_ == State::single_quoted) {
            pos_ = find_either(pos_, end, state_ == State::double_quoted ? '"' : '\'', '&');
            if (pos_ == end) break;
        }
        // So is a name, before 2.14.
        if (tokenizer_ == Tokenizer::before_2_14 &&
            (state_ == State::tag_name || state_ == State::name)) {
            const std::size_t last = std::min(end, name_start_ + SHORT_NAME_BYTES);
            while (pos_ < last && is_short_name_char(page_[pos_])) ++pos_;
            if (pos_ == end) break;
        }
        const char c = page_[pos_];
        if (tokenizer_ == Tokenizer::html5) {
            step_tag_html5(c);
        } else {
            step_tag_before_2_14(c);
        }
    }
}

void MarkupWalk::step_tag_before_2_14(char c) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    const bool closes = c == '>' || (c == '/' && pos_ + 1 < page_.size() && page_[pos_ + 1] == '>');
    switch (state_) {
        case State::tag_name:
        case State::name:
            if (is_short_name_char(c) && pos_ - name_start_ < SHORT_NAME_BYTES) {
                ++pos_;
            } else {
                const bool attribute = state_ == State::name;
                end_name(pos_, attribute);
                state_ = attribute ? State::after_name
                                   : (end_tag_ ? State::end_tag_rest : State::before_name);
            }
            break;
        case State::before_name:
            if (space) {
                ++pos_;
            } else if (closes) {
                end_tag(pos_ + (c == '>' ? 1 : 2));
            } else if (is_short_name_start(c)) {
                start_name(pos_++);
                state_ = State::name;
            } else {
                state_ = State::bogus;
            }
            break;
        case State::after_name:
            if (space) {
                ++pos_;
            } else if (c == '=') {
                ++pos_;
                state_ = State::before_value;
            } else {
                state_ = State::before_name;
            }
            break;
        case State::before_value:
            if (space) {
                ++pos_;
            } else if (c == '"' || c == '\'') {
                ++pos_;
                state_ = c == '"' ? State::double_quoted : State::single_quoted;
            } else {
                state_ = State::unquoted;
            }
            break;
        case State::double_quoted:
        case State::single_quoted:
            if (c == (state_ == State::double_quoted ? '"' : '\'')) {
                ++pos_;
                state_ = State::before_name;
            } else if (c == '&') {
                reference(pos_);
            } else {
                ++pos_;
            }
            break;
        case State::unquoted:
            if (space) {
                ++pos_;
                state_ = State::before_name;
            } else if (c == '>') {
                end_tag(pos_ + 1);
            } else if (c == '&') {
                reference(pos_);
            } else {
                ++pos_;
            }
            break;
        case State::bogus:
            if (space) {
                ++pos_;
                state_ = State::before_name;
            } else if (closes) {
                end_tag(pos_ + (c == '>' ? 1 : 2));
            } else {
                ++pos_;
            }
            break;
        case State::end_tag_rest:
            if (c == '>') {
                end_tag(pos_ + 1);
            } else {
                ++pos_;
            }
            break;
        default: break;
    }
}

void MarkupWalk::step_tag_html5(char c) {
    const bool space = is_markup_space(c);
    switch (state_) {
        case State::tag_name:
            if (space || c == '/' || c == '>') {
                end_name(pos_, false);
                if (c == '>') {
                    end_tag(pos_ + 1);
                } else {
                    ++pos_;
                    state_ = space ? State::before_name : State::self_closing;
                }
            } else {
                ++pos_;
            }
            break;
        case State::before_name:
            if (space) {
                ++pos_;
            } else if (c == '/' || c == '>') {
                state_ = State::after_name;
            } else {
                // A '=' here is the first character of a name.
                start_name(pos_++);
                state_ = State::name;
            }
            break;
        case State::name:
            if (space || c == '/' || c == '>' || c == '=') {
                end_name(pos_, true);
                if (c == '=') {
                    ++pos_;
                    state_ = State::before_value;
                } else {
                    state_ = State::after_name;
                }
            } else {
                ++pos_;
            }
            break;
        case State::after_name:
            if (space) {
                ++pos_;
            } else if (c == '/') {
                ++pos_;
                state_ = State::self_closing;
            } else if (c == '=') {
                ++pos_;
                state_ = State::before_value;
            } else if (c == '>') {
                end_tag(pos_ + 1);
            } else {
                start_name(pos_++);
                state_ = State::name;
            }
            break;
        case State::before_value:
            if (space) {
                ++pos_;
            } else if (c == '"' || c == '\'') {
                ++pos_;
                state_ = c == '"' ? State::double_quoted : State::single_quoted;
            } else if (c == '>') {
                end_tag(pos_ + 1);
            } else {
                state_ = State::unquoted;
            }
            break;
        case State::double_quoted:
        case State::single_quoted:
            if (c == (state_ == State::double_quoted ? '"' : '\'')) {
                ++pos_;
                state_ = State::after_quoted;
            } else if (c == '&') {
                reference(pos_);
            } else {
                ++pos_;
            }
            break;
        case State::unquoted:
            if (space) {
                ++pos_;
                state_ = State::before_name;
            } else if (c == '>') {
                end_tag(pos_ + 1);
            } else if (c == '&') {
                reference(pos_);
            } else {
                ++pos_;
            }
            break;
        case State::after_quoted:
            if (space) {
                ++pos_;
                state_ = State::before_name;
            } else if (c == '/') {
                ++pos_;
                state_ = State::self_closing;
            } else if (c == '>') {
                end_tag(pos_ + 1);
            } else {
                state_ = State::before_name;
            }
            break;
        case State::self_closing:
            if (c == '>') {
                end_tag(pos_ + 1);
            } else {
                state_ = State::before_name;
            }
            break;
        default: break;
    }
}

void MarkupWalk::end_name(std::size_t at, bool attribute) {
    const std::string_view name = page_.substr(name_start_, at - name_start_);
    if (name.empty()) return;
    if (!add_name(name, true, attribute)) {
        hostile_ = tag_start_;
        return;
    }
    if (end_tag_ && !attribute) {
        std::size_t searched = 0;
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            ++searched;
            if (*it == last_name_) break;
        }
        end_tag_search_ += std::max<std::size_t>(searched, 1);
        if (end_tag_search_ > MAX_END_TAG_SEARCH) hostile_ = tag_start_;
        return;
    }
    if (!attribute && !end_tag_ && name.size() <= 9) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
        raw_text_ = has_raw_text(tokenizer_, lower);
    }
}

void MarkupWalk::end_tag(std::size_t after) {
    pos_ = after;
    if (raw_text_) {
        // The content is text up to the end tag, which the parser reports.
        state_ = State::waiting;
        wait_from_ = after - 1;
    } else {
        state_ = State::text;
    }
}

void MarkupWalk::reference(std::size_t at) {
    std::size_t end = at + 1;
    while (end < page_.size() && is_reference_char(page_[end])) ++end;
    pos_ = end;
    if (end == at + 1) return;
    const bool in_tag = state_ != State::text;
    // Entity names are compared as they are written: &Amp; is not &amp;.
    if (!add_name(page_.substr(at + 1, end - at - 1), false, false)) {
        hostile_ = in_tag ? tag_start_ : at;
        return;
    }
#if LIBXML_VERSION < 21400
    // Only a name followed by ';' is looked up. From 2.14 on the lookup costs
    // no more than for a name HTML defines.
    if (end == page_.size() || page_[end] != ';') return;
    auto& entity = last_entry_->entity;
    if (entity == Name::Entity::not_looked_up) {
        const std::string name(page_.substr(at + 1, end - at - 1));
        entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str())) != nullptr
                     ? Name::Entity::defined
                     : Name::Entity::undefined;
    }
    if (entity == Name::Entity::undefined && ++unknown_references_ > MAX_UNKNOWN_ENTITY_REFERENCES)
        hostile_ = in_tag ? tag_start_ : at;
#endif
}

bool MarkupWalk::add_name(std::string_view name, bool lowercase, bool attribute) {
    if (lowercase &&
        std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        scratch_.assign(name);
        std::transform(scratch_.begin(), scratch_.end(), scratch_.begin(), ascii_lower);
        name = scratch_;
    }
    last_name_ = name;
    auto it = names_.find(name);
    if (it == names_.end()) {
        if (names_.size() == MAX_DISTINCT_NAMES) return false;
        it = names_.emplace(std::string(name), Name{NONE, Name::Entity::not_looked_up}).first;
    }
    last_entry_ = &it->second;
    if (!attribute) return true;
    comparisons_ += tag_names_;
    if (it->second.tag != tag_) {
        it->second.tag = tag_;
        ++tag_names_;
    }
    return tag_names_ <= MAX_ATTRIBUTE_NAMES && comparisons_ <= MAX_ATTRIBUTE_COMPARISONS;
}

}  // namespace lemma
