// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Saving: the window's save action with its panel, its questions and its
// messages, and writing a file where the target or the folder is unusual (a
// device, a pipe without a reader or whose reader goes away, a folder that
// takes no new file, a write that fails partway, a symbolic link that leads
// nowhere, a folder at the chosen name).
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <thread>

#include "app_test_support.h"
#include "qt_setup.h"
#include "save_file.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

using lemma::test::ModalHandler;
using lemma::test::press_yes;
using lemma::test::run_small_batch;
using lemma::test::run_with_dialogs;
using lemma::test::SaveDialogAnswer;
using lemma::test::SeenDialog;
using lemma::test::SMALL_BATCH_CSV;
using lemma::test::u;
using Window = lemma::test::TestWindow;
using namespace Qt::StringLiterals;

namespace {

// Reads the whole file back for comparison with expected content. A file that cannot be opened
// gives the marker "<unreadable>", so a comparison fails and prints that marker instead of
// stopping the test.
std::string file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll().toStdString();
}

// Creates or truncates the file and gives it the bytes. QVERIFY inside a void helper returns only
// from the helper, so the calling test goes on after a failed open and fails later when it
// compares contents.
void put_file(const QString& path, const std::string& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Must equal, character for character, the note that write_whole_file appends after the system's
// description. in_place_fallback checks that an error ends with it, so a change to either string
// needs the same change to the other.
const QString OVERWRITTEN_NOTE = u"（元のファイルは上書きされ、書きかけの内容が残っています）"_s;

#ifdef Q_OS_UNIX
// Unlike file_bytes, a file that cannot be opened reads as an empty array rather than as a marker.
QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Checks the count that write returns as well as the open, so a short write fails the test at
// once.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

/// Makes `dir` refuse new entries while its files stay writable, for the
/// object's life. Root is not held back by permissions, so for root the
/// folder is made immutable instead.
class FolderTakingNoNewFiles {
public:
    // Without root, mode 0555 takes write permission off the folder: creating a temporary file
    // beside the target fails, while an existing file keeps its own mode and stays writable. For
    // root on Linux the immutable flag is set instead. Elsewhere for root, ok_ stays false and the
    // caller skips.
    explicit FolderTakingNoNewFiles(const QString& dir) : path_(QFile::encodeName(dir)) {
        // The same effective user check in the destructor picks the same method, so it undoes
        // exactly what was done here.
        if (::geteuid() != 0) {
            ok_ = ::chmod(path_.constData(), 0555) == 0;
            return;
        }
#ifdef Q_OS_LINUX
        // The descriptor stays open for the object's life so the destructor can clear the flag
        // through it.
        fd_ = ::open(path_.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // Read, change, write back: only the immutable bit is added and the folder's other
        // attribute flags are kept.
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
#endif
    }
    // Gives write permission back with mode 0755 whether or not the chmod succeeded, so
    // QTemporaryDir can remove the folder's contents afterwards.
    ~FolderTakingNoNewFiles() {
        if (::geteuid() != 0) {
            ::chmod(path_.constData(), 0755);
            return;
        }
#ifdef Q_OS_LINUX
        // The open failed, so there is no flag to clear and no descriptor to close.
        if (fd_ < 0) return;
        int flags = 0;
        // The flag is cleared only when setting it succeeded.
        if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd_);
#endif
    }
    // A copy would undo the change a second time and close the same descriptor twice.
    FolderTakingNoNewFiles(const FolderTakingNoNewFiles&) = delete;
    FolderTakingNoNewFiles& operator=(const FolderTakingNoNewFiles&) = delete;

    // Callers skip the row when this is false, rather than testing a folder that still takes new
    // files.
    bool ok() const { return ok_; }

private:
    // The folder's name in the local 8-bit encoding, as chmod and open take it.
    QByteArray path_;
    // -1 until the root path opens the folder; stays -1 for a non-root user.
    int fd_ = -1;
    // True only when chmod, or setting the immutable flag, succeeded.
    bool ok_ = false;
};

/// Lets files grow to `bytes` at most for the object's life, so a write fails
/// partway, as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first because a write past RLIMIT_FSIZE would otherwise end the process.
    // Ignored, a write that crosses the limit writes up to it and returns a short count, and the
    // next write fails with EFBIG, which is the path write_all takes.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered and the hard limit is kept. That lets the destructor
        // raise the soft limit back without privilege.
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Puts back the whole limit saved at construction.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // True when the lower limit was set.
    bool ok() const { return ok_; }

private:
    // Zeroed until getrlimit fills it with the limit in force before.
    rlimit old_{};
    bool ok_ = false;
};
#endif

