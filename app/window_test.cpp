// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The main window as a user meets it: layout, single conversion with its
// dialogs and the clipboard, the fit after geometry changes, failures that end
// only their action, the keys of buttons, what assistive technology is told,
// and the Tab order.
#include <QAccessible>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app_test_support.h"
#include "curl_global.h"
#include "input_limits.h"
#include "lemma_app.h"

using lemma::LemmaApp;
using lemma::LemmaList;
using lemma::PlatformProfile;
using lemma::test::largest_answer;
using lemma::test::run_with_dialogs;
using lemma::test::SeenDialog;
using lemma::test::set_clipboard_text;
using lemma::test::u;
using Window = lemma::test::TestWindow;
using namespace Qt::StringLiterals;

namespace {

/// The layout box that holds `widget` directly.
QLayout* box_of(QWidget* widget) {
    // Searches depth first from the top layout of the widget's parent, pushing each nested layout
    // it meets, so a widget deep in nested boxes is still found. The widget must have a parent
    // widget with a layout. The result is nullptr when no layout under that parent holds the
    // widget directly.
    QWidget* parent = widget->parentWidget();
    std::vector<QLayout*> todo{parent->layout()};
    while (!todo.empty()) {
        QLayout* layout = todo.back();
        todo.pop_back();
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == widget) return layout;
            if (item->layout() != nullptr) todo.push_back(item->layout());
        }
    }
    return nullptr;
}

// The point is in viewport coordinates: x is the middle of the column's header section and y is
// the middle of the row. For example, a section at 200 that is 100 wide gives x = 250.
QPoint cell_center(QTreeWidget* tree, int row, int column) {
    const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
    const int x = tree->header()->sectionViewportPosition(column) + tree->columnWidth(column) / 2;
    return {x, rect.center().y()};
}

/// Each caption, button and group title of `root` whose text is not wholly
/// shown: wider than its room, squeezed, or reaching out of a widget around it.
QStringList check_texts_whole(QWidget* root) {
    // Collects one message per text that is cut, so an empty list means every caption, button and
    // title is whole.
    QStringList cut;
    // room is in the widget's own coordinates and needed is the text's width in pixels. The text
    // counts as cut when it is wider than room, or when room, moved step by step into each
    // parent's coordinates, leaves any parent's rect on the way to root.
    const auto check = [&](QWidget* widget, const QString& text, const QRect& room, int needed) {
        // Wholly shown: inside every widget around it, up to the window.
        bool shown = widget->isVisible();
        QRect rect = room;
        for (QWidget* at = widget; shown && at != root; at = at->parentWidget()) {
            // Translating by at->pos() turns the rect into the parent's coordinates. For example,
            // a label at (10,5) inside a frame at (8,6) moves room (0,0) to (10,5) and then to
            // (18,11) in root, the position the message reports.
            shown = at->parentWidget()->rect().contains(rect.translated(at->pos()));
            rect = rect.translated(at->pos());
        }
        // An invisible widget also counts as cut, because shown starts from isVisible().
        if (needed > room.width() || !shown)
            cut << u"%1 «%2»: %3 px needed, %4 px at %5,%6 given%7"_s
                       .arg(widget->objectName(), text)
                       .arg(needed)
                       .arg(room.width())
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(shown ? QString() : u" (not wholly shown)"_s);
    };
    // A label's room is its contents rect, so its margins and frame are not counted as room for
    // the text.
    for (auto* label : root->findChildren<QLabel*>())
        check(label, label->text(), label->contentsRect(),
              label->fontMetrics().horizontalAdvance(label->text()));
    // The width check comes first because a squeezed button can still hold its text inside a
    // contents rect that has shrunk.
    for (auto* button : root->findChildren<QPushButton*>()) {
        // A row wraps or the window grows rather than squeezing a button.
        if (button->width() < button->sizeHint().width())
            cut << u"%1: %2 px wide, %3 asked"_s.arg(button->objectName())
                       .arg(button->width())
                       .arg(button->sizeHint().width());
        // The option is filled the way the button fills it for painting, so the style returns the
        // same contents rect the text is drawn into.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        check(button, button->text(),
              button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button),
              button->fontMetrics().horizontalAdvance(button->text()));
    }
    // The group box option is built here with its label and frame subcontrols, alignment and a
    // line width of 1, so the style can compute where the title goes.
    for (auto* box : root->findChildren<QGroupBox*>()) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = box->alignment();
        option.lineWidth = 1;
        // The style makes the title's room from its drawn extent (the ink,
        // without a full-width bracket's empty half); that room must be shown.
        check(box, box->title(),
              box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                           box),
              box->fontMetrics().boundingRect(box->title()).width());
    }
    // Labels come first, then buttons, then group titles; a caller may join lists from several
    // divider positions.
    return cut;
}

}  // namespace

// QtTest runs each private slot as one test, in declaration order. A slot ending in _data supplies
// the rows for the slot of the same name without it, and that slot reads the rows with QFETCH.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void starts_ready_and_empty();
    void window_size_and_minimum();
    void no_text_is_cut_at_the_minimum_size_data();
    void no_text_is_cut_at_the_minimum_size();
    void single_area_grid_columns_and_margins();
    void divider_is_centred_once_after_start();
    void divider_stays_where_it_is_when_the_window_resizes();
    void no_button_or_label_narrower_than_its_text_data();
    void no_button_or_label_narrower_than_its_text();
    void single_lookup_data();
    void single_lookup();
    void failed_lookup_clears_output_only_after_its_dialog();
    void return_key_in_input_field_sends_one_request();
    void unexpected_failure_ends_only_the_action();
    void paste_and_fetch_data();
    void paste_and_fetch();
    void copy_lemma_copies_the_trimmed_output_field();
    void copy_lemma_with_blank_output_warns_and_keeps_clipboard();
    void geometry_bursts_are_coalesced_into_one_fit();
    void failed_idle_fit_ends_only_the_fit();
    void failed_hit_test_ends_only_the_double_click();
    void fields_hand_on_long_text_whole();
    void text_from_qt_reaches_the_core_well_formed_data();
    void text_from_qt_reaches_the_core_well_formed();
    void tab_order_is_the_screen_order();
    void return_or_enter_presses_the_focused_button_data();
    void return_or_enter_presses_the_focused_button();
    void field_and_table_keep_their_own_return();
    void table_description_names_the_platforms_copy_chord_data();
    void table_description_names_the_platforms_copy_chord();
    void split_pane_presents_its_panes_as_seen();
    void status_line_is_a_status_bar_named_by_its_text();
};

