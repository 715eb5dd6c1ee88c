// What the window tests share: driving real modal dialogs and a recording fake
// lookup; standard output is captured with stdout_capture.h.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary.h"
#include "lemma_app.h"
#include "stdout_capture.h"

namespace lemma::test {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

struct SeenDialog {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

/// Handles one modal widget; the default presses a message box's default button.
using ModalHandler = std::function<void(QWidget*)>;

/// Runs `action` while a 10 ms poll answers each modal widget that shows up,
/// the first with handlers[0], the next with handlers[1], and so on; past the
/// given handlers a message box is closed with its default button. Every
/// message box seen is returned in order. A modal widget nobody could close
/// fails the test after `limit` instead of hanging it.
inline std::vector<SeenDialog> run_with_dialogs(const std::function<void()>& action,
                                                std::vector<ModalHandler> handlers = {},
                                                int limit_ms = 10000) {
    std::vector<SeenDialog> seen;
    std::size_t next_handler = 0;
    QPointer<QWidget> handled;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == handled.data() || !modal->isVisible()) {
            if (modal != nullptr && clock.elapsed() > limit_ms) modal->close();
            return;
        }
        handled = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            seen.push_back({box->windowTitle(), box->text(), box->icon()});
        if (next_handler < handlers.size() && handlers[next_handler]) {
            handlers[next_handler++](modal);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++next_handler;
            QAbstractButton* button = box->defaultButton() != nullptr
                                          ? static_cast<QAbstractButton*>(box->defaultButton())
                                          : box->buttons().value(0);
            if (button != nullptr) button->click();
        } else {
            ++next_handler;
            modal->close();
        }
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

/// A lookup with canned answers that records every word it was asked.
struct FakeLookup {
    std::map<std::string, LemmaList> answers;
    std::vector<std::string> asked;
    std::function<void(const std::string&)> on_ask;  // runs inside the lookup

    LemmaList operator()(std::string_view word) {
        asked.emplace_back(word);
        if (on_ask) on_ask(asked.back());
        const auto it = answers.find(std::string(word));
        return it == answers.end() ? LemmaList{} : it->second;
    }
};

/// A window whose lookup is a canned fake, with every pause recorded (and
/// skipped) together with the status line at that moment.
struct TestWindow {
    explicit TestWindow(lemma::PlatformProfile profile = lemma::PlatformProfile::other(),
                        std::map<std::string, lemma::LemmaList> answers = {},
                        lemma::LemmaApp::Lookup lookup = {})
        : root(std::make_unique<QMainWindow>()) {
        fake->answers = std::move(answers);
        if (!lookup) lookup = [f = fake](std::string_view w) { return (*f)(w); };
        app = std::make_unique<lemma::LemmaApp>(root.get(), profile, std::move(lookup),
                                                [this](std::chrono::milliseconds d) {
                                                    pauses.push_back(d);
                                                    statuses_at_pause << app->status();
                                                });
    }
    void show() {
        root->show();
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
    }
    QStringList column(int c) const {
        QStringList values;
        for (int r = 0; r < app->tree->topLevelItemCount(); ++r)
            values << app->tree->topLevelItem(r)->text(c);
        return values;
    }

    std::shared_ptr<FakeLookup> fake = std::make_shared<FakeLookup>();
    std::vector<std::chrono::milliseconds> pauses;
    QStringList statuses_at_pause;
    std::unique_ptr<QMainWindow> root;
    std::unique_ptr<lemma::LemmaApp> app;
};

}  // namespace lemma::test
