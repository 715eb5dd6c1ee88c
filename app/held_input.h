// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Input held back while the window is busy. Qt counts a window's close request
// among the user's input, so processing events without user input would leave
// the close box unanswered until the work is done; this holds back the rest of
// the input instead, and lets the close request through.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QEvent;

namespace lemma {

/// While it lives, the user's input to the application's windows (keys, the
/// mouse and the wheel, touch, tablets, input methods) is held back, in the
/// order it came; when it ends, each held event goes to its window, which
/// handles it as if it came then. Every other event, a window's close request
/// among them, is handled as it comes.
class HeldInput : public QObject {
public:
    HeldInput();
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace lemma