void WindowTest::starts_ready_and_empty() {
    Window w;
    // The window starts with the ready status, empty fields, no table rows or results, and no fit
    // waiting.
    QCOMPARE(w.app->status(), u("準備完了"));
    QCOMPARE(w.app->var_in(), QString());
    QCOMPARE(w.app->var_out(), QString());
    QCOMPARE(w.app->tree->topLevelItemCount(), 0);
    QVERIFY(w.app->results.empty());
    QVERIFY(!w.app->_resize_pending);
    // The site name comes from a string_view, so it is converted by data and size rather than as a
    // null-terminated string.
    QCOMPARE(w.root->windowTitle(),
             u("ウクライナ語 変化形→原形 変換アプリ（") +
                 QString::fromUtf8(lemma::DICT_SITE.data(), lemma::DICT_SITE.size()) +
                 u("）- 同音異義語対応 / macOS"));
    // The buttons show the macOS chords on every platform.
    QStringList texts;
    // Only membership is checked, so the order of the buttons and any extra button do not matter
    // here.
    for (auto* b : w.root->findChildren<QPushButton*>()) texts << b->text();
    for (const char* t :
         {"原形取得（↩ / ⌘↩）", "貼り付け→取得（⌘V）", "コピー（⌘C）", "クリップボード貼付（追記）",
          "一括変換開始（⌘B）", "結果をCSV保存（⌘S）"})
        QVERIFY2(texts.contains(u(t)), t);
}

void WindowTest::window_size_and_minimum() {
    Window w;
    // The size before the window is shown is the fixed starting size.
    QCOMPARE(w.root->size(), QSize(1100, 600));
    // What the window's content needs, and never less than 820 × 420.
    const QSize minimum = w.root->minimumSize();
    QVERIFY2(minimum.width() >= 820 && minimum.height() >= 420,
             qPrintable(u"%1 × %2"_s.arg(minimum.width()).arg(minimum.height())));
    // The minimum size is compared with the size hint in each dimension separately, so neither the
    // width nor the height can fall below what the layout needs.
    QVERIFY(minimum.width() >= w.root->minimumSizeHint().width());
    QVERIFY(minimum.height() >= w.root->minimumSizeHint().height());
    // The window must carry a usable icon, here requested at 64 pixels.
    QVERIFY(!w.root->windowIcon().pixmap(64).isNull());  // the window carries its icon
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    // A request below the minimum is clamped. QTRY waits because the window system applies the
    // resize asynchronously.
    w.root->resize(300, 200);
    QTRY_COMPARE(w.root->size(), minimum);
}

// Each row builds the window with one platform profile, so both font sets are measured.
void WindowTest::no_text_is_cut_at_the_minimum_size_data() {
    QTest::addColumn<bool>("mac");
    QTest::newRow("macOS fonts") << true;
    QTest::newRow("other fonts") << false;
}

void WindowTest::no_text_is_cut_at_the_minimum_size() {
    // Run at the scale factors of the test entries (QT_SCALE_FACTOR 1, 1.25, 1.5).
    QFETCH(bool, mac);
    // The profile chooses the fonts and chords, so text widths differ between the two rows.
    Window w(mac ? PlatformProfile::mac() : PlatformProfile::other());
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    w.root->resize(w.root->minimumSize());
    // The test waits until the window really has its minimum size before it measures anything.
    QTRY_COMPARE(w.root->size(), w.root->minimumSize());
    // Wherever the divider is: as it starts, and at either end of its way.
    QTest::qWait(2 * int(LemmaApp::SASH_DELAY.count()));
    QStringList cut;
    const int all = w.app->pw->width();
    // Three divider positions are checked: the current one, the left pane collapsed to 0, and the
    // right pane collapsed to 0.
    for (const QList<int>& sizes : {w.app->pw->sizes(), QList<int>{0, all}, QList<int>{all, 0}}) {
        w.app->pw->setSizes(sizes);
        // This short wait lets the splitter lay its panes out again before the texts are measured.
        QTest::qWait(20);
        cut << check_texts_whole(w.root.get());
    }
    // Even at the minimum size, the table's header row must stay visible.
    QVERIFY(w.app->tree->header()->isVisible());
    QVERIFY2(cut.isEmpty(), qPrintable(u"at %1 × %2, scale %3: "_s.arg(w.root->width())
                                           .arg(w.root->height())
                                           .arg(w.root->devicePixelRatioF()) +
                                       cut.join(u"; "_s)));
}

