// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The moment a start-up benchmark stops the clock: the first time the window
// has been painted and flushed to the screen. The process then reports, on one
// line of standard output,
//
//   FIRST_PAINT <CLOCK_MONOTONIC in ns> <CPU time so far in ns> <peak RSS so far in KiB>
//
// and quits. The runner took CLOCK_MONOTONIC just before it started the process,
// so the difference covers exec, loading the shared libraries, static set-up,
// building the window and its first paint. The CPU time (all threads, from the
// start of the process) is the same work without the waiting, which makes it
// the steadier figure on a busy machine.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace startup_bench {

inline long long clock_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

/// VmHWM of this process in KiB, or -1 when /proc does not say (or is not there).
inline long peak_rss_kib() {
#ifndef Q_OS_LINUX
    return -1;
#else
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
#endif
}

/// Watches every paint of `window` and its children; installed on the
/// application, since the first paint event may go to any widget of the window.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : QObject(window), window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->window() == window_) {
                seen_ = true;
                // One paint pass paints every dirty widget and then flushes the
                // window to the screen before control returns to the event loop,
                // so a zero timer fires once the whole window is on screen.
                QTimer::singleShot(0, this, [] {
                    const long long now = clock_ns(CLOCK_MONOTONIC);
                    const long long cpu = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
                    std::printf("FIRST_PAINT %lld %lld %ld\n", now, cpu, peak_rss_kib());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

}  // namespace startup_bench
