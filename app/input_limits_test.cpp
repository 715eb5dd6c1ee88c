// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The bounds of the fields and the batch box: every way text comes in (keys,
// the context menu's paste, a drop, typing, the two paste buttons) is refused
// whole past a bound, with a message naming it, and taken whole up to it.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include "app_test_support.h"
#include "input_limits.h"

using lemma::BoxExcess;
using lemma::PlatformProfile;
using lemma::test::run_with_dialogs;
using lemma::test::set_clipboard_text;
using lemma::test::u;
using Window = lemma::test::TestWindow;
using namespace Qt::StringLiterals;

// Registered so that BoxExcess can be a data column that addColumn and QFETCH carry in the second
// test.
Q_DECLARE_METATYPE(lemma::BoxExcess)

namespace {

// The warnings are compared as whole strings, so any change to a message's wording or to how its
// number is formatted must be made here too.
const QString FIELD_1024 = u"文字列が長すぎるため入力できません（この欄の上限は 1,024 文字）。"_s;
const QString FIELD_OUT = u"文字列が長すぎるため入力できません（この欄の上限は 102,697 文字）。"_s;
const QString BOX_LINE = u"行が長すぎるため入力できません（一括入力の1行の上限は 1,024 文字）。"_s;
const QString BOX_LINES = u"行数が多すぎるため入力できません（一括入力の上限は 10,000 行）。"_s;
const QString BOX_ALL =
    u"文字列が長すぎるため入力できません（一括入力の上限は全体で 1,000,000 文字）。"_s;
// The warning the two paste buttons give when the word they take from the clipboard is past the
// field's bound.
const QString CLIPBOARD_WORD = u"クリップボードの単語が長すぎます（上限 1,024 文字）。"_s;

// Each letter is one UTF-16 unit but two UTF-8 bytes, so 512 × 1024 letters make 1 MB of UTF-8.
QString letters(qsizetype n) { return QString(n, QChar(0x0436)); }  // ж

/// `n` lines of one short word each, each ended.
QString lines(int n) { return u"кіт\n"_s.repeated(n); }

// Any name other than entry and out_entry gives the batch box.
QWidget* editor(Window& w, const QString& name) {
    if (name == u"entry"_s) return w.app->entry;
    if (name == u"out_entry"_s) return w.app->out_entry;
    return w.app->txt_in;
}

// Anything that is not a line edit is the batch box, since editor() returns only these three
// widgets.
QString text_of(QWidget* widget) {
    if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text();
    return static_cast<QPlainTextEdit*>(widget)->toPlainText();
}

// The cursor goes to the end, so added text lands after the starting text and the expected result
// is before + text. setText is not an edit by the user, so a start already at the bound is taken.
void set_text(QWidget* widget, const QString& text) {
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        field->setText(text);
        field->end(false);
    } else {
        auto* box = static_cast<QPlainTextEdit*>(widget);
        box->setPlainText(text);
        box->moveCursor(QTextCursor::End);
    }
}

/// Drags `text` from elsewhere and drops it at the end of what `widget` shows.
void drop(QWidget* widget, const QString& text) {
    QWidget* target = widget;
    // A plain text box takes drops on its viewport, not on itself.
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) target = box->viewport();
    QMimeData data;
    data.setText(text);
    // Two pixels from the right edge, past the end of the short starting texts, so the dropped
    // text lands at the end.
    const QPointF at(target->width() - 2, target->height() / 2);
    // Enter, move and drop are sent in the order a real drag delivers them, so the widget has
    // placed its drop position before the drop.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

}  // namespace

// The first test drives a whole window; the second asks box_excess directly about a lone document.
class InputLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void text_past_a_bound_is_refused_whole_data();
    void text_past_a_bound_is_refused_whole();
    void box_bounds_count_what_the_box_would_hold_data();
    void box_bounds_count_what_the_box_would_hold();
};

