// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// What each platform profile gives the window: the font family and sizes
// (with the macOS scaling) on every widget, and the User-Agent.
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <utility>
#include <vector>

#include "app_test_support.h"

using lemma::PlatformProfile;
using lemma::test::u;
using Window = lemma::test::TestWindow;

class PlatformProfileTest : public QObject {
    Q_OBJECT

private slots:
    void fonts_follow_the_platform_profile_data();
    void fonts_follow_the_platform_profile();
};

void PlatformProfileTest::fonts_follow_the_platform_profile_data() {
    QTest::addColumn<bool>("mac");
    QTest::addColumn<QString>("family");
    QTest::newRow("macOS") << true << u("Hiragino Sans");
    QTest::newRow("other") << false << u("Meiryo UI");
}

void PlatformProfileTest::fonts_follow_the_platform_profile() {
    QFETCH(bool, mac);
    QFETCH(QString, family);
    Window w(mac ? PlatformProfile::mac() : PlatformProfile::other());
    const auto& f = w.app->fonts;
    const std::vector<std::pair<QFont, int>> set{{f.FONT11, 11},  {f.FONT12, 12},
                                                 {f.FONT16B, 16}, {f.FONT18, 18},
                                                 {f.FONT20, 20},  {w.app->tree->font_tree, 18}};
    for (const auto& [font, points] : set) {
        QCOMPARE(font.family(), family);
        if (mac) {
            // 1.5 pixels per point: n points are drawn n * 1.5 pixels high.
            QCOMPARE(font.pixelSize(), qRound(points * 1.5));
        } else {
            QCOMPARE(font.pointSize(), points);
            QCOMPARE(font.pixelSize(), -1);
        }
    }
    QVERIFY(f.FONT16B.bold());
    QVERIFY(!f.FONT18.bold());
    QCOMPARE(w.app->entry->font(), f.FONT20);
    QCOMPARE(w.app->out_entry->font(), f.FONT20);
    QCOMPARE(w.app->txt_in->font(), f.FONT18);
    // The table is drawn like font_tree measures: FONT18 rows and FONT16B
    // headings, without cosmetic shaping.
    auto same_face = [](const QFont& a, const QFont& b) {
        return a.family() == b.family() && a.pointSize() == b.pointSize() &&
               a.pixelSize() == b.pixelSize() && a.bold() == b.bold();
    };
    QVERIFY(same_face(w.app->tree->font(), f.FONT18));
    QVERIFY(same_face(w.app->tree->header()->font(), f.FONT16B));
    QCOMPARE(w.app->tree->font().styleStrategy(), w.app->tree->font_tree.styleStrategy());
    QCOMPARE(w.app->status_label->font(), f.FONT12);
    for (auto* b : w.root->findChildren<QPushButton*>()) QCOMPARE(b->font(), f.FONT11);
    QCOMPARE(w.app->profile.user_agent(), lemma::user_agent_for(mac));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PlatformProfileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "platform_profile_test.moc"
