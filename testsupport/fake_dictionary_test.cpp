// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The stand-alone fake dictionary as an end-to-end test will drive it: started
// as a process, port read from its stdout, looked up through the core, stopped
// by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curl_global.h"
#include "dictionary.h"
#include "https_server.h"
#include "stdout_capture.h"

// posix_spawn takes the environment explicitly; passing environ gives the server the test's own
// environment.
extern char** environ;

namespace lemma::test {
namespace {

// Owns the spawned server and the read end of its stdout. If a test ends early, the destructor
// kills the child with SIGKILL and reaps it, so no server outlives the test.
struct Process {
    pid_t pid = -1;
    FILE* out = nullptr;  // its stdout

    ~Process() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out) fclose(out);
    }

    /// Sends `signal` and returns the wait status.
    int stop(int signal) {
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        // Marks the child as reaped, so the destructor does not kill it or wait for it again.
        pid = -1;
        return status;
    }
};

/// Starts the server with `args`; its stdout is readable through `out`.
void start(Process& process, const std::vector<std::string>& args) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and both original descriptors are closed,
    // so the child holds exactly one write end.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    std::vector<char*> argv;
    std::string program = FAKE_DICTIONARY_SERVER;
    argv.push_back(program.data());
    // argv needs mutable char pointers. The copies supply them and live until posix_spawn has
    // returned.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&process.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before checking the result. Once the child exits, the reader
    // then sees end of file instead of blocking, which the usage-error test relies on.
    close(pipe_fds[1]);
    ASSERT_EQ(spawned, 0);
    process.out = fdopen(pipe_fds[0], "r");
    ASSERT_NE(process.out, nullptr);
}

// Returns the bytes up to the next newline, without the newline, or whatever was read before end
// of file. It returns an empty string if the child wrote nothing.
std::string read_line(FILE* in) {
    std::string line;
    for (int c; (c = fgetc(in)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
}

std::string write_words_file() {
    // The file sits beside the CA file and carries the process id in its name, so parallel runs do
    // not share it.
    const auto path = std::filesystem::path(test_certs().ca).parent_path() /
                      ("words-" + std::to_string(getpid()) + ".tsv");
    std::ofstream out(path, std::ios::binary);
    // Covers a line with one headword, a CR LF line with three headwords, a word answered with
    // 404, and a blank line that the server skips.
    out << "кота\tКІТ\n"
        << "коси\tКОСА\tКОСА 2\tКОСИТИ\r\n"  // a file saved on Windows
        << "пес\t!404\n"
        << "\n";
    return path.string();
}

struct Outcome {
    LemmaList lemmas;
    std::size_t lines;
};

// Runs one lookup while capturing stdout; lines counts what the core printed during that lookup.
Outcome lookup(const std::string& word, const LookupTarget& target) {
    test::StdoutCapture capture;
    auto lemmas = fetch_lemmas_from_dictionary(word, target);
    const std::size_t lines = test::lines_of(capture.text()).size();
    return {std::move(lemmas), lines};
}

class FakeDictionaryServer : public ::testing::TestWithParam<int> {};

TEST_P(FakeDictionaryServer, serves_the_words_file_and_exits_cleanly_on_signal) {
    const auto certs = test_certs();
    const auto words = write_words_file();
    Process server;
    start(server,
          {"--cert", certs.cert, "--key", certs.key, "--words", words, "--fail", "ліс=500"});
    // The PORT line is the server's sign that it accepts connections, so no lookup is made before
    // it arrives.
    const std::string first = read_line(server.out);
    ASSERT_TRUE(first.starts_with("PORT ")) << first;
    const int port = std::stoi(first.substr(5));
    ASSERT_GT(port, 0);

    LookupTarget target;
    target.base_url = "https://localhost:" + std::to_string(port);
    target.ca_file = certs.ca;
    EXPECT_EQ(lookup("кота", target).lemmas, LemmaList{"кіт"});
    EXPECT_EQ(lookup("коси", target).lemmas, (LemmaList{"коса", "косити"}));
    // An unknown word gets the nothing-found page and prints nothing. A 404 from the words file
    // and a 500 from --fail each print one line.
    const auto unknown = lookup("абв", target);
    EXPECT_TRUE(unknown.lemmas.empty());
    EXPECT_EQ(unknown.lines, 0u);
    for (const char* failing : {"пес", "ліс"}) {
        const auto failed = lookup(failing, target);
        EXPECT_TRUE(failed.lemmas.empty()) << failing;
        EXPECT_EQ(failed.lines, 1u) << failing;
    }

    // Either stop signal must end the server through sigwait with exit status 0. A kill by the
    // signal itself would fail the WIFEXITED check.
    const int status = server.stop(GetParam());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    std::filesystem::remove(words);
}

INSTANTIATE_TEST_SUITE_P(Signals, FakeDictionaryServer, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& sig) {
                             return sig.param == SIGTERM ? "sigterm" : "sigint";
                         });

TEST(FakeDictionaryServerArguments, missing_words_file_is_a_usage_error) {
    const auto certs = test_certs();
    Process server;
    start(server, {"--cert", certs.cert, "--key", certs.key});
    int status = 0;
    waitpid(server.pid, &status, 0);
    server.pid = -1;
    // Exit code 2 is the usage error. It happens before the server starts, so no PORT line is
    // written.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "wait status " << status;
    EXPECT_EQ(read_line(server.out), "");  // nothing on stdout, no PORT line
}

}  // namespace
}  // namespace lemma::test

int main(int argc, char** argv) {
    // Held in main so that it lives across RUN_ALL_TESTS and every lookup the tests make.
    const lemma::CurlGlobal curl;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