void InputLimitsTest::text_past_a_bound_is_refused_whole_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("how");  // keys, menu, drop, type, button
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");     // pasted, dropped or typed
    QTest::addColumn<QString>("message");  // empty: taken

    const QString some = u"typed"_s;
    // 512 × 1024 letters of 2 bytes each give 1 MB; 5 × 1024 × 1024 letters give 10 MB.
    const QString mb = letters(512 * 1024);           // 1 MB of UTF-8
    const QString ten_mb = letters(5 * 1024 * 1024);  // 10 MB
    QTest::newRow("field: 1 MB pasted with keys") << "entry"
                                                  << "keys" << some << mb << FIELD_1024;
    QTest::newRow("field: 10 MB from the menu") << "entry"
                                                << "menu" << some << ten_mb << FIELD_1024;
    // "typed" is 5 characters, so 1,020 letters make 1,025: one past the bound.
    QTest::newRow("field: dropped one past") << "entry"
                                             << "drop" << some << letters(1020) << FIELD_1024;
    QTest::newRow("field: typed one past") << "entry"
                                           << "type" << letters(1024) << u"x"_s << FIELD_1024;
    QTest::newRow("field: pasted up to the bound")
        << "entry"
        << "keys" << some << letters(1024 - some.size()) << QString();
    QTest::newRow("field: typed up to the bound") << "entry"
                                                  << "type" << letters(1023) << u"x"_s << QString();
    QTest::newRow("output field: 10 MB with keys") << "out_entry"
                                                   << "keys" << QString() << ten_mb << FIELD_OUT;
    QTest::newRow("output field: up to its bound")
        << "out_entry"
        << "menu" << QString() << letters(lemma::OUT_MAX_CHARS) << QString();

    // 5 + 524,288 characters stay under the 1,000,000 total, so the line's own bound is the one
    // reported.
    QTest::newRow("box: one 1 MB line with keys") << "txt_in"
                                                  << "keys" << some << mb << BOX_LINE;
    // 5,242,885 characters: box_excess checks the total first, so its message wins over the
    // line's.
    QTest::newRow("box: 10 MB from the menu") << "txt_in"
                                              << "menu" << some << ten_mb << BOX_ALL;
    // 1,800,000 lines of 5 characters make 9,000,000 characters; the total is checked before the
    // line count, so the total is reported.
    QTest::newRow("box: 10 MB in 1.8 million lines dropped")
        << "txt_in"
        << "drop" << QString() << u"жжжж\n"_s.repeated(1800000) << BOX_ALL;
    QTest::newRow("box: 10,001 lines") << "txt_in"
                                       << "keys" << QString() << lines(10001) << BOX_LINES;
    // The empty line after the last break is not counted, so 10,000 ended lines are taken.
    QTest::newRow("box: 10,000 lines, ended") << "txt_in"
                                              << "menu" << QString() << lines(10000) << QString();
    QTest::newRow("box: a line typed after 10,000")
        << "txt_in"
        << "type" << lines(10000) << u"x"_s << BOX_LINES;
    QTest::newRow("box: typed one past a line's bound")
        << "txt_in"
        << "type" << u"кіт\n"_s + letters(1024) << u"x"_s << BOX_LINE;
    QTest::newRow("box: typed up to a line's bound")
        << "txt_in"
        << "type" << u"кіт\n"_s + letters(1023) << u"x"_s << QString();
    // 1,000 × (999 + 1) = 1,000,000 characters, breaks included: exactly the bound, and taken.
    QTest::newRow("box: 1,000,000 characters in all")
        << "txt_in"
        << "drop" << QString() << (letters(999) + u'\n').repeated(1000) << QString();

    QTest::newRow("paste and look up: the word too long")
        << "entry"
        << "button" << some << u"see: "_s + letters(1025) << CLIPBOARD_WORD;
    // Only a short word from the clipboard is looked up, so the megabyte after it is never
    // refused.
    QTest::newRow("paste and look up: a short word of a long text")
        << "entry"
        << "button" << some << u"кота "_s + mb << QString();
    QTest::newRow("append: the word too long")
        << "txt_in"
        << "button" << some << letters(1025) << CLIPBOARD_WORD;
    QTest::newRow("append: after 10,000 lines")
        << "txt_in"
        << "button" << lines(10000) << u"кота"_s << BOX_LINES;
}

