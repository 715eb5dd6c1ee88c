#include "lemma_app.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>

#include <array>
#include <exception>
#include <iostream>
#include <thread>

#include "csv.h"
#include "event_filter.h"
#include "query_word.h"
#include "save_file.h"
#include "widgets.h"

namespace lemma {

namespace {

QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

struct ColumnSpec {
    const char* id;
    const char* heading;
    int initial_width;
    Qt::Alignment alignment;
};

constexpr std::array<ColumnSpec, 4> COLUMNS{{
    {"input", "入力（変化形）", 120, Qt::AlignLeft | Qt::AlignVCenter},
    {"lemma", "原形", 180, Qt::AlignLeft | Qt::AlignVCenter},
    {"count", "候補数", 60, Qt::AlignCenter},
    {"status", "ステータス", 100, Qt::AlignCenter},
}};
constexpr int LEMMA_COLUMN = 1;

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

QLabel* caption(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    return label;
}

QPushButton* button(const QString& text, const QFont& font, const char* object_name,
                    const QString& description, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(font);
    b->setObjectName(QLatin1String(object_name));
    b->setAccessibleName(text);
    b->setAccessibleDescription(description);
    return b;
}

/// A single-line field `chars` average characters wide, named for tests and
/// screen readers, with its caption label as buddy.
QLineEdit* field(int chars, const QFont& font, const char* object_name, const QString& name,
                 const QString& description, QLabel* label, QWidget* parent) {
    auto* f = new CharWidthLineEdit(chars, parent);
    f->setFont(font);
    f->setObjectName(QLatin1String(object_name));
    f->setAccessibleName(name);
    f->setAccessibleDescription(description);
    label->setBuddy(f);
    return f;
}

QString format_count(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

LemmaApp::Lookup LemmaApp::dictionary_lookup(const PlatformProfile& profile) {
    LookupTarget target = LookupTarget::built_in();
    target.user_agent = std::string(profile.user_agent());
    return [target](std::string_view word) { return fetch_lemmas_from_dictionary(word, target); };
}

LemmaApp::Pause LemmaApp::thread_sleep() {
    return [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

LemmaApp::LemmaApp(QMainWindow* root, PlatformProfile profile)
    : LemmaApp(root, profile, dictionary_lookup(profile), thread_sleep()) {}

LemmaApp::LemmaApp(QMainWindow* root_window, PlatformProfile platform, Lookup lookup, Pause pause)
    : root(root_window),
      profile(std::move(platform)),
      fonts(profile),
      lookup_(std::move(lookup)),
      pause_(std::move(pause)) {
    root->setWindowTitle(QStringLiteral("ウクライナ語 変化形→原形 変換アプリ（") + qs(DICT_SITE) +
                         QStringLiteral("）- 同音異義語対応 / macOS"));
    root->setWindowIcon(QIcon(QStringLiteral(":/icons/uk-lemma.png")));
    root->resize(1100, 600);
    root->setMinimumSize(820, 420);
    // The macOS scaling of 1.5 pixels per point is part of the profile's fonts.

    auto* central = new QWidget(root);
    central->setObjectName(QStringLiteral("central"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    root->setCentralWidget(central);

    _build_single_area();
    _build_batch_area();
    QTimer::singleShot(SASH_DELAY, &life_, [this] { _center_sash_once(); });
    _build_status_line();
    _attach_handlers();
    if (profile.shortcuts) _attach_shortcuts();
}

LemmaApp::~LemmaApp() = default;

// ---------------------------------------------------------------- layout

void LemmaApp::_build_single_area() {
    auto* central = root->centralWidget();
    auto* frame = new QGroupBox(QStringLiteral("単発変換"), central);
    frame->setObjectName(QStringLiteral("single_frame"));
    frame->setFont(fonts.FONT12);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(0);

    auto* in_label = caption(QStringLiteral("変化形を入力:"), fonts.FONT12, frame);
    in_label->setObjectName(QStringLiteral("entry_label"));

    entry = field(16, fonts.FONT20, "entry", QStringLiteral("変化形"),
                  QStringLiteral("原形を調べるウクライナ語の単語"), in_label, frame);

    auto* fetch = button(QStringLiteral("原形取得（↩ / ⌘↩）"), fonts.FONT11, "fetch_button",
                         QStringLiteral("入力した単語の原形を辞書で調べる"), frame);
    auto* paste = button(QStringLiteral("貼り付け→取得（⌘V）"), fonts.FONT11, "paste_fetch_button",
                         QStringLiteral("クリップボードの単語を入力して原形を調べる"), frame);

    auto* out_label = caption(QStringLiteral("原形:"), fonts.FONT12, frame);
    out_label->setObjectName(QStringLiteral("out_label"));
    out_entry = field(18, fonts.FONT20, "out_entry", QStringLiteral("原形"),
                      QStringLiteral("辞書から取得した原形（複数は / 区切り）"), out_label, frame);

    auto* copy = button(QStringLiteral("コピー（⌘C）"), fonts.FONT11, "copy_button",
                        QStringLiteral("原形をクリップボードにコピーする"), frame);

    const Qt::Alignment start = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment end = Qt::AlignRight | Qt::AlignVCenter;
    grid->addLayout(padded(in_label, 4, 0, 6, 0, start), 0, 0);
    grid->addLayout(padded(entry, 4, 0, 4, 0), 0, 1);
    grid->addLayout(padded(fetch, 4, 0, 4, 0, end), 0, 2);
    grid->addLayout(padded(paste, 4, 0, 4, 0, end), 0, 3);
    grid->addLayout(padded(out_label, 12, 0, 6, 0, end), 0, 4);
    grid->addLayout(padded(out_entry, 4, 0, 4, 0), 0, 5);
    grid->addLayout(padded(copy, 4, 0, 4, 0, end), 0, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);

    QObject::connect(fetch, &QPushButton::clicked, &life_, [this] { on_fetch_single(); });
    QObject::connect(paste, &QPushButton::clicked, &life_, [this] { paste_and_fetch_single(); });
    QObject::connect(copy, &QPushButton::clicked, &life_, [this] { copy_lemma(); });

    static_cast<QBoxLayout*>(central->layout())->addLayout(padded(frame, 8, 6, 8, 6));
}

void LemmaApp::_build_batch_area() {
    auto* central = root->centralWidget();
    auto* frame = new QGroupBox(QStringLiteral("一括変換（行ごとに1語）"), central);
    frame->setObjectName(QStringLiteral("batch_frame"));
    frame->setFont(fonts.FONT12);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(8, 8, 8, 8);
    inside->setSpacing(0);

    pw = new QSplitter(Qt::Horizontal, frame);
    pw->setObjectName(QStringLiteral("pw"));
    pw->setHandleWidth(6);
    pw->setChildrenCollapsible(false);
    // The divider moves freely: a pane narrower than its contents clips them
    // rather than stopping the divider short of where it is put.
    for (QWidget* pane : {_build_batch_input_pane(), _build_results_pane()}) {
        pane->setMinimumWidth(120);
        pw->addWidget(pane);
    }
    inside->addWidget(pw);

    static_cast<QBoxLayout*>(central->layout())->addLayout(padded(frame, 8, 6, 8, 6), 1);
}

QWidget* LemmaApp::_build_batch_input_pane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("batch_input_pane"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* label = caption(QStringLiteral("入力（複数行）"), fonts.FONT12, pane);
    label->setObjectName(QStringLiteral("batch_input_label"));
    layout->addWidget(label, 0, Qt::AlignLeft);

    auto* box = new LineHeightTextEdit(8, pane);
    box->setFont(fonts.FONT18);
    box->setObjectName(QStringLiteral("txt_in"));
    box->setAccessibleName(QStringLiteral("一括入力"));
    box->setAccessibleDescription(QStringLiteral("一括変換する単語を1行に1語ずつ入力"));
    txt_in = box;
    layout->addLayout(padded(txt_in, 2, 0, 2, 4), 1);

    auto* paste = button(QStringLiteral("クリップボード貼付（追記）"), fonts.FONT11,
                         "paste_multiline_button",
                         QStringLiteral("クリップボードの単語を入力欄の末尾に追加する"), pane);
    auto* run = button(QStringLiteral("一括変換開始（⌘B）"), fonts.FONT11, "batch_button",
                       QStringLiteral("入力欄の単語を順に辞書で調べる"), pane);
    auto* save = button(QStringLiteral("結果をCSV保存（⌘S）"), fonts.FONT11, "save_button",
                        QStringLiteral("一括変換の結果をCSVファイルに保存する"), pane);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (auto* b : {paste, run, save}) row->addLayout(padded(b, 4, 4, 4, 4));
    row->addStretch(1);
    layout->addLayout(row);

    QObject::connect(paste, &QPushButton::clicked, &life_, [this] { paste_to_multiline(); });
    QObject::connect(run, &QPushButton::clicked, &life_, [this] { batch_convert(); });
    QObject::connect(save, &QPushButton::clicked, &life_, [this] { save_csv(); });
    return pane;
}

QWidget* LemmaApp::_build_results_pane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("results_pane"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* label = caption(QStringLiteral("結果（変化形 → 原形）"), fonts.FONT12, pane);
    label->setObjectName(QStringLiteral("results_label"));
    layout->addWidget(label, 0, Qt::AlignLeft);

    // The table refits its columns after every row, measuring every cell each
    // time. Its text is Cyrillic and Latin, where shaping only adds cosmetic
    // kerning, so rows are drawn and measured without it: the same widths at a
    // fraction of the cost. Scripts that need shaping still get it.
    font_tree = profile.font(18);
    font_tree.setStyleStrategy(QFont::PreferNoShaping);

    auto* table = new RowHeightTree(6, ROW_HEIGHT, pane);
    table->setObjectName(QStringLiteral("tree"));
    table->setAccessibleName(QStringLiteral("結果"));
    table->setAccessibleDescription(
        QStringLiteral("変化形、原形、候補数、ステータスの表。原形のセルをダブルクリックでコピー"));
    table->setColumnCount(static_cast<int>(COLUMNS.size()));
    QStringList headings;
    for (const auto& c : COLUMNS) headings << QString::fromUtf8(c.heading);
    table->setHeaderLabels(headings);
    table->setRootIsDecorated(false);
    table->setItemsExpandable(false);
    table->setSortingEnabled(false);
    table->setUniformRowHeights(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont row_font = fonts.FONT18;
    row_font.setStyleStrategy(QFont::PreferNoShaping);
    table->setFont(row_font);
    table->setItemDelegate(new FixedRowHeightDelegate(ROW_HEIGHT, table));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = table->header();
    header->setFont(fonts.FONT16B);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    for (int i = 0; i < static_cast<int>(COLUMNS.size()); ++i) {
        table->setColumnWidth(i, COLUMNS[static_cast<std::size_t>(i)].initial_width);
        table->headerItem()->setTextAlignment(i, COLUMNS[static_cast<std::size_t>(i)].alignment);
    }
    tree = table;
    layout->addLayout(padded(tree, 0, 0, 0, 4), 1);
    return pane;
}

void LemmaApp::_build_status_line() {
    status_label = new QLabel(QStringLiteral("準備完了"), root->centralWidget());
    status_label->setObjectName(QStringLiteral("status"));
    status_label->setFont(fonts.FONT12);
    status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // No accessible name: a screen reader then reads the live text as the name.
    status_label->setAccessibleDescription(QStringLiteral("ステータス"));
    static_cast<QBoxLayout*>(root->centralWidget()->layout())
        ->addLayout(padded(status_label, 10, 0, 10, 6));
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
            if (mouse->button() == Qt::LeftButton) on_tree_double_click(mouse->position().toPoint());
        }
        return false;
    }));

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

void LemmaApp::_message(int icon, const QString& title, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text, QMessageBox::Ok, root);
    box.setObjectName(QStringLiteral("message"));
    box.exec();
}

void LemmaApp::_copy_to_clipboard_and_flush(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    // Publish the new content now; handle no user input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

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
        const std::string q = _extract_query_word(trim_whitespace(var_in().toStdString()));
        if (q.empty()) {
            _message(QMessageBox::Warning, QStringLiteral("警告"),
                     QStringLiteral("変化形の単語を入力してください。"));
            return;
        }
        const LemmaList lemmas = lookup_(q);
        if (lemmas.empty()) {
            _message(QMessageBox::Critical, QStringLiteral("エラー"),
                     QStringLiteral("原形を取得できませんでした（未登録語・ページ構造変更など）。"));
            set_var_out(QString());
            return;
        }
        set_var_out(qs(lemma_display_text(lemmas)));
        if (lemmas.size() > 1) {
            set_status(QStringLiteral("複数の原形候補が見つかりました: ") + format_count(lemmas.size()) +
                       QStringLiteral("個"));
        } else {
            set_status(QStringLiteral("原形を取得しました"));
        }
    });
}

std::optional<std::string> LemmaApp::_clipboard_word() {
    const auto text = clipboard_text();
    if (!text) {
        _message(QMessageBox::Critical, QStringLiteral("エラー"),
                 QStringLiteral("クリップボードから取得できません。"));
        return std::nullopt;
    }
    std::string word = _extract_query_word(text->toStdString());
    if (word.empty()) {
        _message(QMessageBox::Warning, QStringLiteral("警告"),
                 QStringLiteral("クリップボードに有効な単語がありません。"));
        return std::nullopt;
    }
    return word;
}

void LemmaApp::paste_and_fetch_single() {
    _guarded("paste_and_fetch_single", [this] {
        const auto word = _clipboard_word();
        if (!word) return;
        set_var_in(qs(*word));
        on_fetch_single();
    });
}

void LemmaApp::copy_lemma() {
    _guarded("copy_lemma", [this] {
        const QString text = qs(trim_whitespace(var_out().toStdString()));
        if (text.isEmpty()) {
            _message(QMessageBox::Warning, QStringLiteral("警告"),
                     QStringLiteral("コピーする原形がありません。"));
            return;
        }
        _copy_to_clipboard_and_flush(text);
        if (QGuiApplication::clipboard()->text() != text) {
            _message(QMessageBox::Critical, QStringLiteral("エラー"),
                     QStringLiteral("クリップボードへのコピーに失敗しました。"));
        }
    });
}

// ---------------------------------------------------------------- results table

void LemmaApp::_autofit_columns() {
    ++_fit_count;
    const QFontMetrics metrics(font_tree);
    const int rows = tree->topLevelItemCount();
    // Every cell is measured on every call. Within one call, equal texts (the
    // status and count columns hold a handful of values) are shaped only once.
    QHash<QString, int> measured;
    auto width_of = [&](const QString& text) {
        auto it = measured.constFind(text);
        if (it == measured.constEnd()) it = measured.insert(text, metrics.horizontalAdvance(text));
        return *it;
    };
    for (int column = 0; column < static_cast<int>(COLUMNS.size()); ++column) {
        // Measured with the 18-point row font, although headings are drawn bold at 16.
        int width = width_of(tree->headerItem()->text(column)) + PAD_HEAD;
        for (int row = 0; row < rows; ++row) {
            const int w = width_of(tree->topLevelItem(row)->text(column)) + PAD_CELL;
            if (w > width) width = w;
        }
        width = std::max(width, MIN_W);
        if (column == LEMMA_COLUMN) width = std::max(width, LEMMA_MIN_W);
        tree->setColumnWidth(column, width);
    }
}

void LemmaApp::_on_configure(QEvent* /*event*/) {
    if (_resize_pending) return;
    _resize_pending = true;
    QTimer::singleShot(0, &life_, [this] { _resize_fit_once(); });
}

void LemmaApp::_resize_fit_once() {
    // Cleared first, so a geometry change raised by the fit schedules another.
    _resize_pending = false;
    _autofit_columns();
}

void LemmaApp::on_tree_double_click(const QPoint& pos) {
    QTreeWidgetItem* item = tree->itemAt(pos);
    if (item == nullptr || tree->header()->visualIndexAt(pos.x()) != LEMMA_COLUMN) return;
    try {
        const QString text = item->text(LEMMA_COLUMN);  // empty when the row has no such value
        if (text.isEmpty()) return;
        tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->setFocus();
        _copy_to_clipboard_and_flush(text);
        set_status(QStringLiteral("原形をコピー: ") + text);
    } catch (...) {
        // Copying from the table is a convenience; a failure here stays silent.
    }
}

// ---------------------------------------------------------------- batch conversion

std::vector<std::string> LemmaApp::rows_from_text() const {
    return rows_from_multiline(txt_in->toPlainText().toStdString());
}

void LemmaApp::paste_to_multiline() {
    _guarded("paste_to_multiline", [this] {
        const auto word = _clipboard_word();
        if (!word) return;
        const QString current = txt_in->toPlainText();
        QTextCursor cursor(txt_in->document());
        cursor.movePosition(QTextCursor::End);
        if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n'))) cursor.insertText(QStringLiteral("\n"));
        cursor.insertText(qs(*word) + QLatin1Char('\n'));
        txt_in->verticalScrollBar()->setValue(txt_in->verticalScrollBar()->maximum());
        txt_in->ensureCursorVisible();
    });
}

void LemmaApp::batch_convert() {
    _guarded("batch_convert", [this] {
        const std::vector<std::string> words = rows_from_text();
        const std::size_t n = words.size();
        if (n == 0) {
            _message(QMessageBox::Information, QStringLiteral("情報"),
                     QStringLiteral("入力欄に行ごとに単語を入れてください。"));
            return;
        }
        tree->clear();
        results.clear();

        // Redraw between words, but leave clicks and key presses queued until
        // the run is over: a run cannot be interrupted.
        const auto redraw = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        set_status(QStringLiteral("一括変換中…（") + format_count(n) + QStringLiteral("語）"));
        redraw();

        std::size_t ok = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& word = words[i];
            LemmaList lemmas = lookup_(word);
            const bool found = !lemmas.empty();
            if (found) ++ok;
            const std::string status_text(found ? STATUS_OK : STATUS_NOT_FOUND);
            const QString display = qs(lemma_display_text(lemmas));
            const QString count = format_count(lemmas.size());
            results.push_back(BatchResult{word, std::move(lemmas), status_text});

            auto* item = new QTreeWidgetItem(
                QStringList{qs(word), display, count, qs(status_text)});
            for (int c = 0; c < static_cast<int>(COLUMNS.size()); ++c)
                item->setTextAlignment(c, COLUMNS[static_cast<std::size_t>(c)].alignment);
            tree->addTopLevelItem(item);
            _autofit_columns();
            set_status(QStringLiteral("処理 ") + format_count(i + 1) + QStringLiteral("/") +
                       format_count(n) + QStringLiteral(" 完了（成功 ") + format_count(ok) +
                       QStringLiteral("）"));
            redraw();
            pause_(BATCH_PAUSE);
        }
        _autofit_columns();
        set_status(QStringLiteral("一括変換完了：") + format_count(n) + QStringLiteral("語（成功 ") +
                   format_count(ok) + QStringLiteral(" / 失敗 ") + format_count(n - ok) +
                   QStringLiteral("）"));
    });
}

// ---------------------------------------------------------------- export

void LemmaApp::save_csv() {
    _guarded("save_csv", [this] {
        if (results.empty()) {
            _message(QMessageBox::Information, QStringLiteral("情報"),
                     QStringLiteral("保存する結果がありません。一括変換を実行してください。"));
            return;
        }
        const QString proposed = QStringLiteral("results_lemmas_") +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                 QStringLiteral(".csv");
        // Qt's own dialog, so it looks and behaves the same on every platform.
        QFileDialog dialog(root, QStringLiteral("CSVファイルに保存"));
        dialog.setObjectName(QStringLiteral("save_dialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*.*)")});
        dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted) return;
        const QString path = dialog.selectedFiles().value(0);
        if (path.isEmpty()) return;

        const std::string bytes = results_csv(results, DICT_SITE);
        if (const auto error = write_whole_file(path, bytes)) {
            _message(QMessageBox::Critical, QStringLiteral("エラー"),
                     QStringLiteral("保存に失敗しました：") + *error);
            return;
        }
        _message(QMessageBox::Information, QStringLiteral("完了"),
                 QStringLiteral("CSV を保存しました：\n") + path);
    });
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
    qApp->installEventFilter(new EventFilter(
        &life_, [this](QObject* receiver, QEvent* event) { return _on_shortcut_key(receiver, event); }));
}

