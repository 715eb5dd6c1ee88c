// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "raw_tls_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#ifndef _WIN32  // httplib.h brings Winsock
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "https_server.h"

namespace lemma::test {

namespace {

// The header keeps OpenSSL types out by storing `void*`, so these casts recover the real `SSL` and
// `SSL_CTX` pointers.
SSL* as_ssl(void* p) { return static_cast<SSL*>(p); }
SSL_CTX* as_ctx(void* p) { return static_cast<SSL_CTX*>(p); }

void close_raw(socket_t s) {
#ifdef _WIN32
    ::closesocket(s);
#else
    ::close(s);
#endif
}

// Every blocking call on a connection gives up after this, so neither a silent
// client nor one that stops reading can hold the server's thread.
void set_io_timeouts(socket_t s, std::chrono::milliseconds limit) {
#ifdef _WIN32
    // Windows takes the timeout as a DWORD count of milliseconds, while POSIX takes a timeval
    // split into seconds and microseconds.
    const DWORD ms = static_cast<DWORD>(limit.count());
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
#else
    timeval tv{};
    // For example, 5000 ms gives 5 s and 0 µs, and 1500 ms gives 1 s and 500000 µs.
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(limit.count() / 1000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>((limit.count() % 1000) * 1000);
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
#endif
}

/// Whether `s` becomes readable within `limit`.
bool readable(socket_t s, std::chrono::milliseconds limit) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{};
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(limit.count() / 1000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>((limit.count() % 1000) * 1000);
    // select's first argument is the highest descriptor plus one. It returns 0 on timeout and a
    // negative value on error, so both count as not readable.
    return ::select(static_cast<int>(s + 1), &set, nullptr, nullptr, &tv) > 0;
}

/// ALPN's wire format: each name preceded by its length.
std::string alpn_names(const unsigned char* list, unsigned int length) {
    std::string names;
    // Each name takes its length byte plus its bytes. The `std::min` clamps a length that runs
    // past the end, and `i += n` may then overshoot `length`, which ends the loop. For example, a
    // length byte 2 followed by "h2" yields "h2".
    for (unsigned int i = 0; i < length;) {
        const unsigned int n = list[i++];
        if (!names.empty()) names += ',';
        names.append(reinterpret_cast<const char*>(list + i), std::min(n, length - i));
        i += n;
    }
    return names;
}

// This is the ALPN selection callback. SSL_select_next_proto picks the first protocol in the
// server's PREFERENCE list that the client also offered. `sizeof - 1` drops the literal's
// terminating zero.
int select_h2_first(SSL* ssl, const unsigned char** out, unsigned char* outlen,
                    const unsigned char* in, unsigned int inlen, void*) {
    static constexpr unsigned char PREFERENCE[] = "\x02h2\x08http/1.1";
    unsigned char* chosen = nullptr;
    const int found =
        SSL_select_next_proto(&chosen, outlen, PREFERENCE, sizeof PREFERENCE - 1, in, inlen);
    // The connection's record of what was offered (see serve_connection).
    if (auto* offered = static_cast<std::string*>(SSL_get_app_data(ssl)))
        *offered = alpn_names(in, inlen);
    // The offered list is recorded before this check, so it is kept even when nothing matches.
    // NOACK lets the handshake go on with no protocol chosen.
    if (found != OPENSSL_NPN_NEGOTIATED) return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

// Every socket read and write gives up after 5 s. A request head longer than 64 KiB without its
// blank line is treated as no request.
constexpr std::chrono::milliseconds IO_LIMIT{5000};
constexpr std::size_t MAX_REQUEST_HEAD = 64 * 1024;

}  // namespace

// Writes in chunks of at most 16 KiB, the largest TLS record payload. Stopping is checked before
// each chunk, and `bytes` advances by what SSL_write reports written.
bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (server_.stopping()) return false;
        const int n = static_cast<int>(std::min<std::size_t>(bytes.size(), 16 * 1024));
        const int written = SSL_write(as_ssl(ssl_), bytes.data(), n);
        if (written <= 0) return false;
        server_.bytes_sent_ += static_cast<std::size_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Pauses only between bytes, so 3 bytes with a 100 ms gap take two pauses. A stop or failed send
// ends it early.
bool RawConnection::drip(std::string_view bytes, std::chrono::milliseconds gap) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && !pause(gap)) return false;
        if (!send(bytes.substr(i, 1))) return false;
    }
    return true;
}

// wait_for with a predicate returns the predicate's value. True means woken by stopping, so the
// result is inverted. The predicate also guards against spurious wakeups.
bool RawConnection::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(server_.mutex_);
    return !server_.stop_signal_.wait_for(lock, duration, [this] { return server_.stopping_; });
}

// An empty head means the read failed, timed out, hit MAX_REQUEST_HEAD, or the client closed.
bool RawConnection::next_request() {
    request_ = server_.read_request(ssl_);
    return !request_.empty();
}

RawTlsServer::RawTlsServer(Script script, std::chrono::seconds lifetime)
    : RawTlsServer(std::move(script), test_certs().cert, test_certs().key, lifetime) {}

