// HTTP requests that return at once: one worker thread runs every transfer, and each answer comes
// back to the thread that owns the client as a signal naming the request it answers.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <thread>
#include <unordered_set>

namespace yjx {

struct FetchOptions {
    int connectTimeoutMs = 90000;
    int receiveTimeoutMs = 90000;  // the transfer gives up after this long without a byte
    int maxRedirects = 10;         // in a row, where a request may follow them at all
    // Far above any real answer (a few thousand steps are tens of kilobytes): a larger body, counted
    // after decoding, fails the transfer at once and nothing of it is kept.
    std::size_t maxBodyBytes = std::size_t{1} << 20;
    // PEM certificates trusted besides the system's store (a company proxy's CA, say); empty for
    // the system's store alone. Certificates are always verified.
    QByteArray caCertificates = {};
};

// A request as it goes out: libcurl adds the Host line first and, for a body, its length.
struct HttpRequest {
    enum class Method { Get, Post };
    // What a request carries (a key in its URL, its header lines, its body) goes wherever a redirect
    // leads it.
    enum class Redirects {
        None,      // a redirect ends the transfer: FetchResult::redirectRefused
        SameHost,  // a GET follows those to the same scheme, host and port; any other ends it as None does
    };
    Method method = Method::Get;
    QByteArray url;
    QByteArrayList headerLines;  // in this order, each without its CR LF
    QByteArray body;             // sent with a POST
    Redirects redirects = Redirects::None;
};

struct FetchResult {
    enum class Outcome {
        Received,  // a response came, whatever its status
        Failed,    // the transfer failed: `error` says why
    };
    Outcome outcome = Outcome::Failed;
    QByteArray body;  // decoded when it came compressed
    long status = 0;  // of the last response, 0 when none came
    // The last response was a redirect (a 3xx with a Location) the request's policy did not follow.
    bool redirectRefused = false;
    QString error;  // libcurl's message for a failed transfer, or that the body passed the cap
};

// The URL as it goes out: the few bytes that would break the request line or cut the URL (control
// bytes, blank, DEL, '#') percent-encoded, every other byte as it is.
QByteArray RequestUrl(QByteArrayView url);

// Loading libcurl and its TLS libraries takes longer than a whole query on a fast network; started
// once the window is up, it is done before the user has typed a number, and the first query no
// longer pays for it.
class HttpWarmUp {
public:
    HttpWarmUp() = default;
    ~HttpWarmUp();
    HttpWarmUp(const HttpWarmUp&) = delete;
    HttpWarmUp& operator=(const HttpWarmUp&) = delete;
    void Start();

private:
    std::thread thread_;
};

class HttpClient final : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(FetchOptions options = {}, QObject* parent = nullptr);
    // Stops every transfer where it stands; it never waits for the network.
    ~HttpClient() override;

    // Sends the request to RequestUrl(request.url), following redirects as request.redirects allows.
    // Returns at once with the id that `finished` will name.
    quint64 Start(const HttpRequest& request);
    // Stops the transfer; `finished` is never emitted for it, even when its answer was on its way.
    void Cancel(quint64 id);
    void CancelAll();

signals:
    void finished(quint64 id, yjx::FetchResult result);

private:
    struct Worker;
    void Deliver(quint64 id, FetchResult result);

    std::unique_ptr<Worker> worker_;
    quint64 lastId_ = 0;
    std::unordered_set<quint64> running_;  // started, neither finished nor cancelled
};

}  // namespace yjx
