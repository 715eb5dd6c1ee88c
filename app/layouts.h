// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Two layouts the window needs and Qt does not have: a row that wraps instead of
// squeezing its items, and a grid whose growing columns keep their natural
// widths apart.
#pragma once

#include <QGridLayout>
#include <QLayout>
#include <QList>

#include <vector>

namespace lemma {

/// Lays its items out left to right at their requested widths and starts a new
/// line when the next one would not fit. No item is ever narrower than it asks
/// to be: the layout's minimum width is that of its widest item, and a narrow
/// space costs height instead of width.
class FlowLayout : public QLayout {
public:
    FlowLayout() = default;
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;
    ~FlowLayout() override;

    /// Adds `layout` as the next item; the flow owns it.
    void add_layout(QLayout* layout);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    /// Everything on one line.
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    /// Places the items in `rect` (only when `apply`); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
};

/// A grid whose sharing columns start from their natural widths and share any
/// extra or missing width equally, so they keep the difference of their natural
/// widths whatever the grid's width (down to their minimum widths). QGridLayout's
/// stretch factors divide the width by proportion instead, which makes equal
/// factors give equal widths.
class NaturalShareGrid : public QGridLayout {
public:
    using QGridLayout::QGridLayout;

    /// The columns that take the extra width, in equal parts.
    void share_extra_width(std::vector<int> columns);
    void setGeometry(const QRect& rect) override;

private:
    std::vector<int> sharing_;
};

}  // namespace lemma
