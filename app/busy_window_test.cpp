// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The window while a lookup or a batch run is outstanding: the wait cursor for
// exactly that time, however it ends; the window drawn meanwhile; user input
// queued until the request is over; a close request made meanwhile answered
// once it is.
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "app_test_support.h"
#include "curl_global.h"
#include "https_server.h"
#include "lemma_app.h"

using lemma::LemmaList;
using lemma::PlatformProfile;
using lemma::test::run_with_dialogs;
using lemma::test::TestWindow;
using lemma::test::u;

namespace {

/// The application's cursor now: the override's shape, or nothing.
std::optional<Qt::CursorShape> override_cursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor == nullptr) return std::nullopt;
    return cursor->shape();
}

/// How a lookup of the cases below ends.
enum class Ending { found, nothing, exception };

/// Counts the paint events its target receives while `counting` is set.
class PaintCounter : public QObject {
public:
    bool counting = false;
    int painted = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (counting && event->type() == QEvent::Paint) ++painted;
        return false;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Ending)

class BusyWindowTest : public QObject {
    Q_OBJECT

private slots:
    void wait_cursor_covers_the_lookup_and_is_restored_data();
    void wait_cursor_covers_the_lookup_and_is_restored();
    void window_is_drawn_while_a_request_waits();
    void input_during_a_request_is_handled_after_it();
    void close_during_a_lookup_closes_the_window_once_it_ends_data();
    void close_during_a_lookup_closes_the_window_once_it_ends();
};

void BusyWindowTest::wait_cursor_covers_the_lookup_and_is_restored_data() {
    QTest::addColumn<bool>("batch");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("single_found") << false << Ending::found;
    QTest::newRow("single_nothing_then_a_message") << false << Ending::nothing;
    QTest::newRow("single_exception") << false << Ending::exception;
    QTest::newRow("batch_found") << true << Ending::found;
    QTest::newRow("batch_nothing") << true << Ending::nothing;
    QTest::newRow("batch_exception") << true << Ending::exception;
}

void BusyWindowTest::wait_cursor_covers_the_lookup_and_is_restored() {
    QFETCH(bool, batch);
    QFETCH(Ending, ending);
    QList<std::optional<Qt::CursorShape>> during;
    TestWindow w(PlatformProfile::other(), {}, [&](std::string_view) -> LemmaList {
        during << override_cursor();
        if (ending == Ending::exception) throw std::runtime_error("lookup failed");
        return ending == Ending::found ? LemmaList{"кіт"} : LemmaList{};
    });
    w.show();
    QList<std::optional<Qt::CursorShape>> under_message;
    const auto note_cursor = [&](QWidget* modal) {
        under_message << override_cursor();
        modal->close();
    };
    lemma::test::StdoutCapture capture;  // an exception is reported on standard error
    const auto seen = run_with_dialogs(
        [&] {
            if (batch) {
                w.app->txt_in->setPlainText(u("кота\nпса"));
                w.app->batch_convert();
            } else {
                w.app->set_var_in(u("кота"));
                w.app->on_fetch_single();
            }
        },
        {note_cursor});
    const int lookups = batch && ending != Ending::exception ? 2 : 1;
    QCOMPARE(during.size(), lookups);
    for (const auto& cursor : during) QCOMPARE(cursor, std::optional(Qt::WaitCursor));
    // A message after a single lookup that found nothing: the ordinary cursor over it.
    const bool message = !batch && ending == Ending::nothing;
    QCOMPARE(seen.size(), std::size_t{message ? 1u : 0u});
    if (message) QCOMPARE(under_message, QList<std::optional<Qt::CursorShape>>{std::nullopt});
    QCOMPARE(override_cursor(), std::nullopt);
}

namespace {

/// A loopback dictionary that answers each request after `delay`, and the
/// production lookup aimed at it.
struct SlowDictionary {
    explicit SlowDictionary(std::chrono::milliseconds delay) {
        server.on_get("/index.php", [this, delay](const httplib::Request&, httplib::Response& r) {
            server.wait_for_stop(delay);
            r.set_content(lemma::test::dictionary_page({"КІТ"}), "text/html; charset=utf-8");
        });
        server.start();
    }
    lemma::LemmaApp::Lookup lookup() const {
        lemma::LookupTarget target;
        target.base_url = server.base_url();
        target.ca_file = lemma::test::test_certs().ca;
        return lemma::LemmaApp::dictionary_lookup(PlatformProfile::other(), target);
    }
    lemma::test::HttpsServer server;
};

constexpr std::chrono::milliseconds ANSWER_DELAY{1500};

}  // namespace