/// Makes an entry of `kind` named `name` in `dir`; returns its path.
QString make_entry(const QTemporaryDir& dir, const QString& name, const QString& kind) {
    // A kind that matches no branch, such as "none", creates nothing and still returns the path.
    // save_target_counts_every_entry relies on that for its Free row. Failures to create an entry
    // are not reported here; the callers' checks catch them.
    const QString path = dir.filePath(name);
    if (kind == u"file"_s) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write("old");
    } else if (kind == u"folder"_s) {
        QDir(dir.path()).mkdir(name);
    } else if (kind == u"link to nowhere"_s) {
        // The link points at "nowhere" in the same folder, a name that is never created, so the
        // link leads nowhere.
        QFile::link(dir.filePath(u"nowhere"_s), path);
    } else if (kind == u"link loop"_s) {
        // A link that names itself: resolving it loops, so QFileInfo treats it as not existing.
        QFile::link(path, path);
    } else if (kind == u"link to a file"_s) {
        // Recurses to make a file named "target" in the same folder. An entry called "target"
        // therefore cannot be made this way.
        QFile::link(make_entry(dir, u"target"_s, u"file"_s), path);
    } else if (kind == u"link to a folder"_s) {
        QFile::link(make_entry(dir, u"target"_s, u"folder"_s), path);
#ifdef Q_OS_UNIX
    } else if (kind == u"pipe"_s) {
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
#endif
    }
    // Returned whether or not the entry was actually created.
    return path;
}

/// Answers Qt's widget save dialog: types the absolute `path` and accepts,
/// or cancels when `path` is empty; records the name the dialog proposed.
lemma::test::ModalHandler answer_save_dialog(const QString& path, QString* proposed = nullptr) {
    // Captures the path by value and the pointer as it is. The QString that `proposed` points at
    // must outlive the run of dialogs.
    return [path, proposed](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        // "fileNameEdit" is the name of the line edit inside Qt's widget dialog. This works only
        // when that dialog is shown, not a native panel.
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(name != nullptr);
        // Read before the typed path replaces it, so this is the name the program proposed.
        if (proposed != nullptr) *proposed = name->text();
        if (path.isEmpty()) {
            // Cancelling is direct, so the dialog ends with a rejection as the user's Cancel
            // would.
            dialog->reject();
            return;
        }
        name->setText(path);
        // Queued, so accept runs once control is back in the dialog's event loop and not inside
        // this handler.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

/// A window whose last run gave one row, ready to be saved.
void run_one_word(lemma::test::TestWindow& w) {
    // The fake's one answer makes the single input word give a single row.
    // save_asks_about_any_entry_at_the_name later looks for "кота,кіт,1,OK" in the saved file.
    w.fake->answers = {{"кота", {"кіт"}}};
    w.app->txt_in->setPlainText(u"кота"_s);
    w.app->batch_convert();
    // Without a row, save_csv only shows its information box and never opens the panel.
    QCOMPARE(w.app->results.size(), std::size_t{1});
}

}  // namespace

// QTest::qExec runs the private slots in declaration order. Each slot ending in _data fills the
// rows for the slot of the same name without that suffix.
class SaveFileTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test slot.
    void initTestCase();
    void pipe_without_reader_fails_at_once();
    void reader_going_away_is_an_error();
    void in_place_fallback_data();
    void in_place_fallback();

    void save_without_results_shows_information_only();
    void save_writes_the_file_and_reports_its_path();
    void save_adds_the_default_extension();
    void save_cancelled_writes_and_shows_nothing();
    void save_over_an_existing_file_asks_first();
    void save_asks_before_replacing_the_file_the_suffix_names_data();
    void save_asks_before_replacing_the_file_the_suffix_names();
    void save_failure_data();
    void save_failure();
    void failed_write_leaves_the_old_file_whole();
    void save_target_counts_every_entry_data();
    void save_target_counts_every_entry();
    void save_asks_about_any_entry_at_the_name_data();
    void save_asks_about_any_entry_at_the_name();
    void save_over_a_folder_says_so_and_shows_the_panel_again_data();
    void save_over_a_folder_says_so_and_shows_the_panel_again();
    void save_folder_is_the_documents_folder_else_home_data();
    void save_folder_is_the_documents_folder_else_home();
    void save_proposes_the_save_folder_whatever_the_current_one();
};

