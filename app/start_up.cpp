// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "start_up.h"

#include <QApplication>
#include <QMainWindow>

#include <csignal>

#include "curl_global.h"
#include "lemma_app.h"
#include "qt_setup.h"

namespace lemma {

int run_program(int argc, char** argv, const std::function<void(QMainWindow&)>& before_show) {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Declared before the application and the window, so it is destroyed after both, once the
    // event loop has returned.
    const CurlGlobal curl;
    // QApplication keeps a reference to this count, so it must outlive app; at 1 Qt reads only
    // argv[0], at 0 it reads nothing.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication app(qt_argc, argv);
    QApplication::setApplicationName(QStringLiteral("uk-lemma"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.uklemma.UkLemma"));
    install_qt_translations(app);
    keep_qt_settings_out_of_files();

    QMainWindow root;
    // Built after root, so it is destroyed before it, while the window it was given still exists.
    const LemmaApp lemma_app(&root);
    if (before_show) before_show(root);
    root.show();
    return QApplication::exec();
}

}  // namespace lemma
