// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "word_form.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "utf8.h"

namespace lemma {

namespace {

constexpr UChar32 GRAVE = 0x0300;
constexpr UChar32 ACUTE = 0x0301;
constexpr UChar32 RIGHT_SINGLE_QUOTATION_MARK = 0x2019;

/// Latin letters that look like Cyrillic ones, each with its Cyrillic twin.
/// Only plain ASCII letters: a look-alike with a mark on it (ó, ï) is the
/// plain letter and its mark once decomposed.
constexpr std::array<std::pair<char, char16_t>, 20> LOOKALIKES{{
    {'a', u'а'}, {'c', u'с'}, {'e', u'е'}, {'i', u'і'}, {'o', u'о'}, {'p', u'р'}, {'x', u'х'},
    {'y', u'у'}, {'A', u'А'}, {'B', u'В'}, {'C', u'С'}, {'E', u'Е'}, {'H', u'Н'}, {'I', u'І'},
    {'K', u'К'}, {'M', u'М'}, {'O', u'О'}, {'P', u'Р'}, {'T', u'Т'}, {'X', u'Х'},
}};

/// The Cyrillic twin of each ASCII character, or 0.
constexpr std::array<char16_t, 128> ASCII_TWINS = [] {
    std::array<char16_t, 128> twins{};
    for (const auto& [latin, cyrillic] : LOOKALIKES)
        twins[static_cast<unsigned char>(latin)] = cyrillic;
    return twins;
}();

/// The Cyrillic twin of a Latin look-alike, or 0.
char16_t cyrillic_twin(UChar32 c) { return c >= 0 && c < 0x80 ? ASCII_TWINS[c] : 0; }

/// Marks that justified text and text shaping put inside words; they are
/// never seen, so a word holding one looks whole to the reader.
constexpr std::array<std::pair<UChar32, UChar32>, 4> INVISIBLE_MARKS{{
    {0x00AD, 0x00AD},  // soft hyphen
    {0x200B, 0x200D},  // zero width space, non-joiner, joiner
    {0x2060, 0x2060},  // word joiner
    {0xFEFF, 0xFEFF},  // zero width no-break space (a BOM inside the text)
}};

bool is_invisible(UChar32 c) {
    return std::any_of(INVISIBLE_MARKS.begin(), INVISIBLE_MARKS.end(),
                       [c](const auto& r) { return r.first <= c && c <= r.second; });
}

/// ICU's character data and normalisers, as the reading uses them. The data is
/// built into ICU's common library, so they are there even where ICU's data
/// file is cut down to nothing.
class Reading {
public:
    Reading() {
        UErrorCode status = U_ZERO_ERROR;
        nfd_ = icu::Normalizer2::getNFDInstance(status);
        nfc_ = icu::Normalizer2::getNFCInstance(status);
        check(status);

        cyrillic_letters_ = property(UCHAR_SCRIPT, USCRIPT_CYRILLIC);
        cyrillic_letters_.retainAll(property(UCHAR_GENERAL_CATEGORY_MASK, U_GC_L_MASK));
        marks_ = property(UCHAR_GENERAL_CATEGORY_MASK, U_GC_M_MASK);

        word_.addAll(cyrillic_letters_).addAll(marks_);
        for (const auto& [latin, cyrillic] : LOOKALIKES) word_.add(static_cast<UChar32>(latin));
        word_.add(u'\'').add(0x02BC).add(RIGHT_SINGLE_QUOTATION_MARK);
        for (const auto& [first, last] : INVISIBLE_MARKS) word_.add(first, last);

        // What a decomposed character next to a word form may still do to it:
        // belong to it, be reordered into its marks, or compose with its last
        // character.
        soft_.addAll(word_)
            .addAll(property(UCHAR_CANONICAL_COMBINING_CLASS, 0).complement())
            .addAll(property(UCHAR_NFC_QUICK_CHECK, UNORM_MAYBE));

        // A hyphen is no part of a word form, but word runs go through it.
        stretch_.addAll(soft_).add(u'-');
        const icu::UnicodeSet decomposing = property(UCHAR_DECOMPOSITION_TYPE, U_DT_CANONICAL);
        icu::UnicodeString decomposition;
        for (int32_t r = 0; r < decomposing.getRangeCount(); ++r) {
            for (UChar32 c = decomposing.getRangeStart(r); c <= decomposing.getRangeEnd(r); ++c) {
                if (!nfd_->getDecomposition(c, decomposition)) continue;
                for (int32_t i = 0; i < decomposition.length();
                     i = decomposition.moveIndex32(i, 1)) {
                    const UChar32 part = decomposition.char32At(i);
                    if (part == u'-' || soft_.contains(part)) {
                        stretch_.add(c);
                        break;
                    }
                }
            }
        }

        // What the reading changes, and what then reads as it is in any text:
        // a composed character that composes with nothing before it and holds
        // nothing that is changed.
        icu::UnicodeSet changed;
        for (const auto& [latin, cyrillic] : LOOKALIKES) changed.add(static_cast<UChar32>(latin));
        for (const auto& [first, last] : INVISIBLE_MARKS) changed.add(first, last);
        changed.add(GRAVE).add(ACUTE).add(RIGHT_SINGLE_QUOTATION_MARK);
        unchanged_ = property(UCHAR_NFC_QUICK_CHECK, UNORM_YES);
        unchanged_.retainAll(property(UCHAR_CANONICAL_COMBINING_CLASS, 0)).removeAll(changed);
        for (int32_t r = 0; r < decomposing.getRangeCount(); ++r) {
            for (UChar32 c = decomposing.getRangeStart(r); c <= decomposing.getRangeEnd(r); ++c) {
                if (!nfd_->getDecomposition(c, decomposition)) continue;
                if (changed.containsSome(decomposition)) unchanged_.remove(c);
            }
        }

        for (icu::UnicodeSet* set :
             {&cyrillic_letters_, &marks_, &word_, &soft_, &stretch_, &unchanged_})
            set->freeze();
    }