void SaveFileTest::initTestCase() {
#ifdef SIGPIPE
    // As the program does at start: a reader that goes away is an error, not
    // the end. Here, after Qt Test has put its own handler in place.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// The save runs on another thread so that an open waiting for a reader cannot hang the test
// thread. Ten seconds is the limit before the save counts as waiting.
void SaveFileTest::pipe_without_reader_fails_at_once() {
#ifndef Q_OS_UNIX
    QSKIP("FIFOs are POSIX");
#else
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"results.csv"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The lambda captures fifo by reference; every path below waits for the future before fifo
    // goes out of scope.
    auto save = std::async(std::launch::async,
                           [&] { return lemma::write_whole_file(fifo, "input_form\r\n"); });
    // A reader opened here lets a blocked open go through. The short write then fits in the pipe,
    // so save.wait() returns and the reader is closed before the failure is reported.
    if (save.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Give the blocked open a reader so the test ends instead of hanging.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        save.wait();
        ::close(reader);
        QFAIL("the save waited for a reader");
    }
    const auto error = save.get();
    QVERIFY(error.has_value());
    // open_device returns strerror's text for the failed open. For a FIFO without a reader, a
    // non-blocking write-only open fails with ENXIO.
    QVERIFY2(error->contains(u"No such device or address"_s), qPrintable(*error));
#endif
}

// The reader is opened non-blocking first: its own open does not wait for a writer, and
// write_whole_file's non-blocking open then finds a reader and succeeds.
void SaveFileTest::reader_going_away_is_an_error() {
#ifndef Q_OS_UNIX
    QSKIP("FIFOs are POSIX");
#else
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"results.csv"_s);
    const QByteArray name = QFile::encodeName(fifo);
    QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // The reader takes a little and hangs up while far more than a pipe's
    // buffer is still to be written.
    std::thread hang_up([reader] {
        // Tries up to 500 reads, 10 ms apart (about five seconds), until one returns data. Before
        // the writer arrives, read returns 0 or fails with EAGAIN. After one read of at most 1024
        // bytes the only reader closes, so the writer's next write fails with EPIPE instead of
        // raising SIGPIPE, which initTestCase ignores.
        char buffer[1024];
        for (int tries = 0; tries < 500 && ::read(reader, buffer, sizeof buffer) <= 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(reader);
    });
    // Four MiB, so the writer is still blocked on a full pipe when the reader hangs up.
    const std::string bytes(4 * 1024 * 1024, 'x');
    const auto error = lemma::write_whole_file(fifo, bytes);
    // Joined before any check: a QVERIFY that returns with the thread still joinable would destroy
    // it, and std::thread then calls std::terminate.
    hang_up.join();
    QVERIFY(error.has_value());
    QVERIFY2(error->contains(u"Broken pipe"_s), qPrintable(*error));
#endif
}

// Each row chooses whether the folder takes new files and whether the write fails, then gives the
// expected outcome, what the file holds afterwards, and whether the overwritten note ends the
// error.
void SaveFileTest::in_place_fallback_data() {
    QTest::addColumn<bool>("folder_takes_new_files");
    QTest::addColumn<bool>("write_fails");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("left_in_the_file");  // "previous", "new" or "fragment"
    QTest::addColumn<bool>("says_overwritten");
    // The temporary file beside the target hits the limit; cancelWriting drops it, so the previous
    // content stays whole and there is no note.
    QTest::newRow("temporary file, write fails") << true << true << false << u"previous"_s << false;
    // The folder refuses the temporary file, so the file is truncated and written in place. The
    // write stops at the limit and leaves a fragment, and the error carries the note.
    QTest::newRow("in place, write fails") << false << true << false << u"fragment"_s << true;
    // In place with no limit: the whole new content lands and there is no error.
    QTest::newRow("in place, write succeeds") << false << false << true << u"new"_s << false;
}

void SaveFileTest::in_place_fallback() {
#ifndef Q_OS_UNIX
    QSKIP("folder permissions and RLIMIT_FSIZE are POSIX");
#else
    QFETCH(bool, folder_takes_new_files);
    QFETCH(bool, write_fails);
    QFETCH(bool, saved);
    QFETCH(QString, left_in_the_file);
    QFETCH(bool, says_overwritten);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"results.csv"_s);
    // 28 bytes, written before any limit is set, so the previous file exists whatever the row.
    const QByteArray previous = "the user's earlier results\r\n";
    write_file(path, previous);
    const std::string bytes(1000, 'n');
    // The in-place truncate brings the file to 0 bytes, so the write of 1000 grows it only to 16.
    // The fragment is bytes.substr(0, 16), sixteen 'n'.
    constexpr rlim_t limit = 16;

    std::optional<QString> error;
    {
        // Optional, so each guard exists only in rows that need it. The inner block ends before
        // any check, which lifts the size limit first and then the folder's refusal, both before
        // read_file and before QTemporaryDir removes the folder.
        std::optional<FolderTakingNoNewFiles> refuse;
        if (!folder_takes_new_files) {
            refuse.emplace(dir.path());
            // QSKIP returns from the slot, and the guard's destructor still restores the folder.
            if (!refuse->ok()) QSKIP("cannot make the folder refuse new files here");
        }
        std::optional<FileSizeLimit> size_limit;
        if (write_fails) {
            size_limit.emplace(limit);
            QVERIFY(size_limit->ok());
        }
        error = lemma::write_whole_file(path, bytes);
    }

    // A save counts as done exactly when no error is returned.
    QCOMPARE(!error.has_value(), saved);
    if (error) {
        // The system's description must come first; the note opens with a full-width parenthesis,
        // so an error made only of the note would fail here.
        QVERIFY2(!error->isEmpty() && !error->startsWith(u"（"_s),
                 "the system's description first");
        QCOMPARE(error->endsWith(OVERWRITTEN_NOTE), says_overwritten);
    }
    const QByteArray content = read_file(path);
    if (left_in_the_file == u"previous"_s) QCOMPARE(content, previous);
    if (left_in_the_file == u"new"_s) QCOMPARE(content, QByteArray::fromStdString(bytes));
    if (left_in_the_file == u"fragment"_s)
        QCOMPARE(content, QByteArray::fromStdString(bytes.substr(0, limit)));
    // Only the target remains in the folder: no temporary file is left behind in any row. Hidden
    // is included so a leftover whose name starts with a dot also counts.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"results.csv"_s});
#endif
}

