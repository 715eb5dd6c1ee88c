// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "lemma_app.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>

#include <exception>
#include <iostream>
#include <thread>
#include <utility>

#include "csv.h"
#include "event_filter.h"
#include "held_input.h"
#include "input_limits.h"
#include "layouts.h"
#include "mac_chords.h"
#include "qt_text.h"
#include "query_word.h"
#include "save_file.h"
#include "widgets.h"

namespace lemma {

using namespace Qt::StringLiterals;

namespace {

/// `widget` in a box with the given margins around it, placed by `alignment`
/// (no alignment: it fills the box).
QBoxLayout* padded(QWidget* widget, int left, int top, int right, int bottom,
                   Qt::Alignment alignment = {}) {
    auto* box = new QHBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    box->addWidget(widget, 0, alignment);
    return box;
}

QLabel* caption(const QString& text, const QFont& font, const QString& object_name) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setObjectName(object_name);
    return label;
}

QPushButton* button(const QString& text, const QFont& font, const QString& object_name,
                    const QString& description) {
    auto* b = new QPushButton(text);
    b->setFont(font);
    b->setObjectName(object_name);
    b->setAccessibleName(text);
    b->setAccessibleDescription(description);
    return b;
}

/// A single-line field `chars` average characters wide, named for tests and
/// screen readers, with its caption label as buddy.
QLineEdit* field(int chars, const QFont& font, const QString& object_name, const QString& name,
                 const QString& description, QLabel* label) {
    auto* f = new CharWidthLineEdit(chars, nullptr);
    f->setFont(font);
    f->setObjectName(object_name);
    f->setAccessibleName(name);
    f->setAccessibleDescription(description);
    label->setBuddy(f);
    return f;
}

/// Sets a flag for its own life.
class FlagWhileAlive {
public:
    explicit FlagWhileAlive(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagWhileAlive() { flag_ = false; }
    FlagWhileAlive(const FlagWhileAlive&) = delete;
    FlagWhileAlive& operator=(const FlagWhileAlive&) = delete;

private:
    bool& flag_;
};

/// A bound as the messages write it: 1,024.
QString grouped(int n) { return QLocale(QLocale::English).toString(n); }

QString field_refusal(int max_chars) {
    return u"文字列が長すぎるため入力できません（この欄の上限は %1 文字）。"_s.arg(
        grouped(max_chars));
}

QString box_refusal(BoxExcess excess) {
    switch (excess) {
        case BoxExcess::TooLong:
            return u"文字列が長すぎるため入力できません（一括入力の上限は全体で %1 文字）。"_s.arg(
                grouped(BOX_MAX_CHARS));
        case BoxExcess::TooManyLines:
            return u"行数が多すぎるため入力できません（一括入力の上限は %1 行）。"_s.arg(
                grouped(BOX_MAX_LINES));
        case BoxExcess::LineTooLong:
        case BoxExcess::None: break;
    }
    return u"行が長すぎるため入力できません（一括入力の1行の上限は %1 文字）。"_s.arg(
        grouped(BOX_MAX_LINE_CHARS));
}

QString clipboard_word_refusal(int max_chars) {
    return u"クリップボードの単語が長すぎます（上限 %1 文字）。"_s.arg(grouped(max_chars));
}

}  // namespace

LemmaApp::Lookup LemmaApp::dictionary_lookup(const PlatformProfile& profile) {
    return dictionary_lookup(profile, LookupTarget::built_in());
}

LemmaApp::Lookup LemmaApp::dictionary_lookup(const PlatformProfile& profile, LookupTarget target) {
    target.user_agent = std::string(profile.user_agent());
    // Input is held back rather than left unprocessed: Qt counts a window's
    // close request as input, and it must reach the window while the request
    // waits (see on_fetch_single).
    target.while_waiting = [] { QCoreApplication::processEvents(); };
    return [target](std::string_view word) {
        const HeldInput held;
        return fetch_lemmas_from_dictionary(word, target);
    };
}

LemmaApp::Pause LemmaApp::thread_sleep() {
    return [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

LemmaApp::LemmaApp(QMainWindow* root_window, PlatformProfile platform)
    : LemmaApp(root_window, platform, dictionary_lookup(platform), thread_sleep()) {}

LemmaApp::LemmaApp(QMainWindow* root_window, PlatformProfile platform, Lookup lookup, Pause pause)
    : root(root_window),
      profile(std::move(platform)),
      fonts(profile),
      lookup_(std::move(lookup)),
      pause_(std::move(pause)) {
    root->setWindowTitle(u"ウクライナ語 変化形→原形 変換アプリ（%1）- 同音異義語対応 / macOS"_s.arg(
        from_utf8(DICT_SITE)));
    root->setWindowIcon(QIcon(u":/icons/uk-lemma.png"_s));
    root->resize(1100, 600);
    // The macOS scaling of 1.5 pixels per point is part of the profile's fonts.

    auto* central = new QWidget;
    central->setObjectName(u"central"_s);
    auto* areas = new QVBoxLayout(central);
    areas->setContentsMargins(0, 0, 0, 0);
    areas->setSpacing(0);
    areas->addLayout(padded(_build_single_area(), 8, 6, 8, 6));
    areas->addLayout(padded(_build_batch_area(), 8, 6, 8, 6), 1);
    QTimer::singleShot(SASH_DELAY, &life_, [this] { _center_sash_once(); });
    areas->addLayout(padded(_build_status_line(), 10, 0, 10, 6));
    root->setCentralWidget(central);
    // Never smaller than its content needs at the fonts and the style in use
    // (every caption, title and button whole), nor than 820 × 420.
    root->setMinimumSize(root->minimumSizeHint().expandedTo(QSize(820, 420)));

    _attach_handlers();
    if (profile.shortcuts) _attach_shortcuts();
}

LemmaApp::~LemmaApp() = default;

// ---------------------------------------------------------------- layout

QGroupBox* LemmaApp::_build_single_area() {
    auto* frame = new QGroupBox(u"単発変換"_s);
    frame->setObjectName(u"single_frame"_s);
    frame->setFont(fonts.FONT12);

    auto* in_label = caption(u"変化形を入力:"_s, fonts.FONT12, u"entry_label"_s);
    entry = field(16, fonts.FONT20, u"entry"_s, u"変化形"_s, u"原形を調べるウクライナ語の単語"_s,
                  in_label);
    auto* fetch = button(u"原形取得（↩ / ⌘↩）"_s, fonts.FONT11, u"fetch_button"_s,
                         u"入力した単語の原形を辞書で調べる"_s);
    auto* paste = button(u"貼り付け→取得（⌘V）"_s, fonts.FONT11, u"paste_fetch_button"_s,
                         u"クリップボードの単語を入力して原形を調べる"_s);
    auto* out_label = caption(u"原形:"_s, fonts.FONT12, u"out_label"_s);
    out_entry = field(18, fonts.FONT20, u"out_entry"_s, u"原形"_s,
                      u"辞書から取得した原形（複数は / 区切り）"_s, out_label);
    auto* copy = button(u"コピー（⌘C）"_s, fonts.FONT11, u"copy_button"_s,
                        u"原形をクリップボードにコピーする"_s);

    auto* grid = new NaturalShareGrid(frame);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(0);
    const Qt::Alignment start = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment end = Qt::AlignRight | Qt::AlignVCenter;
    grid->addLayout(padded(in_label, 4, 0, 6, 0, start), 0, 0);
    grid->addLayout(padded(entry, 4, 0, 4, 0), 0, 1);
    grid->addLayout(padded(fetch, 4, 0, 4, 0, end), 0, 2);
    grid->addLayout(padded(paste, 4, 0, 4, 0, end), 0, 3);
    grid->addLayout(padded(out_label, 12, 0, 6, 0, end), 0, 4);
    grid->addLayout(padded(out_entry, 4, 0, 4, 0), 0, 5);
    grid->addLayout(padded(copy, 4, 0, 4, 0, end), 0, 6);
    // The two fields start from their requested widths and take equal parts of
    // any extra (or missing) width, so they stay two characters apart.
    grid->share_extra_width({1, 5});
    limit_length(entry, ENTRY_MAX_CHARS, [this] { _refuse_input(field_refusal(ENTRY_MAX_CHARS)); });
    limit_length(out_entry, OUT_MAX_CHARS, [this] { _refuse_input(field_refusal(OUT_MAX_CHARS)); });

    QObject::connect(fetch, &QPushButton::clicked, &life_, [this] { on_fetch_single(); });
    QObject::connect(paste, &QPushButton::clicked, &life_, [this] { paste_and_fetch_single(); });
    QObject::connect(copy, &QPushButton::clicked, &life_, [this] { copy_lemma(); });
    return frame;
}

QGroupBox* LemmaApp::_build_batch_area() {
    auto* frame = new QGroupBox(u"一括変換（行ごとに1語）"_s);
    frame->setObjectName(u"batch_frame"_s);
    frame->setFont(fonts.FONT12);

    pw = new QSplitter(Qt::Horizontal);
    pw->setObjectName(u"pw"_s);
    pw->setHandleWidth(6);
    pw->setChildrenCollapsible(false);
    // Each pane is as narrow as its contents allow and no narrower: the
    // divider moves freely between those limits and never clips a button or
    // a caption.
    pw->addWidget(_build_batch_input_pane());
    pw->addWidget(_build_results_pane());
    // A change of the window's width goes to the results pane alone, so the
    // divider stays where it was put.
    pw->setStretchFactor(0, 0);
    pw->setStretchFactor(1, 1);
    // Assistive technology lists a widget's children in their stacking order,
    // and the split pane's order has the results pane first. The panes never
    // overlap: the input pane can go to the bottom, to be read first, as seen.
    pw->widget(0)->lower();

    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(8, 8, 8, 8);
    inside->setSpacing(0);
    inside->addWidget(pw);
    return frame;
}

QWidget* LemmaApp::_build_batch_input_pane() {
    auto* label = caption(u"入力（複数行）"_s, fonts.FONT12, u"batch_input_label"_s);

    auto* box =
        new BoundedTextEdit(8, [this](BoxExcess excess) { _refuse_input(box_refusal(excess)); });
    box->setFont(fonts.FONT18);
    box->setObjectName(u"txt_in"_s);
    box->setAccessibleName(u"一括入力"_s);
    box->setAccessibleDescription(u"一括変換する単語を1行に1語ずつ入力"_s);
    // A tab is whitespace to the query rules and never part of a word: Tab and
    // Shift+Tab move on through the window, as in its other fields.
    box->setTabChangesFocus(true);
    // A line of the box is one word of the batch and shows as one line. Wrapping
    // a line without spaces at any character costs Qt time growing with the
    // square of its length (a pasted 300,000-letter line: half a minute).
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    txt_in = box;

    auto* paste = button(u"クリップボード貼付（追記）"_s, fonts.FONT11, u"paste_multiline_button"_s,
                         u"クリップボードの単語を入力欄の末尾に追加する"_s);
    auto* run = button(u"一括変換開始（⌘B）"_s, fonts.FONT11, u"batch_button"_s,
                       u"入力欄の単語を順に辞書で調べる"_s);
    auto* save = button(u"結果をCSV保存（⌘S）"_s, fonts.FONT11, u"save_button"_s,
                        u"一括変換の結果をCSVファイルに保存する"_s);
    // The three buttons keep their natural widths: when the pane is narrower
    // than the row, the row continues on a second line.
    auto* row = new FlowLayout;
    for (auto* b : {paste, run, save}) row->add_layout(padded(b, 4, 4, 4, 4));

    auto* pane = new QWidget;
    pane->setObjectName(u"batch_input_pane"_s);
    pane->setAccessibleName(label->text());  // named as it is seen: by its caption
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addLayout(padded(txt_in, 2, 0, 2, 4), 1);
    layout->addLayout(row);

    QObject::connect(paste, &QPushButton::clicked, &life_, [this] { paste_to_multiline(); });
    QObject::connect(run, &QPushButton::clicked, &life_, [this] { batch_convert(); });
    QObject::connect(save, &QPushButton::clicked, &life_, [this] { save_csv(); });
    return pane;
}

QWidget* LemmaApp::_build_results_pane() {
    auto* label = caption(u"結果（変化形 → 原形）"_s, fonts.FONT12, u"results_label"_s);

    tree = new ResultsTable(profile, fonts);
    tree->setObjectName(u"tree"_s);
    tree->setAccessibleName(u"結果"_s);
    // The copy chord as the platform of the profile writes it: the buttons'
    // ⌘ texts are fixed, this one tells a screen reader's user what to press.
    const QString copy_chord = profile.is_mac ? u"⌘C"_s : u"Ctrl+C"_s;
    tree->setAccessibleDescription(
        u"変化形、原形、候補数、ステータスの表。原形のセルをダブルクリック、または行を選んで Enter か %1 で原形をコピー"_s
            .arg(copy_chord));

    auto* pane = new QWidget;
    pane->setObjectName(u"results_pane"_s);
    pane->setAccessibleName(label->text());
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addLayout(padded(tree, 0, 0, 0, 4), 1);
    return pane;
}

StatusLine* LemmaApp::_build_status_line() {
    status_label = new StatusLine(u"準備完了"_s);
    status_label->setFont(fonts.FONT12);
    status_label->setObjectName(u"status"_s);
    status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Its accessible name is its live text (StatusLine); the description says what it is.
    status_label->setAccessibleDescription(u"ステータス"_s);
    return status_label;
}

void LemmaApp::_attach_handlers() {
    // Return on the input field: the main Return key only, not the keypad's Enter.
    entry->installEventFilter(new EventFilter(&life_, [this](QObject*, QEvent* event) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return &&
            !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::KeypadModifier)) {
            on_fetch_single(static_cast<QKeyEvent*>(event));
        }
        return false;
    }));

