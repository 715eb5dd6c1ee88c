// Batch conversion against a loopback HTTPS dictionary, the CSV save with its
// dialogs, and the macOS shortcuts (with the macOS profile, on any platform).
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <utility>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "app_test_support.h"
#include "csv.h"
#include "curl_global.h"
#include "event_filter.h"
#include "https_server.h"
#include "lemma_app.h"
#include "qt_setup.h"

using lemma::LemmaApp;
using lemma::LemmaList;
using lemma::PlatformProfile;
using lemma::test::ModalHandler;
using lemma::test::run_with_dialogs;
using lemma::test::SeenDialog;
using lemma::test::u;
using Window = lemma::test::TestWindow;

namespace {

std::string read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll().toStdString();
}

void write_file(const QString& path, const std::string& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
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
void press_yes(QWidget* modal) {
    auto* question = qobject_cast<QMessageBox*>(modal);
    QVERIFY2(question != nullptr && question->button(QMessageBox::Yes) != nullptr,
             "expected the question whether to replace the file");
    question->button(QMessageBox::Yes)->click();
}

/// A finished run of three words: a homograph, a failure and a plain word.
void run_small_batch(Window& w) {
    w.fake->answers = {{"мила", {"мити", "мило"}}, {"кота", {"кіт"}}};
    w.app->txt_in->setPlainText(u("мила\nqwerty\nкота"));
    w.app->batch_convert();
    QCOMPARE(w.app->results.size(), std::size_t{3});
}

const std::string SMALL_BATCH_CSV = std::string("\xEF\xBB\xBF") +
                                    "input_form,lemmas,lemma_count,status,source\r\n"
                                    "мила,мити / мило,2,OK," +
                                    std::string(lemma::DICT_SITE) + "\r\n" + "qwerty,,0,未取得," +
                                    std::string(lemma::DICT_SITE) + "\r\n" + "кота,кіт,1,OK," +
                                    std::string(lemma::DICT_SITE) + "\r\n";

}  // namespace

class BatchTest : public QObject {
    Q_OBJECT

private slots:
    void batch_against_loopback_dictionary();
    void blank_box_changes_nothing();
    void lines_give_one_query_each_in_order();
    void second_run_replaces_table_and_results();
    void input_during_a_run_is_handled_after_it();
    void newest_row_is_in_view_during_a_run_and_stays_after();
    void paste_to_multiline_data();
    void paste_to_multiline();
    void paste_to_multiline_without_clipboard_text();
    void paste_to_multiline_shows_the_end();

    void save_without_results_shows_information_only();
    void save_dialog_is_left_to_the_platform_and_persists_nothing();
    void qt_texts_are_japanese_whatever_the_locale();
    void qt_catalogue_is_found_beside_the_program_or_missing();
    void save_writes_the_file_and_reports_its_path();
    void save_adds_the_default_extension();
    void save_cancelled_writes_and_shows_nothing();
    void save_over_an_existing_file_asks_first();
    void save_asks_before_replacing_the_file_the_suffix_names_data();
    void save_asks_before_replacing_the_file_the_suffix_names();
    void save_failure_data();
    void save_failure();
    void failed_write_leaves_the_old_file_whole();

    void shortcuts_on_mac_profile_data();
    void shortcuts_on_mac_profile();
    void paste_chord_in_batch_box_pastes_then_looks_up();
    void copy_chord_with_selection_copies_then_runs_copy_lemma();
    void return_chord_in_input_field_sends_one_request();
    void failed_focus_chord_ends_only_its_action();
    void no_shortcuts_on_other_platforms();
};

// ---------------------------------------------------------------- batch