    /// Whether `text` reads as it is, told without reading it: it is
    /// well-formed and each of its characters reads as it is in any text.
    /// True of most text this program reads, й and ї included.
    [[nodiscard]] bool reads_as_it_is(std::string_view text) const {
        for (std::size_t pos = 0; pos < text.size();) {
            const auto step = utf8::next(text, pos);
            if (step.code_point == utf8::REPLACEMENT ||
                !unchanged_.contains(static_cast<UChar32>(step.code_point)))
                return false;
            pos = step.next;
        }
        return true;
    }

    /// Step 1: NFD.
    [[nodiscard]] icu::UnicodeString decompose(std::string_view text) const {
        const icu::UnicodeString source = decode(text);
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString decomposed = nfd_->normalize(source, status);
        check(status);
        return decomposed;
    }

    /// Steps 2 to 4 on decomposed text.
    [[nodiscard]] std::string mend_and_compose(const icu::UnicodeString& decomposed) const {
        Mended mended(decomposed);
        const int32_t n = decomposed.length();
        for (int32_t i = 0; i < n;) {
            const UChar32 c = decomposed.char32At(i);
            if (!word_.contains(c)) {
                i += U16_LENGTH(c);
                continue;
            }
            int32_t end = i;
            bool cyrillic = false;
            while (end < n) {
                const UChar32 d = decomposed.char32At(end);
                if (!word_.contains(d)) break;
                cyrillic = cyrillic || cyrillic_letters_.contains(d);
                end += U16_LENGTH(d);
            }
            if (cyrillic) mend_word(decomposed, i, end, mended);
            i = end;
        }
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString composed = nfc_->normalize(mended.text(), status);
        check(status);
        std::string out;
        composed.toUTF8String(out);
        return out;
    }

    /// Where the decomposed text's last character is that no word form goes
    /// through and nothing after it changes into a word character: its end,
    /// or 0 when there is none.
    [[nodiscard]] int32_t end_of_last_boundary(const icu::UnicodeString& decomposed) const {
        for (int32_t end = decomposed.length(); end > 0;) {
            const int32_t start = decomposed.moveIndex32(end, -1);
            if (!soft_.contains(decomposed.char32At(start))) return end;
            end = start;
        }
        return 0;
    }