void WindowTest::single_area_grid_columns_and_margins() {
    // The cells are checked in grid order, so moving a widget to another column breaks this test.
    Window w;
    auto* frame = w.root->findChild<QGroupBox*>("single_frame");
    QVERIFY(frame);
    QCOMPARE(frame->title(), u("単発変換"));
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    QVERIFY(grid);
    QCOMPARE(grid->contentsMargins(), QMargins(8, 8, 8, 8));
    // The grid has one row of seven columns, each holding a one-widget box whose margins space
    // that widget.
    QCOMPARE(grid->columnCount(), 7);
    QCOMPARE(grid->rowCount(), 1);

    struct Cell {
        const char* object;
        int left, right, stretch;
    };
    // The entries are indexed by column: label, field, two buttons, label, field, button. The
    // wider 12 px left margin on out_label separates the output half from the input half.
    const Cell cells[] = {{"entry_label", 4, 6, 0},  {"entry", 4, 4, 1},
                          {"fetch_button", 4, 4, 0}, {"paste_fetch_button", 4, 4, 0},
                          {"out_label", 12, 6, 0},   {"out_entry", 4, 4, 1},
                          {"copy_button", 4, 4, 0}};
    for (int column = 0; column < 7; ++column) {
        const Cell& cell = cells[column];
        // Each grid cell must hold a layout, not a widget, so that the cell's margins come from
        // that box.
        QLayout* box = grid->itemAtPosition(0, column)->layout();
        QVERIFY2(box && box->count() == 1, cell.object);
        QCOMPARE(box->itemAt(0)->widget()->objectName(), QLatin1String(cell.object));
        QCOMPARE(box->contentsMargins(), QMargins(cell.left, 0, cell.right, 0));
        // Only whether the stretch is positive is compared, so the two fields may share the extra
        // width in any positive ratio.
        QCOMPARE(grid->columnStretch(column) > 0, cell.stretch > 0);
    }
    QCOMPARE(w.app->entry->parentWidget()->findChild<QLabel*>("entry_label")->text(),
             u("変化形を入力:"));
    QCOMPARE(w.root->findChild<QLabel*>("out_label")->text(), u("原形:"));

    // Requested widths in average characters of the field's own font.
    QVERIFY(w.app->entry->sizeHint().width() >=
            16 * QFontMetrics(w.app->fonts.FONT20).averageCharWidth());
    QVERIFY(w.app->out_entry->sizeHint().width() >=
            18 * QFontMetrics(w.app->fonts.FONT20).averageCharWidth());

    // The two fields share the extra width when the window grows.
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    // The widths are recorded at the starting size, so the growth of each field can be compared.
    const int in_before = w.app->entry->width();
    const int out_before = w.app->out_entry->width();
    w.root->resize(1400, 600);
    QTRY_COMPARE(w.root->width(), 1400);
    QTRY_VERIFY(w.app->entry->width() > in_before);
    // The two fields grew by the same amount, within 1 px, since an odd leftover pixel goes to one
    // of them.
    QVERIFY(qAbs((w.app->entry->width() - in_before) - (w.app->out_entry->width() - out_before)) <=
            1);

    // Outer margins of the three stacked areas.
    QCOMPARE(box_of(frame)->contentsMargins(), QMargins(8, 6, 8, 6));
    QCOMPARE(box_of(w.root->findChild<QGroupBox*>("batch_frame"))->contentsMargins(),
             QMargins(8, 6, 8, 6));
    QCOMPARE(box_of(w.app->status_label)->contentsMargins(), QMargins(10, 0, 10, 6));
    QCOMPARE(box_of(w.app->txt_in)->contentsMargins(), QMargins(2, 0, 2, 4));
    // The splitter's handle width is part of the sizes that later tests compute by hand.
    QCOMPARE(w.app->pw->handleWidth(), 6);
}

void WindowTest::divider_is_centred_once_after_start() {
    Window w;
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    // After show, the first pane becomes half the splitter's width; QTRY waits for the delayed
    // centring.
    QTRY_COMPARE(w.app->pw->sizes().value(0), w.app->pw->width() / 2);
    // Later the user may drag it; nothing moves it back.
    w.app->pw->setSizes({300, w.app->pw->width() - 300 - w.app->pw->handleWidth()});
    // A 200 ms wait is well past the centring delay, so a second centring would already have moved
    // the divider.
    QTest::qWait(200);
    QCOMPARE(w.app->pw->sizes().value(0), 300);
}

