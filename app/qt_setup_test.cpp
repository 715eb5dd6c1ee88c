// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// What the program asks of Qt itself: Qt's own texts in Japanese from the
// catalogue wherever it is found, and no state of Qt's dialogs left behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <memory>

#include "app_test_support.h"

#include "qt_setup.h"

using lemma::test::run_small_batch;
using lemma::test::run_with_dialogs;
using lemma::test::SaveDialogAnswer;
using lemma::test::u;
using Window = lemma::test::TestWindow;

class QtSetupTest : public QObject {
    Q_OBJECT

private slots:
    void save_dialog_is_left_to_the_platform_and_persists_nothing();
    void qt_texts_are_japanese_whatever_the_locale();
    void qt_catalogue_is_found_beside_the_program_or_missing();
};

void QtSetupTest::save_dialog_is_left_to_the_platform_and_persists_nothing() {
    Window w;
    run_small_batch(w);
    const QString qt_project =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(u("QtProject.conf"));
    QFile::remove(qt_project);
    QTemporaryDir dir;
    SaveDialogAnswer answer{.path = dir.filePath("out.csv")};
    run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});
    QVERIFY(QFileInfo::exists(answer.path));
    // Qt offers its own dialog only where the platform has none (as here).
    QVERIFY(!answer.widget_dialog_forced);
    // What Qt's dialog remembers went into no file: not the user's settings.
    QVERIFY2(!QFileInfo::exists(qt_project), qPrintable(qt_project));
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // Where Qt's settings are files (Windows and macOS keep them in the
    // registry and the preferences, out of the program's reach), Qt's dialog
    // wrote into none and reads nothing back.
    const QSettings settings(QSettings::UserScope, u("QtProject"));
    QVERIFY2(!QFileInfo::exists(settings.fileName()), qPrintable(settings.fileName()));
    QCOMPARE(settings.childGroups(), QStringList{});
#endif
}

void QtSetupTest::qt_texts_are_japanese_whatever_the_locale() {
    // The tests run under whatever locale the machine has (LANG=C here).
    QTranslator* translator = lemma::install_qt_translations(*QCoreApplication::instance());
    QVERIFY2(translator != nullptr,
             "qtbase_ja.qm in Qt's translations folder (qt6-translations-l10n)");
    Window w;
    run_small_batch(w);
    SaveDialogAnswer answer{.cancel = true};
    run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});
    const std::unique_ptr<QMenu> menu(w.app->entry->createStandardContextMenu());
    QStringList menu_texts;
    for (const QAction* action : menu->actions()) menu_texts << action->text();
    // Which of Qt's texts its catalogue translates is Qt's business, and Qt
    // renames some between versions faster than the catalogue follows (Qt
    // 6.11's "&Look in:" and "Files of &type:" have no Japanese yet). So:
    // whatever the dialog shows in English, the catalogue has no translation
    // for; and the texts that every Qt from 6.4 on translates are Japanese.
    const QRegularExpression japanese(u("[\\p{Hiragana}\\p{Katakana}\\p{Han}]"));
    QStringList english_though_translated;
    for (const QString& text : answer.texts) {
        const QByteArray source = text.toUtf8();
        if (!text.contains(japanese) &&
            !translator->translate("QFileDialog", source.constData()).isEmpty())
            english_though_translated << text;
    }
    QCoreApplication::removeTranslator(translator);
    delete translator;

    const QString dialog = answer.texts.join(u'|');
    QVERIFY2(english_though_translated.isEmpty(), qPrintable(english_though_translated.join(u'|')));
    for (const char* text : {"ファイル名", "保存", "キャンセル"})
        QVERIFY2(dialog.contains(u(text)), qPrintable(dialog));
    const QString menu_joined = menu_texts.join(u'|');
    for (const char* text : {"元に戻す", "切り取り", "コピー", "貼り付け", "すべてを選択"})
        QVERIFY2(menu_joined.contains(u(text)), qPrintable(menu_joined));
    QVERIFY2(!dialog.contains(u("Cancel")), qPrintable(dialog));
}

void QtSetupTest::qt_catalogue_is_found_beside_the_program_or_missing() {
    // The second folder is where a Windows zip keeps it, beside the program.
    const QStringList folders = lemma::qt_translation_folders();
    QCOMPARE(folders.value(0), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QCOMPARE(folders.value(1),
             QDir(QCoreApplication::applicationDirPath()).filePath(u("translations")));

    QTemporaryDir empty;
    QTemporaryDir beside;
    QVERIFY(QFile::copy(QDir(folders.value(0)).filePath(u("qtbase_ja.qm")),
                        beside.filePath(u("qtbase_ja.qm"))));
    const QString missing = empty.filePath(u("no such folder"));
    QTranslator* translator = lemma::install_qt_translations(
        *QCoreApplication::instance(), {missing, empty.path(), beside.path()});
    QVERIFY(translator != nullptr);
    QCOMPARE(QDir(translator->filePath()).absolutePath(),
             QDir(beside.filePath(u("qtbase_ja.qm"))).absolutePath());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u("キャンセル"));
    QCoreApplication::removeTranslator(translator);
    delete translator;

    // No catalogue anywhere: nothing installed, Qt's texts stay English.
    QCOMPARE(lemma::install_qt_translations(*QCoreApplication::instance(), {missing, empty.path()}),
             nullptr);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u("Cancel"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    lemma::keep_qt_settings_out_of_files();
    QtSetupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_setup_test.moc"
