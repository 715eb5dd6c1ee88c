// The program: one window, no arguments, no configuration, nothing saved.
#include <QApplication>
#include <QMainWindow>

#include <csignal>

#include "curl_global.h"
#include "lemma_app.h"
#include "qt_setup.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader or peer that goes away makes a write fail with EPIPE instead
    // of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const lemma::CurlGlobal curl;
    // The program takes no arguments: Qt sees only the program name.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication app(qt_argc, argv);
    QApplication::setApplicationName(QStringLiteral("uk-lemma"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.uklemma.UkLemma"));
    lemma::install_qt_translations(app);
    const lemma::TransientQtSettings qt_settings;

    QMainWindow root;
    const lemma::LemmaApp lemma_app(&root);
    root.show();
    return QApplication::exec();
}
