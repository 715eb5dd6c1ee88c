// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

// uk-lemma as the end-to-end test runs it: the program's own start, window and
// lookup (the same libraries and run_program), asking the test's loopback fake
// dictionary and trusting the test CA.
//
//   uk-lemma-e2e localhost:PORT
//
// The fake dictionary takes a free port from the system at each run, so that
// test runs from several checkouts never contend for one; the port reaches this
// test program as its one argument. uk-lemma itself takes no argument and asks
// the site compiled into it.
#include <charconv>
#include <iostream>
#include <string_view>

#include "build_settings.h"
#include "dictionary.h"
#include "start_up.h"

namespace {

// Set from the argument before the window exists; nothing reads it earlier.
std::string_view site;

// "localhost:PORT": the name the test certificate is made for, and a port.
bool is_loopback_authority(std::string_view authority) {
    constexpr std::string_view HOST = "localhost:";
    if (!authority.starts_with(HOST)) return false;
    const std::string_view digits = authority.substr(HOST.size());
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return error == std::errc{} && end == digits.data() + digits.size() && port > 0 && port < 65536;
}

}  // namespace

namespace lemma {
const std::string_view& DICT_SITE = site;
const std::string_view build_settings::DICT_CA_FILE = LEMMA_E2E_CA_FILE;
}  // namespace lemma

int main(int argc, char** argv) {
    if (argc != 2 || !is_loopback_authority(argv[1])) {
        std::cerr << "usage: uk-lemma-e2e localhost:PORT\n";
        return 2;
    }
    site = argv[1];
    return lemma::run_program(1, argv);
}
