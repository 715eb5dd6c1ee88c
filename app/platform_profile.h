// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// What differs between macOS and the other desktops: fonts, scaling, the
// User-Agent and whether Command-key shortcuts exist. Fixed once at start; tests
// pick a profile so the macOS behaviour runs on Linux too.
#pragma once

#include <QFont>
#include <QString>

#include <optional>
#include <string_view>

namespace lemma {

struct PlatformProfile {
    bool is_mac = false;
    QString family_ui;
    // On macOS every size given in points is drawn at 1.5 pixels per point;
    // sizes given in pixels are not affected. Elsewhere the toolkit's own
    // conversion applies.
    std::optional<double> pixels_per_point;
    bool shortcuts = false;

    static PlatformProfile mac();
    static PlatformProfile other();
    /// The profile of the platform this build runs on.
    static PlatformProfile current();

    std::string_view user_agent() const;

    /// A font of family_ui at `points`, drawn at the profile's scaling.
    QFont font(int points, bool bold = false) const;
};

/// The font set, all in the profile's family.
struct FontSet {
    QFont FONT11;   // every button
    QFont FONT12;   // captions, labels, the status line
    QFont FONT16B;  // results table headings
    QFont FONT18;   // batch input box and table rows
    QFont FONT20;   // input and output fields

    explicit FontSet(const PlatformProfile& profile);
};

}  // namespace lemma