    tree->viewport()->installEventFilter(new EventFilter(&life_, [this](QObject*, QEvent* event) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                on_tree_double_click(mouse->position().toPoint());
        }
        return false;
    }));

    // A close request during a lookup or a run (the window manager's close
    // box, Alt+F4) is remembered and answered when the lookup, or the current
    // word of the run, is done: see on_fetch_single and batch_convert.
    root->installEventFilter(new EventFilter(&life_, [this](QObject*, QEvent* event) {
        if (event->type() != QEvent::Close || !_busy) return false;
        _close_requested = true;
        event->ignore();
        return true;
    }));

    // Return, Enter and the platform's copy keys on a row do what a
    // double-click on its lemma cell does (the view's own copy would take the
    // current cell, the input form).
    tree->installEventFilter(new EventFilter(&life_, [this](QObject*, QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter && !key->matches(QKeySequence::Copy)) return false;
        copy_selected_lemma();
        return true;
    }));

    // Return and Enter press a focused button, as Space does: what keyboard
    // users of Windows and GTK desktops expect. With a modifier they are a
    // chord and left alone; a held key presses once.
    auto* press = new EventFilter(&life_, [](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        auto* pressed = qobject_cast<QPushButton*>(watched);
        if (!enter || pressed == nullptr || !pressed->isEnabled()) return false;
        if (!key->isAutoRepeat()) pressed->click();
        return true;
    });
    for (auto* b : root->findChildren<QPushButton*>()) b->installEventFilter(press);

    auto* configure = new EventFilter(&life_, [this](QObject*, QEvent* event) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) _on_configure(event);
        return false;
    });
    root->installEventFilter(configure);
    for (auto* widget : root->findChildren<QWidget*>()) widget->installEventFilter(configure);
}

