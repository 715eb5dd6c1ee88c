// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The results table in the window: its columns and rows, the column fit, and
// the double-click and the keys that copy a row's lemma.
#include <QClipboard>
#include <QHeaderView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include "app_test_support.h"

using lemma::LemmaList;
using lemma::PlatformProfile;
using lemma::test::largest_answer;
using lemma::test::run_with_dialogs;
using lemma::test::set_clipboard_text;
using lemma::test::u;
using Window = lemma::test::TestWindow;
using namespace Qt::StringLiterals;

namespace {

// Gives the middle of a cell in viewport coordinates: x from the section's viewport position plus
// half its width, so horizontal scrolling is included, and y from the row's rectangle.
QPoint cell_center(QTreeWidget* tree, int row, int column) {
    const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
    const int x = tree->header()->sectionViewportPosition(column) + tree->columnWidth(column) / 2;
    return {x, rect.center().y()};
}

}  // namespace

class ResultsTableTest : public QObject {
    Q_OBJECT

private slots:
    void table_has_four_plain_columns();
    void autofit_of_empty_table_uses_heading_widths_and_floors();
    void autofit_follows_the_widest_cell();
    void double_click_copies_only_lemma_cells_data();
    void double_click_copies_only_lemma_cells();
    void double_click_on_heading_does_nothing();
    void keys_on_a_row_copy_its_lemma_data();
    void keys_on_a_row_copy_its_lemma();
    void long_cells_are_fitted_to_their_current_text();
};

void ResultsTableTest::table_has_four_plain_columns() {
    Window w;
    QTreeWidget* tree = w.app->tree;
    // No fit has run before a batch, so the widths are still the initial ones from the column
    // table.
    QCOMPARE(tree->columnCount(), 4);
    const QStringList headings{u("入力（変化形）"), u("原形"), u("候補数"), u("ステータス")};
    const int widths[] = {120, 180, 60, 100};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(tree->headerItem()->text(c), headings[c]);
        QCOMPARE(tree->columnWidth(c), widths[c]);
    }
    QVERIFY(!tree->rootIsDecorated());
    QVERIFY(!tree->isSortingEnabled());
    QVERIFY(!tree->header()->sectionsClickable());

    // "hello" has no answer, so the second row holds a failed lookup; both rows must still get the
    // fixed 42-pixel height.
    w.fake->answers = {{"кота", {"кіт"}}};
    w.app->txt_in->setPlainText(u("кота\nhello"));
    w.app->batch_convert();
    QCOMPARE(tree->topLevelItem(0)->textAlignment(0), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(tree->topLevelItem(0)->textAlignment(1), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(tree->topLevelItem(0)->textAlignment(2), int(Qt::AlignCenter));
    QCOMPARE(tree->topLevelItem(0)->textAlignment(3), int(Qt::AlignCenter));
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    // Row rectangles need a shown window; 42 is ROW_HEIGHT, set by the row delegate whatever the
    // font asks for.
    QCOMPARE(tree->visualItemRect(tree->topLevelItem(0)).height(), 42);
    QCOMPARE(tree->visualItemRect(tree->topLevelItem(1)).height(), 42);
}

void ResultsTableTest::autofit_of_empty_table_uses_heading_widths_and_floors() {
    Window w;
    // With no rows, each column is its heading width plus 40, at least 80, and at least 180 for
    // the lemma column.
    w.app->_autofit_columns();
    const QFontMetrics m(w.app->tree->font_tree);
    // Headings are measured with font_tree, as the fit does, not with the bold 16-point heading
    // font.
    auto heading = [&](int c) {
        return m.horizontalAdvance(w.app->tree->headerItem()->text(c)) + 40;
    };
    QCOMPARE(w.app->tree->columnWidth(0), std::max(heading(0), 80));
    QCOMPARE(w.app->tree->columnWidth(1), std::max(heading(1), 180));
    QCOMPARE(w.app->tree->columnWidth(2), std::max(heading(2), 80));
    QCOMPARE(w.app->tree->columnWidth(3), std::max(heading(3), 80));
    // Column 2 starts at 60, below MIN_W, so any fit widens it to at least 80.
    QVERIFY(w.app->tree->columnWidth(2) >= 80);  // never its initial 60 again
}

void ResultsTableTest::autofit_follows_the_widest_cell() {
    const std::string long_lemmas =
        "найрізноманітніший / найрізноманітнішого / найрізноманітнішому";
    Window w(PlatformProfile::other(),
             {{"кота", {"кіт"}},
              {"найрізноманітнішого",
               {"найрізноманітніший", "найрізноманітнішого", "найрізноманітнішому"}}});
    w.app->txt_in->setPlainText(u("кота\nнайрізноманітнішого"));
    w.app->batch_convert();
    const QFontMetrics m(w.app->tree->font_tree);
    QCOMPARE(w.app->tree->columnWidth(1),
             m.horizontalAdvance(QString::fromStdString(long_lemmas)) + 24);
    // Column 0 takes the larger of the longest word plus 24 and its heading plus 40.
    QCOMPARE(w.app->tree->columnWidth(0),
             std::max(m.horizontalAdvance(u("найрізноманітнішого")) + 24,
                      m.horizontalAdvance(u("入力（変化形）")) + 40));
}

void ResultsTableTest::double_click_copies_only_lemma_cells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("copied");  // empty: nothing happens

    QTest::newRow("lemma cell, two lemmas") << 0 << 1 << u("мити / мило");
    QTest::newRow("lemma cell, one lemma") << 1 << 1 << u("кіт");
    // Row 2 is "qwerty", which has no answer: its lemma cell copies nothing.
    QTest::newRow("lemma cell of a failed row") << 2 << 1 << QString();
    QTest::newRow("input column") << 0 << 0 << QString();
    QTest::newRow("count column") << 0 << 2 << QString();
    QTest::newRow("status column") << 0 << 3 << QString();
    // Row 7 does not exist among the three rows, so this case clicks the empty space below them.
    QTest::newRow("below the last row") << 7 << 1 << QString();
}

