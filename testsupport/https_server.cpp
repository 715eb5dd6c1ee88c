// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "https_server.h"

#ifndef _WIN32  // httplib.h brings Winsock
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "compressed.h"

namespace lemma::test {

// Only builds the paths under LEMMA_TEST_CERT_DIR. Whether the files exist shows when HttpsServer
// loads them and throws.
CertPaths test_certs() {
    const std::string dir = LEMMA_TEST_CERT_DIR;
    return CertPaths{.ca = dir + "/ca.pem",
                     .cert = dir + "/server.pem",
                     .key = dir + "/server-key.pem",
                     .untrusted_cert = dir + "/untrusted.pem",
                     .untrusted_key = dir + "/untrusted-key.pem",
                     .forged_cert = dir + "/forged.pem",
                     .forged_key = dir + "/forged-key.pem"};
}

// Picks either the untrusted pair or the regular pair and hands it to the file-name constructor.
HttpsServer::HttpsServer(bool untrusted_certificate)
    : HttpsServer(untrusted_certificate ? test_certs().untrusted_cert : test_certs().cert,
                  untrusted_certificate ? test_certs().untrusted_key : test_certs().key) {}

HttpsServer::HttpsServer(const std::string& cert_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())) {
    // is_valid is false when httplib could not load the certificate or key, so the failure
    // surfaces here rather than at the first request.
    if (!server_->is_valid()) {
        throw std::runtime_error("cannot load " + cert_file + " and " + key_file +
                                 " (has the tls_certs fixture run?)");
    }
    // Runs before route matching for every request, matched or not, so requests() also lists
    // requests that no handler serves. Returning Unhandled lets routing carry on.
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        record(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

HttpsServer::~HttpsServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_signal_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

// Routes are added through httplib's Get, so path_pattern is matched the way httplib matches it.
// The recording hook set up in the constructor sees the request first.
void HttpsServer::on_get(const std::string& path_pattern, Handler handler) {
    server_->Get(path_pattern, std::move(handler));
}

void HttpsServer::start(int port) {
    // A client that hangs up is no reason to keep a test waiting.
    server_->set_keep_alive_timeout(1);
    // Headers and body go out in separate writes; without this, Nagle's
    // algorithm and the client's delayed ACK add some 40 ms to every answer,
    // which real servers do not.
    server_->set_tcp_nodelay(true);
    // cpp-httplib's default adds SO_REUSEPORT, which lets a second server bind
    // the same port and silently take part of the connections; a fixed port
    // must fail loudly instead when it is taken.
    server_->set_socket_options([](socket_t sock) {
#ifdef _WIN32
        // There SO_REUSEADDR would let another socket take the port over.
        const BOOL yes = TRUE;
        ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                     sizeof yes);
#else
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });
    // Port 0 takes whatever free port the system gives, read back from bind_to_any_port. A fixed
    // port is used as given, and binding throws if the port is taken.
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
    } else {
        if (!server_->bind_to_port("127.0.0.1", port))
            throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port));
        port_ = port;
    }
    // The accept loop runs on its own thread, which the destructor joins. start returns only once
    // is_running is true, polling every millisecond, and throws after ten seconds.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket listens from bind on; is_running() only says the accept loop
    // has begun, which is what "accepts connections" means here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the test server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int HttpsServer::port() const { return port_; }

// Uses the name localhost with the chosen port, whereas PlainHttpServer's URL uses the numeric
// address.
std::string HttpsServer::base_url() const { return "https://localhost:" + std::to_string(port_); }

// Returns a copy taken under the lock, since the server thread appends while a test reads.
std::vector<ReceivedRequest> HttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// httplib returns absent parameters and headers as empty strings. The entry is built before
// locking, so the lock covers only the append.
void HttpsServer::record(const httplib::Request& request) {
    ReceivedRequest seen{.path = request.path,
                         .raw_target = request.target,
                         .swrd = request.get_param_value("swrd"),
                         .user_agent = request.get_header_value("User-Agent"),
                         .accept_encoding = request.get_header_value("Accept-Encoding")};
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(seen));
}

// Returns true when stopping_ is already set or becomes set within limit, and false when the limit
// runs out. The predicate guards against spurious wake-ups.
bool HttpsServer::wait_for_stop(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return stop_signal_.wait_for(lock, limit, [this] { return stopping_; });
}

