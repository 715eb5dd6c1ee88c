// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// A stand-in for the online dictionary, for end-to-end tests of the real program.
//
//   fake_dictionary_server --cert F --key F --words FILE [--port N] [--fail WORD=STATUS]...
//
// FILE has one line per known word: `word<TAB>headword1<TAB>headword2...`, or
// `word<TAB>!STATUS` to answer that word with an HTTP error status. A word that
// is not listed gets the "nothing found" page. The server listens on 127.0.0.1,
// prints `PORT <n>` on stdout once it accepts connections, logs each request
// target on stderr, and serves until SIGTERM or SIGINT, then exits 0.

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "https_server.h"

namespace {

struct Entry {
    std::vector<std::string> headwords;
    int status = 200;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "fake_dictionary_server: " << problem << "\n"
              << "usage: fake_dictionary_server --cert F --key F --words FILE [--port N]"
                 " [--fail WORD=STATUS]...\n";
    std::exit(2);
}

int parse_number(const std::string& text, int low, int high, const char* what) {
    std::size_t used = 0;
    int number = 0;
    try {
        number = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || number < low || number > high)
        usage(std::string("bad ") + what + ": " + text);
    return number;
}

int parse_status(const std::string& text) { return parse_number(text, 100, 599, "status"); }

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    while (true) {
        const std::size_t tab = line.find('\t', begin);
        fields.push_back(
            line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
        if (tab == std::string::npos) return fields;
        begin = tab + 1;
    }
}

void read_words(const std::string& path, std::map<std::string, Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) usage("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto fields = split_tabs(line);
        Entry entry;
        if (fields.size() == 2 && fields[1].starts_with('!')) {
            entry.status = parse_status(fields[1].substr(1));
        } else {
            entry.headwords.assign(fields.begin() + 1, fields.end());
        }
        entries[fields[0]] = std::move(entry);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string cert, key, words;
    int port = 0;
    std::map<std::string, int> failures;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--cert") {
            cert = value();
        } else if (arg == "--key") {
            key = value();
        } else if (arg == "--words") {
            words = value();
        } else if (arg == "--port") {
            port = parse_number(value(), 1, 65535, "port");
        } else if (arg == "--fail") {
            const std::string rule = value();
            const std::size_t eq = rule.rfind('=');
            if (eq == std::string::npos) usage("--fail wants WORD=STATUS");
            failures[rule.substr(0, eq)] = parse_status(rule.substr(eq + 1));
        } else {
            usage("unknown argument " + std::string(arg));
        }
    }
    if (cert.empty() || key.empty() || words.empty())
        usage("--cert, --key and --words are required");

    std::map<std::string, Entry> entries;
    read_words(words, entries);
    for (const auto& [word, status] : failures)
        entries[word] = Entry{.headwords = {}, .status = status};

    // The signals are taken by sigwait() below; every thread started from here
    // on inherits the mask, so none of them is interrupted by one. A shell starts
    // background jobs with SIGINT ignored, and an ignored signal never reaches
    // sigwait(), so the default disposition comes back first.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        lemma::test::HttpsServer server(cert, key);
        server.on_get(
            "/index.php", [&entries](const httplib::Request& request, httplib::Response& response) {
                std::cerr << "GET " << request.target << std::endl;
                const auto found = entries.find(request.get_param_value("swrd"));
                if (found != entries.end() && found->second.status != 200) {
                    response.status = found->second.status;
                    response.set_content("<html><body><h1>Error</h1></body></html>",
                                         "text/html; charset=utf-8");
                    return;
                }
                static const std::vector<std::string> none;
                response.set_content(lemma::test::dictionary_page(
                                         found == entries.end() ? none : found->second.headwords),
                                     "text/html; charset=utf-8");
            });
        server.start(port);
        std::cout << "PORT " << server.port() << std::endl;

        int received = 0;
        sigwait(&stop_signals, &received);
    } catch (const std::exception& e) {
        std::cerr << "fake_dictionary_server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