// ---------------------------------------------------------------- the save action

void SaveFileTest::save_without_results_shows_information_only() {
    // A fresh window has no results. Saving shows one information box and nothing else.
    Window w;
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); });
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("情報"));
    QCOMPARE(seen[0].text, u("保存する結果がありません。一括変換を実行してください。"));
    QCOMPARE(seen[0].icon, QMessageBox::Information);
}

// run_small_batch leaves three rows; answer records what the panel was given and types the path.
void SaveFileTest::save_writes_the_file_and_reports_its_path() {
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    SaveDialogAnswer answer{.path = dir.filePath("out.csv")};
    // Taken before the save, so the date in the proposed name is never earlier; a save just after
    // midnight still passes.
    const QString day_before = QDateTime::currentDateTime().toString("yyyyMMdd");
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});

    QCOMPARE(answer.title, u("CSVファイルに保存"));
    QVERIFY2(QRegularExpression("^results_lemmas_\\d{8}_\\d{6}\\.csv$")
                 .match(answer.proposed)
                 .hasMatch(),
             qPrintable(answer.proposed));
    // "results_lemmas_" is 15 characters, so mid(15, 8) is the yyyyMMdd date. Fixed-width digits
    // compare correctly as strings.
    QVERIFY(answer.proposed.mid(15, 8) >= day_before);
    // The default extension is added by the program itself (see
    // save_asks_before_replacing_the_file_the_suffix_names): no panel is told.
    QCOMPARE(answer.suffix, QString());
    QCOMPARE(answer.filters, (QStringList{u("CSV files (*.csv)"), u("All files (*.*)")}));
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u("完了"));
    QCOMPARE(seen[0].text, u("CSV を保存しました：\n") + answer.path);
    QCOMPARE(seen[0].icon, QMessageBox::Information);
    QCOMPARE(file_bytes(answer.path), SMALL_BATCH_CSV);
    // QSaveFile's temporary was renamed into place, so out.csv is the only file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});  // no temporary left
}