void InputLimitsTest::text_past_a_bound_is_refused_whole() {
    QFETCH(QString, target);
    QFETCH(QString, how);
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, message);

    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.show();
    QWidget* widget = editor(w, target);
    set_text(widget, before);
    widget->setFocus();
    // Focus can move only after the event loop turns, so the test waits for it before sending any
    // input.
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    // Typing and dropping bring their own text; every other way reads the clipboard.
    if (how != u"type"_s && how != u"drop"_s) set_clipboard_text(text);

    const auto seen = run_with_dialogs([&] {
        if (how == u"keys"_s) {
            QTest::keySequence(widget, QKeySequence::Paste);
        } else if (how == u"menu"_s) {
            // Called by name, as the context menu's Paste does; both kinds of widget have a paste
            // slot.
            QVERIFY(QMetaObject::invokeMethod(widget, "paste"));
        } else if (how == u"drop"_s) {
            drop(widget, text);
        } else if (how == u"type"_s) {
            QTest::keyClicks(widget, text);
        } else {
            const char* name =
                target == u"entry"_s ? "paste_fetch_button" : "paste_multiline_button";
            w.root->findChild<QPushButton*>(name)->click();
        }
        // The message comes once the event that was refused is over.
        QCoreApplication::processEvents();
    });

    QStringList messages;
    // Only warnings count here; other dialogs shown meanwhile are ignored.
    for (const auto& d : seen)
        if (d.title == u"警告"_s) messages << d.text;
    if (!message.isEmpty()) {
        // Exactly one warning, with the text naming the bound that was passed.
        QCOMPARE(messages, QStringList{message});
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(text_of(widget), before);  // not a character of it taken
        // A refused paste button must never reach the lookup.
        QCOMPARE(w.fake->asked.size(), std::size_t{0});
        return;
    }
    QCOMPARE(messages, QStringList{});
    if (how == u"button"_s) {
        QCOMPARE(w.fake->asked, std::vector<std::string>{"кота"});
        QCOMPARE(text_of(widget), u"кота"_s);
    } else {
        // The lengths are compared first, so a failure on texts of megabytes reports two numbers.
        QCOMPARE(text_of(widget).size(), before.size() + text.size());
        QCOMPARE(text_of(widget), before + text);
    }
}

void InputLimitsTest::box_bounds_count_what_the_box_would_hold_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("from");  // the selection the text replaces; -1: the end
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<BoxExcess>("excess");

    // 9,999 ended lines plus an unended last make 10,000.
    const QString full = lines(9999) + u"кіт"_s;  // 10,000 lines, the last not ended
    QTest::newRow("a line break ends the last of 10,000")
        << full << -1 << -1 << u"\n"_s << BoxExcess::None;
    QTest::newRow("CR LF is one break")
        << lines(9998) + u"кіт"_s << -1 << -1 << u"\r\nx"_s << BoxExcess::None;
    QTest::newRow("a lone CR breaks too")
        << lines(9999) << -1 << -1 << u"a\rb"_s << BoxExcess::TooManyLines;
    // Positions 0 to 8 cover two "кіт\n" lines of 4 characters each; the text brings two breaks
    // back, so there are still 10,000 lines.
    QTest::newRow("a selection over lines gives them back")
        << full << 0 << 8 << u"a\nb\nc"_s << BoxExcess::None;
    // Inserted at position 4, the start of the 1,000-letter line, 25 letters make it 1,025,
    // although the text alone is short.
    QTest::newRow("the text joins the line it goes into")
        << u"жжж\n"_s + letters(1000) << 4 << 4 << letters(25) << BoxExcess::LineTooLong;
    // Replacing 10 of 1,024 letters with 10 leaves the line at exactly 1,024.
    QTest::newRow("replaced characters make room")
        << letters(1024) << 0 << 10 << letters(10) << BoxExcess::None;
    // The first and last pieces are short; the 1,025-letter line between two breaks is still
    // caught.
    QTest::newRow("a line inside the text")
        << QString() << -1 << -1 << u"a\n"_s + letters(1025) + u"\nb"_s << BoxExcess::LineTooLong;
    // 10,000 × 100 = 1,000,000 characters, breaks included; one more makes 1,000,001.
    QTest::newRow("all characters, line breaks included")
        << (letters(99) + u'\n').repeated(10000) << -1 << -1 << u"x"_s << BoxExcess::TooLong;
}

void InputLimitsTest::box_bounds_count_what_the_box_would_hold() {
    QFETCH(QString, box);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    QFETCH(BoxExcess, excess);

    // No window is needed: box_excess reads only the cursor and its document.
    QTextDocument document(box);
    QTextCursor cursor(&document);
    if (from < 0) {
        cursor.movePosition(QTextCursor::End);
    } else {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
    }
    QCOMPARE(lemma::box_excess(cursor, text), excess);
    QCOMPARE(document.toPlainText(), box);  // asking changes nothing
}

int main(int argc, char** argv) {
    // A QApplication, because the first test builds and shows widgets.
    QApplication app(argc, argv);
    InputLimitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "input_limits_test.moc"
