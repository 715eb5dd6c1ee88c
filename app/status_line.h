// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

// The status line at the bottom of the window. To assistive technology it is a
// status bar whose name is its text, and it can have that text spoken: the
// focus stays in a field while a lookup or a run ends, so a screen reader would
// otherwise say nothing about how it ended.
#pragma once

#include <QLabel>
#include <QString>

namespace lemma {

class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(const QString& text, QWidget* parent = nullptr);

    /// Asks screen readers to speak the current text: an announcement where
    /// Qt has them (6.8 and later); elsewhere a change of the status bar's
    /// name, which screen readers read out for a status bar.
    void announce();
};

}  // namespace lemma