// "no_extension" has no dot in its file name, so ".csv" is added, as with_default_suffix does.
void SaveFileTest::save_adds_the_default_extension() {
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    SaveDialogAnswer answer{.path = dir.filePath("no_extension")};
    run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});
    QCOMPARE(file_bytes(dir.filePath("no_extension.csv")), SMALL_BATCH_CSV);
}

// The working folder is where the dialog starts. It is set back before the checks, so a failing
// comparison does not leave the process in the temporary folder.
void SaveFileTest::save_cancelled_writes_and_shows_nothing() {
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

// Two boxes in order: the replace question, which press_yes answers, then the completion message.
void SaveFileTest::save_over_an_existing_file_asks_first() {
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    const QString path = dir.filePath("existing.csv");
    put_file(path, "old");
    SaveDialogAnswer answer{.path = path};
    const auto seen = run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler(), press_yes});
    QCOMPARE(seen.size(), std::size_t{2});
    QVERIFY2(seen[0].text.contains("existing.csv"), qPrintable(seen[0].text));
    QCOMPARE(seen[1].title, u("完了"));
    QCOMPARE(file_bytes(path), SMALL_BATCH_CSV);
}

void SaveFileTest::save_asks_before_replacing_the_file_the_suffix_names_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("replaced when the user agrees") << true;
    QTest::newRow("kept, and the panel again, when not") << false;
}

// The typed "out1" names no existing file. Only the program, after adding ".csv", meets "out1.csv"
// and asks.
void SaveFileTest::save_asks_before_replacing_the_file_the_suffix_names() {
    // A panel asks about the name it returns; GTK's returns "out1", and the
    // file written is "out1.csv". Qt's widget dialog, used here, returns the
    // name as typed in the same way once it is told no default suffix.
    QFETCH(bool, replace);
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    const QString existing = dir.filePath("out1.csv");
    put_file(existing, "old");
    SaveDialogAnswer answer{.path = dir.filePath("out1")};
    SaveDialogAnswer again{.cancel = true};
    // Set inside the handler and checked after the run. A QVERIFY in the lambda would return only
    // from the lambda.
    bool yes_no_no_default = false;
    std::vector<ModalHandler> handlers{
        answer.handler(),
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY2(box != nullptr && box->button(QMessageBox::Yes) != nullptr,
                     "expected the question whether to replace the file");
            // Exactly Yes and No, with No the default, so pressing Enter keeps the file.
            yes_no_no_default = box->buttons().size() == 2 &&
                                box->button(QMessageBox::Yes) != nullptr &&
                                box->defaultButton() == box->button(QMessageBox::No);
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        },
    };
    // After No the panel comes back; it is cancelled, ending the save.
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
        QCOMPARE(file_bytes(existing), SMALL_BATCH_CSV);
    } else {
        QCOMPARE(seen.size(), std::size_t{1});
        // The panel shown again proposes the name with its suffix.
        QCOMPARE(again.proposed, u("out1.csv"));
        QCOMPARE(file_bytes(existing), std::string("old"));
    }
    // Neither answer leaves a temporary file or a second file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out1.csv"});
}

