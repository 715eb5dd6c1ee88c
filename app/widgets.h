// Small widget adjustments the layout needs: requested sizes in characters,
// lines and rows, and a fixed row height for the results table.
#pragma once

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTreeWidget>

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

/// A table whose requested height is a number of rows of a fixed height.
class RowHeightTree : public QTreeWidget {
public:
    RowHeightTree(int rows, int row_height, QWidget* parent)
        : QTreeWidget(parent), rows_(rows), row_height_(row_height) {}
    QSize sizeHint() const override {
        QSize hint = QTreeWidget::sizeHint();
        hint.setHeight(header()->sizeHint().height() + rows_ * row_height_ + 2 * frameWidth());
        return hint;
    }

private:
    int rows_;
    int row_height_;
};

/// Draws every row at the same fixed height, whatever its font asks for.
class FixedRowHeightDelegate : public QStyledItemDelegate {
public:
    FixedRowHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setHeight(height_);
        return hint;
    }

private:
    int height_;
};

}  // namespace lemma