void BatchTest::batch_against_loopback_dictionary() {
    lemma::test::HttpsServer server;
    lemma::test::serve_dictionary(server, {{"кота", {"КІТ"}}, {"мила", {"МИТИ", "МИЛО", "МИЛИЙ"}}});
    server.on_get("/missing/index.php",
                  [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();
    lemma::test::ClosedPort closed;

    lemma::LookupTarget dictionary{.base_url = server.base_url(),
                                   .ca_file = lemma::test::test_certs().ca};
    lemma::LookupTarget missing = dictionary;
    missing.base_url += "/missing";
    lemma::LookupTarget refused = dictionary;
    refused.base_url = "https://localhost:" + std::to_string(closed.port());
    auto lookup = [&](std::string_view word) {
        const auto& target = word == "пропало" ? missing : word == "закрито" ? refused : dictionary;
        return lemma::fetch_lemmas_from_dictionary(word, target);
    };

    Window w(PlatformProfile::other(), {}, lookup);
    w.app->txt_in->setPlainText(u("кота\nмила\nпропало\nзакрито\nкота\n"));
    std::string out;
    {
        lemma::test::StdoutCapture capture;
        const auto seen = run_with_dialogs([&] { w.app->batch_convert(); });
        out = capture.text();
        QCOMPARE(seen.size(), std::size_t{0});  // failures never raise a dialog in a run
    }
    QCOMPARE(w.column(0),
             (QStringList{u("кота"), u("мила"), u("пропало"), u("закрито"), u("кота")}));
    QCOMPARE(w.column(1),
             (QStringList{u("кіт"), u("мити / мило / милий"), QString(), QString(), u("кіт")}));
    QCOMPARE(w.column(2), (QStringList{"1", "3", "0", "0", "1"}));
    QCOMPARE(w.column(3), (QStringList{"OK", "OK", u("未取得"), u("未取得"), "OK"}));
    QCOMPARE(w.statuses_at_pause,
             (QStringList{u("処理 1/5 完了（成功 1）"), u("処理 2/5 完了（成功 2）"),
                          u("処理 3/5 完了（成功 2）"), u("処理 4/5 完了（成功 2）"),
                          u("処理 5/5 完了（成功 3）")}));
    QCOMPARE(w.pauses, std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(250)));
    QCOMPARE(w.app->status(), u("一括変換完了：5語（成功 3 / 失敗 2）"));
    QCOMPARE(lemma::test::lines_starting_with(out, "HTTP error: ").size(), std::size_t{2});

    QCOMPARE(w.app->results.size(), std::size_t{5});
    QCOMPARE(w.app->results[1].input_form, std::string("мила"));
    QCOMPARE(w.app->results[1].lemmas, (LemmaList{"мити", "мило", "милий"}));
    QCOMPARE(w.app->results[1].status, std::string("OK"));
    QCOMPARE(w.app->results[3].lemmas, LemmaList{});
    QCOMPARE(w.app->results[3].status, std::string("未取得"));
    // The repeated word was asked twice, once per line.
    int asked_for_kota = 0;
    for (const auto& r : server.requests()) asked_for_kota += r.swrd == "кота";
    QCOMPARE(asked_for_kota, 2);
}

void BatchTest::blank_box_changes_nothing() {
    Window w;
    run_small_batch(w);
    const QString status = w.app->status();
    w.app->txt_in->setPlainText(u("\n   \n\u3000\t\n"));
    const auto seen = run_with_dialogs([&] { w.app->batch_convert(); });
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("情報"));
    QCOMPARE(seen[0].text, u("入力欄に行ごとに単語を入れてください。"));
    QCOMPARE(seen[0].icon, QMessageBox::Information);
    QCOMPARE(w.app->tree->topLevelItemCount(), 3);
    QCOMPARE(w.app->results.size(), std::size_t{3});
    QCOMPARE(w.app->status(), status);
    QCOMPARE(w.fake->asked.size(), std::size_t{3});
}

void BatchTest::lines_give_one_query_each_in_order() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.app->txt_in->setPlainText(u("1. кота\n\nhello world"));
    QStringList status_before_first_lookup;
    w.fake->on_ask = [&](const std::string&) {
        if (status_before_first_lookup.isEmpty()) status_before_first_lookup << w.app->status();
    };
    w.app->batch_convert();
    QCOMPARE(w.fake->asked, (std::vector<std::string>{"кота", "hello"}));
    QCOMPARE(status_before_first_lookup, QStringList{u("一括変換中…（2語）")});
    QCOMPARE(w.app->status(), u("一括変換完了：2語（成功 1 / 失敗 1）"));
}