// Writing to /dev/full fails with ENOSPC. /proc takes no new files, and its message is not fixed,
// so an empty reason asks only for some description.
void SaveFileTest::save_failure_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Root may write almost anywhere, so the failures come from the system itself.
    QTest::newRow("a full device") << "full" << u("No space left on device");
    QTest::newRow("folder that takes no files") << "proc" << QString();
}

void SaveFileTest::save_failure() {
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
    // QFileInfo follows the link to a device that is not a regular file, so write_whole_file opens
    // the device directly instead of renaming a temporary file over the link.
    if (kind == "full") QVERIFY(QFile::link("/dev/full", path));
    SaveDialogAnswer answer{.path = path};
    std::vector<ModalHandler> handlers{answer.handler()};
    // Only the link exists beforehand and draws the replace question; the /proc name does not
    // exist, so no question is asked.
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
    // A failed save keeps all three rows.
    QCOMPARE(w.app->results.size(), std::size_t{3});
    // The device is still the device: nothing was renamed over it.
    QVERIFY(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
    // The link itself is still a link: nothing was renamed onto its name.
    if (kind == "full") QVERIFY(QFileInfo(path).isSymLink());
#endif
}

void SaveFileTest::failed_write_leaves_the_old_file_whole() {
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit (RLIMIT_FSIZE)");
#else
    Window w;
    run_small_batch(w);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.csv");
    const std::string previous = "the user's earlier results\r\n";
    put_file(path, previous);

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
    // The write failed inside QSaveFile's temporary file, so the previous 28 bytes are untouched.
    QCOMPARE(file_bytes(path), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"results.csv"});
    QCOMPARE(w.app->results.size(), std::size_t{3});
#endif
}

// Each row names an entry kind and what save_target should say of it.
void SaveFileTest::save_target_counts_every_entry_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<lemma::SaveTarget>("target");
    using lemma::SaveTarget;
    QTest::newRow("nothing") << u"none"_s << SaveTarget::Free;
    QTest::newRow("a file") << u"file"_s << SaveTarget::Taken;
    QTest::newRow("a link to a file") << u"link to a file"_s << SaveTarget::Taken;
    // QFileInfo says a dangling link does not exist; symlink_status still finds the link, so it is
    // Taken.
    QTest::newRow("a link that leads nowhere") << u"link to nowhere"_s << SaveTarget::Taken;
    // A loop fails to resolve as the dangling link does, and is likewise found by symlink_status.
    QTest::newRow("a link loop") << u"link loop"_s << SaveTarget::Taken;
    QTest::newRow("a pipe") << u"pipe"_s << SaveTarget::Taken;
    QTest::newRow("a folder") << u"folder"_s << SaveTarget::Folder;
    // QFileInfo follows the link to the folder, so isDir decides.
    QTest::newRow("a link to a folder") << u"link to a folder"_s << SaveTarget::Folder;
}

void SaveFileTest::save_target_counts_every_entry() {
    QFETCH(QString, kind);
    QFETCH(lemma::SaveTarget, target);
#ifndef Q_OS_UNIX
    if (kind.contains(u"link"_s) || kind == u"pipe"_s) QSKIP("symbolic links and FIFOs are POSIX");
#endif
    QTemporaryDir dir;
    // For "none", make_entry creates nothing and returns the bare path.
    const QString path = make_entry(dir, u"results.csv"_s, kind);
    QCOMPARE(lemma::save_target(path), target);
}

