// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace lemma {

/// Runs a function on the events of the objects it is installed on, so a plain
/// class can react to events without deriving from QObject. Returning true from
/// the function stops the event.
class EventFilter : public QObject {
public:
    using Fn = std::function<bool(QObject*, QEvent*)>;
    EventFilter(QObject* parent, Fn fn) : QObject(parent), fn_(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return fn_(watched, event); }

private:
    Fn fn_;
};

}  // namespace lemma