void WindowTest::divider_stays_where_it_is_when_the_window_resizes() {
    Window w;
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    // The centred position is taken as the reference that every later resize must keep.
    QTRY_COMPARE(w.app->pw->sizes().value(0), w.app->pw->width() / 2);
    const int centred = w.app->pw->sizes().value(0);
    // The widths grow, shrink and return, so both directions are checked and the window ends near
    // its starting width.
    for (const int width : {1260, 1000, 1500, 1100}) {
        w.root->resize(width, 600);
        // 38 px of the window's width goes to the frames' margins and borders; the splitter gets
        // the rest.
        QTRY_COMPARE(w.app->pw->width(), width - 38);  // the frames' margins and borders
        QCOMPARE(w.app->pw->sizes().value(0), centred);
    }
    // Dragged anywhere between the panes' minimum widths, it stays there too.
    QSplitterHandle* handle = w.app->pw->handle(1);
    // The left pane's minimum size hint is the narrowest spot the divider can be dragged to.
    const int narrowest = w.app->pw->widget(0)->minimumSizeHint().width();
    for (const int left : {narrowest, 700}) {
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // The handle is moved by the distance between the target and the current size. For
        // example, from 531 to 700 it moves +169 px.
        QTest::mouseMove(handle, grip + QPoint(left - w.app->pw->sizes().value(0), 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {},
                            grip + QPoint(left - w.app->pw->sizes().value(0), 0));
        // The drag must have left the first pane exactly at the target before the window is
        // resized.
        QTRY_COMPARE(w.app->pw->sizes().value(0), left);
        // Growing and then shrinking the window must leave the dragged divider where it was.
        w.root->resize(1300, 600);
        QTRY_COMPARE(w.root->width(), 1300);
        QCOMPARE(w.app->pw->sizes().value(0), left);
        w.root->resize(1100, 600);
        QTRY_COMPARE(w.root->width(), 1100);
        QCOMPARE(w.app->pw->sizes().value(0), left);
    }
}

void WindowTest::no_button_or_label_narrower_than_its_text_data() {
    QTest::addColumn<bool>("mac");
    QTest::newRow("macOS fonts") << true;
    QTest::newRow("other fonts") << false;
}

void WindowTest::no_button_or_label_narrower_than_its_text() {
    QFETCH(bool, mac);
    // Rows run with both profiles, because the fonts change what each control asks for.
    Window w(mac ? PlatformProfile::mac() : PlatformProfile::other());
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    QCOMPARE(w.root->size(), QSize(1100, 600));
    // The divider is checked at its settled centre, so the widths measured below are the final
    // ones.
    QTRY_COMPARE(w.app->pw->sizes().value(0), w.app->pw->width() / 2);  // still centred
    // This short wait lets the layout finish after centring.
    QTest::qWait(50);

    std::vector<QWidget*> controls;
    for (auto* b : w.root->findChildren<QPushButton*>()) controls.push_back(b);
    for (auto* l : w.root->findChildren<QLabel*>()) controls.push_back(l);
    // Buttons and labels are counted together; adding or removing one changes this number and
    // fails the test.
    QCOMPARE(controls.size(), std::size_t{11});
    for (QWidget* c : controls) {
        const QByteArray name = c->objectName().toUtf8();
        QVERIFY2(c->isVisible(), name);
        // A control narrower than its size hint may cut its text or padding, so the width it is
        // given must reach its hint.
        QVERIFY2(c->width() >= c->sizeHint().width(),
                 qPrintable(u"%1: %2 px given, %3 asked"_s.arg(c->objectName())
                                .arg(c->width())
                                .arg(c->sizeHint().width())));
        QVERIFY2(c->height() >= c->sizeHint().height(), name);
        // Wholly inside the window and its own pane: reachable and readable.
        QWidget* area = c->parentWidget();
        // geometry() is in the parent's coordinates, so this checks the control lies wholly inside
        // its own area.
        QVERIFY2(area->rect().contains(c->geometry()), name);
        // Mapping the control's origin to root checks that it also lies wholly inside the window.
        QVERIFY2(w.root->rect().contains(QRect(c->mapTo(w.root.get(), QPoint(0, 0)), c->size())),
                 name);
    }
}

void WindowTest::single_lookup_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("lemmas");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("status");
    // The dialog column packs the title and text as "title|text" so that one string compares both.
    QTest::addColumn<QString>("dialog");  // "title|text", empty for none

    const QString before = u("準備完了");
    // The lookup is asked a cleaned form, with leading blanks and trailing punctuation gone, while
    // the field keeps what was typed.
    QTest::newRow("one lemma, punctuation and leading spaces dropped")
        << u("  кота!!") << QStringList{u("кіт")} << QStringList{u("кота")} << u("кіт")
        << u("原形を取得しました") << QString();
    // Several lemmas are joined with " / " in the order the answer gives, and the status reports
    // how many there are.
    QTest::newRow("homograph in page order")
        << u("мила") << QStringList{u("мити"), u("мило"), u("милий")} << QStringList{u("мила")}
        << u("мити / мило / милий") << u("複数の原形候補が見つかりました: 3個") << QString();
    // The query form differs from what was typed: the typographic apostrophe becomes ASCII and the
    // stress mark is dropped.
    QTest::newRow("word forms read as written, the field keeps them")
        << u("п’я\u0301тьмa") << QStringList{u("п'ять")} << QStringList{u("п'ятьма")} << u("п'ять")
        << u("原形を取得しました") << QString();
    // Space, tab and ideographic space all count as blank: nothing is asked, the earlier output
    // stays and the status keeps its ready text.
    QTest::newRow("blank field warns, sends nothing")
        << u(" \t\u3000 ") << QStringList{} << QStringList{} << u("previous") << before
        << u("警告|変化形の単語を入力してください。");
    // An empty answer clears the output, shows an error dialog and leaves the status unchanged.
    QTest::newRow("nothing found")
        << u("qwerty") << QStringList{} << QStringList{u("qwerty")} << QString() << before
        << u("エラー|原形を取得できませんでした（未登録語・ページ構造変更など）。");
}

void WindowTest::single_lookup() {
    QFETCH(QString, typed);
    QFETCH(QStringList, lemmas);
    QFETCH(QStringList, asked);
    QFETCH(QString, out);
    QFETCH(QString, status);
    QFETCH(QString, dialog);

    LemmaList answer;
    for (const auto& l : lemmas) answer.push_back(l.toStdString());
    // The fake lookup answers only the first expected query; any other query gets no lemmas.
    Window w(PlatformProfile::other(), {{asked.value(0).toStdString(), answer}});
    // The output field is preset, so the rows can show whether a lookup keeps or replaces the old
    // output.
    w.app->set_var_out(u("previous"));
    w.app->set_var_in(typed);

    // run_with_dialogs runs the action and returns each dialog that appeared, with its title, text
    // and icon.
    const auto seen = run_with_dialogs([&] { w.app->on_fetch_single(); });

    QStringList really_asked;
    for (const auto& a : w.fake->asked) really_asked << QString::fromStdString(a);
    QCOMPARE(really_asked, asked);
    QCOMPARE(w.app->var_in(), typed);  // the field keeps what was typed
    QCOMPARE(w.app->var_out(), out);
    // The cursor at 0 makes a result longer than the field show its beginning.
    QCOMPARE(w.app->out_entry->cursorPosition(), 0);  // a long result shows its start
    QCOMPARE(w.app->status(), status);
    if (dialog.isEmpty()) {
        QCOMPARE(seen.size(), std::size_t{0});
    } else {
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(seen[0].title + u("|") + seen[0].text, dialog);
        // Warning titles must carry the warning icon; every other title here is an error and must
        // carry the critical icon.
        QCOMPARE(seen[0].icon,
                 seen[0].title == u("警告") ? QMessageBox::Warning : QMessageBox::Critical);
    }
}

