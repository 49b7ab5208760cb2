#include "support/fake_tracking_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>

namespace yjx::test {
namespace {

// False when the client is gone before all of it went.
bool SendAll(int fd, const std::string& data, int flags = 0) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | flags);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits up to `ms`, or until the client hangs up (true) or the service stops.
bool ClientHungUp(int fd, int ms, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char c;
            if (recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return true;
        }
    }
    return false;
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return status >= 500 ? "Server Error" : "Status";
    }
}

}  // namespace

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
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listenFd_, 16);
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (pipe(wakePipe_) != 0) wakePipe_[0] = wakePipe_[1] = -1;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FakeTrackingService::~FakeTrackingService() {
    stopping_ = true;
    if (write(wakePipe_[1], "x", 1) < 0) {
    }
    acceptThread_.join();
    for (auto& t : connections_) t.join();
    close(listenFd_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
}

std::string FakeTrackingService::Host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeTrackingService::Queue(FakeReply reply) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(reply));
}

void FakeTrackingService::SetDefault(FakeReply reply) {
    std::lock_guard lock(mutex_);
    default_ = std::make_shared<const FakeReply>(std::move(reply));
}

std::vector<std::string> FakeTrackingService::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeTrackingService::WaitForRequests(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

bool FakeTrackingService::WaitForClosedByClient(int count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return closedByClient_ >= count; });
}

std::shared_ptr<const FakeReply> FakeTrackingService::NextReply() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return default_;
    auto reply = std::make_shared<const FakeReply>(std::move(queue_.front()));
    queue_.pop_front();
    return reply;
}

void FakeTrackingService::AcceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) <= 0 || stopping_) continue;
        if (fds[0].revents & POLLIN) {
            const int fd = accept(listenFd_, nullptr, nullptr);
            if (fd >= 0) connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }
}

void FakeTrackingService::Serve(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (stopping_ || poll(&p, 1, 50) < 0) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    if (head.find("\r\n\r\n") == std::string::npos) {
        close(fd);
        return;
    }
    const std::shared_ptr<const FakeReply> next = NextReply();
    const FakeReply& reply = *next;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
    }
    changed_.notify_all();

    const auto hungUp = [&] {
        ++closedByClient_;
        changed_.notify_all();
    };
    if (reply.delayMs > 0 && ClientHungUp(fd, reply.delayMs, stopping_)) {
        hungUp();
        close(fd);
        return;
    }
    switch (reply.kind) {
        case FakeReply::Kind::Never:
            if (ClientHungUp(fd, 600000, stopping_)) hungUp();
            break;
        case FakeReply::Kind::Reset: {
            linger hard{1, 0};  // closing with linger 0 sends a reset instead of an orderly end
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            break;
        }
        case FakeReply::Kind::Redirect:
            SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + reply.location +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case FakeReply::Kind::Endless: {
            std::string piece = reply.body;
            while (!reply.body.empty() && piece.size() < 65536) piece += reply.body;  // fewer, larger sends
            bool gone = !SendAll(fd,
                                 "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=gbk\r\n"
                                 "Connection: close\r\n\r\n");
            while (!gone && !stopping_) gone = !SendAll(fd, piece);
            if (gone) hungUp();
            break;
        }
        case FakeReply::Kind::Body: {
            const std::string compressed =
                reply.contentEncoding.empty() ? std::string() : Compressed(reply.body, reply.contentEncoding);
            const std::string& body = reply.contentEncoding.empty() ? reply.body : compressed;
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                               "\r\nContent-Type: text/plain; charset=gbk\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n";
            if (!reply.contentEncoding.empty()) head += "Content-Encoding: " + reply.contentEncoding + "\r\n";
            head += reply.extraHeaders + "\r\n";
            // The head waits for the body instead of leaving in a packet of its own.
            if (SendAll(fd, head, MSG_MORE)) SendAll(fd, body);
            break;
        }
    }
    close(fd);
}

}  // namespace yjx::test