void ResultsTableTest::double_click_copies_only_lemma_cells() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, copied);

    Window w(PlatformProfile::other(), {{"мила", {"мити", "мило"}}, {"кота", {"кіт"}}});
    w.app->txt_in->setPlainText(u("мила\nкота\nqwerty"));
    w.app->batch_convert();
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    // The clipboard is primed so that an unchanged "before" shows that nothing was copied.
    set_clipboard_text(u("before"));
    const QString status_before = w.app->status();

    QTreeWidget* tree = w.app->tree;
    const int rows = tree->topLevelItemCount();
    // Below the last row: halfway down the empty space left, whatever the
    // platform's fonts make the rows' height.
    const int last_bottom = tree->visualItemRect(tree->topLevelItem(rows - 1)).bottom();
    // Below the last row the point is halfway between that row's bottom and the viewport's bottom,
    // whatever height the fonts give the rows.
    const QPoint at = row < rows ? cell_center(tree, row, column)
                                 : QPoint(cell_center(tree, 0, column).x(),
                                          (last_bottom + tree->viewport()->height()) / 2);
    // Both checks keep the case meaningful: the point is inside the viewport and, for the missing
    // row, below every row.
    QVERIFY(at.y() < tree->viewport()->height());
    QVERIFY(row < rows || at.y() > last_bottom);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);

    if (copied.isEmpty()) {
        QCOMPARE(QGuiApplication::clipboard()->text(), u("before"));
        QCOMPARE(w.app->status(), status_before);
    } else {
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QCOMPARE(w.app->status(), u("原形をコピー: ") + copied);
        // A copy leaves the double-clicked row as the only selected row and the current one.
        QCOMPARE(tree->selectedItems().size(), 1);
        QCOMPARE(tree->selectedItems().value(0), tree->topLevelItem(row));
        QCOMPARE(tree->currentItem(), tree->topLevelItem(row));
    }
}

