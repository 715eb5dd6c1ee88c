// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Starts window programs one after another and reports, per program, the median
// time from process start to the first painted window and the median peak RSS
// up to that moment, side by side with the first program as the yardstick.
//
//   startup_runner RUNS NAME=PROGRAM NAME=PROGRAM...
//
// Each program is built with startup_probe.h and prints its FIRST_PAINT line.
// The runs alternate between the programs, so a change in machine load falls on
// all of them alike; one warm-up run of each (disk cache, font cache, the
// session bus starting its services) is left out of the figures. Needs a
// display (run under xvfb-run). Starting and timing processes uses POSIX
// (posix_spawn, poll, waitpid); elsewhere the runner only says so.
#ifdef _WIN32
#include <cstdio>

int main() {
    std::fprintf(stderr, "startup_runner: SKIPPED, needs POSIX process spawning (posix_spawn)\n");
    return 77;
}
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double TARGET_RATIO = 1.3;
constexpr int RUN_TIMEOUT_MS = 30'000;

struct Program {
    std::string name;
    std::string path;
    std::vector<double> ms;
    std::vector<double> cpu_ms;
    std::vector<double> rss_mib;
};

struct Sample {
    double ms;
    double cpu_ms;
    double rss_mib;
};

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

/// One start of `path`; nothing when it did not report a first paint in time.
std::optional<Sample> run_once(const std::string& path) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    // Qt's warnings would only scatter the table.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const long long started = monotonic_ns();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "startup_runner: cannot start %s\n", path.c_str());
        return std::nullopt;
    }

    std::string text;
    const long long deadline = started + RUN_TIMEOUT_MS * 1'000'000LL;
    while (text.find('\n') == std::string::npos) {
        const long long left_ms = (deadline - monotonic_ns()) / 1'000'000;
        pollfd fd{out[0], POLLIN, 0};
        if (left_ms <= 0 || poll(&fd, 1, static_cast<int>(left_ms)) <= 0) break;
        char chunk[256];
        const ssize_t got = read(out[0], chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(out[0]);

    std::istringstream line(text);
    std::string tag;
    long long painted_ns = 0;
    long long cpu_ns = 0;
    long rss_kib = 0;
    const bool reported = (line >> tag >> painted_ns >> cpu_ns >> rss_kib) && tag == "FIRST_PAINT";
    if (!reported) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!reported) {
        std::fprintf(stderr, "startup_runner: %s showed no painted window within %d s\n",
                     path.c_str(), RUN_TIMEOUT_MS / 1000);
        return std::nullopt;
    }
    return Sample{static_cast<double>(painted_ns - started) / 1e6,
                  static_cast<double>(cpu_ns) / 1e6, static_cast<double>(rss_kib) / 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double low(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double high(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc >= 2 ? std::atoi(argv[1]) : 0;
    if (argc < 4 || runs < 1) {
        std::fprintf(stderr, "usage: startup_runner RUNS NAME=PROGRAM NAME=PROGRAM...\n");
        return 2;
    }
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "startup_runner: %s is not NAME=PROGRAM\n", argv[i]);
            return 2;
        }
        programs.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, {}, {}});
    }

    for (int round = 0; round <= runs; ++round) {
        for (Program& program : programs) {
            const auto sample = run_once(program.path);
            if (!sample) return 1;
            if (round == 0) continue;  // the warm-up
            program.ms.push_back(sample->ms);
            program.cpu_ms.push_back(sample->cpu_ms);
            program.rss_mib.push_back(sample->rss_mib);
        }
    }

    const Program& base = programs.front();
    std::printf("Start-up to the first painted window: median of %d runs each (min-max)\n", runs);
    std::printf("%-16s %22s %22s %22s %8s %8s %8s\n", "", "wall time (ms)", "CPU time (ms)",
                "peak RSS (MiB)", "wall x", "CPU x", "RSS x");
    const auto cell = [](const std::vector<double>& v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", median(v), low(v), high(v));
        return std::string(text);
    };
    bool met = true;
    for (const Program& p : programs) {
        const double wall_x = median(p.ms) / median(base.ms);
        const double cpu_x = median(p.cpu_ms) / median(base.cpu_ms);
        const double rss_x = median(p.rss_mib) / median(base.rss_mib);
        std::printf("%-16s %22s %22s %22s %7.2fx %7.2fx %7.2fx\n", p.name.c_str(),
                    cell(p.ms).c_str(), cell(p.cpu_ms).c_str(), cell(p.rss_mib).c_str(), wall_x,
                    cpu_x, rss_x);
        met = met && wall_x <= TARGET_RATIO && rss_x <= TARGET_RATIO;
    }
    std::printf("target: wall time and peak RSS within %.2fx of %s: %s\n", TARGET_RATIO,
                base.name.c_str(), met ? "met" : "NOT met");
    return 0;
}

#endif  // _WIN32