void WindowTest::failed_lookup_clears_output_only_after_its_dialog() {
    Window w;
    // The query "щось" has no answer in the default fake, so the lookup fails.
    w.app->set_var_out(u("кіт"));
    w.app->set_var_in(u("щось"));
    QString out_while_dialog_open;
    // The handler receives the open modal, reads the output while the dialog is still up, and then
    // closes it with Ok.
    run_with_dialogs([&] { w.app->on_fetch_single(); }, {[&](QWidget* modal) {
                         out_while_dialog_open = w.app->var_out();
                         static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
                     }});
    // While the dialog is open the old output is still shown; it is cleared only once the dialog
    // closes.
    QCOMPARE(out_while_dialog_open, u("кіт"));
    QCOMPARE(w.app->var_out(), QString());
}

void WindowTest::return_key_in_input_field_sends_one_request() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.app->set_var_in(u("кота"));
    // One Return sends exactly one request, so the field and a default button do not both act on
    // it.
    QTest::keyClick(w.app->entry, Qt::Key_Return);
    QCOMPARE(w.fake->asked.size(), std::size_t{1});
    QCOMPARE(w.app->var_out(), u("кіт"));

    // The keypad's Enter and Return in the output field are not bound.
    QTest::keyClick(w.app->entry, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(w.app->out_entry, Qt::Key_Return);
    QCOMPARE(w.fake->asked.size(), std::size_t{1});
}

void WindowTest::unexpected_failure_ends_only_the_action() {
    // A failure nothing else handles (here thrown by the lookup) ends that one
    // action, goes to standard error, and the window keeps working.
    auto root = std::make_unique<QMainWindow>();
    bool fail = true;
    // The app is built directly with a throwing lookup and a second callable that takes a duration
    // and does nothing here.
    LemmaApp app(
        root.get(), PlatformProfile::other(),
        [&](std::string_view) -> LemmaList {
            // fail is captured by reference, so the test can let the later call succeed.
            if (fail) throw std::runtime_error("page could not be read");
            return {"кіт"};
        },
        [](std::chrono::milliseconds) {});
    app.set_var_in(u("кота"));
    app.set_var_out(u("before"));
    std::string err;
    std::vector<SeenDialog> seen;
    {
        // This captures what is written to descriptor 2, standard error, until the block ends; the
        // text is read before the capture is destroyed.
        lemma::test::StdoutCapture capture(2);
        seen = run_with_dialogs([&] { app.on_fetch_single(); });
        err = capture.text();
    }
    // The failure shows no dialog, keeps the old output and the ready status; only standard error
    // reports it, prefixed with the action's name.
    QCOMPARE(seen.size(), std::size_t{0});
    QVERIFY2(err.find("on_fetch_single: page could not be read") != std::string::npos, err.c_str());
    QCOMPARE(app.var_out(), u("before"));
    QCOMPARE(app.status(), u("準備完了"));

    // The same app must serve a later lookup normally after the failure.
    fail = false;
    app.on_fetch_single();
    QCOMPARE(app.var_out(), u("кіт"));
}

void WindowTest::paste_and_fetch_data() {
    QTest::addColumn<QString>("clipboard");  // "<none>" for a clipboard without text
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("dialog");

    // The first word in Cyrillic is taken from the clipboard, without the punctuation after it.
    QTest::newRow("first Ukrainian run") << u("see: кіт, пес") << u("кіт") << 1 << QString();
    // Lines without Ukrainian are skipped, so the word comes from the line that has it.
    QTest::newRow("Ukrainian on a later line") << u("Hello\nпес кіт") << u("пес") << 1 << QString();
    // With no Cyrillic at all, the first Latin word is sent as it is.
    QTest::newRow("Latin word passes through") << u("hello world") << u("hello") << 1 << QString();
    // Blanks alone give a warning, and the field keeps "typed".
    QTest::newRow("only blanks") << u(" \u3000\t") << u("typed") << 0
                                 << u("警告|クリップボードに有効な単語がありません。");
    // A clipboard that holds no text at all gives an error rather than a warning.
    QTest::newRow("no text at all")
        << u("<none>") << u("typed") << 0 << u("エラー|クリップボードから取得できません。");
}

void WindowTest::paste_and_fetch() {
    QFETCH(QString, clipboard);
    QFETCH(QString, field);
    QFETCH(int, requests);
    QFETCH(QString, dialog);

    // Each possible query has an answer, so only the number and text of requests tell the cases
    // apart.
    Window w(PlatformProfile::other(), {{"кіт", {"кіт"}}, {"пес", {"пес"}}, {"hello", {"привіт"}}});
    w.app->set_var_in(u("typed"));
    if (clipboard == u("<none>")) {
        auto* image_only = new QMimeData;
        image_only->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(image_only);
    } else {
        set_clipboard_text(clipboard);
    }
    const auto seen = run_with_dialogs([&] { w.app->paste_and_fetch_single(); });
    QCOMPARE(w.app->var_in(), field);
    QCOMPARE(static_cast<int>(w.fake->asked.size()), requests);
    // When a request was made, its query is the same word that the field now shows.
    if (requests > 0) QCOMPARE(QString::fromStdString(w.fake->asked[0]), field);
    QStringList dialogs;
    for (const auto& d : seen) dialogs << d.title + u("|") + d.text;
    QCOMPARE(dialogs, dialog.isEmpty() ? QStringList{} : QStringList{dialog});
}

void WindowTest::copy_lemma_copies_the_trimmed_output_field() {
    Window w;
    // What the user typed into the output field is what gets copied.
    w.app->set_var_out(u("  пес / кіт \u3000"));
    const auto seen = run_with_dialogs([&] { w.app->copy_lemma(); });
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(QGuiApplication::clipboard()->text(), u("пес / кіт"));
    // A successful copy shows no dialog and leaves the status as it was.
    QCOMPARE(w.app->status(), u("準備完了"));
}

