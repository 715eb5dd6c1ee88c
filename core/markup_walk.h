// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Where a page turns hostile to the HTML parser, found by walking its markup
// ahead of the parser. Part of the page reader (page.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lemma {

/// The most distinct attribute names one tag may have. The parser checks each
/// attribute of a tag against every earlier one of that tag, so one element
/// with 100,000 distinct attributes costs half a minute (libxml2 2.9 and 2.15
/// alike). Real tags have a few dozen at most, however long their values are.
inline constexpr std::size_t MAX_ATTRIBUTE_NAMES = 200;

/// The most attribute comparisons one page may cost: each attribute of a tag
/// is compared with the distinct ones before it in that tag. 8 MiB of tags
/// just under MAX_ATTRIBUTE_NAMES (about 230 million comparisons), or one tag
/// of those names over and over (about 470 million), took 1 and 1.5 s on
/// libxml2 2.9; with this bound they are read in about the time of an ordinary
/// 8 MiB page. 8 MiB of tags of 20 attributes each cost about 4 million, a
/// result page under a hundred.
inline constexpr std::size_t MAX_ATTRIBUTE_COMPARISONS = 25'000'000;

/// The most distinct names (of elements, attributes and entity references
/// together) one page may use. libxml2 2.9 keeps every name in a dictionary
/// whose lookups slow down with its size: 400,000 distinct names (2.8 MB)
/// take 2.5 s, and 8 MiB of them 22 to 37 s, where 10,000 (60 KB) take 11 ms.
/// Real pages use about a hundred element names, a few hundred attribute names
/// and a few dozen entities (a result page about 45 names in all).
inline constexpr std::size_t MAX_DISTINCT_NAMES = 10'000;

/// The most open elements the end tags of one page may be looked up among. The
/// parser looks an end tag's name up among the open elements from the
/// innermost out (and, past one that ends later, such as a table, in a table
/// of its own for each): a stray `</b>` under 250 open elements costs about
/// 3,000 name comparisons, and 8 MiB of them took 14 to 29 s on libxml2 2.9.
/// An ordinary end tag closes one of the innermost few: an 8 MiB result page
/// comes to a few hundred thousand.
inline constexpr std::size_t MAX_END_TAG_SEARCH = 4'000'000;

/// The most references one page may make to entities HTML does not define
/// ("&zz;"), with a libxml2 before 2.14. Its parser looks such a name up
/// through the whole list of HTML's entities: 8 MiB of them took 1.9 s, an
/// ordinary 8 MiB page 0.13 s. Real pages write a few at most.
inline constexpr std::size_t MAX_UNKNOWN_ENTITY_REFERENCES = 200'000;

/// Which tokenizer the linked libxml2 has: the one of releases before 2.14, or
/// the HTML5 tokenizer of 2.14 and later.
enum class Tokenizer { before_2_14, html5 };

/// The tokenizer of the libxml2 this program runs with.
[[nodiscard]] Tokenizer linked_tokenizer();

/// Whether the tokenizer reads the content of an element of this (lowercase)
/// name as text up to its end tag.
[[nodiscard]] bool has_raw_text(Tokenizer tokenizer, std::string_view name);

/// Walks a page's markup just ahead of the parser: each start and end tag
/// with its attribute names, and the entity references of text and attribute
/// values, by the rules of the parser's tokenizer. Comments, a DOCTYPE under
/// the tokenizer before 2.14, and the content of raw-text elements are not
/// walked: the walk waits there until the parser has passed them, which it
/// learns from the parser's events.
class MarkupWalk {
public:
    /// `open` names the elements the parser has open, outermost first, as
    /// far as its events have told; the walk looks its end tags up there.
    MarkupWalk(std::string_view page, Tokenizer tokenizer,
               const std::vector<std::string_view>& open)
        : page_(page), tokenizer_(tokenizer), open_(open) {}

    /// How much of page[0, end) the parser may be given: `end`, or where the
    /// page turns hostile (the start of the tag or reference that holds one
    /// name too many), whatever comes after.
    [[nodiscard]] std::size_t admit(std::size_t end);

    /// The parser reported something that ends at `at` in the page;
    /// `in_raw_text` says whether it is now inside a raw-text element.
    void event(std::size_t at, bool in_raw_text);

private:
    enum class State {
        text,
        waiting,      // for the parser to pass page_[.., wait_from_]
        to_gt,        // a construct that ends at the next '>'
        tag_name,     // after "<" or "</"
        before_name,  // attribute states, as the tokenizer names them
        name,
        after_name,
        before_value,
        double_quoted,
        single_quoted,
        unquoted,
        after_quoted,  // html5 only
        self_closing,  // html5 only
        bogus,         // before 2.14: text that is no attribute, up to a space
        end_tag_rest,  // before 2.14: an end tag after its name, up to '>'
    };

    /// The first of page_[from, end) that is `a` or `b`, or `end`: memchr,
    /// which reads many bytes at a step, once for `b` and, for `a`, once
    /// for as long as the same `a` is the next.
    std::size_t find_either(std::size_t from, std::size_t end, char a, char b);
    void step_text(std::size_t end);
    void open_markup(std::size_t at);
    void step_tag(std::size_t end);
    void step_tag_before_2_14(char c);
    void step_tag_html5(char c);
    void start_name(std::size_t at) { name_start_ = at; }
    void end_name(std::size_t at, bool attribute);
    void end_tag(std::size_t after);
    void reference(std::size_t at);
    bool add_name(std::string_view name, bool lowercase, bool attribute);

    std::string_view page_;
    Tokenizer tokenizer_;
    State state_ = State::text;
    std::size_t pos_ = 0;  // the next byte to walk
    std::size_t hostile_ = std::string_view::npos;

    // The tag being walked.
    std::size_t tag_start_ = 0;
    bool end_tag_ = false;
    std::size_t tag_ = 0;  // tags walked so far, this one included
    std::size_t name_start_ = 0;
    std::size_t tag_names_ = 0;    // distinct attribute names of this tag
    std::size_t comparisons_ = 0;  // attribute comparisons of the page so far
    const std::vector<std::string_view>& open_;
    std::size_t end_tag_search_ = 0;  // open elements looked through by end tags so far
    bool raw_text_ = false;           // whether this is a start tag of a raw-text element
    std::size_t wait_from_ = 0;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    // Each distinct name, with the last tag that had it as an attribute and
    // whether HTML defines an entity of that name (once looked up).
    struct Name {
        std::size_t tag;
        enum class Entity : unsigned char { not_looked_up, defined, undefined } entity;
    };
    std::unordered_map<std::string, Name, NameHash, std::equal_to<>> names_;
    Name* last_entry_ = nullptr;                           // of the name add_name last took
    [[maybe_unused]] std::size_t unknown_references_ = 0;  // to entities HTML does not define
    struct Found {
        char c = '\0';
        std::size_t from = 0, end = 0, at = 0;  // page_[from, end) holds `c` first at `at`
    } found_;
    std::string scratch_;         // a name in lower case, when it is not already
    std::string_view last_name_;  // the name add_name last took, as compared
};

}  // namespace lemma
