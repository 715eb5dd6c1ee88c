// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "held_input.h"

#include <QCoreApplication>
#include <QEvent>

namespace lemma {

namespace {

/// Input as the window system hands it to a window.
bool is_window_input(const QObject* receiver, const QEvent* event) {
    switch (event->type()) {
        case QEvent::InputMethod: return true;  // sent to the focused widget itself
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        // Only input sent to a window object is held; held there, it never reaches the widgets
        // inside, and once posted back, the window passes it on to them as usual.
        case QEvent::TabletRelease: return receiver->isWindowType();
        default: return false;
    }
}

}  // namespace

// On the application instance, the filter sees every event to any object before its receiver does.
HeldInput::HeldInput() { QCoreApplication::instance()->installEventFilter(this); }

HeldInput::~HeldInput() {
    // Removed first, so the events posted back below are not caught and held again.
    QCoreApplication::instance()->removeEventFilter(this);
    // Posted in the order they were held, behind what is already queued; an event whose receiver
    // was destroyed meanwhile is freed unsent.
    for (auto& [receiver, event] : held_)
        if (receiver) QCoreApplication::postEvent(receiver, event.release());
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event) {
    if (!is_window_input(receiver, event)) return false;
    // Copied, because the original ends with its own delivery; returning true stops that delivery.
    held_.emplace_back(receiver, event->clone());
    return true;
}

}  // namespace lemma
