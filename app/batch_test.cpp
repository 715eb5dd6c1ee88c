// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Batch conversion as a user meets it: against a loopback HTTPS dictionary,
// the rows and the status line during and after a run, input queued meanwhile,
// and the batch box's paste.
#include <QClipboard>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <utility>

#include "app_test_support.h"
#include "csv.h"
#include "curl_global.h"
#include "https_server.h"
#include "lemma_app.h"

using lemma::LemmaApp;
using lemma::LemmaList;
using lemma::PlatformProfile;
using lemma::test::run_small_batch;
using lemma::test::run_with_dialogs;
using lemma::test::u;
using Window = lemma::test::TestWindow;

// QtTest runs these private slots through QTest::qExec; a slot whose name ends in _data fills the
// rows for the slot of the same name without it, which then runs once per row.
class BatchTest : public QObject {
    Q_OBJECT

private slots:
    void batch_against_loopback_dictionary();
    void blank_box_changes_nothing();
    void lines_give_one_query_each_in_order();
    void lines_are_looked_up_as_their_word_forms_read();
    void second_run_replaces_table_and_results();
    void input_during_a_run_is_handled_after_it();
    void newest_row_is_in_view_during_a_run_and_stays_after();
    void close_box_ends_the_run_after_the_current_word_data();
    void close_box_ends_the_run_after_the_current_word();
    void paste_to_multiline_data();
    void paste_to_multiline();
    void paste_to_multiline_without_clipboard_text();
    void paste_to_multiline_shows_the_end();
};

// One run through the real dictionary fetch against three targets chosen by word, so a single
// batch mixes successes, an HTTP 404 and a refused connection; it checks rows, per-word status
// snapshots, pauses, the summary, standard output and the server's request log.
void BatchTest::batch_against_loopback_dictionary() {
    lemma::test::HttpsServer server;
    lemma::test::serve_dictionary(server, {{"кота", {"КІТ"}}, {"мила", {"МИТИ", "МИЛО", "МИЛИЙ"}}});
    // Only the path under /missing answers 404, so lookups aimed at the "missing" target fail
    // while the dictionary itself keeps answering.
    server.on_get("/missing/index.php",
                  [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();
    lemma::test::ClosedPort closed;

    lemma::LookupTarget dictionary{.base_url = server.base_url(),
                                   .ca_file = lemma::test::test_certs().ca};
    lemma::LookupTarget missing = dictionary;
    missing.base_url += "/missing";
    lemma::LookupTarget refused = dictionary;
    // The refused target keeps the working target's certificate file and changes only the base
    // URL, to the port held by closed.
    refused.base_url = "https://localhost:" + std::to_string(closed.port());
    // Routes by word: "пропало" to the 404 target, "закрито" to the refused one, every other word
    // to the dictionary; the captured references stay valid because the targets live until the
    // test ends.
    auto lookup = [&](std::string_view word) {
        const auto& target = word == "пропало" ? missing : word == "закрито" ? refused : dictionary;
        return lemma::fetch_lemmas_from_dictionary(word, target);
    };

    Window w(PlatformProfile::other(), {}, lookup);
    w.app->txt_in->setPlainText(u("кота\nмила\nпропало\nзакрито\nкота\n"));
    std::string out;
    {
        // The capture covers only the run; its text is kept in out so the HTTP error lines can be
        // counted after the scope closes.
        lemma::test::StdoutCapture capture;
        const auto seen = run_with_dialogs([&] { w.app->batch_convert(); });
        out = capture.text();
        QCOMPARE(seen.size(), std::size_t{0});  // failures never raise a dialog in a run
    }
    // Column 0 keeps each line as read and in input order, duplicate included; column 1 joins
    // lemmas with " / " in lower case although the server sent them upper case; failed rows get an
    // empty lemma cell and a count of 0.
    QCOMPARE(w.column(0),
             (QStringList{u("кота"), u("мила"), u("пропало"), u("закрито"), u("кота")}));
    QCOMPARE(w.column(1),
             (QStringList{u("кіт"), u("мити / мило / милий"), QString(), QString(), u("кіт")}));
    QCOMPARE(w.column(2), (QStringList{"1", "3", "0", "0", "1"}));
    QCOMPARE(w.column(3), (QStringList{"OK", "OK", u("未取得"), u("未取得"), "OK"}));
    // The pause hook snapshots the status after every word, so five words give five snapshots; the
    // success count stays at 2 through both failures and reaches 3 at the repeated word.
    QCOMPARE(w.statuses_at_pause,
             (QStringList{u("処理 1/5 完了（成功 1）"), u("処理 2/5 完了（成功 2）"),
                          u("処理 3/5 完了（成功 2）"), u("処理 4/5 完了（成功 2）"),
                          u("処理 5/5 完了（成功 3）")}));
    // Every word, the last one too, is followed by one 250 ms pause, which TestWindow records
    // instead of sleeping.
    QCOMPARE(w.pauses, std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(250)));
    QCOMPARE(w.app->status(), u("一括変換完了：5語（成功 3 / 失敗 2）"));
    // Each of the two failed words writes exactly one line starting "HTTP error: " to standard
    // output.
    QCOMPARE(lemma::test::lines_starting_with(out, "HTTP error: ").size(), std::size_t{2});

    QCOMPARE(w.app->results.size(), std::size_t{5});
    QCOMPARE(w.app->results[1].input_form, std::string("мила"));
    QCOMPARE(w.app->results[1].lemmas, (LemmaList{"мити", "мило", "милий"}));
    QCOMPARE(w.app->results[1].status, std::string("OK"));
    QCOMPARE(w.app->results[3].lemmas, LemmaList{});
    QCOMPARE(w.app->results[3].status, std::string("未取得"));
    // The repeated word was asked twice, once per line.
    int asked_for_kota = 0;
    for (const auto& r : server.requests()) asked_for_kota += r.swrd == "кота";
    QCOMPARE(asked_for_kota, 2);
}

// A box holding only line ends, spaces, an ideographic space and a tab counts as empty: one
// information message, and the earlier run's rows, results, status and lookups stay as they were.
void BatchTest::blank_box_changes_nothing() {
    Window w;
    run_small_batch(w);
    const QString status = w.app->status();
    w.app->txt_in->setPlainText(u("\n   \n\u3000\t\n"));
    const auto seen = run_with_dialogs([&] { w.app->batch_convert(); });
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("情報"));
    QCOMPARE(seen[0].text, u("入力欄に行ごとに単語を入れてください。"));
    QCOMPARE(seen[0].icon, QMessageBox::Information);
    QCOMPARE(w.app->tree->topLevelItemCount(), 3);
    QCOMPARE(w.app->results.size(), std::size_t{3});
    QCOMPARE(w.app->status(), status);
    // All three asks come from run_small_batch; the blank run added none.
    QCOMPARE(w.fake->asked.size(), std::size_t{3});
}