void WindowTest::copy_lemma_with_blank_output_warns_and_keeps_clipboard() {
    Window w;
    // The clipboard is preset, so the test can see that a blank output leaves it unchanged.
    set_clipboard_text(u("untouched"));
    w.app->set_var_out(u("   "));
    const auto seen = run_with_dialogs([&] { w.app->copy_lemma(); });
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("警告"));
    QCOMPARE(seen[0].text, u("コピーする原形がありません。"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(QGuiApplication::clipboard()->text(), u("untouched"));
}

void WindowTest::geometry_bursts_are_coalesced_into_one_fit() {
    Window w;
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    // Let start-up settle (the divider is centred after 80 ms, which moves
    // widgets and fits again) until no fit has run for a while.
    QTRY_COMPARE(w.app->pw->sizes().value(0), w.app->pw->width() / 2);
    // seen starts at the largest size_t, so the loop runs at least once. It then waits 200 ms at a
    // time until a wait passes with no new fit.
    for (std::size_t seen = ~std::size_t{0}; seen != w.app->fit_count();) {
        seen = w.app->fit_count();
        QTest::qWait(200);
    }
    // Before the burst, no fit may be waiting, so the flag seen below comes from the burst alone.
    QVERIFY(!w.app->_resize_pending);
    const std::size_t before = w.app->fit_count();

    // Fifty pairs of resize events are sent straight to the window and the table, with no event
    // loop turning in between.
    for (int i = 0; i < 50; ++i) {
        QResizeEvent root_resize(QSize(1100 + i, 600), QSize(1100, 600));
        QCoreApplication::sendEvent(w.root.get(), &root_resize);
        QResizeEvent tree_resize(QSize(400 + i, 300), QSize(400, 300));
        QCoreApplication::sendEvent(w.app->tree, &tree_resize);
    }
    // The burst only schedules a fit; none runs while the events are being delivered.
    QVERIFY(w.app->_resize_pending);
    QCOMPARE(w.app->fit_count(), before);  // nothing fitted inside the burst
    // Once the event loop runs, the whole burst has produced exactly one fit.
    QTRY_VERIFY(!w.app->_resize_pending);
    QCOMPARE(w.app->fit_count(), before + 1);

    // A geometry change after the fit schedules a new one.
    QResizeEvent again(QSize(1000, 600), QSize(1100, 600));
    QCoreApplication::sendEvent(w.root.get(), &again);
    // A change after the fit has run schedules a fresh one, so the count rises by exactly one
    // more.
    QTRY_COMPARE(w.app->fit_count(), before + 2);
}

void WindowTest::failed_idle_fit_ends_only_the_fit() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.app->txt_in->setPlainText(u("кота"));
    // One batch line gives one result row and the final status that the end of this test checks.
    w.app->batch_convert();
    // The fit's own step fails once: setting a width runs code outside it.
    w.app->tree->setColumnWidth(0, 10);
    bool fail = true;
    QObject::connect(w.app->tree->header(), &QHeaderView::sectionResized, w.app->tree, [&] {
        // std::exchange returns true once and then leaves fail false, so only the first resize
        // throws.
        if (std::exchange(fail, false)) throw std::runtime_error("column could not be set");
    });
    std::string err;
    {
        lemma::test::StdoutCapture capture(2);
        // The call schedules a fit that runs later from the event loop. The test waits for it to
        // finish, then waits briefly again so its error output is written.
        w.app->_on_configure();
        QTRY_VERIFY(!w.app->_resize_pending);
        QTest::qWait(20);
        err = capture.text();
    }
    QVERIFY2(err.find("_resize_fit_once: column could not be set") != std::string::npos,
             err.c_str());
    // The next geometry change fits again, all the way.
    w.app->_on_configure();
    QTRY_VERIFY(!w.app->_resize_pending);
    const QFontMetrics m(w.app->tree->font_tree);
    QCOMPARE(w.app->tree->columnWidth(0), m.horizontalAdvance(u("入力（変化形）")) + 40);
    // The batch's status survives both fits, so a failed fit does not touch it.
    QCOMPARE(w.app->status(), u("一括変換完了：1語（成功 1 / 失敗 0）"));
}

namespace {

/// A row whose cells cannot be read while `failing` is set.
struct UnreadableItem : QTreeWidgetItem {
    using QTreeWidgetItem::QTreeWidgetItem;
    // Every read of a cell, by any role, goes through data(), so the flag makes the whole row
    // unreadable.
    QVariant data(int column, int role) const override {
        if (failing) throw std::runtime_error("row could not be read");
        return QTreeWidgetItem::data(column, role);
    }
    // The flag starts false, so adding the row and laying it out still work.
    bool failing = false;
};

}  // namespace

void WindowTest::failed_hit_test_ends_only_the_double_click() {
    Window w;
    auto* row = new UnreadableItem(QStringList{u("мила"), u("мити / мило"), u("2"), u("OK")});
    w.app->tree->addTopLevelItem(row);
    // The cell's centre is taken while the row is still readable.
    const QPoint lemma_cell = cell_center(w.app->tree, 0, 1);
    set_clipboard_text(u("before"));

    // Finding the row under the pointer lays the rows out anew after a change,
    // which reads the first row: here it fails.
    row->failing = true;
    w.app->tree->addTopLevelItem(
        new QTreeWidgetItem(QStringList{u("кота"), u("кіт"), u("1"), u("OK")}));
    std::string err;
    {
        lemma::test::StdoutCapture capture(2);
        w.app->on_tree_double_click(lemma_cell);
        err = capture.text();
    }
    // The row is readable again before the checks, so what follows does not throw.
    row->failing = false;
    QVERIFY2(err.find("on_tree_double_click: row could not be read") != std::string::npos,
             err.c_str());
    // The failed double click leaves the clipboard and the status unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), u("before"));
    QCOMPARE(w.app->status(), u("準備完了"));

    // Laying the rows out again while readable lets the same point find the row, and the click
    // copies its lemma column.
    w.app->tree->doItemsLayout();
    w.app->on_tree_double_click(lemma_cell);
    QCOMPARE(QGuiApplication::clipboard()->text(), u("мити / мило"));
}

