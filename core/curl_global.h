// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#pragma once

namespace lemma {

/// libcurl's process-wide set-up, held for the life of main() (or a test main)
/// before any lookup runs. Throws std::runtime_error when libcurl cannot be
/// set up.
class CurlGlobal {
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

}  // namespace lemma
