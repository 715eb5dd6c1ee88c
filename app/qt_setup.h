// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// What the program asks of Qt itself before its window exists: Qt's own texts
// in Japanese, and no state of Qt's dialogs left behind after a run.
#pragma once

#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace lemma {

/// Where Qt's catalogues are looked for, in order: Qt's own translations folder,
/// then a `translations` folder beside the executable (where windeployqt, and a
/// zip made by hand, put them; Qt's folder is then a path of the build machine).
QStringList qt_translation_folders();

/// Installs Qt's Japanese catalogue (qtbase_ja.qm: the file dialog, the context
/// menu of every text field, the buttons of message boxes) from the first of
/// `folders` that has it, whatever the system's locale: the program's own texts
/// are Japanese everywhere. Returns the translator, owned by `app`; null when no
/// folder has the catalogue, which is not an error (Qt's texts stay English).
QTranslator* install_qt_translations(QCoreApplication& app,
                                     const QStringList& folders = qt_translation_folders());

/// Keeps what Qt would store in its own user settings out of every file: Qt's
/// widget file dialog writes its history, view and last folder to "QtProject"
/// when it closes, and the program keeps no state between runs. Qt's settings
/// are pointed at a place below /dev/null, where no folder or file can ever be
/// made: writes fail quietly and reads find nothing, so nothing is left to
/// remove, however the program ends (a signal, the display going away). Within
/// a run Qt's dialog still opens where the last one was left (Qt keeps that in
/// memory); its list of recent folders starts empty each time. Qt redirects
/// only its file-based settings this way, which are the native ones on Linux
/// and the other Unix desktops; on macOS and Windows Qt keeps them in the
/// platform's preferences, out of the program's reach, and nothing is done.
/// Call it once, before any dialog exists.
void keep_qt_settings_out_of_files();

}  // namespace lemma
