// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The Command-key chords of the macOS profile (run on any platform): each
// from every place of the focus, the focused widget's own handling first, and
// none with the other profile.
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <stdexcept>
#include <utility>

#include "app_test_support.h"

#include "event_filter.h"

using lemma::PlatformProfile;
using lemma::test::run_with_dialogs;
using lemma::test::u;
using Window = lemma::test::TestWindow;

namespace {

// Maps a focus name from the data table to its widget; any other name is looked up as a
// QPushButton child of the root by object name, and a name that matches nothing yields null, which
// the test stops on with QVERIFY.
QWidget* focus_target(Window& w, const QString& name) {
    if (name == "entry") return w.app->entry;
    if (name == "out_entry") return w.app->out_entry;
    if (name == "txt_in") return w.app->txt_in;
    if (name == "tree") return w.app->tree;
    return w.root->findChild<QPushButton*>(name);
}

}  // namespace

// Each private slot is one test run by QTest::qExec; the slot ending in _data supplies the rows
// that its namesake runs once each.
class MacChordsTest : public QObject {
    Q_OBJECT

private slots:
    void shortcuts_on_mac_profile_data();
    void shortcuts_on_mac_profile();
    void paste_chord_in_batch_box_pastes_then_looks_up();
    void copy_chord_with_selection_copies_then_runs_copy_lemma();
    void return_chord_in_input_field_sends_one_request();
    void failed_focus_chord_ends_only_its_action();
    void no_shortcuts_on_other_platforms();
};

// ⌘L, ⌘S and ⌘B get a row from each of the five focus places and ⌘↩ from four. That makes 5×3 + 4
// + 3 = 22 rows with the three single rows below. ⌘↩ from the input field is left to its own test,
// which checks for exactly one request.
void MacChordsTest::shortcuts_on_mac_profile_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expect");

    const QStringList everywhere{"entry", "out_entry", "txt_in", "tree", "batch_button"};
    for (const QString& focus : everywhere) {
        const QByteArray f = focus.toUtf8();
        QTest::newRow(("⌘L from " + f).constData()) << focus << int(Qt::Key_L) << "focus entry";
        QTest::newRow(("⌘S from " + f).constData())
            << focus << int(Qt::Key_S) << "save information";
        QTest::newRow(("⌘B from " + f).constData()) << focus << int(Qt::Key_B) << "batch";
        if (focus != "entry")
            QTest::newRow(("⌘↩ from " + f).constData())
                << focus << int(Qt::Key_Return) << "one lookup";
    }
    // ⌘C and ⌘V are checked only from these places, where the focused widget's own handling and
    // the chord's action can be told apart.
    QTest::newRow("⌘C from the output field") << "out_entry" << int(Qt::Key_C) << "copy lemma";
    // The table's own copy (its selected row's lemma) wins: with no row, nothing.
    QTest::newRow("⌘C from the table") << "tree" << int(Qt::Key_C) << "nothing";
    QTest::newRow("⌘V from a button") << "copy_button" << int(Qt::Key_V) << "paste and look up";
}

void MacChordsTest::shortcuts_on_mac_profile() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, expect);

    // The fake lookup knows only кота→кіт and пса→пес. The input field, the batch box, the output
    // field and the clipboard are each filled below, so an expectation can tell which source an
    // action read.
    Window w(PlatformProfile::mac(), {{"кота", {"кіт"}}, {"пса", {"пес"}}});
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->txt_in->setPlainText(u("пса"));
    w.app->set_var_out(u("кіт"));
    QGuiApplication::clipboard()->setText(u("пса"));
    QWidget* target = focus_target(w, focus);
    QVERIFY(target);
    target->setFocus();
    // Focus changes arrive through the event loop, so this waits for them rather than comparing at
    // once.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // run_with_dialogs returns the message boxes shown while the body ran, so their count and text
    // can be checked.
    const auto seen =
        run_with_dialogs([&] { QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier); });

    // Only the focus moves. Nothing is selected, so a typed x is appended: "кота" becomes "котаx".
    if (expect == "focus entry") {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
        QCOMPARE(w.fake->asked.size(), std::size_t{0});
        // Only the focus moves: the next key press adds to the text.
        QVERIFY(!w.app->entry->hasSelectedText());
        QTest::keyClick(w.app->entry, Qt::Key_X);
        QCOMPARE(w.app->var_in(), u("котаx"));
    } else if (expect == "save information") {
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(seen[0].text, u("保存する結果がありません。一括変換を実行してください。"));
    } else if (expect == "batch") {
        QCOMPARE(w.fake->asked, std::vector<std::string>{"пса"});
        QCOMPARE(w.app->results.size(), std::size_t{1});
    } else if (expect == "one lookup") {
        QCOMPARE(w.fake->asked, std::vector<std::string>{"кота"});
    } else if (expect == "nothing") {
        QCOMPARE(seen.size(), std::size_t{0});
        QCOMPARE(QGuiApplication::clipboard()->text(), u("пса"));
        QCOMPARE(w.fake->asked.size(), std::size_t{0});
    } else if (expect == "copy lemma") {
        QCOMPARE(QGuiApplication::clipboard()->text(), u("кіт"));
    } else if (expect == "paste and look up") {
        QCOMPARE(w.app->var_in(), u("пса"));
        QCOMPARE(w.fake->asked, std::vector<std::string>{"пса"});
        QCOMPARE(w.app->var_out(), u("пес"));
    } else {
        QFAIL("unknown expectation");
    }
    // Shift with the letter is a different chord and is not bound.
    if (key != Qt::Key_Return && key != Qt::Key_C && key != Qt::Key_V) {
        const std::size_t asked = w.fake->asked.size();
        w.root->activateWindow();  // a closed dialog leaves no active window offscreen
        target->setFocus();
        const auto more = run_with_dialogs([&] {
            QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
        });
        QCOMPARE(more.size(), std::size_t{0});
        QCOMPARE(w.fake->asked.size(), asked);
    }
}

