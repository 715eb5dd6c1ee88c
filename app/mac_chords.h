// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The Command-key chords of the macOS profile. They act application-wide in one
// window, whichever of its widgets has the focus, and never take a key press
// away from that widget: the widget handles the press first, then the chord's
// action runs, once per press.
#pragma once

#include <QObject>

#include <functional>
#include <map>

class QWidget;

namespace lemma {

class ChordRouter : public QObject {
public:
    using Action = std::function<void()>;

    /// Routes the chords pressed in `window`; installs itself on the application
    /// and lives as long as `parent`.
    ChordRouter(QWidget* window, QObject* parent);

    /// Binds Command with `key` (and no other modifier) to `action`. When
    /// `handles_itself` has the focus, its own handling of the press already
    /// does the action, and the chord leaves the press to it alone.
    void bind(int key, Action action, const QWidget* handles_itself = nullptr);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Binding {
        Action action;
        const QWidget* handles_itself = nullptr;
    };

    QWidget* window_;
    std::map<int, Binding> bindings_;
    bool delivering_ = false;
};

}  // namespace lemma