void ResultsTableTest::double_click_on_heading_does_nothing() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.app->txt_in->setPlainText(u("кота"));
    w.app->batch_convert();
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    set_clipboard_text(u("before"));
    QHeaderView* header = w.app->tree->header();
    // Sections are not clickable, so a double-click on a heading neither copies nor sorts.
    const QPoint on_lemma_heading(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, on_lemma_heading);
    QCOMPARE(QGuiApplication::clipboard()->text(), u("before"));
    QCOMPARE(w.app->tree->topLevelItem(0)->text(0), u("кота"));  // not re-sorted either

    // Nor on a heading's edge, where Qt would fit the column to its contents
    // below the fit's floors.
    for (int c = 0; c < 4; ++c) {
        const std::vector<int> widths_before{
            w.app->tree->columnWidth(0), w.app->tree->columnWidth(1), w.app->tree->columnWidth(2),
            w.app->tree->columnWidth(3)};
        // The last pixel of a section is its edge, where Qt would otherwise resize the column to
        // its contents on a double-click.
        const QPoint edge(header->sectionViewportPosition(c) + header->sectionSize(c) - 1,
                          header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, edge);
        const std::vector<int> widths_after{
            w.app->tree->columnWidth(0), w.app->tree->columnWidth(1), w.app->tree->columnWidth(2),
            w.app->tree->columnWidth(3)};
        // No column may change, since PlainHeader swallows the double-click.
        QCOMPARE(widths_after, widths_before);
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), u("before"));
}

void ResultsTableTest::keys_on_a_row_copy_its_lemma_data() {
    QTest::addColumn<bool>("mac");
    QTest::addColumn<int>("row");  // the selected row; -1: none
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("copied");  // empty: nothing happens

    // Each key is tried under both profiles, since only the macOS profile has Command-key
    // shortcuts.
    for (const bool mac : {false, true}) {
        const char* profile = mac ? "macOS" : "other";
        QTest::addRow("%s: Return on a homograph", profile)
            << mac << 0 << "Return" << u("мити / мило");
        QTest::addRow("%s: Enter on a plain word", profile) << mac << 1 << "Enter" << u("кіт");
        QTest::addRow("%s: copy keys", profile) << mac << 0 << "Copy" << u("мити / мило");
        QTest::addRow("%s: copy keys on a failed row", profile) << mac << 2 << "Copy" << QString();
        QTest::addRow("%s: Return on a failed row", profile) << mac << 2 << "Return" << QString();
        QTest::addRow("%s: copy keys without a row", profile) << mac << -1 << "Copy" << QString();
        QTest::addRow("%s: Return without a row", profile) << mac << -1 << "Return" << QString();
    }
}

void ResultsTableTest::keys_on_a_row_copy_its_lemma() {
    QFETCH(bool, mac);
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, copied);

    Window w(mac ? PlatformProfile::mac() : PlatformProfile::other(),
             {{"мила", {"мити", "мило"}}, {"кота", {"кіт"}}});
    w.app->txt_in->setPlainText(u("мила\nкота\nqwerty"));
    w.app->batch_convert();
    w.show();
    // On macOS ⌘C is also the output field's copy; in the table the table's wins.
    w.app->set_var_out(u("output"));
    QTreeWidget* tree = w.app->tree;
    tree->setFocus();
    // Focus reaches the table through events, so the check retries until it has.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
    if (row >= 0) {
        // ClearAndSelect with Rows leaves exactly this row selected and current.
        tree->setCurrentItem(tree->topLevelItem(row), 0,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        tree->clearSelection();
    }
    set_clipboard_text(u("before"));
    const QString status_before = w.app->status();

    const auto seen = run_with_dialogs([&] {
        if (key == u("Copy")) {
            QTest::keySequence(tree, QKeySequence::Copy);
        } else if (key == u("Enter")) {
            // The keypad's Enter arrives with KeypadModifier, as it does from a real keypad.
            QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            QTest::keyClick(tree, Qt::Key_Return);
        }
    });
    // No dialog may appear for any key.
    QCOMPARE(seen.size(), std::size_t{0});
    if (copied.isEmpty()) {
        QCOMPARE(QGuiApplication::clipboard()->text(), u("before"));
        QCOMPARE(w.app->status(), status_before);
    } else {
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QCOMPARE(w.app->status(), u("原形をコピー: ") + copied);
    }
    // The selection stays where it was.
    if (row >= 0) QCOMPARE(tree->currentItem(), tree->topLevelItem(row));
    QCOMPARE(tree->selectedItems().size(), row >= 0 ? 1 : 0);
}