// ---------------------------------------------------------------- models

QString LemmaApp::var_in() const { return entry->text(); }
void LemmaApp::set_var_in(const QString& text) { entry->setText(text); }
QString LemmaApp::var_out() const { return out_entry->text(); }
void LemmaApp::set_var_out(const QString& text) {
    out_entry->setText(text);
    out_entry->setCursorPosition(0);  // a long result shows its first lemma, not its tail
}
QString LemmaApp::status() const { return status_label->text(); }
void LemmaApp::set_status(const QString& text) { status_label->setText(text); }

// ---------------------------------------------------------------- helpers

void LemmaApp::_guarded(const char* action, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        std::cerr << action << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << action << ": unknown failure" << std::endl;
    }
}

void LemmaApp::_message(Notice kind, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    switch (kind) {
        case Notice::Warning: icon = QMessageBox::Warning, title = u"警告"_s; break;
        case Notice::Error: icon = QMessageBox::Critical, title = u"エラー"_s; break;
        case Notice::Information: icon = QMessageBox::Information, title = u"情報"_s; break;
        case Notice::Done: icon = QMessageBox::Information, title = u"完了"_s; break;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, root);
    box.setObjectName(u"message"_s);
    box.exec();
}

void LemmaApp::_refuse_input(const QString& text) {
    // Said once, after the refusing widget has finished with the event: a
    // refused edit may report itself more than once, and a modal box inside a
    // widget's own handling of an edit would run the window's events there.
    if (_refusal_pending) return;
    _refusal_pending = true;
    QMetaObject::invokeMethod(
        &life_,
        [this, text] {
            _message(Notice::Warning, text);
            _refusal_pending = false;
        },
        Qt::QueuedConnection);
}

