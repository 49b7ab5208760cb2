// A loopback stand-in for the tracking services: it records every request exactly as it arrived and
// answers as told (any body and status, slowly, never, with a reset, a redirect, compressed, without
// end), over plain HTTP or over TLS with a test certificate.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace yjx::test {

struct FakeReply {
    enum class Kind { Body, Never, Reset, Redirect, Endless };
    Kind kind = Kind::Body;
    int status = 200;
    std::string body;
    int delayMs = 0;              // before the answer starts
    std::string location;         // for redirects
    std::string contentEncoding;  // "gzip" or "deflate": the body goes compressed that way
    std::string extraHeaders;     // whole lines, each ended by CR LF
    std::string contentType = "text/plain; charset=gbk";
    bool announceLength = true;  // without a Content-Length the body ends where the connection does

    static FakeReply Body(std::string body, int status = 200, int delayMs = 0) {
        FakeReply r;
        r.body = std::move(body);
        r.status = status;
        r.delayMs = delayMs;
        return r;
    }
    static FakeReply Json(std::string body, int status = 200, int delayMs = 0) {
        FakeReply r = Body(std::move(body), status, delayMs);
        r.contentType = "application/json;charset=UTF-8";
        return r;
    }
    static FakeReply Encoded(std::string body, std::string encoding) {
        FakeReply r = Body(std::move(body));
        r.contentEncoding = std::move(encoding);
        return r;
    }
    static FakeReply Unannounced(std::string body) {
        FakeReply r = Body(std::move(body));
        r.announceLength = false;
        return r;
    }
    // 302, 307 and 308 alike: the last two would repeat a POST with its body.
    static FakeReply Redirect(std::string location, int status = 302) {
        FakeReply r;
        r.kind = Kind::Redirect;
        r.status = status;
        r.location = std::move(location);
        return r;
    }
    // A 200 answer without a length whose body repeats `piece` until the client hangs up.
    static FakeReply Endless(std::string piece) {
        FakeReply r = Body(std::move(piece));
        r.kind = Kind::Endless;
        return r;
    }
    static FakeReply Never() {
        FakeReply r;
        r.kind = Kind::Never;
        return r;
    }
    static FakeReply Reset() {
        FakeReply r;
        r.kind = Kind::Reset;
        return r;
    }
};

// The certificate and key a TLS fake presents (PEM files).
struct FakeTls {
    std::string certificateFile;
    std::string keyFile;
};

// The test CA and the certificate it signed for 127.0.0.1 and localhost (tests/data/tls).
FakeTls TestTls();
std::string TestCaFile();

// Whether this build has a TLS fake: it is built with OpenSSL, which the Windows build lacks. There,
// HTTPS is tested against the fake of a build that has one (the WindowsTls tests).
bool HaveTlsFake();

}  // namespace yjx::test

// The first statement of a test that needs a TLS fake.
#define YJX_SKIP_WITHOUT_TLS_FAKE() \
    if (!::yjx::test::HaveTlsFake()) GTEST_SKIP() << "no TLS fake in this build: see WindowsTls"

namespace yjx::test {

class FakeTrackingService {
public:
    FakeTrackingService();                      // plain HTTP
    explicit FakeTrackingService(FakeTls tls);  // HTTPS
    ~FakeTrackingService();

    std::string Host() const;  // "127.0.0.1:port"
    int Port() const { return port_; }

    // TLS only: connections are accepted but the handshake is never answered.
    void StallHandshakes(bool stall) { stallHandshakes_ = stall; }
    int FailedHandshakes() const { return failedHandshakes_; }
    // The client may return from a refused handshake before this side has read its alert.
    bool WaitForFailedHandshakes(int count, int timeoutMs) const;

    // Replies are used in order; once they run out, the default reply answers.
    void Queue(FakeReply reply);
    void SetDefault(FakeReply reply);
    // Every request whose head or body holds `part` gets this reply, before the queue is asked:
    // queries under way together get their own answers whatever order they arrive in.
    void AnswerWhere(std::string part, FakeReply reply);

    std::vector<std::string> Requests() const;              // request heads, byte for byte
    std::vector<std::string> Bodies() const;                // their bodies, as long as Content-Length said
    int ClosedByClient() const { return closedByClient_; }  // connections the client gave up on
    bool WaitForRequests(std::size_t count, int timeoutMs) const;
    bool WaitForClosedByClient(int count, int timeoutMs) const;

private:
#ifdef _WIN32
    using Socket = std::uintptr_t;  // SOCKET, without <winsock2.h> in every test
#else
    using Socket = int;
#endif
    struct Connection;
    void AcceptLoop();
    void Serve(Socket fd);
    void Answer(Connection& connection);
    std::shared_ptr<const FakeReply> NextReply(const std::string& head, const std::string& body);

    Socket listenFd_ = static_cast<Socket>(-1);
    int port_ = 0;
    Socket wakeFd_ = static_cast<Socket>(-1);  // a datagram to it wakes the accepting thread to stop
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    struct Served {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joined as new ones come: a benchmark's tens of thousands of queries leave no threads behind.
    std::vector<Served> connections_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Shared, not copied, by the connections that send them: a benchmark's answer can be megabytes,
    // and copying it would hold up its first byte.
    std::deque<std::shared_ptr<const FakeReply>> queue_;
    std::shared_ptr<const FakeReply> default_ = std::make_shared<const FakeReply>();
    std::vector<std::pair<std::string, std::shared_ptr<const FakeReply>>> byRequest_;
    std::vector<std::string> requests_;
    std::vector<std::string> bodies_;
    std::atomic<int> closedByClient_{0};
    void* tls_ = nullptr;  // the SSL_CTX of a TLS fake
    std::atomic<bool> stallHandshakes_{false};
    std::atomic<int> failedHandshakes_{0};
};

// A body compressed as the Content-Encoding names it.
std::string Compressed(const std::string& body, const std::string& encoding);

}  // namespace yjx::test