bool LemmaApp::_on_shortcut_key(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || delivering_shortcut_key_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // ⌘ arrives as Qt's Control modifier on macOS. Shift+letter is another chord.
    if (key->modifiers() != Qt::ControlModifier) return false;
    std::function<void()> action;
    switch (key->key()) {
        case Qt::Key_L: action = [this] { entry->setFocus(Qt::ShortcutFocusReason); }; break;
        case Qt::Key_Return:
            // In the input field its own Return handling already looks the word
            // up (the field then passes the press on to its parents).
            if (receiver == entry || QApplication::focusWidget() == entry) return false;
            action = [this] { on_fetch_single(); };
            break;
        case Qt::Key_V: action = [this] { paste_and_fetch_single(); }; break;
        case Qt::Key_B: action = [this] { batch_convert(); }; break;
        case Qt::Key_S: action = [this] { save_csv(); }; break;
        case Qt::Key_C: action = [this] { copy_lemma(); }; break;
        default: return false;
    }
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || widget->window() != root || key->isAutoRepeat()) return false;

    // The focused widget handles the chord first (a field pastes or copies),
    // then the shortcut's action runs; the original delivery is swallowed so
    // each press acts once.
    delivering_shortcut_key_ = true;
    QCoreApplication::sendEvent(receiver, event);
    delivering_shortcut_key_ = false;
    // Accepted, or Qt would offer the press to each parent widget in turn.
    event->accept();
    action();
    return true;
}

}  // namespace lemma