void LemmaApp::_copy_to_clipboard_and_flush(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    // Publish the new content now; handle no user input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

/// The wait cursor over the program's windows for as long as it lives, so a
/// lookup or a run that handles no input meanwhile does not look like a hang;
/// restored however the scope is left.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

/// The clipboard as text; nothing when it is empty or holds no text.
std::optional<QString> clipboard_text() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) return std::nullopt;
    return data->text();
}

}  // namespace

// ---------------------------------------------------------------- single conversion

void LemmaApp::on_fetch_single(QKeyEvent* /*event*/) {
    _guarded("on_fetch_single", [this] {
        const std::string q = _extract_query_word(trim_whitespace(to_utf8(var_in())));
        if (q.empty()) {
            _message(Notice::Warning, u"変化形の単語を入力してください。"_s);
            return;
        }
        const LemmaList lemmas = [&] {
            const BusyCursor busy;  // for the lookup only: not over its message box
            const FlagWhileAlive running(_busy);
            LemmaList found = lookup_(q);
            _receive_close_request();
            return found;
        }();
        // The user asked to leave while the lookup ran: no message, no change;
        // the window closes below.
        if (_close_requested) return;
        if (lemmas.empty()) {
            _message(Notice::Error,
                     u"原形を取得できませんでした（未登録語・ページ構造変更など）。"_s);
            set_var_out(QString());
            return;
        }
        set_var_out(from_utf8(lemma_display_text(lemmas)));
        if (lemmas.size() > 1) {
            set_status(u"複数の原形候補が見つかりました: %1個"_s.arg(lemmas.size()));
        } else {
            set_status(u"原形を取得しました"_s);
        }
        status_label->announce();
    });
    if (std::exchange(_close_requested, false)) root->close();
}