void SaveFileTest::save_asks_about_any_entry_at_the_name_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");  // the name typed into the panel
    QTest::addColumn<bool>("replace");
    QTest::newRow("a link that leads nowhere, replaced")
        << u"link to nowhere"_s << u"results.csv"_s << true;
    QTest::newRow("a link that leads nowhere, kept")
        << u"link to nowhere"_s << u"results.csv"_s << false;
    QTest::newRow("a link loop, replaced") << u"link loop"_s << u"results.csv"_s << true;
    QTest::newRow("a link loop, kept") << u"link loop"_s << u"results.csv"_s << false;
    QTest::newRow("a link that leads nowhere, named by the suffix, kept")
        << u"link to nowhere"_s << u"results"_s << false;
}

void SaveFileTest::save_asks_about_any_entry_at_the_name() {
    // Qt's widget dialog, like GTK's panel, asks only about a name that
    // leads to a file, so the program asks about the others itself.
#ifndef Q_OS_UNIX
    QSKIP("symbolic links are POSIX");
#else
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    lemma::test::TestWindow w;
    run_one_word(w);
    QTemporaryDir dir;
    const QString path = make_entry(dir, u"results.csv"_s, kind);
    // Recorded before the save, so a refusal can be shown to leave the link pointing where it did;
    // for the loop, the target is the path itself.
    const QString link_target = QFileInfo(path).symLinkTarget();

    QString proposed_again;
    std::vector<lemma::test::ModalHandler> handlers{
        answer_save_dialog(dir.filePath(typed)), [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY2(box != nullptr && box->button(QMessageBox::Yes) != nullptr,
                     "expected the question whether to replace the entry");
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        }};
    // After No the panel comes back; it is cancelled, and its proposed name is recorded.
    if (!replace) handlers.push_back(answer_save_dialog(QString(), &proposed_again));
    const auto seen = lemma::test::run_with_dialogs([&] { w.app->save_csv(); }, handlers);

    QVERIFY(!seen.empty());
    // Even when "results" is typed, the question names "results.csv", the name after the suffix is
    // added.
    QCOMPARE(seen[0].text, u"「results.csv」は既に存在します。置き換えますか？"_s);
    if (replace) {
        QCOMPARE(seen.size(), std::size_t{2});  // one question, then "完了"
        QCOMPARE(seen[1].title, u"完了"_s);
        // The saved content, readable through the path, holds the one row from run_one_word.
        QVERIFY(read_file(path).contains("кота,кіт,1,OK"));
    } else {
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(proposed_again, u"results.csv"_s);
        // Kept: still a link, with the same target, and that target still absent or the path
        // itself.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), link_target);
        QVERIFY(!QFileInfo::exists(link_target) || link_target == path);
    }
#endif
}

void SaveFileTest::save_over_a_folder_says_so_and_shows_the_panel_again_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("a link to a folder") << u"link to a folder"_s;
}

// Three modals in order: the panel typing "dir", the warning (given no handler of its own here),
// and the panel shown again, which is cancelled.
void SaveFileTest::save_over_a_folder_says_so_and_shows_the_panel_again() {
    QFETCH(QString, kind);
#ifndef Q_OS_UNIX
    if (kind.contains(u"link"_s)) QSKIP("symbolic links are POSIX");
#endif
    lemma::test::TestWindow w;
    run_one_word(w);
    QTemporaryDir dir;
    // The entry is named "dir.csv", the name the typed "dir" becomes once the suffix is added.
    const QString folder = make_entry(dir, u"dir.csv"_s, kind);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString proposed_again;
    const auto seen = lemma::test::run_with_dialogs(
        [&] { w.app->save_csv(); }, {answer_save_dialog(dir.filePath(u"dir"_s)), nullptr,
                                     answer_save_dialog(QString(), &proposed_again)});

    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].title, u"警告"_s);
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    // The warning gives the full path of the folder.
    QCOMPARE(seen[0].text, u"同じ名前のフォルダーがあります：%1"_s.arg(folder));
    // The panel shown again proposes "dir", the name as typed.
    QCOMPARE(proposed_again, u"dir"_s);
    QVERIFY(QFileInfo(folder).isDir());
    // Nothing was written into the folder or beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// The row's documents name is made below a fresh folder that stands in for home.
