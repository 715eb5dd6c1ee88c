// What the program asks of Qt itself before its window exists: Qt's own texts
// in Japanese, and no state of Qt's dialogs left behind after a run.
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <optional>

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

/// While it lives, what Qt keeps in its own user settings (Qt's widget file
/// dialog writes its history, last folder and view to "QtProject" when it
/// closes) goes to a folder of this run, removed with it: the program keeps no
/// state between runs. Qt redirects only its file-based settings this way,
/// which are the native ones on Linux and the other Unix desktops; on macOS and
/// Windows Qt keeps them in the platform's preferences, out of the program's
/// reach, so no folder is made there: it would redirect nothing, and one left
/// by a run that was ended by force would stay in the user's temporary folder.
class TransientQtSettings {
public:
    TransientQtSettings();
    TransientQtSettings(const TransientQtSettings&) = delete;
    TransientQtSettings& operator=(const TransientQtSettings&) = delete;

    /// The folder Qt's settings go to; empty on macOS and Windows, and if none
    /// could be made (then Qt's default place stays in use).
    QString folder() const;

private:
    std::optional<QTemporaryDir> folder_;
};

}  // namespace lemma