void BatchTest::second_run_replaces_table_and_results() {
    Window w;
    run_small_batch(w);
    w.app->txt_in->setPlainText(u("кота"));
    w.app->batch_convert();
    QCOMPARE(w.column(0), QStringList{u("кота")});
    QCOMPARE(w.app->results.size(), std::size_t{1});
    QCOMPARE(w.app->results[0].input_form, std::string("кота"));
}

void BatchTest::input_during_a_run_is_handled_after_it() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}, {"пса", {"пес"}}});
    w.show();
    QGuiApplication::clipboard()->setText(u("мила"));
    auto* paste = w.root->findChild<QPushButton*>("paste_multiline_button");
    QVERIFY(paste);
    QStringList box_during_run;
    w.fake->on_ask = [&](const std::string& word) {
        if (word == "кота") {
            // A real click of the window system, queued while the run goes on.
            QWindow* window = w.root->windowHandle();
            const QPointF local = paste->mapTo(w.root.get(), QPointF(paste->rect().center()));
            const QPointF global = w.root->mapToGlobal(local);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        }
        box_during_run << w.app->txt_in->toPlainText();
    };
    w.app->txt_in->setPlainText(u("кота\nпса"));
    w.app->batch_convert();
    // The second lookup ran after a redraw, yet the click had not acted.
    QCOMPARE(box_during_run, (QStringList{u("кота\nпса"), u("кота\nпса")}));
    QTRY_COMPARE(w.app->txt_in->toPlainText(), u("кота\nпса\nмила\n"));
}

void BatchTest::newest_row_is_in_view_during_a_run_and_stays_after() {
    Window w;
    w.show();
    QTreeWidget* tree = w.app->tree;
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << u("слово%1").arg(i);
    w.app->txt_in->setPlainText(lines.join(u'\n'));
    // Seen at each lookup, after the window redrew the rows so far.
    QStringList out_of_view;
    w.fake->on_ask = [&](const std::string&) {
        const int rows = tree->topLevelItemCount();
        if (rows == 0) return;
        const QRect newest = tree->visualItemRect(tree->topLevelItem(rows - 1));
        if (!tree->viewport()->rect().contains(newest.topLeft()) ||
            !tree->viewport()->rect().contains(newest.bottomLeft()))
            out_of_view << QString::number(rows);
    };
    w.app->batch_convert();
    QCOMPARE(out_of_view, QStringList{});
    QVERIFY(tree->verticalScrollBar()->maximum() > 0);  // more rows than the view shows

    // After the run the table stays where it is: the last row, still, and
    // where the user scrolls it, there, whatever fits follow.
    QCOMPARE(tree->verticalScrollBar()->value(), tree->verticalScrollBar()->maximum());
    tree->verticalScrollBar()->setValue(3);
    w.app->_on_configure();
    QTRY_VERIFY(!w.app->_resize_pending);
    QTest::qWait(50);
    QCOMPARE(tree->verticalScrollBar()->value(), 3);
}

void BatchTest::paste_to_multiline_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("dialog");

    QTest::newRow("empty box: no empty first line")
        << QString() << u("пес") << u("пес\n") << QString();
    QTest::newRow("box without final line end")
        << u("кіт") << u("пес") << u("кіт\nпес\n") << QString();
    QTest::newRow("box with final line end")
        << u("кіт\n") << u("пес") << u("кіт\nпес\n") << QString();
    QTest::newRow("one word of a multi-line clipboard")
        << u("кіт\n") << u("Hello\nпес кіт\nмиша") << u("кіт\nпес\n") << QString();
    QTest::newRow("no word in clipboard") << u("кіт") << u("  \u3000 ") << u("кіт")
                                          << u("警告|クリップボードに有効な単語がありません。");
}

void BatchTest::paste_to_multiline() {
    QFETCH(QString, box);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    QFETCH(QString, dialog);
    Window w;
    w.app->txt_in->setPlainText(box);
    QGuiApplication::clipboard()->setText(clipboard);
    const auto seen = run_with_dialogs([&] { w.app->paste_to_multiline(); });
    QCOMPARE(w.app->txt_in->toPlainText(), after);
    QStringList dialogs;
    for (const auto& d : seen) dialogs << d.title + u("|") + d.text;
    QCOMPARE(dialogs, dialog.isEmpty() ? QStringList{} : QStringList{dialog});
}