void SaveFileTest::save_folder_is_the_documents_folder_else_home_data() {
    QTest::addColumn<QString>("documents");  // below a fresh folder; "" for none at all
    QTest::addColumn<bool>("make_folder");
    QTest::addColumn<bool>("make_file");
    QTest::addColumn<bool>("documents_chosen");
    QTest::newRow("documents folder exists") << u"Documents"_s << true << false << true;
    QTest::newRow("documents folder missing") << u"Documents"_s << false << false << false;
    // A file where the documents folder would be is not a folder, so home is chosen.
    QTest::newRow("a file where it would be") << u"Documents"_s << false << true << false;
    // An empty documents path is passed on as it is and yields home.
    QTest::newRow("no documents location") << QString() << false << false << false;
}

void SaveFileTest::save_folder_is_the_documents_folder_else_home() {
    QFETCH(QString, documents);
    QFETCH(bool, make_folder);
    QFETCH(bool, make_file);
    QFETCH(bool, documents_chosen);
    QTemporaryDir home;
    const QString path = documents.isEmpty() ? QString() : home.filePath(documents);
    if (make_folder) QVERIFY(QDir(home.path()).mkdir(documents));
    if (make_file) put_file(path, "not a folder");
    // Both arguments are given, so the real documents and home locations play no part.
    QCOMPARE(lemma::save_folder(path, home.path()), documents_chosen ? path : home.path());
}

void SaveFileTest::save_proposes_the_save_folder_whatever_the_current_one() {
    // Started from a folder the user cannot write (or any other): the panel
    // opens in the save folder all the same, with the proposed name.
    Window w;
    run_small_batch(w);
    QTemporaryDir started_in;
    const QString previous_cwd = QDir::currentPath();
    // The start folder is a temporary one; the panel must not open there.
    QVERIFY(QDir::setCurrent(started_in.path()));
    QString folder;
    QString proposed;
    // Records the panel's folder and proposed name, then cancels. Used for both runs, so folder
    // and proposed hold the latest values.
    const ModalHandler note_and_cancel = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        folder = dialog->directory().absolutePath();
        proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        dialog->reject();
    };
    run_with_dialogs([&] { w.app->save_csv(); }, {note_and_cancel});
    QVERIFY(QDir::setCurrent(previous_cwd));
    // save_folder() with its defaults gives the user's real documents folder or home.
    QCOMPARE(folder, QDir(lemma::save_folder()).absolutePath());
    QVERIFY(folder != QDir(started_in.path()).absolutePath());
    QVERIFY2(QRegularExpression("^results_lemmas_\\d{8}_\\d{6}\\.csv$").match(proposed).hasMatch(),
             qPrintable(proposed));

    // Once a save has gone to another folder, the next one is proposed there.
    QTemporaryDir chosen;
    SaveDialogAnswer answer{.path = chosen.filePath("out.csv")};
    run_with_dialogs([&] { w.app->save_csv(); }, {answer.handler()});
    QCOMPARE(file_bytes(answer.path), SMALL_BATCH_CSV);
    run_with_dialogs([&] { w.app->save_csv(); }, {note_and_cancel});
    QCOMPARE(folder, QDir(chosen.path()).absolutePath());
}

// QApplication is needed because the tests show widget dialogs; qExec runs the slots and returns
// the number of failures.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // As in the program: Qt's dialog keeps nothing beyond the run.
    lemma::keep_qt_settings_out_of_files();
    SaveFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "save_file_test.moc"
