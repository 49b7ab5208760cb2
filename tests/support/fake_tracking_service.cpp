#include "support/fake_tracking_service.h"

#include <gtest/gtest.h>
#include <zlib.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#endif

#ifdef YJX_HAVE_TLS_FAKE
#include <openssl/err.h>
#include <openssl/ssl.h>
#endif

#include <cctype>
#include <chrono>

namespace yjx::test {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr int kNoSignal = 0;  // Winsock raises no signal for a connection the peer closed
constexpr int kDontWait = 0;  // only ever after a poll said there is something to read

int Poll(pollfd* fds, unsigned long count, int ms) {
    return WSAPoll(fds, count, ms);
}

void CloseSocket(Socket s) {
    closesocket(s);
}

// Winsock is started once for the whole program and never stopped: fakes come and go until its end.
void StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) ADD_FAILURE() << "Winsock did not start";
}
#else
using Socket = int;
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kDontWait = MSG_DONTWAIT;

int Poll(pollfd* fds, nfds_t count, int ms) {
    return poll(fds, count, ms);
}

void CloseSocket(Socket s) {
    close(s);
}

void StartSockets() {}
#endif

// Bytes sent or received: Winsock counts them in int, POSIX in ssize_t.
long Send(Socket s, const char* data, std::size_t size) {
    return send(s, data, static_cast<int>(size), kNoSignal);
}

long Receive(Socket s, char* buffer, std::size_t size, int flags = 0) {
    return recv(s, buffer, static_cast<int>(size), flags);
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        default:
            return status >= 500 ? "Server Error" : "Status";
    }
}

// The value of a header line in a request head, names compared without case; empty when absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
    std::size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        const std::size_t end = head.find("\r\n", start + 2);
        const std::string line = head.substr(start + 2, end - start - 2);
        const std::size_t colon = line.find(':');
        if (colon == name.size()) {
            bool same = true;
            for (std::size_t i = 0; i < colon; ++i)
                same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                                   std::tolower(static_cast<unsigned char>(name[i]));
            if (same) return line.substr(line.find_first_not_of(' ', colon + 1));
        }
        start = end;
    }
    return {};
}

}  // namespace

// One accepted connection, plain or TLS.
struct FakeTrackingService::Connection {
    Socket fd;
#ifdef YJX_HAVE_TLS_FAKE
    SSL* ssl = nullptr;
#else
    const void* ssl = nullptr;  // a plain connection, always
#endif

    // Bytes from the client: 0 when it closed, -1 on an error, -2 when nothing came within `ms`.
    long Receive(char* buffer, std::size_t size, int ms, const std::atomic<bool>& stopping) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < end) {
            if (!TlsPending()) {
                pollfd p{fd, POLLIN, 0};
                if (Poll(&p, 1, 20) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            }
            if (!ssl) return yjx::test::Receive(fd, buffer, size);
#ifdef YJX_HAVE_TLS_FAKE
            const int n = SSL_read(ssl, buffer, static_cast<int>(size));
            if (n > 0) return n;
            const int error = SSL_get_error(ssl, n);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
            return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
#endif
        }
        return -2;
    }

    // Bytes TLS has already taken off the socket, which a poll would not see.
    bool TlsPending() const {
#ifdef YJX_HAVE_TLS_FAKE
        return ssl && SSL_pending(ssl) > 0;
#else
        return false;
#endif
    }

    // The head and body of an answer, as one stream of segments: sent apart, the head would go out
    // in a packet of its own. False when the client is gone before all of it went.
    bool SendAll(const std::string& head, const std::string& body) {
        if (ssl) return SendAll(head + body);
        std::size_t sent = 0;
        while (sent < head.size() + body.size()) {
            const std::size_t bodySent = sent > head.size() ? sent - head.size() : 0;
            const long n = sent < head.size() ? SendParts(head.data() + sent, head.size() - sent, body)
                                              : SendParts(body.data() + bodySent, body.size() - bodySent, {});
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // One gathering send of a piece and what follows it; the bytes that went.
    long SendParts(const char* first, std::size_t firstSize, const std::string& second) {
#ifdef _WIN32
        WSABUF parts[2] = {{static_cast<ULONG>(firstSize), const_cast<char*>(first)},
                           {static_cast<ULONG>(second.size()), const_cast<char*>(second.data())}};
        DWORD sent = 0;
        if (WSASend(fd, parts, second.empty() ? 1 : 2, &sent, 0, nullptr, nullptr) != 0) return -1;
        return static_cast<long>(sent);
#else
        iovec parts[2] = {{const_cast<char*>(first), firstSize},
                          {const_cast<char*>(second.data()), second.size()}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = second.empty() ? 1 : 2;
        return sendmsg(fd, &message, kNoSignal);
#endif
    }

    // False when the client is gone before all of it went.
    bool SendAll(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
#ifdef YJX_HAVE_TLS_FAKE
            const long n = ssl ? SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent))
                               : Send(fd, data.data() + sent, data.size() - sent);
#else
            const long n = Send(fd, data.data() + sent, data.size() - sent);
#endif
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Waits up to `ms`, or until the client hangs up (true) or the service stops.
    bool ClientHungUp(int ms, const std::atomic<bool>& stopping) {
        char c;
        if (!ssl) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!stopping && std::chrono::steady_clock::now() < end) {
                pollfd p{fd, POLLIN, 0};
                if (Poll(&p, 1, 20) > 0 && yjx::test::Receive(fd, &c, 1, MSG_PEEK | kDontWait) <= 0)
                    return true;
            }
            return false;
        }
        // Whatever a TLS client still sends is its closing alert.
        const long n = Receive(&c, 1, ms, stopping);
        return n == 0 || n == -1;
    }
};

