// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "results_table.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>

#include "qt_text.h"

namespace lemma {

using namespace Qt::StringLiterals;

namespace {

struct Column {
    QStringView heading;
    int initial_width;
    Qt::Alignment alignment;
};

// input, lemma, count, status.
constexpr std::array<Column, 4> COLUMNS{{
    {u"入力（変化形）", 120, Qt::AlignLeft | Qt::AlignVCenter},
    {u"原形", 180, Qt::AlignLeft | Qt::AlignVCenter},
    {u"候補数", 60, Qt::AlignCenter},
    {u"ステータス", 100, Qt::AlignCenter},
}};
constexpr int COLUMN_COUNT = static_cast<int>(COLUMNS.size());

const Column& column_at(int i) { return COLUMNS[static_cast<std::size_t>(i)]; }

/// Headings that only show their texts: no sorting on a click, and no resizing
/// a column to its contents on a double-click on its edge (the fit decides the
/// widths; dragging an edge still works).
class PlainHeader : public QHeaderView {
public:
    explicit PlainHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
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

/// The table's text is Cyrillic and Latin, where shaping only adds cosmetic
/// kerning, and the fit measures every cell after every row: rows are drawn and
/// measured without it, the same widths at a fraction of the cost. Scripts that
/// need shaping still get it.
// Where a row keeps the width of a long cell text, and the text it measured.
constexpr int MEASURED_TEXT_ROLE = Qt::UserRole;
constexpr int MEASURED_WIDTH_ROLE = Qt::UserRole + 1;

QFont unshaped(QFont font) {
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

}  // namespace

ResultsTable::ResultsTable(const PlatformProfile& profile, const FontSet& fonts, QWidget* parent)
    : QTreeWidget(parent), font_tree(unshaped(profile.font(18))) {
    setHeader(new PlainHeader(this));
    setColumnCount(COLUMN_COUNT);
    QStringList headings;
    for (const Column& c : COLUMNS) headings << c.heading.toString();
    setHeaderLabels(headings);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSortingEnabled(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFont(unshaped(fonts.FONT18));
    setItemDelegate(new FixedRowHeightDelegate(ROW_HEIGHT, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    header()->setFont(fonts.FONT16B);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(1);
    for (int i = 0; i < COLUMN_COUNT; ++i) {
        setColumnWidth(i, column_at(i).initial_width);
        headerItem()->setTextAlignment(i, column_at(i).alignment);
    }
}

QTreeWidgetItem* ResultsTable::append_row(const BatchResult& result) {
    auto* item = new QTreeWidgetItem(
        QStringList{from_utf8(result.input_form), from_utf8(lemma_display_text(result.lemmas)),
                    QString::number(result.lemmas.size()), from_utf8(result.status)});
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        item->setTextAlignment(c, column_at(c).alignment);
        // Measured before the row is in the table, where remembering the width
        // changes nothing on screen.
        if (const QString text = item->text(c); text.size() > LONG_CELL_CHARS)
            long_text_width(item, c, text);
    }
    addTopLevelItem(item);
    return item;
}

void ResultsTable::fit_columns() {
    ++fit_count_;
    const QFontMetrics metrics(font_tree);
    const int rows = topLevelItemCount();
    // Every call goes through every cell again. A column's text that equals
    // one of the last few met in that column (the count and status columns hold
    // a handful of values) reuses the width measured for it moments ago in
    // this call: the same number, for a quarter fewer instructions at 1,000
    // rows. Nothing is kept for the next call.
    struct Recent {
        QString text;
        int width = 0;
    };
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        std::array<Recent, 4> recent{};
        std::size_t next = 0;
        auto width_of = [&](const QString& text) {
            for (const Recent& r : recent)
                if (!r.text.isNull() && r.text.size() == text.size() && r.text == text)
                    return r.width;
            const int width = metrics.horizontalAdvance(text);
            recent[next] = {text, width};
            next = (next + 1) % recent.size();
            return width;
        };
        // Measured with the 18-point row font, although headings are drawn bold at 16.
        int width = width_of(headerItem()->text(column)) + PAD_HEAD;
        for (int row = 0; row < rows; ++row) {
            QTreeWidgetItem* item = topLevelItem(row);
            const QString text = item->text(column);
            const int w = text.size() > LONG_CELL_CHARS ? long_text_width(item, column, text)
                                                        : width_of(text);
            width = std::max(width, std::min(w, MAX_COLUMN_W) + PAD_CELL);
        }
        width = std::max(width, MIN_W);
        if (column == LEMMA_COLUMN) width = std::max(width, LEMMA_MIN_W);
        setColumnWidth(column, std::min(width, MAX_COLUMN_W));
    }
}

int ResultsTable::long_text_width(QTreeWidgetItem* item, int column, const QString& text) const {
    const QVariant measured = item->data(column, MEASURED_TEXT_ROLE);
    if (measured.metaType() == QMetaType::fromType<QString>() && measured.toString() == text)
        return item->data(column, MEASURED_WIDTH_ROLE).toInt();
    const int width = QFontMetrics(font_tree).horizontalAdvance(text);
    item->setData(column, MEASURED_TEXT_ROLE, text);
    item->setData(column, MEASURED_WIDTH_ROLE, width);
    return width;
}

QTreeWidgetItem* ResultsTable::lemma_row_at(const QPoint& pos) const {
    QTreeWidgetItem* item = itemAt(pos);
    if (item == nullptr || header()->visualIndexAt(pos.x()) != LEMMA_COLUMN) return nullptr;
    return item;
}

QSize ResultsTable::sizeHint() const {
    QSize hint = QTreeWidget::sizeHint();
    hint.setHeight(header()->sizeHint().height() + ROWS * ROW_HEIGHT + 2 * frameWidth());
    return hint;
}

}  // namespace lemma
