// One HTTP GET at a time per call, performed on a worker thread while the calling (window) thread
// keeps handling events, so the window stays live and other handlers can run meanwhile.
#pragma once

#include <memory>
#include <string>

namespace yjx {

struct FetchOptions {
    int connectTimeoutMs = 90000;
    int receiveTimeoutMs = 90000;  // the transfer gives up after this long without a byte
    int idleWaitMs = 90000;        // the caller gives up after this long without the user doing anything
    int maxRedirects = 10;
};

class HttpClient {
public:
    explicit HttpClient(FetchOptions options = {});
    ~HttpClient();  // cancels what is still running and waits for it to stop
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The body of the response, whatever its status, decoded when it came compressed; empty on any
    // failure and when the wait gave up. The few bytes that would break the request line or cut the
    // URL (control bytes, blank, DEL, '#') go percent-encoded, every other byte as it is.
    std::string FetchUrl(const std::string& url);

    // Ends every wait in progress with an empty result and cancels its transfer.
    void CancelAll();

    // The URL exactly as it is sent (and named in the Referer line).
    static std::string RequestUrl(const std::string& url);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace yjx
