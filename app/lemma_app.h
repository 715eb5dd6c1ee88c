// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The main window's application object: every widget, the shared state and one
// method per user action. Text processing, page reading and CSV formatting live
// in the core and export libraries, the results table and the macOS chords in
// their own classes; this class lays out, wires and runs the actions.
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
#include "results_table.h"
#include "status_line.h"

class QEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPoint;
class QSplitter;
class QTreeWidgetItem;

namespace lemma {

/// The kinds of message box; each names its title and icon.
enum class Notice {
    Warning,      // "警告", warning icon
    Error,        // "エラー", error icon
    Information,  // "情報", information icon
    Done,         // "完了", information icon
};

class LemmaApp {
public:
    /// How a word is turned into lemmas; blocks until it has an answer.
    using Lookup = std::function<LemmaList(std::string_view word)>;
    /// How the batch waits between requests.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    /// The production lookup: the built-in dictionary site with `profile`'s User-Agent.
    static Lookup dictionary_lookup(const PlatformProfile& profile);
    /// The same lookup aimed at `target`. While a request is outstanding it
    /// keeps the windows drawn and answering the desktop (timers, paint,
    /// window system events) but handles no user input: keys and clicks stay
    /// queued until the lookup is over. A close request reaches the window
    /// meanwhile, so that the window can answer it once the lookup is over.
    static Lookup dictionary_lookup(const PlatformProfile& profile, LookupTarget target);
    /// The production pause: sleeps on the UI thread, as the batch requires.
    static Pause thread_sleep();

    static constexpr std::chrono::milliseconds BATCH_PAUSE{250};
    static constexpr std::chrono::milliseconds SASH_DELAY{80};
    static constexpr QStringView SAVE_TITLE = u"CSVファイルに保存";
    /// Added to a chosen file name without an extension.
    static constexpr QStringView SAVE_SUFFIX = u"csv";

    explicit LemmaApp(QMainWindow* root, PlatformProfile profile = PlatformProfile::current());
    LemmaApp(QMainWindow* root, PlatformProfile profile, Lookup lookup, Pause pause);
    LemmaApp(const LemmaApp&) = delete;
    LemmaApp& operator=(const LemmaApp&) = delete;
    ~LemmaApp();

    // Single conversion.
    void on_fetch_single(QKeyEvent* event = nullptr);
    void paste_and_fetch_single();
    void copy_lemma();

    // Results table (the fit and the hit test are the table's own).
    void _autofit_columns();
    void _on_configure(QEvent* event = nullptr);
    void _resize_fit_once();
    void on_tree_double_click(const QPoint& pos);
    /// Return, Enter or the copy keys on the table: copies the selected row's
    /// lemma cell, as a double-click on it does; nothing for a failed row.
    void copy_selected_lemma();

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
    std::size_t fit_count() const;

    QMainWindow* root;
    const PlatformProfile profile;
    const FontSet fonts;
    QLineEdit* entry = nullptr;
    QLineEdit* out_entry = nullptr;
    QSplitter* pw = nullptr;
    QPlainTextEdit* txt_in = nullptr;
    ResultsTable* tree = nullptr;
    StatusLine* status_label = nullptr;
    std::vector<BatchResult> results;
    bool _resize_pending = false;

private:
    QGroupBox* _build_single_area();
    QGroupBox* _build_batch_area();
    QWidget* _build_batch_input_pane();
    QWidget* _build_results_pane();
    StatusLine* _build_status_line();
    void _attach_handlers();
    void _attach_shortcuts();
    void _focus_entry();
    /// Lets a close request that came as a lookup ended reach the window, and
    /// no input.
    void _receive_close_request();
    void _copy_to_clipboard_and_flush(const QString& text);
    /// Copies the lemma cell of `item` and says so in the status line, after
    /// making it the selected row when `choose_row`; nothing when the row has
    /// no lemma.
    void _copy_lemma_of(QTreeWidgetItem* item, bool choose_row);
    /// The query word of the clipboard's text; nothing (after telling the user
    /// why) when the clipboard holds no text or no word.
    std::optional<std::string> _clipboard_word();
    /// Runs one user action; a failure nothing else caught ends just that
    /// action, is written to standard error, and the program goes on.
    void _guarded(const char* action, const std::function<void()>& body);
    void _message(Notice kind, const QString& text);
    /// Tells the user why an edit or a paste was refused, once the event that
    /// made it is over; one message for a burst of refusals.
    void _refuse_input(const QString& text);
    /// The path to save to, from the save panel opened on `proposed` (a path) (with SAVE_SUFFIX
    /// added to a name without an extension); nothing when the user cancelled. Any entry at that
    /// name is replaced only when the user agrees; a folder there is reported and the panel shown
    /// again.
    std::optional<QString> _choose_save_path(const QString& proposed);
    /// Asks whether the existing file at `path` may be replaced.
    bool _confirm_replace(const QString& path);

    Lookup lookup_;
    Pause pause_;
    bool _refusal_pending = false;
    // The folder of the last save, where the next one is proposed.
    QString _save_folder;
    // A lookup or a run is under way: a close request waits for its end.
    bool _busy = false;
    bool _close_requested = false;
    // Context of every connection and owner of every event filter, so that none
    // of them outlives this object even while the window stays.
    QObject life_;
};

}  // namespace lemma