void BatchTest::paste_to_multiline_without_clipboard_text() {
    Window w;
    w.app->txt_in->setPlainText(u("кіт"));
    QGuiApplication::clipboard()->clear();
    const auto seen = run_with_dialogs([&] { w.app->paste_to_multiline(); });
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("エラー"));
    QCOMPARE(seen[0].text, u("クリップボードから取得できません。"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(w.app->txt_in->toPlainText(), u("кіт"));
}

void BatchTest::paste_to_multiline_shows_the_end() {
    Window w;
    w.show();
    QStringList lines;
    for (int i = 1; i <= 60; ++i) lines << u("слово%1").arg(i);
    w.app->txt_in->setPlainText(lines.join(u'\n'));  // the user's text cursor on line 1
    QCOMPARE(w.app->txt_in->textCursor().position(), 0);
    QGuiApplication::clipboard()->setText(u("пес"));
    w.app->paste_to_multiline();
    QVERIFY(w.app->txt_in->toPlainText().endsWith(u("слово60\nпес\n")));
    QTRY_COMPARE(w.app->txt_in->verticalScrollBar()->value(),
                 w.app->txt_in->verticalScrollBar()->maximum());
    QVERIFY(w.app->txt_in->verticalScrollBar()->maximum() > 0);
    // The pasted word's line is in view.
    QTextCursor pasted(w.app->txt_in->document());
    pasted.movePosition(QTextCursor::End);
    pasted.movePosition(QTextCursor::PreviousBlock);
    QVERIFY(w.app->txt_in->viewport()->rect().contains(w.app->txt_in->cursorRect(pasted)));
    QCOMPARE(w.app->txt_in->textCursor().position(), 0);
}

// ---------------------------------------------------------------- CSV save

void BatchTest::save_without_results_shows_information_only() {
    Window w;
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); });
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("情報"));
    QCOMPARE(seen[0].text, u("保存する結果がありません。一括変換を実行してください。"));
    QCOMPARE(seen[0].icon, QMessageBox::Information);
}

void BatchTest::save_dialog_is_left_to_the_platform_and_persists_nothing() {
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

void BatchTest::qt_texts_are_japanese_whatever_the_locale() {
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

void BatchTest::qt_catalogue_is_found_beside_the_program_or_missing() {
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

void BatchTest::save_writes_the_file_and_reports_its_path() {
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    SaveDialogAnswer answer{.path = dir.filePath("out.csv")};
    const QString day_before = QDateTime::currentDateTime().toString("yyyyMMdd");
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});

    QCOMPARE(answer.title, u("CSVファイルに保存"));
    QVERIFY2(QRegularExpression("^results_lemmas_\\d{8}_\\d{6}\\.csv$")
                 .match(answer.proposed)
                 .hasMatch(),
             qPrintable(answer.proposed));
    QVERIFY(answer.proposed.mid(15, 8) >= day_before);
    // The default extension is added by the program itself (see
    // save_asks_before_replacing_the_file_the_suffix_names): no panel is told.
    QCOMPARE(answer.suffix, QString());
    QCOMPARE(answer.filters, (QStringList{u("CSV files (*.csv)"), u("All files (*.*)")}));
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("完了"));
    QCOMPARE(seen[0].text, u("CSV を保存しました：\n") + answer.path);
    QCOMPARE(seen[0].icon, QMessageBox::Information);
    QCOMPARE(read_file(answer.path), SMALL_BATCH_CSV);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});  // no temporary left
}

void BatchTest::save_adds_the_default_extension() {
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    SaveDialogAnswer answer{.path = dir.filePath("no_extension")};
    run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});
    QCOMPARE(read_file(dir.filePath("no_extension.csv")), SMALL_BATCH_CSV);
}

