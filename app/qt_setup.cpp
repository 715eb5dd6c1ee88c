// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "qt_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace lemma {

using namespace Qt::StringLiterals;

QStringList qt_translation_folders() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QDir(QCoreApplication::applicationDirPath()).filePath(u"translations"_s)};
}

QTranslator* install_qt_translations(QCoreApplication& app, const QStringList& folders) {
    // Japanese by name: under LANG=C the system's locale would choose no catalogue.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Folders are tried in order, and the first one that loads and installs wins, so Qt's own
    // translations folder takes precedence over the one beside the executable.
    for (const QString& folder : folders) {
        // Parented to `app` so that the returned translator is owned by the application; a failed
        // one is deleted at once rather than left as a child until exit.
        auto* translator = new QTranslator(&app);
        // The file name is built from the prefix, the separator and the Japanese locale's
        // languages, so qtbase_ja.qm in `folder` matches.
        if (translator->load(japanese, u"qtbase"_s, u"_"_s, folder) &&
            QCoreApplication::installTranslator(translator))
            return translator;
        delete translator;
    }
    // Null when no folder had the catalogue; Qt's texts then stay English.
    return nullptr;
}

void keep_qt_settings_out_of_files() {
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // Below /dev/null no directory can be created, so QtProject settings are never written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, u"/dev/null/uk-lemma"_s);
#endif
}

}  // namespace lemma