void BusyWindowTest::window_is_drawn_while_a_request_waits() {
    SlowDictionary dictionary(ANSWER_DELAY);
    PaintCounter counter;
    const auto inner = dictionary.lookup();
    TestWindow w(PlatformProfile::other(), {}, [&](std::string_view word) {
        counter.counting = true;
        // As when the window is uncovered: a redraw the window system asks for.
        QTimer::singleShot(200, w.app->status_label, [&] { w.app->status_label->update(); });
        auto lemmas = inner(word);
        counter.counting = false;
        return lemmas;
    });
    w.show();
    w.app->status_label->installEventFilter(&counter);
    w.app->set_var_in(u("кота"));
    w.app->on_fetch_single();
    QVERIFY2(counter.painted > 0, "no paint event was handled while the request waited");
    QCOMPARE(w.app->var_out(), u("кіт"));
}

void BusyWindowTest::input_during_a_request_is_handled_after_it() {
    SlowDictionary dictionary(ANSWER_DELAY);
    const auto inner = dictionary.lookup();
    bool typed_during = false;
    QString field_at_answer;
    TestWindow w(PlatformProfile::other(), {}, [&](std::string_view word) {
        // A key press of the window system, queued while the request waits.
        QTimer::singleShot(200, w.app->entry, [&] {
            typed_during = true;
            QWindow* window = w.root->windowHandle();
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u("x"));
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, u("x"));
        });
        auto lemmas = inner(word);
        field_at_answer = w.app->var_in();
        return lemmas;
    });
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->entry->setFocus();
    w.app->entry->end(false);
    QTRY_VERIFY(w.app->entry->hasFocus());
    w.app->on_fetch_single();
    QVERIFY2(typed_during, "the key was not sent while the request waited");
    QCOMPARE(field_at_answer, u("кота"));
    QCOMPARE(w.app->var_out(), u("кіт"));
    QTRY_COMPARE(w.app->var_in(), u("котаx"));
}

void BusyWindowTest::close_during_a_lookup_closes_the_window_once_it_ends_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("server error 500") << "500";
    QTest::newRow("server silent until the time-out") << "stall";
    QTest::newRow("lemma found") << "found";
}

void BusyWindowTest::close_during_a_lookup_closes_the_window_once_it_ends() {
    // The user asked to leave: however the lookup ends, no message box, and
    // the window closes (so the program's event loop ends: the last window is
    // gone).
    QFETCH(QString, answer);
    lemma::test::HttpsServer server;
    if (answer == "500") {
        server.on_get("/index.php", [](const httplib::Request&, httplib::Response& r) {
            r.status = 500;
            r.set_content(lemma::test::dictionary_page({}), "text/html; charset=utf-8");
        });
    } else if (answer == "stall") {
        server.on_get("/index.php", server.stall_before_headers());
    } else {
        lemma::test::serve_dictionary(server, {{"кота", {"КІТ"}}});
    }
    server.start();
    lemma::LookupTarget target;
    target.base_url = server.base_url();
    target.ca_file = lemma::test::test_certs().ca;
    target.read_timeout = std::chrono::seconds(1);
    const auto inner = lemma::LemmaApp::dictionary_lookup(PlatformProfile::other(), target);

    TestWindow w(PlatformProfile::other(), {}, [&](std::string_view word) {
        // The close box, clicked as the request goes out: the window system
        // hands it over while the lookup waits.
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            w.root->windowHandle());
        return inner(word);
    });
    w.show();
    w.app->set_var_in(u("кота"));
    QTimer::singleShot(0, w.root.get(), [&] { w.app->on_fetch_single(); });
    // Bounded: a window left open is closed by this, and fails below.
    QTimer::singleShot(20000, w.root.get(), [] { QCoreApplication::exit(1); });
    int exit_code = -1;
    std::vector<lemma::test::SeenDialog> seen;
    {
        lemma::test::StdoutCapture capture;  // a failed request's line
        seen = run_with_dialogs([&] { exit_code = QApplication::exec(); });
    }
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(exit_code, 0);
    QVERIFY(!w.root->isVisible());
    QCOMPARE(server.requests().size(), std::size_t{1});
}

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    QApplication app(argc, argv);
    BusyWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "busy_window_test.moc"