    [[nodiscard]] bool in_stretch(char32_t c) const {
        return stretch_.contains(static_cast<UChar32>(c));
    }

private:
    /// A copy of a text that is made only once something in it changes.
    class Mended {
    public:
        explicit Mended(const icu::UnicodeString& source) : source_(source) {}

        /// Puts `with` (nothing when negative) in place of the code point at `at`.
        void replace(int32_t at, UChar32 with) {
            out_.append(source_, copied_, at - copied_);
            if (with >= 0) out_.append(with);
            copied_ = source_.moveIndex32(at, 1);
            changed_ = true;
        }

        const icu::UnicodeString& text() {
            if (!changed_) return source_;
            out_.append(source_, copied_, source_.length() - copied_);
            copied_ = source_.length();
            return out_;
        }

    private:
        const icu::UnicodeString& source_;
        icu::UnicodeString out_;
        int32_t copied_ = 0;
        bool changed_ = false;
    };

    [[nodiscard]] bool dropped(UChar32 c) const {
        return c == GRAVE || c == ACUTE || is_invisible(c);
    }

    [[nodiscard]] bool is_letter(UChar32 c) const {
        return cyrillic_twin(c) != 0 || cyrillic_letters_.contains(c);
    }

    /// Step 3 on the word form [begin, end) of `text`.
    void mend_word(const icu::UnicodeString& text, int32_t begin, int32_t end,
                   Mended& mended) const {
        // Whether the last character kept, less the marks on it, is a letter.
        bool after_letter = false;
        for (int32_t i = begin; i < end; i = text.moveIndex32(i, 1)) {
            const UChar32 c = text.char32At(i);
            if (dropped(c)) {
                mended.replace(i, -1);
                continue;
            }
            if (const char16_t twin = cyrillic_twin(c)) {
                mended.replace(i, twin);
            } else if (c == RIGHT_SINGLE_QUOTATION_MARK && after_letter) {
                int32_t next = text.moveIndex32(i, 1);
                while (next < end && dropped(text.char32At(next))) next = text.moveIndex32(next, 1);
                if (next < end && is_letter(text.char32At(next))) mended.replace(i, u'\'');
            }
            if (!marks_.contains(c)) after_letter = is_letter(c);
        }
    }

    /// Each ill-formed sequence becomes U+FFFD, as everywhere in the program.
    static icu::UnicodeString decode(std::string_view text) {
        if (!utf8::is_valid(text)) return from_valid_utf8(utf8::sanitized(text));
        return from_valid_utf8(text);
    }

    static icu::UnicodeString from_valid_utf8(std::string_view text) {
        return icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    }

    static icu::UnicodeSet property(UProperty which, int32_t value) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet set;
        set.applyIntPropertyValue(which, value, status);
        check(status);
        return set;
    }

    /// ICU's normalisation and property data are compiled into the library:
    /// they fail only when it is broken, and then no text can be read right.
    static void check(UErrorCode status) {
        if (U_FAILURE(status)) std::abort();
    }

    const icu::Normalizer2* nfd_ = nullptr;
    const icu::Normalizer2* nfc_ = nullptr;
    icu::UnicodeSet cyrillic_letters_;  // letters of the Cyrillic script
    icu::UnicodeSet marks_;             // combining marks
    icu::UnicodeSet word_;              // the characters of a word form
    icu::UnicodeSet soft_;              // see the constructor
    icu::UnicodeSet stretch_;           // is_word_form_char
    icu::UnicodeSet unchanged_;         // see reads_as_it_is
};

const Reading& reading() {
    static const Reading instance;
    return instance;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string read_word_forms(std::string_view text) {
    // ASCII has no decompositions and no Cyrillic letter: it reads as it is.
    if (is_ascii(text)) return std::string(text);
    const Reading& r = reading();
    if (r.reads_as_it_is(text)) return std::string(text);
    return r.mend_and_compose(r.decompose(text));
}

std::string read_word_forms_of_cut_text(std::string_view text) {
    const Reading& r = reading();
    icu::UnicodeString decomposed = r.decompose(text);
    decomposed.truncate(r.end_of_last_boundary(decomposed));
    return r.mend_and_compose(decomposed);
}

bool is_word_form_char(char32_t c) { return reading().in_stretch(c); }

}  // namespace lemma