void WindowTest::fields_hand_on_long_text_whole() {
    // Far beyond the 32,767 characters at which Qt's fields cut by default, and
    // up to the fields' own bounds.
    const QString long_word(lemma::ENTRY_MAX_CHARS, QChar(0x0436));  // ж
    // largest_answer builds a lemma list whose display text is over 50,000 characters but within
    // OUT_MAX_CHARS, as the two checks below confirm.
    const LemmaList lemmas = largest_answer();
    const QString display = QString::fromStdString(lemma::lemma_display_text(lemmas));
    QVERIFY(display.size() > 50000);
    QVERIFY(display.size() <= lemma::OUT_MAX_CHARS);
    Window w(PlatformProfile::other(), {{long_word.toStdString(), lemmas}});

    // The "see: " prefix is dropped when the word is taken, so the field and the query hold the
    // word alone.
    set_clipboard_text(u("see: ") + long_word);
    const auto seen = run_with_dialogs([&] { w.app->paste_and_fetch_single(); });
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(w.app->var_in().size(), long_word.size());
    QCOMPARE(w.fake->asked, std::vector<std::string>{long_word.toStdString()});
    // The size is compared first, so a cut text fails with the lengths before the full string
    // comparison.
    QCOMPARE(w.app->var_out().size(), display.size());
    QCOMPARE(w.app->var_out(), display);

    run_with_dialogs([&] { w.app->copy_lemma(); });
    // A copy of the output must keep its full length on the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text().size(), display.size());
    QCOMPARE(QGuiApplication::clipboard()->text(), display);

    // Typed (here: set) into the field, the word is looked up whole as well.
    const QString other(lemma::ENTRY_MAX_CHARS, QChar(0x0457));  // ї
    // The second word is set as if typed and must be the last query, whole.
    w.app->set_var_in(other);
    run_with_dialogs([&] { w.app->on_fetch_single(); });
    QCOMPARE(w.fake->asked.back(), other.toStdString());
}

void WindowTest::text_from_qt_reaches_the_core_well_formed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("query");  // UTF-8 bytes the lookup is asked

    const QChar high(0xD83D);
    const QChar low(0xDFFF);
    // Each lone or misordered surrogate reaches the core as U+FFFD, the three UTF-8 bytes EF BF
    // BD.
    QTest::newRow("only a lone low surrogate") << QString(low) << QByteArray("\xEF\xBF\xBD");
    QTest::newRow("letter and a lone high surrogate")
        << (u"z"_s + high) << QByteArray("z\xEF\xBF\xBD");
    // A low half before a high half pairs with nothing, so each of the two halves is replaced on
    // its own.
    QTest::newRow("reversed halves")
        << (u"z"_s + low + high) << QByteArray("z\xEF\xBF\xBD\xEF\xBF\xBD");
    // A well-formed pair stays one character, encoded as four UTF-8 bytes.
    QTest::newRow("a whole pair stays")
        << (u"z"_s + high + QChar(0xDE00)) << QByteArray("z\xF0\x9F\x98\x80");
}

void WindowTest::text_from_qt_reaches_the_core_well_formed() {
    QFETCH(QString, text);
    QFETCH(QByteArray, query);
    const std::string expected = query.toStdString();

    // Typed into the input field, pasted from the clipboard, and one line of a batch.
    Window w(PlatformProfile::other(), {{expected, {"кіт"}}});
    w.app->set_var_in(text);
    run_with_dialogs([&] { w.app->on_fetch_single(); });
    set_clipboard_text(text);
    run_with_dialogs([&] { w.app->paste_and_fetch_single(); });
    w.app->txt_in->setPlainText(u"кота\n"_s + text);
    w.app->batch_convert();
    // The requests come in order: typed, pasted, the batch's first line "кота", then its second
    // line.
    QCOMPARE(w.fake->asked, (std::vector<std::string>{expected, expected, "кота", expected}));
    QCOMPARE(w.app->results.back().input_form, expected);

    // What the output field holds goes to the clipboard the same way.
    w.app->set_var_out(text);
    run_with_dialogs([&] { w.app->copy_lemma(); });
    // The clipboard's text, re-encoded in UTF-8, must equal the expected bytes.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), query);
}

void WindowTest::tab_order_is_the_screen_order() {
    Window w;
    w.show();
    w.app->txt_in->setPlainText(u("кота\nпса"));
    // Left to right in the single area, then the batch box, its buttons, the table.
    const QStringList screen{
        "entry",  "fetch_button",           "paste_fetch_button", "out_entry",   "copy_button",
        "txt_in", "paste_multiline_button", "batch_button",       "save_button", "tree"};
    // walk starts from the input field, records the focused widget before each of screen.size()
    // Tabs, and then once more after the last one.
    auto walk = [&](Qt::KeyboardModifiers modifiers) {
        QStringList seen;
        w.app->entry->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < screen.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            seen << (focused != nullptr ? focused->objectName() : u"<none>"_s);
            // When no widget has focus, the key goes to the window instead.
            QTest::keyClick(focused != nullptr ? focused : w.root.get(), Qt::Key_Tab, modifiers);
        }
        seen << QApplication::focusWidget()->objectName();  // round again to the start
        return seen;
    };
    // Forward, the walk goes through the whole screen list and then wraps around to the input
    // field.
    QCOMPARE(walk(Qt::NoModifier), screen + QStringList{"entry"});
    QStringList backwards{"entry"};
    // Backward from the input field, Shift+Tab reaches the table first, then the rest in reverse.
    for (qsizetype i = screen.size() - 1; i >= 0; --i) backwards << screen[i];
    QCOMPARE(walk(Qt::ShiftModifier), backwards);
    // Tab never went into the batch box's text.
    QCOMPARE(w.app->txt_in->toPlainText(), u("кота\nпса"));
}