// The box pastes first, at its end, giving "кота\n1. пса". Only then does the paste-and-look-up
// action run, and it takes the query word пса from the clipboard's "1. пса".
void MacChordsTest::paste_chord_in_batch_box_pastes_then_looks_up() {
    Window w(PlatformProfile::mac(), {{"пса", {"пес"}}});
    w.show();
    w.app->txt_in->setPlainText(u("кота\n"));
    w.app->txt_in->moveCursor(QTextCursor::End);
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    QGuiApplication::clipboard()->setText(u("1. пса"));
    QTest::keyClick(w.app->txt_in, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.app->txt_in->toPlainText(), u("кота\n1. пса"));  // the box's own paste first
    QCOMPARE(w.app->var_in(), u("пса"));                        // then the lookup
    QCOMPARE(w.fake->asked, std::vector<std::string>{"пса"});
    QCOMPARE(w.app->var_out(), u("пес"));
}

// With text selected in the input field, ⌘C runs the field's own copy and then the copy-lemma
// action, in that order.
void MacChordsTest::copy_chord_with_selection_copies_then_runs_copy_lemma() {
    Window w(PlatformProfile::mac());
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
    w.app->entry->selectAll();
    QGuiApplication::clipboard()->setText(u("before"));

    // With an empty output field: the field copies its selection, then the
    // copy action warns that there is nothing to copy.
    auto seen =
        run_with_dialogs([&] { QTest::keyClick(w.app->entry, Qt::Key_C, Qt::ControlModifier); });
    // The field's copy of its selection reached the clipboard, and then the action warned that the
    // output field was empty.
    QCOMPARE(QGuiApplication::clipboard()->text(), u("кота"));
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].text, u("コピーする原形がありません。"));

    // With a lemma shown, the lemma ends up on the clipboard.
    w.app->set_var_out(u("кіт"));
    w.root->activateWindow();
    w.app->entry->setFocus();
    w.app->entry->selectAll();
    // The action runs after the field's copy, so the lemma кіт overwrites the selection on the
    // clipboard and no message is shown.
    seen = run_with_dialogs([&] { QTest::keyClick(w.app->entry, Qt::Key_C, Qt::ControlModifier); });
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(QGuiApplication::clipboard()->text(), u("кіт"));
}

void MacChordsTest::return_chord_in_input_field_sends_one_request() {
    Window w(PlatformProfile::mac(), {{"кота", {"кіт"}}});
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
    QTest::keyClick(w.app->entry, Qt::Key_Return, Qt::ControlModifier);
    // A single entry in asked shows that the press was acted on once, not by both the field and
    // the chord.
    QCOMPARE(w.fake->asked, std::vector<std::string>{"кота"});
    QCOMPARE(w.app->var_out(), u("кіт"));
}

// A failure inside the ⌘L action is written to standard error with the action's name and ends only
// that action; the next ⌘L still moves the focus.
void MacChordsTest::failed_focus_chord_ends_only_its_action() {
    Window w(PlatformProfile::mac());
    w.show();
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    // Moving the focus runs the field's own code, which fails once here.
    bool fail = true;
    // std::exchange lets the filter throw on the first FocusIn only; every later event passes
    // through.
    lemma::EventFilter failing_focus(nullptr, [&](QObject*, QEvent* event) {
        if (event->type() == QEvent::FocusIn && std::exchange(fail, false))
            throw std::runtime_error("focus could not move");
        return false;
    });
    w.app->entry->installEventFilter(&failing_focus);
    std::string err;
    {
        // Captures file descriptor 2, standard error, until the end of this block.
        lemma::test::StdoutCapture capture(2);
        QTest::keyClick(w.app->txt_in, Qt::Key_L, Qt::ControlModifier);
        err = capture.text();
    }
    QVERIFY2(err.find("focus_entry: focus could not move") != std::string::npos, err.c_str());
    // The window goes on: the next chord works.
    w.root->activateWindow();
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    QTest::keyClick(w.app->txt_in, Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
    // The filter is a local object, so it is removed before it goes out of scope.
    w.app->entry->removeEventFilter(&failing_focus);
}

// With the other profile no chord is bound. Each Control press reaches only the focused box, which
// changes nothing except by pasting.
void MacChordsTest::no_shortcuts_on_other_platforms() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}, {"пса", {"пес"}}});
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->txt_in->setPlainText(u("пса"));
    w.app->txt_in->moveCursor(QTextCursor::End);
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    QGuiApplication::clipboard()->setText(u("x"));
    const auto seen = run_with_dialogs([&] {
        for (const auto key : {Qt::Key_L, Qt::Key_B, Qt::Key_S, Qt::Key_Return, Qt::Key_V})
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
    });
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(w.fake->asked.size(), std::size_t{0});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    // The box's own paste of the clipboard's x at the cursor, which is at the end, turns "пса"
    // into "псаx".
    QCOMPARE(w.app->txt_in->toPlainText(), u("псаx"));  // only the box's own paste
    QVERIFY(w.app->results.empty());
}

// The QApplication must exist before any widget is made; qExec runs every test slot and returns
// the number of failures.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MacChordsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mac_chords_test.moc"
