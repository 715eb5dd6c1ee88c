// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "layouts.h"

#include <QWidget>

#include <algorithm>

namespace lemma {

// ---------------------------------------------------------------- FlowLayout

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::add_layout(QLayout* layout) {
    addChildLayout(layout);
    addItem(layout);
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        size = QSize(size.width() + hint.width(), std::max(size.height(), hint.height()));
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // A new line when this item would cross the right edge, unless it is
        // the first of its line (then it is as narrow as the flow allows).
        if (x + hint.width() > area.x() + area.width() && line_height > 0) {
            x = area.x();
            y += line_height;
            line_height = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width();
        line_height = std::max(line_height, hint.height());
    }
    return y + line_height - rect.y() + contentsMargins().bottom();
}

// ---------------------------------------------------------------- NaturalShareGrid

namespace {

int floor_div(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

void NaturalShareGrid::share_extra_width(std::vector<int> columns) {
    sharing_ = std::move(columns);
    for (int column : sharing_) setColumnStretch(column, 1);
}

void NaturalShareGrid::setGeometry(const QRect& rect) {
    // QGridLayout divides the space left by the other columns among the
    // stretching ones in proportion to their factors (their requested widths
    // play no part). Factors equal to the widths each column should get, its
    // natural width plus an equal part of the extra or missing width, therefore
    // give exactly those widths.
    std::vector<int> natural(static_cast<std::size_t>(std::max(columnCount(), 0)), 0);
    for (int i = 0; i < count(); ++i) {
        int row = 0, column = 0, row_span = 0, column_span = 0;
        getItemPosition(i, &row, &column, &row_span, &column_span);
        if (column_span != 1 || itemAt(i)->isEmpty()) continue;
        auto& width = natural[static_cast<std::size_t>(column)];
        width = std::max(width, itemAt(i)->sizeHint().width());
    }
    const QMargins m = contentsMargins();
    int used =
        m.left() + m.right() + std::max(horizontalSpacing(), 0) * std::max(columnCount() - 1, 0);
    for (int width : natural) used += width;
    const int extra = rect.width() - used;  // negative when the grid is narrower than natural
    const int parts = static_cast<int>(sharing_.size());
    for (int k = 0; k < parts; ++k) {
        const int column = sharing_[static_cast<std::size_t>(k)];
        // Rounded down, whatever the sign, so that a column's width grows by
        // the same steps as every other's.
        const int share = floor_div(extra * (k + 1), parts) - floor_div(extra * k, parts);
        const int target = std::max(natural[static_cast<std::size_t>(column)] + share, 1);
        // Changing a factor invalidates the layout; unchanged ones leave it be,
        // so the geometry settles after one pass.
        if (columnStretch(column) != target) setColumnStretch(column, target);
    }
    QGridLayout::setGeometry(rect);
}

}  // namespace lemma
