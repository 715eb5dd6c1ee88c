// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#pragma once

namespace lemma {

/// True when the program is built for macOS. It selects the User-Agent, the UI
/// font family, the display scaling and whether Command-key shortcuts exist.
#if defined(__APPLE__)
inline constexpr bool IS_MAC = true;
#else
inline constexpr bool IS_MAC = false;
#endif

}  // namespace lemma
