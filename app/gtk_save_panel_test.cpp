// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The save panel GTK draws (Qt's GTK platform theme, what GNOME-like desktops
// get), driven as a user would under Xvfb: the name typed without an extension
// over an existing .csv file. GTK asks about the name as typed; the file
// written is another, and the program asks about that one itself.
//
// GTK runs in this thread, inside Qt's event loop: every wait here keeps that
// loop turning (an xdotool run included), so the panel can map and answer
// while the test waits for it, and every wait has a limit and says what it
// waited for when it gives up.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "app_test_support.h"
#include "curl_global.h"

using lemma::test::u;
using Window = lemma::test::TestWindow;

namespace {

const QString PANEL_TITLE = u("CSVファイルに保存");

/// What went wrong while driving the panel, for the test to report.
QStringList problems;

/// Runs xdotool with `args`, keeping the event loop turning until it ends
/// (within 10 s). Returns its standard output, trimmed.
QString xdotool(const QStringList& args) {
    QProcess p;
    p.start(u("xdotool"), args);
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
        p.kill();
        p.waitForFinished();
        problems << u("xdotool %1 did not end within 10 s").arg(args.join(u' '));
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

/// The mapped window titled `title`, once there is one (within 20 s); empty
/// when none appeared. Unmapped windows do not count: GTK keeps a hidden
/// panel's window when it is shown again.
QString wait_for_mapped_window(const QString& title) {
    QString window;
    const bool mapped = QTest::qWaitFor(
        [&] {
            window =
                xdotool({u("search"), u("--onlyvisible"), u("--name"), title}).section(u'\n', 0, 0);
            return !window.isEmpty();
        },
        20000);
    if (!mapped) problems << u("no window titled %1 was mapped within 20 s").arg(title);
    return window;
}

/// Whether the window `window` is mapped now.
bool is_mapped(const QString& window) {
    const QStringList mapped =
        xdotool({u("search"), u("--onlyvisible"), u("--name"), PANEL_TITLE}).split(u'\n');
    return mapped.contains(window);
}

/// Presses `key` in the panel until the panel goes away (at most 5 times,
/// 3 s apart). GTK's name field lists the folder's matching names in a
/// pop-up a moment after the last key; while it is open, Return or Escape
/// only closes the pop-up.
bool press_until_panel_closes(const QString& window, const QString& key) {
    for (int tries = 0; tries < 5; ++tries) {
        xdotool({u("key"), key});
        if (QTest::qWaitFor([&] { return !is_mapped(window); }, 3000)) return true;
    }
    problems << u("the panel was still open after pressing %1 five times").arg(key);
    return false;
}

/// Replaces the name in the GTK panel with `name` and presses Return until
/// the panel closes.
bool type_into_gtk_panel(const QString& name) {
    const QString window = wait_for_mapped_window(PANEL_TITLE);
    if (window.isEmpty()) return false;
    xdotool({u("windowfocus"), u("--sync"), window});
    xdotool({u("key"), u("--clearmodifiers"), u("ctrl+a")});
    xdotool({u("type"), u("--delay"), u("30"), name});
    return press_until_panel_closes(window, u("Return"));
}

/// Closes the GTK panel with Escape, once it is shown.
bool close_gtk_panel() {
    const QString window = wait_for_mapped_window(PANEL_TITLE);
    if (window.isEmpty()) return false;
    xdotool({u("windowfocus"), u("--sync"), window});
    return press_until_panel_closes(window, u("Escape"));
}

std::string read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<unreadable>";
}

void write_file(const QString& path, const char* content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

}  // namespace

class GtkSavePanelTest : public QObject {
    Q_OBJECT

private slots:
    void name_without_extension_over_existing_csv_asks_first_data();
    void name_without_extension_over_existing_csv_asks_first();
};

void GtkSavePanelTest::name_without_extension_over_existing_csv_asks_first_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("replaced when the user agrees") << true;
    QTest::newRow("kept when not") << false;
}

