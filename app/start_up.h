// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The program's start, from main() to the end of the event loop: one place,
// so the program and the start-up benchmark start the same way.
#pragma once

#include <functional>

class QMainWindow;

namespace lemma {

/// Runs the program: SIGPIPE ignored (a reader or peer that goes away makes a
/// write fail with EPIPE instead of ending the program), libcurl set up, the
/// application named after its desktop file, Qt's Japanese catalogue, Qt's
/// settings kept out of files, and the main window with its LemmaApp shown.
/// The program takes no arguments: Qt sees only the program name.
/// `before_show`, when given, gets the window just before it is shown.
/// Returns the event loop's exit code.
int run_program(int argc, char** argv,
                const std::function<void(QMainWindow&)>& before_show = nullptr);

}  // namespace lemma