FakeTls TestTls() {
    return {std::string(YJX_TEST_TLS_DIR) + "/server.pem", std::string(YJX_TEST_TLS_DIR) + "/server.key"};
}

std::string TestCaFile() {
    return std::string(YJX_TEST_TLS_DIR) + "/ca.pem";
}

bool HaveTlsFake() {
#ifdef YJX_HAVE_TLS_FAKE
    return true;
#else
    return false;
#endif
}

std::string Compressed(const std::string& body, const std::string& encoding) {
    z_stream z{};
    // 16 + 15 window bits write a gzip wrapper, 15 alone the zlib wrapper that "deflate" names.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, encoding == "gzip" ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, body.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

FakeTrackingService::FakeTrackingService() {
    StartSockets();
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
#ifndef _WIN32
    // Winsock's SO_REUSEADDR would let another socket take the port; a fresh port needs neither.
    int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listenFd_, 16);
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // A datagram socket that sends to itself is the wake-up both systems can poll (Windows has no
    // pipe that poll takes).
    wakeFd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in wake{};
    wake.sin_family = AF_INET;
    wake.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof wake;
    if (bind(wakeFd_, reinterpret_cast<sockaddr*>(&wake), sizeof wake) != 0 ||
        getsockname(wakeFd_, reinterpret_cast<sockaddr*>(&wake), &length) != 0 ||
        connect(wakeFd_, reinterpret_cast<sockaddr*>(&wake), sizeof wake) != 0)
        ADD_FAILURE() << "the fake's wake-up socket could not be set up";
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FakeTrackingService::FakeTrackingService(FakeTls tls) : FakeTrackingService() {
#ifdef YJX_HAVE_TLS_FAKE
#ifndef _WIN32
    // A client that hangs up while the fake writes must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(context, tls.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        ADD_FAILURE() << "the fake's certificate could not be loaded from " << tls.certificateFile;
    tls_ = context;
#else
    // Serving plain HTTP in its place could let a test of a refused connection pass.
    ADD_FAILURE() << "no TLS fake in this build for " << tls.certificateFile
                  << ": the test should have begun with YJX_SKIP_WITHOUT_TLS_FAKE()";
#endif
}

FakeTrackingService::~FakeTrackingService() {
    stopping_ = true;
    Send(wakeFd_, "x", 1);
    acceptThread_.join();
    for (auto& served : connections_) served.thread.join();
    CloseSocket(listenFd_);
    CloseSocket(wakeFd_);
#ifdef YJX_HAVE_TLS_FAKE
    if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
#endif
}

std::string FakeTrackingService::Host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeTrackingService::Queue(FakeReply reply) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::make_shared<const FakeReply>(std::move(reply)));
}

void FakeTrackingService::SetDefault(FakeReply reply) {
    std::lock_guard lock(mutex_);
    default_ = std::make_shared<const FakeReply>(std::move(reply));
}

std::vector<std::string> FakeTrackingService::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeTrackingService::Bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
}

bool FakeTrackingService::WaitForRequests(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

bool FakeTrackingService::WaitForFailedHandshakes(int count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return failedHandshakes_ >= count; });
}

bool FakeTrackingService::WaitForClosedByClient(int count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return closedByClient_ >= count; });
}

void FakeTrackingService::AnswerWhere(std::string part, FakeReply reply) {
    std::lock_guard lock(mutex_);
    byRequest_.emplace_back(std::move(part), std::make_shared<const FakeReply>(std::move(reply)));
}

std::shared_ptr<const FakeReply> FakeTrackingService::NextReply(const std::string& head,
                                                                const std::string& body) {
    std::lock_guard lock(mutex_);
    for (const auto& [part, reply] : byRequest_)
        if (head.find(part) != std::string::npos || body.find(part) != std::string::npos) return reply;
    if (queue_.empty()) return default_;
    std::shared_ptr<const FakeReply> reply = std::move(queue_.front());
    queue_.pop_front();
    return reply;
}

