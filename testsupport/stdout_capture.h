// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Capturing what the code under test writes to standard output (or another
// file descriptor), the one way every test does it: the descriptor itself is
// redirected, so C stdio, iostreams and child libraries are all caught.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lemma::test {

/// Everything written to a file descriptor (standard output unless told) while it lives.
class StdoutCapture {
public:
    explicit StdoutCapture(int fd = 1) : fd_(fd) {
        std::fflush(nullptr);
        file_ = std::tmpfile();
        saved_ = dup(fd_);
        dup2(fileno(file_), fd_);
    }
    ~StdoutCapture() {
        restore();
        if (file_ != nullptr) std::fclose(file_);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    /// What was written; ends the capture.
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
            out.append(buffer, n);
        }
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    int fd_;
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

/// The lines of `text`, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

/// The lines of `text` that start with `prefix`.
inline std::vector<std::string> lines_starting_with(const std::string& text,
                                                    const std::string& prefix) {
    std::vector<std::string> lines;
    for (auto& line : lines_of(text)) {
        if (line.starts_with(prefix)) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace lemma::test