void LemmaApp::_receive_close_request() {
    // What the window system handed over in the lookup's last moments; the
    // user's input is still held back.
    const HeldInput held;
    QCoreApplication::processEvents();
}

std::optional<std::string> LemmaApp::_clipboard_word() {
    const auto text = clipboard_text();
    if (!text) {
        _message(Notice::Error, u"クリップボードから取得できません。"_s);
        return std::nullopt;
    }
    std::string word = _extract_query_word(to_utf8(*text));
    if (word.empty()) {
        _message(Notice::Warning, u"クリップボードに有効な単語がありません。"_s);
        return std::nullopt;
    }
    return word;
}

void LemmaApp::paste_and_fetch_single() {
    _guarded("paste_and_fetch_single", [this] {
        const auto word = _clipboard_word();
        if (!word) return;
        const QString text = from_utf8(*word);
        if (text.size() > ENTRY_MAX_CHARS) {
            _refuse_input(clipboard_word_refusal(ENTRY_MAX_CHARS));
            return;
        }
        set_var_in(text);
        on_fetch_single();
    });
}

void LemmaApp::copy_lemma() {
    _guarded("copy_lemma", [this] {
        const QString text = from_utf8(trim_whitespace(to_utf8(var_out())));
        if (text.isEmpty()) {
            _message(Notice::Warning, u"コピーする原形がありません。"_s);
            return;
        }
        _copy_to_clipboard_and_flush(text);
        if (QGuiApplication::clipboard()->text() != text)
            _message(Notice::Error, u"クリップボードへのコピーに失敗しました。"_s);
    });
}

// ---------------------------------------------------------------- results table

void LemmaApp::_autofit_columns() { tree->fit_columns(); }

std::size_t LemmaApp::fit_count() const { return tree->fit_count(); }

void LemmaApp::_on_configure(QEvent* /*event*/) {
    if (_resize_pending) return;
    _resize_pending = true;
    QTimer::singleShot(0, &life_, [this] { _resize_fit_once(); });
}

void LemmaApp::_resize_fit_once() {
    // Cleared first, so a geometry change raised by the fit schedules another
    // (and a failed fit does not stop later ones).
    _resize_pending = false;
    _guarded("_resize_fit_once", [this] { _autofit_columns(); });
}

