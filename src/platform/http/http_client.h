// One HTTP request per call, performed on a worker thread while the calling (window) thread keeps
// handling events, so the window stays live and other handlers can run meanwhile.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <memory>
#include <thread>

namespace yjx {

struct FetchOptions {
    int connectTimeoutMs = 90000;
    int receiveTimeoutMs = 90000;  // the transfer gives up after this long without a byte
    int idleWaitMs = 90000;        // the caller gives up after this long without the user doing anything
    int maxRedirects = 10;         // in a row, where a request may follow them at all
    // Far above any real answer: a larger body, counted after decoding, fails the transfer at once.
    std::size_t maxBodyBytes = std::size_t{64} << 20;
    // PEM certificates trusted besides the system's store (a company proxy's CA, say), read once at
    // start-up; empty for the system's store alone. Certificates are always verified.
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
        Received,   // a response came, whatever its status
        Failed,     // the transfer failed: `error` says why
        GaveUp,     // the wait ended with nothing from the transfer or the user
        Cancelled,  // CancelAll ended it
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

class HttpClient {
public:
    explicit HttpClient(FetchOptions options = {});
    ~HttpClient();  // cancels what is still running and waits for it to stop
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request to RequestUrl(request.url), following redirects as request.redirects allows.
    FetchResult Fetch(const HttpRequest& request);

    // Ends every wait in progress as cancelled, whether or not its transfer had finished, and stops
    // the transfers.
    void CancelAll();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace yjx
