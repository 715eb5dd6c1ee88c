// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

#include "status_line.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#endif

namespace lemma {

namespace {

/// A status bar named by the line's live text. Qt presents a label as static
/// text, whose changes a screen reader does not follow.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* status_line_accessible(const QString& class_name, QObject* object) {
    if (object == nullptr || !object->isWidgetType() ||
        class_name != QLatin1StringView(StatusLine::staticMetaObject.className()))
        return nullptr;
    return new StatusLineAccessible(static_cast<QWidget*>(object));
}

}  // namespace

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    static const bool factory_installed = [] {
        QAccessible::installFactory(status_line_accessible);
        return true;
    }();
    Q_UNUSED(factory_installed);
}

void StatusLine::announce() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(this, text());
#else
    QAccessibleEvent event(this, QAccessible::NameChanged);
#endif
    QAccessible::updateAccessibility(&event);
}

}  // namespace lemma
