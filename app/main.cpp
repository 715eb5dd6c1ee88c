// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The program: one window, no arguments, no configuration, nothing saved.
#include "start_up.h"

int main(int argc, char** argv) { return lemma::run_program(argc, argv); }