namespace {
// Far longer than any client timeout a test sets; the destructor ends it early.
constexpr std::chrono::minutes STALL_LIMIT{1};

/// Has httplib send this request's answer as the handler writes it. httplib
/// compresses every text answer to a request that accepts gzip, and holds the
/// compressed output back until it has a block's worth: a body paced on
/// purpose would reach the client in one piece at the end. httplib reads the
/// field when it writes the answer, after the handler; the request is its own
/// object, handed to handlers as const only.
void send_uncompressed(const httplib::Request& request) {
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
}
}  // namespace

// A stall that the destructor ends is not counted. Only a stall that waits the full STALL_LIMIT
// raises expired_stalls, so a test can check that none ran out.
void HttpsServer::stall() {
    if (!wait_for_stop(STALL_LIMIT)) {
        std::lock_guard lock(mutex_);
        ++expired_stalls_;
    }
}

int HttpsServer::expired_stalls() const {
    std::lock_guard lock(mutex_);
    return expired_stalls_;
}

// The handler blocks before any header is sent; the 503 is set only after the stall ends.
HttpsServer::Handler HttpsServer::stall_before_headers() {
    return [this](const httplib::Request&, httplib::Response& response) {
        stall();
        response.status = 503;
    };
}

// first_part is copied into both lambdas, because the content provider runs after the handler has
// returned.
HttpsServer::Handler HttpsServer::stall_mid_body(std::string first_part) {
    return [this, first_part = std::move(first_part)](const httplib::Request& request,
                                                      httplib::Response& response) {
        send_uncompressed(request);
        response.status = 200;
        response.set_chunked_content_provider(
            "text/html; charset=utf-8", [this, first_part](size_t offset, httplib::DataSink& sink) {
                // offset is the number of body bytes already written: 0 on the first call, then
                // first_part.size(), at which point the provider stalls.
                if (offset == 0) return sink.write(first_part.data(), first_part.size());
                stall();
                return false;  // drop the connection without finishing the body
            });
    };
}

HttpsServer::Handler HttpsServer::trickle(std::string body, int pieces,
                                          std::chrono::milliseconds pause) {
    return [this, body = std::move(body), pieces, pause](const httplib::Request& request,
                                                         httplib::Response& response) {
        send_uncompressed(request);
        response.status = 200;
        // Ceiling division: a 10-byte body in 3 pieces gives pieces of 4, 4 and 2 bytes.
        const std::size_t piece = (body.size() + pieces - 1) / pieces;
        response.set_chunked_content_provider(
            "text/html; charset=utf-8",
            [this, body, piece, pause](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                // The pause comes between pieces, never before the first. A stop during a pause
                // drops the connection instead of writing the rest.
                if (offset > 0 && wait_for_stop(pause)) return false;
                return sink.write(body.data() + offset, std::min(piece, body.size() - offset));
            });
    };
}

HttpsServer::Handler HttpsServer::drip(std::string body, int slow_bytes,
                                       std::chrono::milliseconds pause) {
    return [this, body = std::move(body), slow_bytes, pause](const httplib::Request& request,
                                                             httplib::Response& response) {
        send_uncompressed(request);
        response.status = 200;
        const auto slow = static_cast<std::size_t>(slow_bytes);
        response.set_chunked_content_provider(
            "text/html; charset=utf-8",
            [this, body, slow, pause](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                // With slow 3 and a 10-byte body, byte 0 goes out at once and bytes 1 and 2 each
                // follow a pause. At offset 3 a last pause precedes the remaining 7 bytes in one
                // write, for three pauses in all.
                if (offset > 0 && offset <= slow && wait_for_stop(pause)) return false;
                const std::size_t n = offset < slow ? 1 : body.size() - offset;
                return sink.write(body.data() + offset, n);
            });
    };
}

