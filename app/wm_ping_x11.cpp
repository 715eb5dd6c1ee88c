// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "wm_ping_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

// Opens a connection of its own to the default display; false when that fails or the window has no
// WM_PROTOCOLS property.
bool lists_net_wm_ping(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    Atom* list = nullptr;
    int count = 0;
    bool listed = false;
    if (XGetWMProtocols(display, window, &list, &count) != 0) {
        const Atom net_wm_ping = XInternAtom(display, "_NET_WM_PING", False);
        for (int i = 0; i < count; ++i) listed = listed || list[i] == net_wm_ping;
        // The list is allocated only when XGetWMProtocols succeeds, so it is freed only here.
        XFree(list);
    }
    XCloseDisplay(display);
    return listed;
}

bool ping(unsigned long window, std::chrono::milliseconds limit) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Window root = DefaultRootWindow(display);
    // Clients answer with the masks a window manager listens with on the root
    // (Qt: structure notify and substructure redirect); without a window manager
    // this connection takes the first.
    XSelectInput(display, root, StructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom net_wm_ping = XInternAtom(display, "_NET_WM_PING", False);
    // Placed where the ping's timestamp goes and checked in the reply, so other client messages on
    // the root are not taken for the answer.
    constexpr long STAMP = 4242;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(net_wm_ping);
    event.xclient.data.l[1] = STAMP;
    // The third word names the pinged window, as the ping's format has it.
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    // Without the flush the message could stay in Xlib's buffer and the client would never see it.
    XFlush(display);
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls until the answer comes or the limit passes: each pass drains every queued event, then
    // sleeps 10 ms, so a reply is noticed within about 10 ms.
    while (!answered && std::chrono::steady_clock::now() < end) {
        while (!answered && XPending(display) > 0) {
            XEvent reply;
            XNextEvent(display, &reply);
            answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                       static_cast<Atom>(reply.xclient.data.l[0]) == net_wm_ping &&
                       reply.xclient.data.l[1] == STAMP;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    return answered;
}
