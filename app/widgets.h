// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Small widget adjustments the layout needs: requested sizes in characters
// and lines.
#pragma once

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

namespace lemma {

/// A single-line field whose requested width is a number of average characters.
class CharWidthLineEdit : public QLineEdit {
public:
    CharWidthLineEdit(int chars, QWidget* parent) : QLineEdit(parent), chars_(chars) {}
    QSize sizeHint() const override {
        QSize hint = QLineEdit::sizeHint();
        const QMargins text = textMargins();
        hint.setWidth(fontMetrics().averageCharWidth() * chars_ + text.left() + text.right() +
                      2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4);
        return hint;
    }

private:
    int chars_;
};

/// A text box whose requested height is a number of lines.
class LineHeightTextEdit : public QPlainTextEdit {
public:
    LineHeightTextEdit(int lines, QWidget* parent) : QPlainTextEdit(parent), lines_(lines) {}
    QSize sizeHint() const override {
        QSize hint = QPlainTextEdit::sizeHint();
        hint.setHeight(fontMetrics().lineSpacing() * lines_ + 2 * frameWidth() +
                       static_cast<int>(2 * document()->documentMargin()));
        return hint;
    }

private:
    int lines_;
};

}  // namespace lemma
