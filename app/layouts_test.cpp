// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The layouts the window adds to Qt's, as the window uses them: the fields'
// grid that shares width from natural widths.
#include <QFontMetrics>
#include <QLineEdit>
#include <QMainWindow>

#include "app_test_support.h"

using lemma::PlatformProfile;
using Window = lemma::test::TestWindow;
using namespace Qt::StringLiterals;

class LayoutsTest : public QObject {
    Q_OBJECT

private slots:
    void fields_share_width_from_their_natural_widths_data();
    void fields_share_width_from_their_natural_widths();
};

void LayoutsTest::fields_share_width_from_their_natural_widths_data() {
    QTest::addColumn<bool>("mac");
    QTest::addColumn<int>("width");
    for (const int width : {1000, 1100, 1400, 1800}) {
        QTest::addRow("macOS, %d", width) << true << width;
        QTest::addRow("other, %d", width) << false << width;
    }
}

void LayoutsTest::fields_share_width_from_their_natural_widths() {
    // 16 and 18 average characters to start from; whatever the window adds or
    // takes away is shared equally, so they stay two characters apart.
    QFETCH(bool, mac);
    QFETCH(int, width);
    Window w(mac ? PlatformProfile::mac() : PlatformProfile::other());
    w.root->resize(width, 600);
    w.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root.get()));
    QTRY_COMPARE(w.root->width(), width);
    const int natural_difference =
        w.app->out_entry->sizeHint().width() - w.app->entry->sizeHint().width();
    QCOMPARE(natural_difference, 2 * QFontMetrics(w.app->fonts.FONT20).averageCharWidth());
    QTRY_VERIFY2(
        qAbs(w.app->out_entry->width() - w.app->entry->width() - natural_difference) <= 1,
        qPrintable(u"%1 and %2 px"_s.arg(w.app->entry->width()).arg(w.app->out_entry->width())));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LayoutsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "layouts_test.moc"