HttpsServer::Handler HttpsServer::pause_mid_body(std::string body, std::size_t first,
                                                 std::chrono::milliseconds pause) {
    return [this, body = std::move(body), first, pause](const httplib::Request& request,
                                                        httplib::Response& response) {
        send_uncompressed(request);
        response.status = 200;
        response.set_chunked_content_provider(
            "text/html; charset=utf-8",
            [this, body, first, pause](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                // The first write is capped at the body size. If first covers the whole body, the
                // next call finds offset at the end and finishes without pausing.
                if (offset == 0) return sink.write(body.data(), std::min(first, body.size()));
                // Exactly one pause, then the rest of the body in one write, unless a stop ends
                // the connection first.
                if (wait_for_stop(pause)) return false;
                return sink.write(body.data() + offset, body.size() - offset);
            });
    };
}

HttpsServer::Handler HttpsServer::endless_body(std::size_t limit) {
    return [this, limit](const httplib::Request& request, httplib::Response& response) {
        send_uncompressed(request);
        response.status = 200;
        response.set_chunked_content_provider(
            "text/html; charset=utf-8", [this, limit](size_t offset, httplib::DataSink& sink) {
                // Built once and shared by every call of every endless handler: at least 64 KiB of
                // repeated paragraphs after a single opening tag, which is never closed.
                static const std::string filler = [] {
                    std::string chunk = "<html><body>";
                    while (chunk.size() < 64 * 1024) chunk += "<p>Значення слова.</p>\n";
                    return chunk;
                }();
                // The check comes before each write, so the total sent can pass limit by less than
                // one filler. A limit of 0 sends no body.
                if (offset >= limit) {
                    sink.done();
                    return true;
                }
                {
                    std::lock_guard lock(mutex_);
                    // A stop drops the connection, so a client that is still reading is not fed
                    // until limit.
                    if (stopping_) return false;
                }
                if (!sink.write(filler.data(), filler.size())) return false;
                // Counts only the bytes the sink accepted.
                endless_bytes_sent_ += filler.size();
                return true;
            });
    };
}

std::size_t HttpsServer::endless_bytes_sent() const { return endless_bytes_sent_; }

HttpsServer::Handler HttpsServer::gzip_transfer_encoding(std::string body) {
    // The body is compressed once, when the handler is made; the shared pointer lets every copy of
    // the handler and provider use one buffer.
    auto compressed = std::make_shared<const std::string>(gzip(body));
    return [compressed](const httplib::Request& request, httplib::Response& response) {
        // Keeps httplib from compressing the answer again with its own Content-Encoding on top of
        // the gzip transfer coding.
        send_uncompressed(request);
        response.status = 200;
        // The chunked provider adds "Transfer-Encoding: chunked" after this
        // header: together they read as "gzip, chunked".
        response.set_header("Transfer-Encoding", "gzip");
        response.set_chunked_content_provider(
            "text/html; charset=utf-8", [compressed](size_t offset, httplib::DataSink& sink) {
                if (offset >= compressed->size()) {
                    sink.done();
                    return true;
                }
                // The compressed bytes go out in slices of at most 64 KiB, cut without regard to
                // the gzip stream's structure.
                const std::size_t n = std::min<std::size_t>(64 * 1024, compressed->size() - offset);
                return sink.write(compressed->data() + offset, n);
            });
    };
}

namespace {

// Escapes the four characters that could end text or a double-quoted attribute value, and copies
// every other byte, apostrophes included. For example, a<b becomes a&lt;b.
std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The page around the results: head, navigation, and a search form whose field is named swrd, the
// parameter the lookup handlers read.
constexpr const char* PAGE_HEAD = R"(<!DOCTYPE html>
<html lang="uk">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Пошук у словниках</title>
<link rel="stylesheet" href="/css/bootstrap.min.css">
<style>.card h4 { letter-spacing: .05em; } .nav-link.active { font-weight: 600; }</style>
<script>window.dataLayer = window.dataLayer || []; function gtag(){dataLayer.push(arguments);}</script>
</head>
<body>
<nav class="navbar navbar-expand-lg">
  <a class="navbar-brand text-uppercase" href="/">Словники</a>
  <ul class="navbar-nav">
    <li class="nav-item"><a class="nav-link active" href="/">Тлумачний</a></li>
    <li class="nav-item"><a class="nav-link" href="/?dict=syn">Синоніми</a></li>
    <li class="nav-item"><a class="nav-link text-uppercase" href="/?dict=phr">Фразеологія</a></li>
  </ul>
  <form class="form-inline" action="/index.php" method="get">
    <input class="form-control" type="search" name="swrd" placeholder="Слово">
    <button class="btn text-uppercase" type="submit">Шукати</button>
  </form>
</nav>
<div class="container">
<div class="row">
<main class="col-md-9">
)";

