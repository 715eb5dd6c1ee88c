// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

// The program's window and lookup, aimed at a loopback fake dictionary on a
// port the system chooses, for the screen reader's view of it
// (announcements.py). Prints "QT <version>" once the window is shown; runs
// until it is closed or ended.
#include <QApplication>
#include <QMainWindow>

#include <iostream>

#include "curl_global.h"
#include "https_server.h"
#include "lemma_app.h"

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    QApplication app(argc, argv);
    lemma::test::HttpsServer dictionary;
    lemma::test::serve_dictionary(dictionary, {{"кота", {"КІТ"}}, {"мила", {"МИТИ", "МИЛО"}}});
    dictionary.start();
    lemma::LookupTarget target;
    target.base_url = dictionary.base_url();
    target.ca_file = lemma::test::test_certs().ca;

    const auto profile = lemma::PlatformProfile::other();
    QMainWindow root;
    const lemma::LemmaApp window(&root, profile,
                                 lemma::LemmaApp::dictionary_lookup(profile, target),
                                 lemma::LemmaApp::thread_sleep());
    root.show();
    std::cout << "QT " << qVersion() << std::endl;
    return QApplication::exec();
}
