// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "platform_profile.h"

#include <cmath>

#include "dictionary.h"
#include "platform.h"

namespace lemma {

using namespace Qt::StringLiterals;

// Each point size is turned into a pixel size at 1.5 pixels per point, and Command-key shortcuts
// are enabled.
PlatformProfile PlatformProfile::mac() {
    return {.is_mac = true,
            .family_ui = u"Hiragino Sans"_s,
            .pixels_per_point = 1.5,
            .shortcuts = true};
}

// No pixels_per_point here, so font() hands point sizes to the toolkit's own conversion.
PlatformProfile PlatformProfile::other() {
    return {.is_mac = false,
            .family_ui = u"Meiryo UI"_s,
            .pixels_per_point = std::nullopt,
            .shortcuts = false};
}

// The profile comes from IS_MAC; tests call mac() or other() directly, so either profile runs on
// any platform.
PlatformProfile PlatformProfile::current() { return IS_MAC ? mac() : other(); }

std::string_view PlatformProfile::user_agent() const { return user_agent_for(is_mac); }

QFont PlatformProfile::font(int points, bool bold) const {
    QFont f(family_ui);
    if (pixels_per_point) {
        // lround rounds halves away from zero: FONT11 is 11 × 1.5 = 16.5, drawn 17 pixels high.
        f.setPixelSize(static_cast<int>(std::lround(points * *pixels_per_point)));
    } else {
        // Only the point size is set, so pixelSize() reports -1.
        f.setPointSize(points);
    }
    f.setBold(bold);
    return f;
}

FontSet::FontSet(const PlatformProfile& profile)
    : FONT11(profile.font(11)),
      FONT12(profile.font(12)),
      FONT16B(profile.font(16, true)),
      FONT18(profile.font(18)),
      FONT20(profile.font(20)) {}

}  // namespace lemma
