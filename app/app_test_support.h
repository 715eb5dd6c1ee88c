// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// What the window tests share: driving real modal dialogs (the save panel
// among them), a recording fake lookup and a finished small batch; standard
// output is captured with stdout_capture.h.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch_result.h"
#include "dictionary.h"
#include "lemma_app.h"
#include "page.h"
#include "stdout_capture.h"

namespace lemma::test {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

inline void set_clipboard_text(const QString& text) { QGuiApplication::clipboard()->setText(text); }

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

/// The largest answer the core hands on: as many lemmas as a page may list,
/// each as long as a headword may be.
inline LemmaList largest_answer() {
    LemmaList lemmas;
    for (std::size_t i = 0; i < MAX_LEMMAS; ++i) {
        std::string lemma = std::to_string(i);
        while (lemma.size() + 2 <= MAX_HEADWORD_BYTES) lemma += "ж";
        lemmas.push_back(lemma);
    }
    return lemmas;
}

/// Accepts Qt's save dialog with `path` (absolute), after recording what it offered.
struct SaveDialogAnswer {
    QString path{};
    QString title{};
    QString proposed{};
    QString suffix{};
    QStringList filters{};
    bool widget_dialog_forced = true;
    QStringList texts{};  // the dialog's labels and buttons
    bool cancel = false;
    QTemporaryDir empty_folder{};

    ModalHandler handler() {
        return [this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            suffix = dialog->defaultSuffix();
            filters = dialog->nameFilters();
            widget_dialog_forced = dialog->testOption(QFileDialog::DontUseNativeDialog);
            for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
            for (auto* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                texts << button->text();
            if (cancel) {
                dialog->reject();
                return;
            }
            // Qt's dialog opens where the last one was left. Show an empty
            // folder instead (the dialog reads the files it lists) and give the
            // absolute path as the typed name.
            dialog->setDirectory(empty_folder.path());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        };
    }
};

/// Answers the "replace it?" question with Yes.
inline void press_yes(QWidget* modal) {
    auto* question = qobject_cast<QMessageBox*>(modal);
    QVERIFY2(question != nullptr && question->button(QMessageBox::Yes) != nullptr,
             "expected the question whether to replace the file");
    question->button(QMessageBox::Yes)->click();
}

/// A finished run of three words: a homograph, a failure and a plain word.
inline void run_small_batch(TestWindow& w) {
    w.fake->answers = {{"мила", {"мити", "мило"}}, {"кота", {"кіт"}}};
    w.app->txt_in->setPlainText(u("мила\nqwerty\nкота"));
    w.app->batch_convert();
    QCOMPARE(w.app->results.size(), std::size_t{3});
}

/// The CSV file of run_small_batch, byte for byte.
inline const std::string SMALL_BATCH_CSV = std::string("\xEF\xBB\xBF") +
                                           "input_form,lemmas,lemma_count,status,source\r\n"
                                           "мила,мити / мило,2,OK," +
                                           std::string(DICT_SITE) + "\r\n" + "qwerty,,0,未取得," +
                                           std::string(DICT_SITE) + "\r\n" + "кота,кіт,1,OK," +
                                           std::string(DICT_SITE) + "\r\n";

}  // namespace lemma::test
