// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// How much text the window's fields and the batch box take. Qt lays out and
// redraws a field's whole text at every key press and cursor blink, so a field
// holding megabytes stops answering; no use needs more than these bounds. An
// edit that would pass one, however it comes (typed, pasted, dropped, composed
// by an input method), is refused whole and reported: a text is never cut.
#pragma once

#include <QLineEdit>
#include <QStringView>

#include <cstddef>
#include <functional>

#include "dictionary.h"
#include "page.h"
#include "widgets.h"

class QMimeData;
class QTextCursor;

namespace lemma {

/// The input field: a word the lookup takes (at most MAX_QUERY_BYTES bytes) is
/// never longer, whatever surrounds it when pasted.
inline constexpr int ENTRY_MAX_CHARS = static_cast<int>(MAX_QUERY_BYTES);
/// The output field: the longest lemma text a lookup gives (MAX_LEMMAS lemmas of
/// at most MAX_HEADWORD_BYTES bytes, joined by " / ").
inline constexpr int OUT_MAX_CHARS =
    static_cast<int>(MAX_LEMMAS * MAX_HEADWORD_BYTES + (MAX_LEMMAS - 1) * 3);
/// The batch box: a run of this many words takes about 40 minutes.
inline constexpr int BOX_MAX_LINES = 10000;
/// One line of the batch box holds one word (and what surrounds it).
inline constexpr int BOX_MAX_LINE_CHARS = static_cast<int>(MAX_QUERY_BYTES);
/// The whole batch box: 10,000 lines of 100 characters.
inline constexpr int BOX_MAX_CHARS = 1000000;

/// Makes `field` refuse every edit by the user that would make its text longer
/// than `max_chars` characters: the text stays as it was and `refused` runs
/// (once or more per refused edit, from inside the field's own handling).
/// setText is not an edit: the program itself sets only texts within the bound.
void limit_length(QLineEdit* field, int max_chars, std::function<void()> refused);

/// What an edit of the batch box would pass.
enum class BoxExcess { None, LineTooLong, TooManyLines, TooLong };

/// What replacing the selection of `cursor` (or inserting at it) with `text`
/// would pass, in its document; the document is not changed. Line breaks are
/// those the text document makes blocks of (LF, CR, CR LF, U+2029); an empty
/// last line is not counted.
[[nodiscard]] BoxExcess box_excess(const QTextCursor& cursor, QStringView text);

/// The batch box: a plain text box of a requested height in lines that refuses
/// every edit by the user passing the bounds above, and calls `refused` with
/// what it would have passed.
class BoundedTextEdit : public LineHeightTextEdit {
public:
    using Refused = std::function<void(BoxExcess)>;
    BoundedTextEdit(int lines, Refused refused, QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    /// Whether `text` may replace the selection; reports it when not.
    bool accepts(QStringView text);

    Refused refused_;
};

}  // namespace lemma
