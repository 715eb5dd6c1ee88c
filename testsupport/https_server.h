// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// A loopback HTTPS server for tests: a cpp-httplib SSLServer on 127.0.0.1 with
// an ephemeral port, running on its own thread, with the throwaway certificates
// that the `make_test_certs` CTest fixture makes for the build.
//
// Tests that use it need `FIXTURES_REQUIRED tls_certs`.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lemma::test {

/// Where the fixture put the certificates (PEM files).
struct CertPaths {
    std::string ca;    // the throwaway CA; trust this one
    std::string cert;  // localhost + 127.0.0.1, signed by `ca`
    std::string key;
    std::string untrusted_cert;  // self-signed for the same names, not signed by `ca`
    std::string untrusted_key;
    std::string forged_cert;  // signed by `ca`, no subjectAltName, control characters in its CN
    std::string forged_key;
};

/// The fixture's certificate directory of this build.
CertPaths test_certs();

/// One request as the server saw it, recorded before any handler ran.
struct ReceivedRequest {
    std::string path;        // decoded path, e.g. "/index.php"
    std::string raw_target;  // path and query exactly as sent, e.g. "/index.php?swrd=a+b"
    std::string swrd;        // the decoded value of the swrd parameter, empty when absent
    std::string user_agent;
    std::string accept_encoding;  // the codings the client offered, empty when none
};

/// Like the servers of the web, it compresses a text answer (gzip) when the
/// request accepts that; the paced handlers below send theirs uncompressed,
/// so that their pace is what reaches the client.
class HttpsServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    /// Serves with the CA-signed certificate, or with the self-signed one.
    explicit HttpsServer(bool untrusted_certificate = false);
    /// Serves with the given PEM certificate and key.
    HttpsServer(const std::string& cert_file, const std::string& key_file);
    /// Stops the server, wakes handlers blocked in wait_for_stop(), joins the thread.
    ~HttpsServer();

    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    /// Registers a GET handler (a cpp-httplib regex on the path). Call before start().
    void on_get(const std::string& path_pattern, Handler handler);

    /// Listens on 127.0.0.1 (port 0: an ephemeral one) and returns once the
    /// server accepts connections. Throws std::runtime_error when it cannot.
    void start(int port = 0);

    int port() const;
    /// "https://localhost:<port>": the name the certificate is made for.
    std::string base_url() const;

    /// Every request received so far, in arrival order (a copy; thread-safe).
    std::vector<ReceivedRequest> requests() const;

    /// Blocks the calling handler until the server is being destroyed or `limit`
    /// has passed; true when it is stopping. cpp-httplib's stop() waits for
    /// running handlers, so a handler that stalls must stall here.
    bool wait_for_stop(std::chrono::milliseconds limit) const;

    /// A handler that sends nothing at all until the server stops.
    Handler stall_before_headers();
    /// A handler that sends status 200, the headers and `first_part` of an HTML
    /// body, then nothing more until the server stops.
    Handler stall_mid_body(std::string first_part);
    /// How many stalls above ran out of patience (a minute) before the server
    /// stopped: 0 after a failed lookup means the client gave up first.
    int expired_stalls() const;

    /// A handler that sends `body` (UTF-8 HTML, status 200) in `pieces` parts
    /// with `pause` between them: slow, but never silent for long.
    Handler trickle(std::string body, int pieces, std::chrono::milliseconds pause);

    /// A handler that sends `body` (UTF-8 HTML, status 200) at once, except that
    /// its first `slow_bytes` bytes go one at a time with `pause` between them:
    /// slower than a byte a second, yet never silent for longer than `pause`.
    Handler drip(std::string body, int slow_bytes, std::chrono::milliseconds pause);

    /// A handler that sends the first `first` bytes of `body` (UTF-8 HTML,
    /// status 200), then nothing for `pause`, then the rest.
    Handler pause_mid_body(std::string body, std::size_t first, std::chrono::milliseconds pause);

    /// A handler that sends status 200 and an HTML body without end: filler in
    /// chunks until the client hangs up, the server stops, or `limit` bytes
    /// (a safety stop, so no test can run forever) have gone out.
    Handler endless_body(std::size_t limit);
    /// How many body bytes endless_body() handlers have sent so far.
    std::size_t endless_bytes_sent() const;

    /// A handler that sends `body` (UTF-8 HTML, status 200) gzip-compressed
    /// under "Transfer-Encoding: gzip, chunked", although the request offers
    /// no transfer coding (only content codings).
    Handler gzip_transfer_encoding(std::string body);

private:
    void record(const httplib::Request& request);
    void stall();

    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable stop_signal_;
    bool stopping_ = false;
    int expired_stalls_ = 0;
    std::atomic<std::size_t> endless_bytes_sent_{0};
    std::vector<ReceivedRequest> requests_;
};

/// A plain-http server on 127.0.0.1 with an ephemeral port, for redirects
/// that leave https. Counts what reaches it.
class PlainHttpServer {
public:
    PlainHttpServer();
    ~PlainHttpServer();
    PlainHttpServer(const PlainHttpServer&) = delete;
    PlainHttpServer& operator=(const PlainHttpServer&) = delete;

    /// Answers every GET with `body` as text/html; charset=utf-8. Call before start().
    void serve(std::string body);
    void start();
    /// http://127.0.0.1:PORT
    std::string base_url() const;
    int requests() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
};

/// A canned dictionary: GET /index.php?swrd=W answers 200 text/html; charset=utf-8 with a
/// realistic result page listing each headword of headwords.at(W) as <h4 class="text-uppercase">,
/// or a page without headings when W is unknown.
void serve_dictionary(HttpsServer& server,
                      std::map<std::string, std::vector<std::string>> headwords);

/// The result page serve_dictionary() serves: each headword (written as given,
/// HTML-escaped) in its own section as <h4 class="text-uppercase">, among the
/// site's other markup, some of which uses `text-uppercase` or `h4` on other
/// things. With no headwords: the site's "nothing found" page.
std::string dictionary_page(const std::vector<std::string>& headwords);

/// A TCP port on 127.0.0.1 where nothing listens, held for the object's life:
/// the socket is bound (so no one else gets the port) but never listens, so a
/// connection attempt is refused at once.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }

private:
    socket_t socket_ = INVALID_SOCKET;
    int port_ = 0;
};

}  // namespace lemma::test
