// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The yardstick of the start-up benchmark: what Qt alone costs to show the
// program's window. The same kinds of widgets with the same texts, fonts, sizes
// and roughly the same layout nesting, but no application object, no handlers,
// no timers, no libcurl and no lookup: nothing the program adds on top of Qt.
#include <QApplication>
#include <QBoxLayout>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

#include "startup_probe.h"

namespace {

// Every widget font is built here: Meiryo UI at the given point size, and bold only for the
// results table's header.
QFont font(int points, bool bold = false) {
    QFont f(QStringLiteral("Meiryo UI"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Buttons are 11 points and get a parent, so Qt's parent ownership deletes them with the window.
QPushButton* button(const char* text, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setFont(font(11));
    return b;
}

QLabel* label(const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setFont(font(12));
    return l;
}

// All seven widgets sit on one grid row, columns 0 to 6. Columns 1 and 5, the two line edits, get
// equal stretch, so they share any extra width while the labels and buttons keep their natural
// widths.
QWidget* single_area(QWidget* parent) {
    auto* frame = new QGroupBox(QStringLiteral("単発変換"), parent);
    frame->setFont(font(12));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(8, 8, 8, 8);
    auto* in = new QLineEdit(frame);
    in->setFont(font(20));
    auto* out = new QLineEdit(frame);
    out->setFont(font(20));
    grid->addWidget(label("変化形を入力:", frame), 0, 0);
    grid->addWidget(in, 0, 1);
    grid->addWidget(button("原形取得（↩ / ⌘↩）", frame), 0, 2);
    grid->addWidget(button("貼り付け→取得（⌘V）", frame), 0, 3);
    grid->addWidget(label("原形:", frame), 0, 4);
    grid->addWidget(out, 0, 5);
    grid->addWidget(button("コピー（⌘C）", frame), 0, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);
    return frame;
}

// The pane is made without a parent. It gets one when QSplitter::addWidget reparents it in
// batch_area.
QWidget* batch_input_pane() {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label("入力（複数行）", pane));
    auto* box = new QPlainTextEdit(pane);
    box->setFont(font(18));
    // With stretch 1 the text box takes the column's spare height, and the label and button row
    // keep their natural heights.
    column->addWidget(box, 1);
    // This layout has no parent of its own. column->addLayout below adopts it.
    auto* row = new QHBoxLayout;
    for (const char* text :
         {"クリップボード貼付（追記）", "一括変換開始（⌘B）", "結果をCSV保存（⌘S）"})
        row->addWidget(button(text, pane));
    // The trailing stretch pushes the three buttons to the left end of the row.
    row->addStretch(1);
    column->addLayout(row);
    return pane;
}

// A QTreeWidget with no root decoration serves as a flat four-column table without the branch
// indent.
QWidget* results_pane() {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label("結果（変化形 → 原形）", pane));
    auto* table = new QTreeWidget(pane);
    table->setColumnCount(4);
    table->setHeaderLabels({QStringLiteral("入力（変化形）"), QStringLiteral("原形"),
                            QStringLiteral("候補数"), QStringLiteral("ステータス")});
    table->setRootIsDecorated(false);
    table->setFont(font(18));
    table->header()->setFont(font(16, true));
    // The vertical scroll bar is shown even with no rows, so its width is part of the layout from
    // the start.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(table, 1);
    return pane;
}

// The splitter holds the input pane left and the results pane right, with a 6-pixel handle between
// them.
QWidget* batch_area(QWidget* parent) {
    auto* frame = new QGroupBox(QStringLiteral("一括変換（行ごとに1語）"), parent);
    frame->setFont(font(12));
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(8, 8, 8, 8);
    auto* split = new QSplitter(Qt::Horizontal, frame);
    split->setHandleWidth(6);
    split->addWidget(batch_input_pane());
    split->addWidget(results_pane());
    inside->addWidget(split);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt is given only argv[0], or no arguments when argc is 0, so it never sees the benchmark's
    // own flags. QApplication keeps a reference to this count, which is why it is a variable that
    // lives through main.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication app(qt_argc, argv);

    // The window is declared after app, so it is destroyed before the application object.
    QMainWindow root;
    root.setWindowTitle(QStringLiteral(
        "ウクライナ語 変化形→原形 変換アプリ（slovnyk.ua）- 同音異義語対応 / macOS"));
    root.resize(1100, 600);
    root.setMinimumSize(820, 420);
    auto* central = new QWidget(&root);
    auto* column = new QVBoxLayout(central);
    column->addWidget(single_area(central));
    // The batch area takes all extra height. The single-word area and the status label stay at
    // their natural height.
    column->addWidget(batch_area(central), 1);
    column->addWidget(label("準備完了", central));
    root.setCentralWidget(central);

    // The probe is handed the window before show() and lives until main returns.
    startup_bench::FirstPaint probe(&root);
    root.show();
    return QApplication::exec();
}
