// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// A loopback TLS server that writes whatever bytes a test scripts, for answers
// no well-behaved HTTP library would send: header sections cut off, trailers
// without end, duplicate Content-Length fields, 1xx responses, one byte at a
// time. OpenSSL directly, over the sockets httplib.h brings for the platform.
//
// It serves one connection at a time on its own thread, with the tls_certs
// fixture's CA-signed certificate unless told otherwise. It is bounded by
// itself: it stops accepting after `lifetime`, every socket operation has a
// timeout, and the destructor wakes a script that is pausing.
//
// Tests that use it need `FIXTURES_REQUIRED tls_certs`.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace lemma::test {

class RawTlsServer;

/// One accepted connection, its request head read, as a script sees it.
class RawConnection {
public:
    /// Writes `bytes` as one TLS record (or more, if large). False when the
    /// client has gone or the server is stopping; the script should return.
    bool send(std::string_view bytes);
    /// Each byte of `bytes` in its own record, `gap` apart. False as send().
    bool drip(std::string_view bytes, std::chrono::milliseconds gap);
    /// Waits `duration` unless the server is stopping (then false).
    bool pause(std::chrono::milliseconds duration);
    /// Reads the client's next request head on this connection (kept alive),
    /// which request() then returns. False when none comes.
    bool next_request();
    /// Which connection this is, from 0.
    int index() const { return index_; }
    /// The request line and header fields the client sent.
    const std::string& request() const { return request_; }

private:
    friend class RawTlsServer;
    RawConnection(RawTlsServer& server, void* ssl, int index, std::string request)
        : server_(server), ssl_(ssl), index_(index), request_(std::move(request)) {}

    RawTlsServer& server_;
    void* ssl_;  // SSL*, kept out of this header
    int index_;
    std::string request_;
};

class RawTlsServer {
public:
    /// Writes the answer on one connection; the connection is closed when it returns.
    using Script = std::function<void(RawConnection&)>;

    explicit RawTlsServer(Script script, std::chrono::seconds lifetime = std::chrono::seconds(60));
    /// With the given PEM certificate and key in place of the fixture's.
    RawTlsServer(Script script, const std::string& cert_file, const std::string& key_file,
                 std::chrono::seconds lifetime = std::chrono::seconds(60));
    /// Stops, wakes a pausing script, joins the thread.
    ~RawTlsServer();

    RawTlsServer(const RawTlsServer&) = delete;
    RawTlsServer& operator=(const RawTlsServer&) = delete;

    /// Makes the server prefer HTTP/2: in the TLS handshake it takes "h2"
    /// whenever the client offers it (ALPN), else "http/1.1". Call before start().
    void prefer_h2();
    /// Listens on an ephemeral port of 127.0.0.1 and accepts on its own thread.
    void start();
    /// "https://localhost:<port>".
    std::string base_url() const;

    /// The request heads received so far, in order (a copy; thread-safe).
    std::vector<std::string> requests() const;
    /// The ALPN protocols each connection's client offered, comma-separated in
    /// its order, and the one taken ("" for none), in order of the connections.
    struct Alpn {
        std::string offered;
        std::string taken;
    };
    std::vector<Alpn> alpn() const;
    /// Bytes the scripts have written so far, over all connections.
    std::size_t bytes_sent() const { return bytes_sent_; }

private:
    friend class RawConnection;
    void serve();
    void serve_connection(socket_t client, int index);
    /// The next request head read through `ssl`, recorded; empty when none came.
    std::string read_request(void* ssl);
    bool stopping() const;
    void note_alpn(Alpn alpn);

    Script script_;
    std::chrono::seconds lifetime_;
    void* ctx_ = nullptr;  // SSL_CTX*
    socket_t listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable stop_signal_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
    std::vector<Alpn> alpn_;
    std::atomic<std::size_t> bytes_sent_{0};
};

}  // namespace lemma::test
