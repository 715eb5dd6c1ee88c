// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Xlib for wm_ping_test, behind a header of its own: Xlib's macros (None,
// Status, Bool) must not meet Qt's or cpp-httplib's headers.
#pragma once

#include <chrono>

/// Whether the X11 window `window` lists _NET_WM_PING among its WM_PROTOCOLS.
bool lists_net_wm_ping(unsigned long window);

/// Sends `window` a _NET_WM_PING over a connection of its own, as a window
/// manager does, and waits (at most `limit`) for the answer the client sends
/// to the root window; true once it came.
bool ping(unsigned long window, std::chrono::milliseconds limit);
