// The program's start, as main.cpp does it, up to the first painted window:
// libcurl's set-up, the application, Qt's Japanese catalogue and settings
// folder, the main window with LemmaApp built by its production constructor,
// show(). Only the first-paint probe is added.
#include <QApplication>
#include <QMainWindow>

#include "curl_global.h"
#include "lemma_app.h"
#include "qt_setup.h"
#include "startup_probe.h"

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication app(qt_argc, argv);
    QApplication::setApplicationName(QStringLiteral("uk-lemma"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.uklemma.UkLemma"));
    lemma::install_qt_translations(app);
    const lemma::TransientQtSettings qt_settings;

    QMainWindow root;
    const lemma::LemmaApp lemma_app(&root);
    startup_bench::FirstPaint probe(&root);
    root.show();
    return QApplication::exec();
}