void BatchTest::save_cancelled_writes_and_shows_nothing() {
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    const QString previous_cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));  // where the dialog starts
    SaveDialogAnswer answer{.cancel = true};
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});
    QVERIFY(QDir::setCurrent(previous_cwd));
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void BatchTest::save_over_an_existing_file_asks_first() {
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    const QString path = dir.filePath("existing.csv");
    write_file(path, "old");
    SaveDialogAnswer answer{.path = path};
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler(), press_yes});
    QCOMPARE(seen.size(), std::size_t{2});
    QVERIFY2(seen[0].text.contains("existing.csv"), qPrintable(seen[0].text));
    QCOMPARE(seen[1].title, u("完了"));
    QCOMPARE(read_file(path), SMALL_BATCH_CSV);
}

void BatchTest::save_asks_before_replacing_the_file_the_suffix_names_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("replaced when the user agrees") << true;
    QTest::newRow("kept, and the panel again, when not") << false;
}

void BatchTest::save_asks_before_replacing_the_file_the_suffix_names() {
    // A panel asks about the name it returns; GTK's returns "out1", and the
    // file written is "out1.csv". Qt's widget dialog, used here, returns the
    // name as typed in the same way once it is told no default suffix.
    QFETCH(bool, replace);
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    const QString existing = dir.filePath("out1.csv");
    write_file(existing, "old");
    SaveDialogAnswer answer{.path = dir.filePath("out1")};
    SaveDialogAnswer again{.cancel = true};
    bool yes_no_no_default = false;
    std::vector<ModalHandler> handlers{
        answer.handler(),
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY2(box != nullptr && box->button(QMessageBox::Yes) != nullptr,
                     "expected the question whether to replace the file");
            yes_no_no_default = box->buttons().size() == 2 &&
                                box->button(QMessageBox::Yes) != nullptr &&
                                box->defaultButton() == box->button(QMessageBox::No);
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        },
    };
    if (!replace) handlers.push_back(again.handler());  // else "完了", closed as usual
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, handlers);
    QVERIFY(!seen.empty());
    QCOMPARE(seen[0].title, u("CSVファイルに保存"));
    QCOMPARE(seen[0].text, u("「out1.csv」は既に存在します。置き換えますか？"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QVERIFY(yes_no_no_default);
    if (replace) {
        QCOMPARE(seen.size(), std::size_t{2});  // one question, then "完了"
        QCOMPARE(seen[1].title, u("完了"));
        QCOMPARE(read_file(existing), SMALL_BATCH_CSV);
    } else {
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(again.proposed, u("out1.csv"));
        QCOMPARE(read_file(existing), std::string("old"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out1.csv"});
}

void BatchTest::save_failure_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Root may write almost anywhere, so the failures come from the system itself.
    QTest::newRow("a full device") << "full" << u("No space left on device");
    QTest::newRow("folder that takes no files") << "proc" << QString();
}

void BatchTest::save_failure() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
#ifndef Q_OS_LINUX
    QSKIP("needs Linux's /dev/full and /proc");
#else
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    // The dialog adds ".csv" to a name without one, so the device is chosen
    // through a link that has the extension.
    const QString path = kind == "full" ? dir.filePath("full.csv") : u("/proc/uk-lemma-test.csv");
    if (kind == "full") QVERIFY(QFile::link("/dev/full", path));
    SaveDialogAnswer answer{.path = path};
    std::vector<ModalHandler> handlers{answer.handler()};
    if (QFileInfo::exists(path)) handlers.push_back(press_yes);  // "replace it?"
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, handlers);
    QVERIFY(!seen.empty());
    const SeenDialog& last = seen.back();
    QCOMPARE(last.title, u("エラー"));
    QCOMPARE(last.icon, QMessageBox::Critical);
    QVERIFY2(last.text.startsWith(u("保存に失敗しました：")), qPrintable(last.text));
    QVERIFY2(last.text.size() > u("保存に失敗しました：").size(),
             "the system's description follows");
    if (!reason.isEmpty()) QVERIFY2(last.text.contains(reason), qPrintable(last.text));
    QCOMPARE(w.app->results.size(), std::size_t{3});
    // The device is still the device: nothing was renamed over it.
    QVERIFY(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
    if (kind == "full") QVERIFY(QFileInfo(path).isSymLink());
#endif
}

void BatchTest::failed_write_leaves_the_old_file_whole() {
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit (RLIMIT_FSIZE)");
#else
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.csv");
    const std::string previous = "the user's earlier results\r\n";
    write_file(path, previous);

    // A file size limit makes the write fail partway, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveDialogAnswer answer{.path = path};
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler(), press_yes});
    setrlimit(RLIMIT_FSIZE, &old_limit);

    QCOMPARE(seen.back().title, u("エラー"));
    QVERIFY2(seen.back().text.startsWith(u("保存に失敗しました：")), qPrintable(seen.back().text));
    QCOMPARE(read_file(path), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"results.csv"});
    QCOMPARE(w.app->results.size(), std::size_t{3});
