// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The program's start, as main() does it (lemma::run_program), up to the first
// painted window: only the first-paint probe is added, just before show().
#include <QMainWindow>

#include "start_up.h"
#include "startup_probe.h"

int main(int argc, char** argv) {
    return lemma::run_program(argc, argv, [](QMainWindow& root) {
        new startup_bench::FirstPaint(&root);  // owned by the window
    });
}
