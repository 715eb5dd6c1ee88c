// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "input_limits.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace lemma {

namespace {

/// Refuses a text longer than its bound. Qt asks it after every edit by the
/// user and undoes an edit it calls Invalid; the field's maximum length one
/// above the bound keeps an edit from ever growing the text further than that
/// (Qt cuts what passes its maximum before asking, and says so through
/// inputRejected), so a refused paste of megabytes costs no more than a short one.
class LengthValidator : public QValidator {
public:
    LengthValidator(int max_chars, QObject* parent) : QValidator(parent), max_chars_(max_chars) {}
    State validate(QString& input, int& /*pos*/) const override {
        return input.size() > max_chars_ ? Invalid : Acceptable;
    }

private:
    int max_chars_;
};

/// Whether `c` ends a block when a text document takes in plain text.
bool breaks_block(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
           c == QChar(0xFDD1);
}

}  // namespace

void limit_length(QLineEdit* field, int max_chars, std::function<void()> refused) {
    field->setMaxLength(max_chars + 1);
    field->setValidator(new LengthValidator(max_chars, field));
    QObject::connect(field, &QLineEdit::inputRejected, field, std::move(refused));
}

BoxExcess box_excess(const QTextCursor& cursor, QStringView text) {
    const QTextDocument* document = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextBlock first = document->findBlock(start);
    const QTextBlock last = document->findBlock(end);
    // What stays of the lines the edit starts and ends in.
    const qsizetype before = start - first.position();
    const qsizetype after = last.length() - 1 - (end - last.position());

    // The lines the text brings, measured without copying it.
    qsizetype breaks = 0;
    qsizetype first_piece = -1;
    qsizetype longest_inner = 0;
    qsizetype piece = 0;
    qsizetype text_chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!breaks_block(c)) {
            ++piece;
            ++text_chars;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        if (first_piece < 0) {
            first_piece = piece;
        } else {
            longest_inner = std::max(longest_inner, piece);
        }
        ++breaks;
        piece = 0;
    }
    const qsizetype last_piece = piece;

    const qsizetype chars = document->characterCount() - 1 - (end - start) + text_chars + breaks;
    if (chars > BOX_MAX_CHARS) return BoxExcess::TooLong;

    const qsizetype new_last_line = breaks == 0 ? before + last_piece + after : last_piece + after;
    const qsizetype blocks =
        document->blockCount() - (last.blockNumber() - first.blockNumber()) + breaks;
    const bool last_line_empty =
        last == document->lastBlock() ? new_last_line == 0 : document->lastBlock().length() == 1;
    if (blocks - (last_line_empty ? 1 : 0) > BOX_MAX_LINES) return BoxExcess::TooManyLines;

    qsizetype longest = std::max(longest_inner, new_last_line);
    if (breaks > 0) longest = std::max(longest, before + first_piece);
    if (longest > BOX_MAX_LINE_CHARS) return BoxExcess::LineTooLong;
    return BoxExcess::None;
}

BoundedTextEdit::BoundedTextEdit(int lines, Refused refused, QWidget* parent)
    : LineHeightTextEdit(lines, parent), refused_(std::move(refused)) {}

bool BoundedTextEdit::accepts(QStringView text) {
    const BoxExcess excess = box_excess(textCursor(), text);
    if (excess == BoxExcess::None) return true;
    if (refused_) refused_(excess);
    return false;
}

// Pasting (keys, the context menu, the middle button) and dropping come here,
// with the text cursor where the text would go.
void BoundedTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source != nullptr && source->hasText() && !accepts(source->text())) return;
    LineHeightTextEdit::insertFromMimeData(source);
}

void BoundedTextEdit::keyPressEvent(QKeyEvent* event) {
    QString typed;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        typed = QString(event->modifiers() & Qt::ShiftModifier ? QChar(QChar::LineSeparator)
                                                               : QChar(u'\n'));
    } else if (!event->text().isEmpty() && event->text().front().isPrint()) {
        typed = event->text();
    }
    if (!typed.isEmpty() && !accepts(typed)) {
        event->accept();
        return;
    }
    LineHeightTextEdit::keyPressEvent(event);
}

void BoundedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() && !accepts(event->commitString())) {
        // The composition ends without its text.
        QInputMethodEvent ended(QString(), {});
        LineHeightTextEdit::inputMethodEvent(&ended);
        event->accept();
        return;
    }
    LineHeightTextEdit::inputMethodEvent(event);
}

}  // namespace lemma