void ResultsTableTest::long_cells_are_fitted_to_their_current_text() {
    // Texts no real answer comes near are remembered with their row; the fit
    // still follows what the cells hold, up to the widest column Qt can show.
    using lemma::ResultsTable;
    const LemmaList largest = largest_answer();
    // Four lemmas of the largest answer already exceed LONG_CELL_CHARS once joined, so the lemma
    // cell takes the remembered-width path.
    const LemmaList four(largest.begin(), largest.begin() + 4);
    const QString long_lemmas = QString::fromStdString(lemma::lemma_display_text(four));
    // One character more than LONG_CELL_CHARS, so the input cell is remembered with its row too.
    const QString long_word(ResultsTable::LONG_CELL_CHARS + 1, QChar(0x0436));
    QVERIFY(long_lemmas.size() > ResultsTable::LONG_CELL_CHARS);
    Window w(PlatformProfile::other(), {{"кота", four}, {"мила", largest}});
    w.app->txt_in->setPlainText(u"кота\n"_s + long_word);
    w.app->batch_convert();
    const QFontMetrics m(w.app->tree->font_tree);
    QCOMPARE(w.app->tree->columnWidth(1), m.horizontalAdvance(long_lemmas) + 24);
    QCOMPARE(w.app->tree->columnWidth(0), m.horizontalAdvance(long_word) + 24);

    // A cell given another long text is measured anew; a short one, too.
    const QString longer_word = long_word + QString(100, QChar(0x0436));
    QVERIFY(m.horizontalAdvance(longer_word) + 24 < ResultsTable::MAX_COLUMN_W);
    // The new text no longer matches the text the row remembered, so the fit has to measure it
    // again.
    w.app->tree->topLevelItem(1)->setText(0, longer_word);
    w.app->_autofit_columns();
    QCOMPARE(w.app->tree->columnWidth(0), m.horizontalAdvance(longer_word) + 24);
    // Neither lemma cell is wide now (row 1 has no answer), so the 180 floor decides.
    w.app->tree->topLevelItem(0)->setText(1, u"кіт"_s);
    w.app->_autofit_columns();
    QCOMPARE(w.app->tree->columnWidth(1), 180);

    // The largest answer is far wider than a column may be: the column takes
    // the widest width there is, not its old one (which Qt would keep).
    QVERIFY(m.horizontalAdvance(QString::fromStdString(lemma::lemma_display_text(largest))) >
            ResultsTable::MAX_COLUMN_W);
    // This width is past MAX_COLUMN_W; the fit clamps to 65536 rather than asking Qt for more,
    // which Qt would ignore and so keep the old width.
    w.app->txt_in->setPlainText(u"мила"_s);
    w.app->batch_convert();
    QCOMPARE(w.app->tree->columnWidth(1), ResultsTable::MAX_COLUMN_W);
}

int main(int argc, char** argv) {
    // Widgets need a QApplication before any window is built; qExec runs each slot, feeding
    // data-driven ones their rows.
    QApplication app(argc, argv);
    ResultsTableTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "results_table_test.moc"