#endif
}

// ---------------------------------------------------------------- shortcuts

namespace {

QWidget* focus_target(Window& w, const QString& name) {
    if (name == "entry") return w.app->entry;
    if (name == "out_entry") return w.app->out_entry;
    if (name == "txt_in") return w.app->txt_in;
    if (name == "tree") return w.app->tree;
    return w.root->findChild<QPushButton*>(name);
}

}  // namespace

void BatchTest::shortcuts_on_mac_profile_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expect");

    const QStringList everywhere{"entry", "out_entry", "txt_in", "tree", "batch_button"};
    for (const QString& focus : everywhere) {
        const QByteArray f = focus.toUtf8();
        QTest::newRow(("⌘L from " + f).constData()) << focus << int(Qt::Key_L) << "focus entry";
        QTest::newRow(("⌘S from " + f).constData())
            << focus << int(Qt::Key_S) << "save information";
        QTest::newRow(("⌘B from " + f).constData()) << focus << int(Qt::Key_B) << "batch";
        if (focus != "entry")
            QTest::newRow(("⌘↩ from " + f).constData())
                << focus << int(Qt::Key_Return) << "one lookup";
    }
    QTest::newRow("⌘C from the table") << "tree" << int(Qt::Key_C) << "copy lemma";
    QTest::newRow("⌘V from a button") << "copy_button" << int(Qt::Key_V) << "paste and look up";
}

void BatchTest::shortcuts_on_mac_profile() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, expect);

    Window w(PlatformProfile::mac(), {{"кота", {"кіт"}}, {"пса", {"пес"}}});
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->txt_in->setPlainText(u("пса"));
    w.app->set_var_out(u("кіт"));
    QGuiApplication::clipboard()->setText(u("пса"));
    QWidget* target = focus_target(w, focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    const auto seen =
        run_with_dialogs([&] { QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier); });

    if (expect == "focus entry") {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
        QCOMPARE(w.fake->asked.size(), std::size_t{0});
        // Only the focus moves: the next key press adds to the text.
        QVERIFY(!w.app->entry->hasSelectedText());
        QTest::keyClick(w.app->entry, Qt::Key_X);
        QCOMPARE(w.app->var_in(), u("котаx"));
    } else if (expect == "save information") {
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(seen[0].text, u("保存する結果がありません。一括変換を実行してください。"));
    } else if (expect == "batch") {
        QCOMPARE(w.fake->asked, std::vector<std::string>{"пса"});
        QCOMPARE(w.app->results.size(), std::size_t{1});
    } else if (expect == "one lookup") {
        QCOMPARE(w.fake->asked, std::vector<std::string>{"кота"});
    } else if (expect == "copy lemma") {
        QCOMPARE(QGuiApplication::clipboard()->text(), u("кіт"));
    } else if (expect == "paste and look up") {
        QCOMPARE(w.app->var_in(), u("пса"));
        QCOMPARE(w.fake->asked, std::vector<std::string>{"пса"});
        QCOMPARE(w.app->var_out(), u("пес"));
    } else {
        QFAIL("unknown expectation");
    }
    // Shift with the letter is a different chord and is not bound.
    if (key != Qt::Key_Return && key != Qt::Key_C && key != Qt::Key_V) {
        const std::size_t asked = w.fake->asked.size();
        w.root->activateWindow();  // a closed dialog leaves no active window offscreen
        target->setFocus();
        const auto more = run_with_dialogs([&] {
            QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
        });
        QCOMPARE(more.size(), std::size_t{0});
        QCOMPARE(w.fake->asked.size(), asked);
    }
}