void WindowTest::return_or_enter_presses_the_focused_button_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");

    for (const char* name : {"fetch_button", "paste_fetch_button", "copy_button",
                             "paste_multiline_button", "batch_button", "save_button"}) {
        // addRow formats the row name with the button's name, so each button gets its own Return
        // and keypad Enter rows.
        QTest::addRow("%s: Return", name) << name << int(Qt::Key_Return) << 0 << 1;
        QTest::addRow("%s: keypad Enter", name)
            << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    }
    // With a modifier it is a chord (on macOS ⌘↩ is the lookup's), not a press.
    QTest::newRow("batch_button: Ctrl+Return")
        << "batch_button" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    // Keypad Enter with Shift held must not press the button either.
    QTest::newRow("save_button: Shift+Enter")
        << "save_button" << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << 0;
}

void WindowTest::return_or_enter_presses_the_focused_button() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    Window w;
    w.show();
    auto* focused = w.root->findChild<QPushButton*>(button);
    QVERIFY(focused != nullptr);
    // The button takes focus the way keyboard navigation would give it.
    focused->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focused->hasFocus());
    // The spy counts clicked signals, so it sees presses made by keys as well as by the mouse.
    QSignalSpy clicked(focused, &QAbstractButton::clicked);
    // Each action ends in its own message here (nothing typed, no results).
    run_with_dialogs([&] {
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Held down: the key repeats, the button is pressed once.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
        QCoreApplication::sendEvent(focused, &repeat);
    });
    QCOMPARE(clicked.count(), presses);
}

void WindowTest::field_and_table_keep_their_own_return() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.show();
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    // Every button is watched, so any press triggered by the field or the table is noticed.
    for (auto* b : w.root->findChildren<QPushButton*>())
        clicks.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));

    // Return in the input field looks its word up, once.
    w.app->set_var_in(u("кота"));
    w.app->entry->setFocus();
    // Return in the input field looks its word up without pressing any button.
    QTest::keyClick(w.app->entry, Qt::Key_Return);
    QCOMPARE(w.fake->asked.size(), std::size_t{1});
    QCOMPARE(w.app->var_out(), u("кіт"));

    // Return on a row of the table copies its lemma.
    w.app->tree->addTopLevelItem(
        new QTreeWidgetItem(QStringList{u("мила"), u("мити / мило"), u("2"), u("OK")}));
    // The row becomes current and selected, so Return on the table acts on it.
    w.app->tree->setCurrentItem(w.app->tree->topLevelItem(0), 0,
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.app->tree->setFocus();
    QTest::keyClick(w.app->tree, Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), u("мити / мило"));
    // The status names the lemma text that was copied.
    QCOMPARE(w.app->status(), u("原形をコピー: мити / мило"));

    for (const auto& spy : clicks) QCOMPARE(spy->count(), 0);  // no button was pressed
}

void WindowTest::table_description_names_the_platforms_copy_chord_data() {
    QTest::addColumn<bool>("mac");
    QTest::addColumn<QString>("keys");
    // The description must name the platform's own copy chord.
    QTest::newRow("macOS") << true << u("Enter か ⌘C");
    QTest::newRow("other platforms") << false << u("Enter か Ctrl+C");
}

void WindowTest::table_description_names_the_platforms_copy_chord() {
    QFETCH(bool, mac);
    QFETCH(QString, keys);
    Window w(mac ? PlatformProfile::mac() : PlatformProfile::other());
    const QString description = w.app->tree->accessibleDescription();
    QVERIFY2(description.contains(keys), qPrintable(description));
    // The ⌘ sign may appear only in the macOS description.
    QCOMPARE(description.contains(u("⌘")), mac);
}

void WindowTest::split_pane_presents_its_panes_as_seen() {
    Window w;
    w.show();
    // The check waits for centring so the panes have their final places before they are read.
    QTRY_COMPARE(w.app->pw->sizes().value(0), w.app->pw->width() / 2);
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(w.app->pw);
    QVERIFY(pane != nullptr);
    QStringList names;
    int last_left = -1;
    for (int i = 0; i < pane->childCount(); ++i) {
        QAccessibleInterface* child = pane->child(i);
        // Dividers are skipped, so only the two panes are named.
        if (child->role() == QAccessible::Grip) continue;  // a divider
        names << child->text(QAccessible::Name);
        // In the order a reader sees them: left to right.
        QVERIFY2(child->rect().left() > last_left, qPrintable(names.back()));
        last_left = child->rect().left();
    }
    QCOMPARE(names, (QStringList{u("入力（複数行）"), u("結果（変化形 → 原形）")}));
}

void WindowTest::status_line_is_a_status_bar_named_by_its_text() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    // The status line is queried through Qt's accessibility layer, the way a screen reader sees
    // it.
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(w.app->status_label);
    QVERIFY(status != nullptr);
    QCOMPARE(status->role(), QAccessible::StatusBar);
    QCOMPARE(status->text(QAccessible::Name), u("準備完了"));
    QCOMPARE(status->text(QAccessible::Description), u("ステータス"));
    w.app->set_var_in(u("кота"));
    w.app->on_fetch_single();
    // After the lookup, the name follows the new text without the interface being queried again.
    QCOMPARE(status->text(QAccessible::Name), u("原形を取得しました"));
}

int main(int argc, char** argv) {
    // Held for the whole run and destroyed after the application.
    const lemma::CurlGlobal curl;
    QApplication app(argc, argv);
    WindowTest test;
    // qExec runs every test slot and returns the number of failed tests.
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