RawTlsServer::RawTlsServer(Script script, const std::string& cert_file, const std::string& key_file,
                           std::chrono::seconds lifetime)
    : script_(std::move(script)), lifetime_(lifetime) {
    // ctx_ is set only once the context exists. If loading fails, the constructor frees it itself,
    // because a throwing constructor never runs the destructor.
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr) throw std::runtime_error("SSL_CTX_new failed");
    ctx_ = ctx;
    if (SSL_CTX_use_certificate_chain_file(ctx, cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        throw std::runtime_error("cannot load " + cert_file + " and " + key_file +
                                 " (has the tls_certs fixture run?)");
    }
}

// The flag is set under the lock before notify_all, so a script in pause() sees it and returns.
// The thread is joined before the listener and context are freed, because the serve thread uses
// both. This is also fine when start() was never called.
RawTlsServer::~RawTlsServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_signal_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (listener_ != INVALID_SOCKET) close_raw(listener_);
    SSL_CTX_free(as_ctx(ctx_));
}

bool RawTlsServer::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void RawTlsServer::start() {
    // `sockaddr_in{}` leaves port 0, so bind picks an ephemeral port, and getsockname reads back
    // which one.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ == INVALID_SOCKET) throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(listener_, 4) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, after port_ is set, so base_url() is valid once start() returns.
    thread_ = std::thread([this] { serve(); });
}

void RawTlsServer::prefer_h2() {
    SSL_CTX_set_alpn_select_cb(as_ctx(ctx_), select_h2_first, nullptr);
}

std::vector<RawTlsServer::Alpn> RawTlsServer::alpn() const {
    std::lock_guard lock(mutex_);
    return alpn_;
}

void RawTlsServer::note_alpn(Alpn alpn) {
    std::lock_guard lock(mutex_);
    alpn_.push_back(std::move(alpn));
}

std::string RawTlsServer::base_url() const { return "https://localhost:" + std::to_string(port_); }

std::vector<std::string> RawTlsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Connections are served one at a time. The 50 ms poll on the listener lets the loop notice
// stopping and the end of `lifetime_`. `index` counts every accepted connection, including ones
// whose handshake then fails.
void RawTlsServer::serve() {
    const auto end = std::chrono::steady_clock::now() + lifetime_;
    int index = 0;
    while (!stopping() && std::chrono::steady_clock::now() < end) {
        if (!readable(listener_, std::chrono::milliseconds(50))) continue;
        const socket_t client = ::accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        set_io_timeouts(client, IO_LIMIT);
        serve_connection(client, index++);
        close_raw(client);
    }
}

// Only one byte of `buffer` is ever used. A head is recorded only when it ends in the blank line.
std::string RawTlsServer::read_request(void* ssl) {
    std::string head;
    char buffer[4096];
    // Byte by byte, so nothing of a request that follows is taken with it.
    while (!head.ends_with("\r\n\r\n") && head.size() < MAX_REQUEST_HEAD) {
        if (SSL_read(as_ssl(ssl), buffer, 1) <= 0) return {};
        head += buffer[0];
    }
    if (!head.ends_with("\r\n\r\n")) return {};
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
    return head;
}

// `offered` lives on this frame and is filled by select_h2_first during SSL_accept through the app
// data pointer. It is set only when prefer_h2() installed that callback, else it stays empty.
void RawTlsServer::serve_connection(socket_t client, int index) {
    SSL* ssl = SSL_new(as_ctx(ctx_));
    if (ssl == nullptr) return;
    SSL_set_fd(ssl, static_cast<int>(client));
    std::string offered;
    SSL_set_app_data(ssl, &offered);
    // A failed handshake frees the SSL and clears the thread's error queue, so stale errors do not
    // affect the next connection. No ALPN entry is noted for it.
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        ERR_clear_error();
        return;
    }
    const unsigned char* taken = nullptr;
    unsigned int taken_length = 0;
    SSL_get0_alpn_selected(ssl, &taken, &taken_length);
    // An entry is noted for every completed handshake, even one that sends no request. `taken`
    // stays null when no protocol was agreed.
    note_alpn({offered, taken == nullptr
                            ? std::string()
                            : std::string(reinterpret_cast<const char*>(taken), taken_length)});
    std::string head = read_request(ssl);
    char buffer[4096];
    if (!head.empty()) {
        RawConnection connection(*this, ssl, index, head);
        script_(connection);
        // close_notify, then our half of the TCP connection; what the client
        // still sends is read and dropped so closing does not reset the
        // connection under data it has not read yet.
        SSL_shutdown(ssl);
#ifdef _WIN32
        ::shutdown(client, SD_SEND);
#else
        ::shutdown(client, SHUT_WR);
#endif
        // The drain lasts at most 2 s. It stops early on EOF or error, or when nothing arrives for
        // 100 ms.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until &&
               readable(client, std::chrono::milliseconds(100))) {
            if (::recv(client, buffer, static_cast<int>(sizeof buffer), 0) <= 0) break;
        }
    }
    // The socket itself is closed by serve() after this returns.
    SSL_free(ssl);
    ERR_clear_error();
}

}  // namespace lemma::test
