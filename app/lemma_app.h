// The main window's application object: every widget, the shared state and one
// method per user action. Text processing, page reading and CSV formatting live
// in the core and export libraries; this class only lays out and wires.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_result.h"
#include "dictionary.h"
#include "platform_profile.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMessageBox;
class QPlainTextEdit;
class QPoint;
class QSplitter;
class QTreeWidget;

namespace lemma {

class LemmaApp {
public:
    /// How a word is turned into lemmas; blocks until it has an answer.
    using Lookup = std::function<LemmaList(std::string_view word)>;
    /// How the batch waits between requests.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    /// The production lookup: the built-in dictionary site with `profile`'s User-Agent.
    static Lookup dictionary_lookup(const PlatformProfile& profile);
    /// The production pause: sleeps on the UI thread, as the batch requires.
    static Pause thread_sleep();

    static constexpr std::chrono::milliseconds BATCH_PAUSE{250};
    static constexpr std::chrono::milliseconds SASH_DELAY{80};
    static constexpr int PAD_HEAD = 40;
    static constexpr int PAD_CELL = 24;
    static constexpr int MIN_W = 80;
    static constexpr int LEMMA_MIN_W = 180;
    static constexpr int ROW_HEIGHT = 42;

    explicit LemmaApp(QMainWindow* root, PlatformProfile profile = PlatformProfile::current());
    LemmaApp(QMainWindow* root, PlatformProfile profile, Lookup lookup, Pause pause);
    LemmaApp(const LemmaApp&) = delete;
    LemmaApp& operator=(const LemmaApp&) = delete;
    ~LemmaApp();

    // Single conversion.
    void on_fetch_single(QKeyEvent* event = nullptr);
    void paste_and_fetch_single();
    void copy_lemma();

    // Results table.
    void _autofit_columns();
    void _on_configure(QEvent* event = nullptr);
    void _resize_fit_once();
    void on_tree_double_click(const QPoint& pos);

    // Batch conversion and export.
    std::vector<std::string> rows_from_text() const;
    void paste_to_multiline();
    void batch_convert();
    void save_csv();

    void _center_sash_once();

    // The text models of the two fields and the status line.
    QString var_in() const;
    void set_var_in(const QString& text);
    QString var_out() const;
    void set_var_out(const QString& text);
    QString status() const;
    void set_status(const QString& text);

    /// How many column fits have run; lets a caller see that a burst of
    /// geometry changes was coalesced.
    std::size_t fit_count() const { return _fit_count; }

    QMainWindow* root;
    const PlatformProfile profile;
    const FontSet fonts;
    QLineEdit* entry = nullptr;
    QLineEdit* out_entry = nullptr;
    QSplitter* pw = nullptr;
    QPlainTextEdit* txt_in = nullptr;
    QFont font_tree;
    QTreeWidget* tree = nullptr;
    QLabel* status_label = nullptr;
    std::vector<BatchResult> results;
    bool _resize_pending = false;

private:
    void _build_single_area();
    void _build_batch_area();
    QWidget* _build_batch_input_pane();
    QWidget* _build_results_pane();
    void _build_status_line();
    void _attach_handlers();
    void _attach_shortcuts();
    bool _on_shortcut_key(QObject* receiver, QEvent* event);
    void _copy_to_clipboard_and_flush(const QString& text);
    /// The query word of the clipboard's text; nothing (after telling the user
    /// why) when the clipboard holds no text or no word.
    std::optional<std::string> _clipboard_word();
    /// Runs one user action; a failure nothing else caught ends just that
    /// action, is written to standard error, and the program goes on.
    void _guarded(const char* action, const std::function<void()>& body);
    void _message(int icon, const QString& title, const QString& text);

    Lookup lookup_;
    Pause pause_;
    // Context of every connection and owner of every event filter, so that none
    // of them outlives this object even while the window stays.
    QObject life_;
    std::size_t _fit_count = 0;
    bool delivering_shortcut_key_ = false;
};

}  // namespace lemma