void FakeTrackingService::AcceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (Poll(fds, 2, -1) <= 0 || stopping_) continue;
        if (fds[0].revents & POLLIN) {
            const Socket fd = accept(listenFd_, nullptr, nullptr);
            if (fd == static_cast<Socket>(-1)) continue;
            std::erase_if(connections_, [](Served& served) {
                if (!*served.done) return false;
                served.thread.join();
                return true;
            });
            auto done = std::make_shared<std::atomic<bool>>(false);
            connections_.push_back({std::thread([this, fd, done] {
                                        Serve(fd);
                                        *done = true;
                                    }),
                                    done});
        }
    }
}

void FakeTrackingService::Serve(Socket fd) {
    Connection connection{fd};
#ifdef YJX_HAVE_TLS_FAKE
    if (tls_) {
        if (stallHandshakes_) {
            // The client's hello is read and left unanswered until the client gives up.
            char hello[4096];
            long n;
            while ((n = connection.Receive(hello, sizeof hello, 600000, stopping_)) > 0) {
            }
            if (n != -2) {
                ++closedByClient_;
                changed_.notify_all();
            }
            CloseSocket(fd);
            return;
        }
        connection.ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
        SSL_set_fd(connection.ssl, fd);
        if (SSL_accept(connection.ssl) != 1) {
            ERR_clear_error();
            {
                std::lock_guard lock(mutex_);
                ++failedHandshakes_;
            }
            changed_.notify_all();
            SSL_free(connection.ssl);
            CloseSocket(fd);
            return;
        }
    }
#endif
    Answer(connection);
#ifdef YJX_HAVE_TLS_FAKE
    if (connection.ssl) {
        SSL_shutdown(connection.ssl);
        SSL_free(connection.ssl);
    }
#endif
    CloseSocket(fd);
}

void FakeTrackingService::Answer(Connection& connection) {
    std::string data;
    char buffer[4096];
    std::size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = connection.Receive(buffer, sizeof buffer, 60000, stopping_);
        if (n <= 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = data.substr(0, headEnd + 4);
    std::string body = data.substr(headEnd + 4);
    const std::string length = HeaderValue(head, "Content-Length");
    const std::size_t expected = length.empty() ? 0 : std::stoul(length);
    while (body.size() < expected) {
        const long n = connection.Receive(buffer, sizeof buffer, 60000, stopping_);
        if (n <= 0) return;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    const std::shared_ptr<const FakeReply> next = NextReply(head, body);
    const FakeReply& reply = *next;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
        bodies_.push_back(body);
    }
    changed_.notify_all();

    const auto hungUp = [&] {
        ++closedByClient_;
        changed_.notify_all();
    };
    if (reply.delayMs > 0 && connection.ClientHungUp(reply.delayMs, stopping_)) {
        hungUp();
        return;
    }
    switch (reply.kind) {
        case FakeReply::Kind::Never:
            if (connection.ClientHungUp(600000, stopping_)) hungUp();
            break;
        case FakeReply::Kind::Reset: {
            linger hard{1, 0};  // closing with linger 0 sends a reset instead of an orderly end
            setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                       sizeof hard);
#ifdef YJX_HAVE_TLS_FAKE
            if (connection.ssl) {
                SSL_free(connection.ssl);
                connection.ssl = nullptr;
            }
#endif
            break;
        }
        case FakeReply::Kind::Redirect:
            connection.SendAll("HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                               "\r\nLocation: " + reply.location +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case FakeReply::Kind::Endless: {
            std::string piece = reply.body;
            while (!reply.body.empty() && piece.size() < 65536) piece += reply.body;  // fewer, larger sends
            bool gone = !connection.SendAll(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=gbk\r\n"
                "Connection: close\r\n\r\n");
            while (!gone && !stopping_) gone = !connection.SendAll(piece);
            if (gone) hungUp();
            break;
        }
        case FakeReply::Kind::Body: {
            const std::string encoded =
                reply.contentEncoding.empty() ? std::string() : Compressed(reply.body, reply.contentEncoding);
            const std::string& compressed = reply.contentEncoding.empty() ? reply.body : encoded;
            std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                                   "\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n";
            if (reply.announceLength)
                response += "Content-Length: " + std::to_string(compressed.size()) + "\r\n";
            if (!reply.contentEncoding.empty())
                response += "Content-Encoding: " + reply.contentEncoding + "\r\n";
            response += reply.extraHeaders + "\r\n";
            connection.SendAll(response, compressed);
            break;
        }
    }
}

}  // namespace yjx::test