void LemmaApp::on_tree_double_click(const QPoint& pos) {
    _guarded("on_tree_double_click", [this, pos] {
        QTreeWidgetItem* item = tree->lemma_row_at(pos);
        if (item != nullptr) _copy_lemma_of(item, true);
    });
}

void LemmaApp::copy_selected_lemma() {
    _guarded("copy_selected_lemma", [this] {
        QTreeWidgetItem* item = tree->currentItem();
        if (item != nullptr && item->isSelected()) _copy_lemma_of(item, false);
    });
}

void LemmaApp::_copy_lemma_of(QTreeWidgetItem* item, bool choose_row) {
    try {
        // The second value; empty when the row has none.
        const QString text = item->text(ResultsTable::LEMMA_COLUMN);
        if (text.isEmpty()) return;
        if (choose_row) {
            tree->setCurrentItem(item, 0,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            tree->setFocus();
        }
        _copy_to_clipboard_and_flush(text);
        set_status(u"原形をコピー: %1"_s.arg(text));
    } catch (...) {
        // Copying from the table is a convenience; a failure here stays silent.
    }
}

// ---------------------------------------------------------------- batch conversion

std::vector<std::string> LemmaApp::rows_from_text() const {
    return rows_from_multiline(to_utf8(txt_in->toPlainText()));
}

void LemmaApp::paste_to_multiline() {
    _guarded("paste_to_multiline", [this] {
        const auto word = _clipboard_word();
        if (!word) return;
        QTextCursor cursor(txt_in->document());
        cursor.movePosition(QTextCursor::End);
        // The word on a line of its own, ended.
        const QString line =
            (cursor.atBlockStart() ? QString() : u"\n"_s) + from_utf8(*word) + u'\n';
        switch (const BoxExcess excess = box_excess(cursor, line)) {
            case BoxExcess::None: break;
            case BoxExcess::LineTooLong:
                _refuse_input(clipboard_word_refusal(BOX_MAX_LINE_CHARS));
                return;
            default: _refuse_input(box_refusal(excess)); return;
        }
        cursor.insertText(line);
        // The end comes into view; the user's own text cursor stays where it was.
        txt_in->verticalScrollBar()->setValue(txt_in->verticalScrollBar()->maximum());
    });
}

void LemmaApp::batch_convert() {
    _guarded("batch_convert", [this] {
        const std::vector<std::string> words = rows_from_text();
        const std::size_t n = words.size();
        if (n == 0) {
            _message(Notice::Information, u"入力欄に行ごとに単語を入れてください。"_s);
            return;
        }
        tree->clear();
        results.clear();
        const BusyCursor busy;  // for the whole run
        const FlagWhileAlive running(_busy);

        // Redraw between words, but hold clicks and key presses back until the
        // run is over: a run cannot be interrupted. Only a close request (which
        // Qt counts as input, so it is not left queued with the rest) ends it.
        const HeldInput held;
        const auto redraw = [] { QCoreApplication::processEvents(); };
        set_status(u"一括変換中…（%1語）"_s.arg(n));
        redraw();

        std::size_t ok = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // A close request ends the run: no request after the one it came
            // during or after.
            if (_close_requested) return;
            results.push_back(BatchResult::of(words[i], lookup_(words[i])));
            if (!results.back().lemmas.empty()) ++ok;
            // The newest row comes into view as it is added (no input is
            // handled during a run, so the user could not scroll to it); after
            // the run the table stays where this left it.
            tree->scrollToItem(tree->append_row(results.back()));
            _autofit_columns();
            set_status(u"処理 %1/%2 完了（成功 %3）"_s.arg(i + 1).arg(n).arg(ok));
            redraw();
            if (_close_requested) return;
            pause_(BATCH_PAUSE);
        }
        _autofit_columns();
        set_status(u"一括変換完了：%1語（成功 %2 / 失敗 %3）"_s.arg(n).arg(ok).arg(n - ok));
        status_label->announce();
    });
    // The run is over: a close requested during it goes ahead now.
    if (std::exchange(_close_requested, false)) root->close();
}

// ---------------------------------------------------------------- export

