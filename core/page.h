// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Reading a dictionary result page: picking the headwords out of its markup.
// Decoding the body into text comes before, in body_text.h.
//
// Reading a page does not fail: any bytes and any markup give a lemma list,
// possibly empty. An empty list means the page held no matching heading.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "body_text.h"

namespace lemma {

/// Distinct lowercase lemmas in page order; possibly empty.
using LemmaList = std::vector<std::string>;

/// The longest lemma a heading can give, in UTF-8 bytes (512 Cyrillic letters).
inline constexpr std::size_t MAX_HEADWORD_BYTES = 1024;

/// The most lemmas one page gives: the first this many distinct ones in page
/// order; later headings are dropped. Real pages list a few dozen at most, and
/// so the display text of a list stays under about 100 KB.
inline constexpr std::size_t MAX_LEMMAS = 100;

/// What reading one page cost. Reading is linear in the page: tests hold the
/// counts against the page's size.
struct PageReadCost {
    std::size_t text_bytes = 0;       // bytes of heading text looked at for a run
    std::size_t lemmas_examined = 0;  // earlier lemmas a new one was checked against
    std::size_t bytes_parsed = 0;     // bytes of the page handed to the parser
    std::size_t parse_errors = 0;     // errors the parser reported
    bool out_of_time = false;         // reading passed a time limit of PageReading
};

/// The CPU time reading one page may take: past it the page is read as if it
/// ended where reading is. A result page takes a millisecond or two, 8 MiB of
/// ordinary markup about a tenth of a second.
inline constexpr std::chrono::milliseconds PAGE_CPU_BUDGET{2000};

/// The most errors the parser may report on one page. The parser before 2.13
/// words each error as it meets it, and a page made only of errors (a DOCTYPE's
/// literal of letters it does not take, say) took 1.1 to 2.1 s per 8 MiB, an
/// ordinary one 0.13 s. A result page has a few thousand at most (a link that
/// leaves '&' unescaped in its URL makes an error of each); 8 MiB of nothing
/// but such links about 200,000.
inline constexpr std::size_t MAX_PARSE_ERRORS = 500'000;

/// How often at least `PageReading::while_reading` runs while a page is read.
inline constexpr std::chrono::milliseconds WHILE_READING_INTERVAL{50};

/// What reading a page answers to besides the page: a caller's hook to run
/// meanwhile, and the limits of time past which the page is read as if it
/// ended where reading is, keeping the lemmas before.
struct PageReading {
    /// Runs on the reading thread between pieces of the page, at least every
    /// WHILE_READING_INTERVAL of reading, so a window waiting on the lookup
    /// keeps itself drawn. An exception from it ends reading and passes out.
    std::function<void()> while_reading{};
    /// Where reading stops, by the steady clock (a lookup's own deadline).
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    /// The CPU time reading may take, the hook's own not counted.
    std::chrono::nanoseconds cpu_budget = PAGE_CPU_BUDGET;
    /// The clocks reading goes by: the reading thread's CPU time and the
    /// steady clock when empty.
    std::function<std::chrono::nanoseconds()> cpu_clock{};
    std::function<std::chrono::steady_clock::time_point()> clock{};
};

/// The lemmas a result page lists: the first word run of each
/// <h4 class="... text-uppercase ..."> heading's text read as read_word_forms
/// reads it (word_form.h), lowercased, each once, in document order. Any
/// markup is accepted. A first run longer than MAX_HEADWORD_BYTES is no
/// headword: its heading is skipped, and so is one that meets an unbroken
/// stretch of word-form characters longer than twice that before its first run,
/// unless the run lies whole in the part of the stretch that is read: its first
/// 2 KiB up to the last character there that ends every word form
/// (read_word_forms_of_cut_text). At most MAX_LEMMAS lemmas come back.
/// The page is read to
/// its end unless it turns hostile; then it is read as if it ended there: where
/// 256 elements are open, where the headings have read twice the page's length
/// of text (only deeply nested headings over long stretches do), or at the tag
/// or entity reference past which the page would hold more than 200 distinct
/// attribute names in one tag, more than 10,000 distinct element, attribute and
/// entity names in all, or attributes that cost more than 25 million
/// comparisons with the earlier ones of their tags (markup_walk.h). Names are
/// what the parser takes as names: the words of a quoted value are none. No
/// real page comes near these; past them the parser would spend time quadratic
/// in their number. So is a page whose end tags would be looked up among more
/// than MAX_END_TAG_SEARCH open elements in all (stray end tags under deep
/// nesting; markup_walk.h), one past MAX_PARSE_ERRORS errors of the parser,
/// and one whose reading passes the limits of `reading`. A NUL reads as U+FFFD.
/// `cost`, when given, receives what reading the page cost.
[[nodiscard]] LemmaList lemmas_from_html(const BodyText& text, PageReadCost* cost = nullptr,
                                         const PageReading& reading = {});

/// The same for a page given as UTF-8 bytes, read as BodyText::from_utf8 reads
/// them (any bytes are accepted).
[[nodiscard]] LemmaList lemmas_from_html(std::string_view html, PageReadCost* cost = nullptr,
                                         const PageReading& reading = {});

}  // namespace lemma