// The aside holds an h4 and an index.php link outside any result card, and several elements there
// carry text-uppercase.
constexpr const char* PAGE_TAIL = R"(</main>
<aside class="col-md-3">
  <h4 class="card-title">Останні запити</h4>
  <ul class="list-unstyled"><li><a href="/index.php?swrd=%D0%BB%D1%96%D1%81">ліс</a></li></ul>
  <h5 class="text-uppercase">Корисне</h5>
  <p class="text-uppercase small">Правопис 2019</p>
</aside>
</div>
</div>
<footer class="footer"><p>&copy; Словники, 2024</p></footer>
<script src="/js/bootstrap.bundle.min.js"></script>
</body>
</html>
)";

}  // namespace

std::string dictionary_page(const std::vector<std::string>& headwords) {
    std::string page = PAGE_HEAD;
    // An empty list gives the nothing-found alert and no card.
    if (headwords.empty()) {
        page += R"(<div class="alert alert-warning">За вашим запитом нічого не знайдено.</div>
)";
    }
    for (const auto& headword : headwords) {
        // Escaped once and used four times: in the card's h4, in bold, in the link's query and as
        // the link text.
        const auto word = html_escape(headword);
        page += R"(<div class="card mb-3"><div class="card-body">
  <h4 class="text-uppercase">)" +
                word + R"(</h4>
  <p class="dict-name"><i>Академічний тлумачний словник</i></p>
  <p><b>)" + word +
                R"(</b>, <i>ч.</i> Значення слова з прикладами вживання.</p>
  <p class="text-muted">Див. також: <a href="/index.php?swrd=)" +
                word + R"(">)" + word + R"(</a></p>
</div></div>
)";
    }
    page += PAGE_TAIL;
    return page;
}

void serve_dictionary(HttpsServer& server,
                      std::map<std::string, std::vector<std::string>> headwords) {
    // The map is moved into the handler, which only reads it. The swrd value is matched by exact
    // bytes, so a difference in case or spacing falls through to the nothing-found page.
    server.on_get("/index.php", [headwords = std::move(headwords)](const httplib::Request& request,
                                                                   httplib::Response& response) {
        const auto found = headwords.find(request.get_param_value("swrd"));
        // One shared empty list stands for every unknown word.
        static const std::vector<std::string> none;
        response.set_content(dictionary_page(found == headwords.end() ? none : found->second),
                             "text/html; charset=utf-8");
    });
}

PlainHttpServer::PlainHttpServer() = default;

// Stops the accept loop before joining; without the stop, the join would wait on a loop that does
// not end by itself.
PlainHttpServer::~PlainHttpServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void PlainHttpServer::serve(std::string body) {
    // The pattern .* answers every path with the same body.
    server_.Get(
        ".*", [this, body = std::move(body)](const httplib::Request&, httplib::Response& response) {
            // requests_ counts every request this handler answers.
            ++requests_;
            response.set_content(body, "text/html; charset=utf-8");
        });
}

// Follows the same start-up as HttpsServer::start, but on plain HTTP, always on a port the system
// picks, and without that method's socket options or TCP_NODELAY.
void PlainHttpServer::start() {
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the plain test server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string PlainHttpServer::base_url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

int PlainHttpServer::requests() const { return requests_; }

namespace {
void close_socket(socket_t socket) {
#ifdef _WIN32
    ::closesocket(socket);
#else
    ::close(socket);
#endif
}
}  // namespace

// Binds a loopback socket to port 0 so that the system picks a free port, reads the port back, and
// never listens. Keeping the bound socket holds that port for the object's lifetime, while a
// connection to it finds no listener.
ClosedPort::ClosedPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET) throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // A constructor that throws runs no destructor, so the socket is closed here before
        // throwing.
        close_socket(socket_);
        throw std::runtime_error("cannot reserve a loopback port");
    }
    // sin_port is in network byte order, so ntohs converts it to a host number.
    port_ = ntohs(address.sin_port);
}

// socket_ is always open here, since the constructor throws otherwise.
ClosedPort::~ClosedPort() { close_socket(socket_); }

}  // namespace lemma::test