// From "1. кота" only "кота" is asked and from "hello world" only "hello"; the blank line is
// skipped, so the status read at the first lookup already counts two words.
void BatchTest::lines_give_one_query_each_in_order() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.app->txt_in->setPlainText(u("1. кота\n\nhello world"));
    QStringList status_before_first_lookup;
    // Records the status just once, at the first lookup, before any word has finished.
    w.fake->on_ask = [&](const std::string&) {
        if (status_before_first_lookup.isEmpty()) status_before_first_lookup << w.app->status();
    };
    w.app->batch_convert();
    QCOMPARE(w.fake->asked, (std::vector<std::string>{"кота", "hello"}));
    QCOMPARE(status_before_first_lookup, QStringList{u("一括変換中…（2語）")});
    QCOMPARE(w.app->status(), u("一括変換完了：2語（成功 1 / 失敗 1）"));
}

void BatchTest::lines_are_looked_up_as_their_word_forms_read() {
    // A stress mark, a Latin look-alike and the typographic apostrophe: the
    // query, the table's input cell and the CSV record all hold the word as
    // read; the box keeps what was pasted.
    const QString box = u("моло\u0301ко\nкiт\nп’ять");
    Window w(PlatformProfile::other(), {{"молоко", {"молоко"}}, {"кіт", {"кіт"}}});
    w.app->txt_in->setPlainText(box);
    w.app->batch_convert();
    // The fake's answers are keyed by the read forms, so молоко and кіт succeed while п'ять fails.
    const std::vector<std::string> read = {"молоко", "кіт", "п'ять"};
    QCOMPARE(w.fake->asked, read);
    QCOMPARE(w.app->txt_in->toPlainText(), box);
    QCOMPARE(w.app->tree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(w.app->tree->topLevelItem(i)->text(0), QString::fromStdString(read[i]));
        QCOMPARE(w.app->results[static_cast<std::size_t>(i)].input_form, read[i]);
    }
    // results_csv puts the given site in the last column; every record ends in CRLF, so the failed
    // apostrophe row is found framed by CRLF on both sides.
    const std::string csv = lemma::results_csv(w.app->results, "site");
    QVERIFY2(csv.find("\r\nп'ять,,0,未取得,site\r\n") != std::string::npos, csv.c_str());
}