void BatchTest::paste_chord_in_batch_box_pastes_then_looks_up() {
    Window w(PlatformProfile::mac(), {{"пса", {"пес"}}});
    w.show();
    w.app->txt_in->setPlainText(u("кота\n"));
    w.app->txt_in->moveCursor(QTextCursor::End);
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    QGuiApplication::clipboard()->setText(u("1. пса"));
    QTest::keyClick(w.app->txt_in, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.app->txt_in->toPlainText(), u("кота\n1. пса"));  // the box's own paste first
    QCOMPARE(w.app->var_in(), u("пса"));                        // then the lookup
    QCOMPARE(w.fake->asked, std::vector<std::string>{"пса"});
    QCOMPARE(w.app->var_out(), u("пес"));
}

void BatchTest::copy_chord_with_selection_copies_then_runs_copy_lemma() {
    Window w(PlatformProfile::mac());
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
    w.app->entry->selectAll();
    QGuiApplication::clipboard()->setText(u("before"));

    // With an empty output field: the field copies its selection, then the
    // copy action warns that there is nothing to copy.
    auto seen =
        run_with_dialogs([&] { QTest::keyClick(w.app->entry, Qt::Key_C, Qt::ControlModifier); });
    QCOMPARE(QGuiApplication::clipboard()->text(), u("кота"));
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].text, u("コピーする原形がありません。"));

    // With a lemma shown, the lemma ends up on the clipboard.
    w.app->set_var_out(u("кіт"));
    w.root->activateWindow();
    w.app->entry->setFocus();
    w.app->entry->selectAll();
    seen = run_with_dialogs([&] { QTest::keyClick(w.app->entry, Qt::Key_C, Qt::ControlModifier); });
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(QGuiApplication::clipboard()->text(), u("кіт"));
}

void BatchTest::return_chord_in_input_field_sends_one_request() {
    Window w(PlatformProfile::mac(), {{"кота", {"кіт"}}});
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
    QTest::keyClick(w.app->entry, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w.fake->asked, std::vector<std::string>{"кота"});
    QCOMPARE(w.app->var_out(), u("кіт"));
}

void BatchTest::failed_focus_chord_ends_only_its_action() {
    Window w(PlatformProfile::mac());
    w.show();
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    // Moving the focus runs the field's own code, which fails once here.
    bool fail = true;
    lemma::EventFilter failing_focus(nullptr, [&](QObject*, QEvent* event) {
        if (event->type() == QEvent::FocusIn && std::exchange(fail, false))
            throw std::runtime_error("focus could not move");
        return false;
    });
    w.app->entry->installEventFilter(&failing_focus);
    std::string err;
    {
        lemma::test::StdoutCapture capture(2);
        QTest::keyClick(w.app->txt_in, Qt::Key_L, Qt::ControlModifier);
        err = capture.text();
    }
    QVERIFY2(err.find("focus_entry: focus could not move") != std::string::npos, err.c_str());
    // The window goes on: the next chord works.
    w.root->activateWindow();
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    QTest::keyClick(w.app->txt_in, Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->entry));
    w.app->entry->removeEventFilter(&failing_focus);
}

void BatchTest::no_shortcuts_on_other_platforms() {
    Window w(PlatformProfile::other(), {{"кота", {"кіт"}}, {"пса", {"пес"}}});
    w.show();
    w.app->set_var_in(u("кота"));
    w.app->txt_in->setPlainText(u("пса"));
    w.app->txt_in->moveCursor(QTextCursor::End);
    w.app->txt_in->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    QGuiApplication::clipboard()->setText(u("x"));
    const auto seen = run_with_dialogs([&] {
        for (const auto key : {Qt::Key_L, Qt::Key_B, Qt::Key_S, Qt::Key_Return, Qt::Key_V})
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
    });
    QCOMPARE(seen.size(), std::size_t{0});
    QCOMPARE(w.fake->asked.size(), std::size_t{0});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.app->txt_in));
    QCOMPARE(w.app->txt_in->toPlainText(), u("псаx"));  // only the box's own paste
    QVERIFY(w.app->results.empty());
}

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    QApplication app(argc, argv);
    lemma::keep_qt_settings_out_of_files();
    BatchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "batch_test.moc"
