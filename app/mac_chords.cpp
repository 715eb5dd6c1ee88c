// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "mac_chords.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace lemma {

ChordRouter::ChordRouter(QWidget* window, QObject* parent) : QObject(parent), window_(window) {
    qApp->installEventFilter(this);
}

void ChordRouter::bind(int key, Action action, const QWidget* handles_itself) {
    bindings_[key] = Binding{std::move(action), handles_itself};
}

bool ChordRouter::eventFilter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || delivering_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // ⌘ arrives as Qt's Control modifier on macOS. Shift+letter is another chord.
    if (key->modifiers() != Qt::ControlModifier) return false;
    const auto found = bindings_.find(key->key());
    if (found == bindings_.end()) return false;
    const Binding& binding = found->second;
    const QWidget* itself = binding.handles_itself;
    if (itself != nullptr && (receiver == itself || QApplication::focusWidget() == itself))
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || widget->window() != window_ || key->isAutoRepeat()) return false;

    // The focused widget handles the chord first (a field pastes or copies),
    // then the action runs; the original delivery is swallowed so each press
    // acts once.
    delivering_ = true;
    QCoreApplication::sendEvent(receiver, event);
    delivering_ = false;
    // Accepted, or Qt would offer the press to each parent widget in turn.
    event->accept();
    const Action action = binding.action;  // the action may rebind
    action();
    return true;
}

}  // namespace lemma