// A second run does not append: table and results hold only the new run's single word.
void BatchTest::second_run_replaces_table_and_results() {
    Window w;
    run_small_batch(w);
    w.app->txt_in->setPlainText(u("кота"));
    w.app->batch_convert();
    QCOMPARE(w.column(0), QStringList{u("кота")});
    QCOMPARE(w.app->results.size(), std::size_t{1});
    QCOMPARE(w.app->results[0].input_form, std::string("кота"));
}

// A real click on the paste button is posted from inside the first lookup; the box is unchanged at
// both lookups, and QTRY_COMPARE then waits for the queued paste to append the clipboard word with
// its line end.
void BatchTest::input_during_a_run_is_handled_after_it() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}, {"пса", {"пес"}}});
    w.show();
    QGuiApplication::clipboard()->setText(u("мила"));
    auto* paste = w.root->findChild<QPushButton*>("paste_multiline_button");
    QVERIFY(paste);
    QStringList box_during_run;
    w.fake->on_ask = [&](const std::string& word) {
        if (word == "кота") {
            // A real click of the window system, queued while the run goes on.
            QWindow* window = w.root->windowHandle();
            // The window-system event takes a window-local and a global position, so the button's
            // centre is mapped to both.
            const QPointF local = paste->mapTo(w.root.get(), QPointF(paste->rect().center()));
            const QPointF global = w.root->mapToGlobal(local);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        }
        box_during_run << w.app->txt_in->toPlainText();
    };
    w.app->txt_in->setPlainText(u("кота\nпса"));
    w.app->batch_convert();
    // The second lookup ran after a redraw, yet the click had not acted.
    QCOMPARE(box_during_run, (QStringList{u("кота\nпса"), u("кота\nпса")}));
    QTRY_COMPARE(w.app->txt_in->toPlainText(), u("кота\nпса\nмила\n"));
}

// Forty rows overflow the view; at each lookup the newest row's top and bottom left corners must
// lie inside the viewport, and out_of_view collects the row counts where they did not.
void BatchTest::newest_row_is_in_view_during_a_run_and_stays_after() {
    Window w;
    w.show();
    QTreeWidget* tree = w.app->tree;
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << u("слово%1").arg(i);
    w.app->txt_in->setPlainText(lines.join(u'\n'));
    // Seen at each lookup, after the window redrew the rows so far.
    QStringList out_of_view;
    w.fake->on_ask = [&](const std::string&) {
        const int rows = tree->topLevelItemCount();
        if (rows == 0) return;
        const QRect newest = tree->visualItemRect(tree->topLevelItem(rows - 1));
        if (!tree->viewport()->rect().contains(newest.topLeft()) ||
            !tree->viewport()->rect().contains(newest.bottomLeft()))
            out_of_view << QString::number(rows);
    };
    w.app->batch_convert();
    QCOMPARE(out_of_view, QStringList{});
    QVERIFY(tree->verticalScrollBar()->maximum() > 0);  // more rows than the view shows

    // After the run the table stays where it is: the last row, still, and
    // where the user scrolls it, there, whatever fits follow.
    QCOMPARE(tree->verticalScrollBar()->value(), tree->verticalScrollBar()->maximum());
    tree->verticalScrollBar()->setValue(3);
    // _on_configure is run and waited out until _resize_pending clears, plus 50 ms, to show it
    // leaves the user's scroll position of 3 alone.
    w.app->_on_configure();
    QTRY_VERIFY(!w.app->_resize_pending);
    QTest::qWait(50);
    QCOMPARE(tree->verticalScrollBar()->value(), 3);
}

// Three rows vary what the lookup processes after the close event is posted: nothing, all events
// but user input, or all events.
void BatchTest::close_box_ends_the_run_after_the_current_word_data() {
    // What the lookup itself handles while it waits.
    QTest::addColumn<QString>("during_request");
    QTest::newRow("between words (the redraw)") << "nothing";
    QTest::newRow("while a request waits on events but input") << "all but input";
    QTest::newRow("while a request waits on all events") << "all";
}