void GtkSavePanelTest::name_without_extension_over_existing_csv_asks_first() {
    if (QGuiApplication::platformName() != u("xcb"))
        QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    QFETCH(bool, replace);
    problems.clear();
    Window w(lemma::PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.show();
    w.app->txt_in->setPlainText(u("кота"));
    w.app->batch_convert();
    QTemporaryDir dir;
    const QString existing = dir.filePath(u("out1.csv"));
    write_file(existing, "old");
    // When GTK has read the folder of the typed name, it completes the name
    // to what the folder's entries that begin with it have in common, and that
    // can happen after the last key (it does under load): with out1.csv alone,
    // the name would become out1.csv before Return. With a neighbour that
    // shares only "out1", the typed name stays as it is (and GTK lists both
    // in a pop-up, which the first Return may only close).
    const QString neighbour = dir.filePath(u("out10.csv"));
    write_file(neighbour, "neighbour");

    QPointer<QFileDialog> dialog;
    QString returned_by_panel;
    bool panel_found = false;
    bool panel_was_native = false;
    bool panel_shown_again = false;
    std::vector<lemma::test::ModalHandler> handlers{
        [&](QWidget* modal) {
            // Qt's dialog object stands for GTK's panel and is not shown itself.
            dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            panel_was_native = dialog->testAttribute(Qt::WA_DontShowOnScreen);
            panel_found = type_into_gtk_panel(dir.filePath(u("out1")));
        },
        [&](QWidget* modal) {
            if (dialog) returned_by_panel = dialog->selectedFiles().value(0);
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY2(box != nullptr && box->button(QMessageBox::Yes) != nullptr,
                     "expected the question whether to replace the file");
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        }};
    if (!replace) {
        // The panel again, to choose another name: closed with Escape.
        handlers.push_back([&](QWidget*) { panel_shown_again = close_gtk_panel(); });
    }
    // A window of GTK's own (say, its own overwrite question) is no modal
    // widget of Qt's: past the limit, Escape goes to every window of this
    // program that is mapped, so the save ends and the test says what was open.
    bool saving = true;
    QTimer rescue;
    rescue.setInterval(2000);
    QObject::connect(&rescue, &QTimer::timeout, &rescue, [&] {
        if (!saving) return;
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QStringList windows =
            xdotool({u("search"), u("--onlyvisible"), u("--pid"), pid}).split(u'\n');
        QStringList names;
        for (const QString& window : windows) {
            if (window.isEmpty()) continue;
            const QString name = xdotool({u("getwindowname"), window});
            names << (name.isEmpty() ? u("(untitled)") : name);
            xdotool({u("windowfocus"), u("--sync"), window});
            xdotool({u("key"), u("Escape")});
        }
        problems << u("the save had not ended after 40 s; Escape pressed in: %1")
                        .arg(names.join(u(", ")));
    });
    QTimer::singleShot(40000, &rescue, [&] { rescue.start(); });
    const auto seen = lemma::test::run_with_dialogs([&] { w.app->save_csv(); }, handlers, 20000);
    saving = false;
    rescue.stop();

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u("; "))));
    QVERIFY2(panel_found, "GTK's save panel did not appear (qt6-gtk-platformtheme?)");
    QVERIFY(panel_was_native);
    QCOMPARE(returned_by_panel, dir.filePath(u("out1")));
    QVERIFY(!seen.empty());
    QCOMPARE(seen[0].text, u("「out1.csv」は既に存在します。置き換えますか？"));
    if (replace) {
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[1].title, u("完了"));
        QVERIFY(read_file(existing).find("кота,кіт,1,OK") != std::string::npos);
    } else {
        QVERIFY(panel_shown_again);
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(read_file(existing), std::string("old"));
    }
    QCOMPARE(read_file(neighbour), std::string("neighbour"));
    QStringList entries =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.sort();
    QCOMPARE(entries, (QStringList{u("out1.csv"), u("out10.csv")}));
}

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    QApplication app(argc, argv);
    GtkSavePanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gtk_save_panel_test.moc"
