// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The desktop's liveness check on X11 (_NET_WM_PING, which a window manager
// sends and which GNOME, for one, answers with a force-quit offer when a window
// stays silent): the window answers it while a lookup waits for its answer.
// Runs on an X server of its own, through Qt's xcb platform.
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "curl_global.h"
#include "https_server.h"
#include "lemma_app.h"
#include "wm_ping_x11.h"

using lemma::PlatformProfile;

class WmPingTest : public QObject {
    Q_OBJECT

private slots:
    void window_takes_part_in_the_ping_protocol();
    void ping_is_answered_while_a_request_waits();
};

void WmPingTest::window_takes_part_in_the_ping_protocol() {
    QMainWindow root;
    const lemma::LemmaApp app(&root, PlatformProfile::other(), {}, {});
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    const bool listed = lists_net_wm_ping(root.winId());
    QVERIFY2(listed, "_NET_WM_PING is not among the window's WM_PROTOCOLS");
}

void WmPingTest::ping_is_answered_while_a_request_waits() {
    // The answer takes 3 s; a ping sent as the request goes out must be
    // answered long before that, while the request still waits.
    lemma::test::HttpsServer server;
    server.on_get("/index.php", [&server](const httplib::Request&, httplib::Response& r) {
        server.wait_for_stop(std::chrono::seconds(3));
        r.set_content(lemma::test::dictionary_page({"КІТ"}), "text/html; charset=utf-8");
    });
    server.start();
    lemma::LookupTarget target;
    target.base_url = server.base_url();
    target.ca_file = lemma::test::test_certs().ca;
    const auto inner = lemma::LemmaApp::dictionary_lookup(PlatformProfile::other(), target);

    QMainWindow root;
    std::atomic<bool> answered{false};
    bool answered_while_waiting = false;
    unsigned long window = 0;
    lemma::LemmaApp app(
        &root, PlatformProfile::other(),
        [&](std::string_view word) {
            std::thread pinger([&] { answered = ping(window, std::chrono::milliseconds(2500)); });
            auto lemmas = inner(word);
            answered_while_waiting = answered;
            pinger.join();
            return lemmas;
        },
        {});
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    window = root.winId();
    app.set_var_in(QString::fromUtf8("кота"));
    app.on_fetch_single();
    QVERIFY2(answered_while_waiting, "the ping was not answered while the request waited");
    QCOMPARE(app.var_out(), QString::fromUtf8("кіт"));
}

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    QApplication application(argc, argv);
    WmPingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "wm_ping_test.moc"