void BatchTest::close_box_ends_the_run_after_the_current_word() {
    // The window manager's close box after the third of ten words: that word
    // is the last one asked, the window closes, and the program's event loop
    // ends (the last window is gone).
    QFETCH(QString, during_request);
    Window w;
    w.show();
    QStringList words;
    for (int i = 1; i <= 10; ++i) words << u("слово%1").arg(i);
    w.app->txt_in->setPlainText(words.join(u'\n'));
    w.fake->on_ask = [&](const std::string&) {
        // Acts only in the third lookup; the fake appends the word to asked before it calls
        // on_ask, so the size is already 3 there.
        if (w.fake->asked.size() != 3) return;
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            w.root->windowHandle());
        if (during_request == "all but input")
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (during_request == "all") QCoreApplication::processEvents();
    };
    // The run starts from inside the event loop, so exec returns once the closed window was the
    // last one; a return of 1 would mean the guard timer ended it instead.
    QTimer::singleShot(0, w.root.get(), [&] { w.app->batch_convert(); });
    // Bounded: a run that goes on is ended by this, and fails below.
    QTimer::singleShot(30000, w.root.get(), [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(w.fake->asked.size(), std::size_t{3});
    // Pauses came after words one and two only; the run stops before the pause that would follow
    // the third.
    QCOMPARE(w.pauses.size(), std::size_t{2});  // none after the third word either
    QVERIFY(!w.root->isVisible());
}

// Each row gives the box text, the clipboard text, the expected box afterwards and the expected
// dialog as "title|text", empty for none.
void BatchTest::paste_to_multiline_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("dialog");

    QTest::newRow("empty box: no empty first line")
        << QString() << u("пес") << u("пес\n") << QString();
    QTest::newRow("box without final line end")
        << u("кіт") << u("пес") << u("кіт\nпес\n") << QString();
    QTest::newRow("box with final line end")
        << u("кіт\n") << u("пес") << u("кіт\nпес\n") << QString();
    QTest::newRow("one word of a multi-line clipboard")
        << u("кіт\n") << u("Hello\nпес кіт\nмиша") << u("кіт\nпес\n") << QString();
    // A clipboard of spaces and an ideographic space leaves the box exactly as it was, with no
    // line end added, and raises one warning.
    QTest::newRow("no word in clipboard") << u("кіт") << u("  \u3000 ") << u("кіт")
                                          << u("警告|クリップボードに有効な単語がありません。");
}

void BatchTest::paste_to_multiline() {
    QFETCH(QString, box);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    QFETCH(QString, dialog);
    Window w;
    w.app->txt_in->setPlainText(box);
    QGuiApplication::clipboard()->setText(clipboard);
    const auto seen = run_with_dialogs([&] { w.app->paste_to_multiline(); });
    QCOMPARE(w.app->txt_in->toPlainText(), after);
    QStringList dialogs;
    for (const auto& d : seen) dialogs << d.title + u("|") + d.text;
    QCOMPARE(dialogs, dialog.isEmpty() ? QStringList{} : QStringList{dialog});
}

// A cleared clipboard is a separate case from a blank one: a critical error box instead of a
// warning, and the box unchanged.
void BatchTest::paste_to_multiline_without_clipboard_text() {
    Window w;
    w.app->txt_in->setPlainText(u("кіт"));
    QGuiApplication::clipboard()->clear();
    const auto seen = run_with_dialogs([&] { w.app->paste_to_multiline(); });
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("エラー"));
    QCOMPARE(seen[0].text, u("クリップボードから取得できません。"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(w.app->txt_in->toPlainText(), u("кіт"));
}

// Sixty lines with the text cursor at the start: a paste scrolls the box to its end and brings the
// pasted line into view, yet leaves the user's cursor at position 0.
void BatchTest::paste_to_multiline_shows_the_end() {
    Window w;
    w.show();
    QStringList lines;
    for (int i = 1; i <= 60; ++i) lines << u("слово%1").arg(i);
    w.app->txt_in->setPlainText(lines.join(u'\n'));  // the user's text cursor on line 1
    QCOMPARE(w.app->txt_in->textCursor().position(), 0);
    QGuiApplication::clipboard()->setText(u("пес"));
    w.app->paste_to_multiline();
    QVERIFY(w.app->txt_in->toPlainText().endsWith(u("слово60\nпес\n")));
    QTRY_COMPARE(w.app->txt_in->verticalScrollBar()->value(),
                 w.app->txt_in->verticalScrollBar()->maximum());
    QVERIFY(w.app->txt_in->verticalScrollBar()->maximum() > 0);
    // The pasted word's line is in view.
    QTextCursor pasted(w.app->txt_in->document());
    // The text ends in a line end, so End lands in an empty last block and PreviousBlock steps
    // back onto the pasted word's line.
    pasted.movePosition(QTextCursor::End);
    pasted.movePosition(QTextCursor::PreviousBlock);
    QVERIFY(w.app->txt_in->viewport()->rect().contains(w.app->txt_in->cursorRect(pasted)));
    QCOMPARE(w.app->txt_in->textCursor().position(), 0);
}

int main(int argc, char** argv) {
    // The CurlGlobal lives for the whole of main, around the QApplication and every test slot run
    // by qExec.
    const lemma::CurlGlobal curl;
    QApplication app(argc, argv);
    BatchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "batch_test.moc"
