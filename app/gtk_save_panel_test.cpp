// The save panel GTK draws (Qt's GTK platform theme, what GNOME-like desktops
// get), driven as a user would under Xvfb: the name typed without an extension
// over an existing .csv file. GTK asks about the name as typed; the file
// written is another, and the program asks about that one itself.
#include <QDir>
#include <QElapsedTimer>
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

/// Runs xdotool with `args`; its standard output, trimmed.
QString xdotool(const QStringList& args) {
    QProcess p;
    p.start(u("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

/// Types `name` into the GTK panel titled `title` and presses Return, once the
/// panel is on the screen (within 10 s). Returns whether it was found.
bool type_into_gtk_panel(const QString& title, const QString& name) {
    QElapsedTimer clock;
    clock.start();
    QString window;
    while (window.isEmpty() && clock.elapsed() < 10000) {
        window = xdotool({u("search"), u("--name"), title}).section(u'\n', 0, 0);
        if (window.isEmpty()) QTest::qWait(100);
    }
    if (window.isEmpty()) return false;
    QTest::qWait(300);  // the panel takes its name field's focus as it maps
    xdotool({u("windowfocus"), u("--sync"), window});
    xdotool({u("key"), u("--clearmodifiers"), u("ctrl+a")});
    xdotool({u("type"), u("--delay"), u("30"), name});
    QTest::qWait(200);
    xdotool({u("key"), u("Return")});
    return true;
}

std::string read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<unreadable>";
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
    Window w(lemma::PlatformProfile::other(), {{"кота", {"кіт"}}});
    w.show();
    w.app->txt_in->setPlainText(u("кота"));
    w.app->batch_convert();
    QTemporaryDir dir;
    const QString existing = dir.filePath(u("out1.csv"));
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

    bool panel_found = false;
    bool panel_was_native = false;
    std::vector<lemma::test::ModalHandler> handlers{
        [&](QWidget* modal) {
            // Qt's dialog object stands for GTK's panel and is not shown itself.
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            panel_was_native = dialog->testAttribute(Qt::WA_DontShowOnScreen);
            panel_found = type_into_gtk_panel(u("CSVファイルに保存"), dir.filePath(u("out1")));
        },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY2(box != nullptr && box->button(QMessageBox::Yes) != nullptr,
                     "expected the question whether to replace the file");
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        }};
    if (!replace) {
        // The panel again, to choose another name: closed with Escape.
        handlers.push_back([](QWidget*) {
            if (!xdotool({u("search"), u("--sync"), u("--name"), u("CSVファイルに保存")}).isEmpty())
                xdotool({u("key"), u("Escape")});
        });
    }
    const auto seen = lemma::test::run_with_dialogs([&] { w.app->save_csv(); }, handlers, 20000);
    QVERIFY2(panel_found, "GTK's save panel did not appear (qt6-gtk-platformtheme?)");
    QVERIFY(panel_was_native);
    QVERIFY(!seen.empty());
    QCOMPARE(seen[0].text, u("「out1.csv」は既に存在します。置き換えますか？"));
    if (replace) {
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[1].title, u("完了"));
        QVERIFY(read_file(existing).find("кота,кіт,1,OK") != std::string::npos);
    } else {
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(read_file(existing), std::string("old"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u("out1.csv")});
}

int main(int argc, char** argv) {
    const lemma::CurlGlobal curl;
    QApplication app(argc, argv);
    GtkSavePanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gtk_save_panel_test.moc"