void LemmaApp::save_csv() {
    _guarded("save_csv", [this] {
        if (results.empty()) {
            _message(Notice::Information,
                     u"保存する結果がありません。一括変換を実行してください。"_s);
            return;
        }
        const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmss"_s);
        const QString proposed = u"results_lemmas_%1.csv"_s.arg(stamp);
        // In the user's documents until a save has gone elsewhere, then there.
        const QString folder = _save_folder.isEmpty() ? save_folder() : _save_folder;
        const std::optional<QString> path = _choose_save_path(QDir(folder).filePath(proposed));
        if (!path) return;

        const std::string bytes = results_csv(results, DICT_SITE);
        if (const auto error = write_whole_file(*path, bytes)) {
            _message(Notice::Error, u"保存に失敗しました：%1"_s.arg(*error));
            return;
        }
        _save_folder = QFileInfo(*path).absolutePath();
        _message(Notice::Done, u"CSV を保存しました：\n%1"_s.arg(*path));
    });
}

std::optional<QString> LemmaApp::_choose_save_path(const QString& proposed) {
    // The platform's own panel where there is one (macOS, Windows, desktops
    // with a platform theme); Qt's widget dialog elsewhere. Every one of them
    // asks before it returns the name of an existing file, but some (GTK's, the
    // portal's) never see a default suffix: Qt adds it after they have closed,
    // so they ask about a name that is not the one written. The suffix is
    // therefore added here, and the question about the name it makes asked
    // here. Nor does a panel see a symbolic link that leads nowhere or into a
    // loop: that question is asked here too. Nobody is asked twice about one
    // name, and nothing is replaced unasked.
    QFileDialog dialog(root, SAVE_TITLE.toString());
    dialog.setObjectName(u"save_dialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({u"CSV files (*.csv)"_s, u"All files (*.*)"_s});
    dialog.selectFile(proposed);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QString chosen = dialog.selectedFiles().value(0);
        if (chosen.isEmpty()) return std::nullopt;
        const QString path = with_default_suffix(chosen, SAVE_SUFFIX);
        switch (save_target(path)) {
            case SaveTarget::Free: return path;
            case SaveTarget::Taken: {
                const bool panel_asked = path == chosen && QFileInfo::exists(path);
                if (panel_asked || _confirm_replace(path)) return path;
                // Not to be replaced: the panel again, to choose another name.
                dialog.selectFile(path);
                break;
            }
            case SaveTarget::Folder:
                _message(Notice::Warning, u"同じ名前のフォルダーがあります：%1"_s.arg(path));
                dialog.selectFile(chosen);
                break;
        }
    }
}

bool LemmaApp::_confirm_replace(const QString& path) {
    QMessageBox box(QMessageBox::Warning, SAVE_TITLE.toString(),
                    u"「%1」は既に存在します。置き換えますか？"_s.arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, root);
    box.setObjectName(u"replace_question"_s);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// ---------------------------------------------------------------- divider

void LemmaApp::_center_sash_once() {
    try {
        if (auto* layout = root->centralWidget()->layout()) layout->activate();
        const int w = pw->width();
        if (w > 0) {
            const int left = w / 2;
            pw->setSizes({left, std::max(0, w - left - pw->handleWidth())});
        }
    } catch (...) {
        // The divider simply stays where the split pane put it.
    }
}

// ---------------------------------------------------------------- shortcuts

void LemmaApp::_attach_shortcuts() {
    auto* chords = new ChordRouter(root, &life_);
    chords->bind(Qt::Key_L, [this] { _focus_entry(); });
    // In the input field its own Return handling already looks the word up.
    const auto fetch_single = [this] { on_fetch_single(); };
    chords->bind(Qt::Key_Return, fetch_single, entry);
    chords->bind(Qt::Key_V, [this] { paste_and_fetch_single(); });
    chords->bind(Qt::Key_B, [this] { batch_convert(); });
    chords->bind(Qt::Key_S, [this] { save_csv(); });
    // In the table its own copy key copies the selected row's lemma.
    const auto copy = [this] { copy_lemma(); };
    chords->bind(Qt::Key_C, copy, tree);
}

void LemmaApp::_focus_entry() {
    // Only the focus moves: a shortcut or Tab reason would also select the
    // field's whole text, and the next key press would replace it.
    _guarded("focus_entry", [this] { entry->setFocus(Qt::OtherFocusReason); });
}

}  // namespace lemma
