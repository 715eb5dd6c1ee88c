// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The results table of a batch: four columns of display texts in the profile's
// fonts, rows appended in run order, the column fit and the hit test of a
// double-click. It holds only what it shows; the records live in the window's
// `results`.
#pragma once

#include <QFont>
#include <QTreeWidget>

#include <cstddef>

#include "batch_result.h"
#include "platform_profile.h"

namespace lemma {

class ResultsTable : public QTreeWidget {
public:
    // Constants of the column fit, in pixels.
    static constexpr int PAD_HEAD = 40;
    static constexpr int PAD_CELL = 24;
    static constexpr int MIN_W = 80;
    static constexpr int LEMMA_MIN_W = 180;
    static constexpr int ROW_HEIGHT = 42;
    /// The requested height, in rows.
    static constexpr int ROWS = 6;
    /// The `lemma` column, which a double-click copies from.
    static constexpr int LEMMA_COLUMN = 1;
    /// Cells up to this many characters are measured again at every fit. No
    /// real word or lemma list comes near it (a few dozen lemmas of a few dozen
    /// letters); a longer text can come only from a hostile page or paste.
    static constexpr qsizetype LONG_CELL_CHARS = 2048;
    /// The widest a fit makes a column, in pixels: wider than any cell of
    /// LONG_CELL_CHARS characters at 18 points, far wider than any real one. A
    /// wider cell shows its start and an ellipsis (and is copied whole). Qt
    /// itself takes at most 1,048,575 and leaves a column unchanged when asked
    /// for more; drawing a cell that wide cost a batch 0.3 s and 125 MB more
    /// for every word (the largest answer a lookup brings back is about
    /// 1,100,000 pixels wide).
    static constexpr int MAX_COLUMN_W = 65536;

    ResultsTable(const PlatformProfile& profile, const FontSet& fonts, QWidget* parent = nullptr);

    /// Adds the row of `result` after the last one: the word, the lemma display
    /// text, the number of lemmas and the status; returns the new row.
    QTreeWidgetItem* append_row(const BatchResult& result);

    /// Sets each column to the widest of its heading (plus PAD_HEAD) and its
    /// cells (plus PAD_CELL), all measured with `font_tree`, at least MIN_W, and
    /// at least LEMMA_MIN_W for the lemma column. Every call measures the texts
    /// of every cell again (a text repeated within the call, once); nothing is
    /// kept from one call to the next, except for a text longer than
    /// LONG_CELL_CHARS: its row remembers the width measured for that very
    /// text. Measuring costs time in proportion to a text's length, and a batch
    /// fits after every row: at the largest answers a lookup can bring back,
    /// measuring every such cell again made each word of a batch slower than the
    /// one before.
    void fit_columns();

    /// The row whose lemma cell (the second displayed column) is under `pos`,
    /// in viewport coordinates; null anywhere else, below the last row included.
    QTreeWidgetItem* lemma_row_at(const QPoint& pos) const;

    /// How many fits have run; lets a caller see that a burst of geometry
    /// changes was coalesced.
    std::size_t fit_count() const { return fit_count_; }

    QSize sizeHint() const override;

    /// Measures the column fit: the row font's family at 18 points, regular.
    const QFont font_tree;

private:
    /// The width of `item`'s text in `column`, `text`, which is longer than
    /// LONG_CELL_CHARS: measured once, then taken from the row for as long as
    /// its text stays the same.
    int long_text_width(QTreeWidgetItem* item, int column, const QString& text) const;

    std::size_t fit_count_ = 0;
};

}  // namespace lemma
