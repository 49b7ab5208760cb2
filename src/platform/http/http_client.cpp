#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <limits>
#include <list>
#include <mutex>
#include <thread>
#include <type_traits>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>
#else
#include <dlfcn.h>
#endif

namespace yjx {
namespace {

// libcurl and the score of libraries it brings are loaded when the first query needs them, not
// when the program starts: they would add a tenth to the time until the window shows.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
};

// Null when libcurl cannot be had: every query then fails like one without a network.
const CurlLibrary* Curl() {
    static const CurlLibrary* const library = []() -> const CurlLibrary* {
        static CurlLibrary curl;
#ifdef _WIN32
        curl = {::curl_global_init,  ::curl_easy_init,     ::curl_easy_setopt,    ::curl_easy_perform,
                ::curl_easy_cleanup, ::curl_slist_append,  ::curl_slist_free_all, ::curl_share_init,
                ::curl_share_setopt, ::curl_share_cleanup, ::curl_easy_getinfo,   ::curl_easy_strerror};
#else
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        const auto load = [handle](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)> >(dlsym(handle, name));
            return function != nullptr;
        };
        if (!(load(curl.global_init, "curl_global_init") && load(curl.easy_init, "curl_easy_init") &&
              load(curl.easy_setopt, "curl_easy_setopt") && load(curl.easy_perform, "curl_easy_perform") &&
              load(curl.easy_cleanup, "curl_easy_cleanup") && load(curl.slist_append, "curl_slist_append") &&
              load(curl.slist_free_all, "curl_slist_free_all") && load(curl.share_init, "curl_share_init") &&
              load(curl.share_setopt, "curl_share_setopt") &&
              load(curl.share_cleanup, "curl_share_cleanup") &&
              load(curl.easy_getinfo, "curl_easy_getinfo") && load(curl.easy_strerror, "curl_easy_strerror")))
            return nullptr;
#endif
        if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &curl;
    }();
    return library;
}

#ifdef _WIN32
// The system's root certificates as PEM, read once: the store changes with Windows updates, not
// between one query and the next.
const QByteArray& SystemRoots() {
    static const QByteArray roots = [] {
        QByteArray pem;
        HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
        PCCERT_CONTEXT cert = nullptr;
        while (store && (cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
            const QByteArray base64 =
                QByteArray::fromRawData(reinterpret_cast<const char*>(cert->pbCertEncoded),
                                        static_cast<qsizetype>(cert->cbCertEncoded))
                    .toBase64();
            pem += "-----BEGIN CERTIFICATE-----\n";
            for (qsizetype at = 0; at < base64.size(); at += 64) pem += base64.mid(at, 64) + '\n';
            pem += "-----END CERTIFICATE-----\n";
        }
        if (store) CertCloseStore(store, 0);
        return pem;
    }();
    return roots;
}

// Schannel trusts nothing but the CA certificates it is given. So that they add to the system's
// store, as they do elsewhere, they go to curl together with the system's roots.
QByteArray SystemRootsAnd(const QByteArray& pem) {
    return pem + '\n' + SystemRoots();
}
#endif

}  // namespace

void HttpWarmUp::Start() {
    if (!thread_.joinable()) thread_ = std::thread([] { Curl(); });
}

HttpWarmUp::~HttpWarmUp() {
    if (thread_.joinable()) thread_.join();
}

namespace {

// What one transfer shares between its worker and the call waiting for it. The worker writes only
// here; the waiter reads the result only once `done` is set, under the lock.
struct Transfer {
    std::mutex mutex;
    QEventLoop* waiter = nullptr;
    bool done = false;
    bool ok = false;
    QByteArray body;
    qsizetype maxBody = 0;
    CURL* handle = nullptr;  // the worker's, while it runs
    bool tooLarge = false;   // the body passed maxBody; written by the worker alone
    long status = 0;
    bool redirectRefused = false;
    QString error;
    std::atomic<bool> cancelled{false};  // tells the worker to stop
    bool withdrawn = false;              // CancelAll ended the wait

    void Finish(bool succeeded, long responseStatus, bool refused, QString failure) {
        std::lock_guard lock(mutex);
        ok = succeeded;
        status = responseStatus;
        redirectRefused = refused;
        error = std::move(failure);
        done = true;
        // Queued to the waiter's thread; a loop that is gone by then has taken the call with it.
        if (waiter) QMetaObject::invokeMethod(waiter, &QEventLoop::quit, Qt::QueuedConnection);
    }
};

// curl has undone any gzip or deflate coding by now, so the cap holds for what memory must hold.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->cancelled) return 0;
    if (transfer->body.isEmpty() && transfer->handle) {
        // A long answer is received into its full size at once instead of being copied as it grows.
        curl_off_t length = -1;
        if (const CurlLibrary* curl = Curl();
            curl &&
            curl->easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0)
            transfer->body.reserve(static_cast<qsizetype>(std::min<curl_off_t>(length, transfer->maxBody)));
    }
    if (bytes > static_cast<size_t>(transfer->maxBody - transfer->body.size())) {
        transfer->tooLarge = true;
        transfer->body = QByteArray();
        return 0;  // anything short of `bytes` ends the transfer
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled ? 1 : 0;
}

// Any user action on the window counts as a window message that keeps the wait going.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

class IdleWatch final : public QObject {
public:
    explicit IdleWatch(QTimer& timer) : timer_(timer) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~IdleWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsUserInput(event->type())) timer_.start();
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer& timer_;
};

// "scheme://host:port" in lower case, the port filled in for http and https; empty for a URL that
// names no host plainly (user information, a backslash), which then matches nothing.
QByteArray Origin(QByteArrayView url) {
    const qsizetype schemeEnd = url.indexOf("://");
    if (schemeEnd <= 0) return {};
    const QByteArrayView scheme = url.first(schemeEnd);
    QByteArrayView authority = url.sliced(schemeEnd + 3);
    for (qsizetype at = 0; at < authority.size(); ++at) {
        if (authority[at] == '/' || authority[at] == '?' || authority[at] == '#') {
            authority.truncate(at);
            break;
        }
    }
    if (authority.isEmpty() || authority.contains('@') || authority.contains('\\')) return {};
    QByteArray origin = scheme.toByteArray().toLower() + "://" + authority.toByteArray().toLower();
    // A port is there when the last ':' comes after any ']' of an IPv6 address.
    if (authority.lastIndexOf(':') <= authority.lastIndexOf(']')) {
        if (origin.startsWith("https://")) {
            origin += ":443";
        } else if (origin.startsWith("http://")) {
            origin += ":80";
        }
    }
    return origin;
}

}  // namespace

QByteArray RequestUrl(QByteArrayView url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == '#') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

struct HttpClient::State {
    FetchOptions options;
    std::once_flag shareMade;
    CURLSH* share = nullptr;
    std::mutex shareLocks[CURL_LOCK_DATA_LAST];

    struct Worker {
        std::thread thread;
        std::shared_ptr<Transfer> transfer;
    };
    std::list<Worker> workers;

    void Reap() {
        for (auto it = workers.begin(); it != workers.end();) {
            bool finished;
            {
                std::lock_guard lock(it->transfer->mutex);
                finished = it->transfer->done;
            }
            if (finished) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<State*>(user)->shareLocks[data].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<State*>(user)->shareLocks[data].unlock();
    }

    // The cookie store and DNS cache that all of this client's transfers share, made with the first.
    CURLSH* Share(const CurlLibrary& curl) {
        std::call_once(shareMade, [&] {
            share = curl.share_init();
            if (!share) return;
            curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl.share_setopt(share, CURLSHOPT_LOCKFUNC, &State::Lock);
            curl.share_setopt(share, CURLSHOPT_UNLOCKFUNC, &State::Unlock);
            curl.share_setopt(share, CURLSHOPT_USERDATA, this);
        });
        return share;
    }

    void Run(const HttpRequest& request, Transfer& transfer) {
        const CurlLibrary* curl = Curl();
        CURL* handle = curl ? curl->easy_init() : nullptr;
        if (!handle) {
            transfer.Finish(false, 0, false,
                            curl ? QStringLiteral("curl_easy_init failed")
                                 : QStringLiteral("libcurl could not be loaded"));
            return;
        }
        curl_slist* headers = nullptr;
        for (const QByteArray& line : request.headerLines)
            headers = curl->slist_append(headers, line.constData());

        const auto set = [&](CURLoption option, auto value) { curl->easy_setopt(handle, option, value); };
        set(CURLOPT_URL, request.url.constData());
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_HTTPHEADER, headers);
        if (request.method == HttpRequest::Method::Post) {
            set(CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
            set(CURLOPT_COPYPOSTFIELDS, request.body.constData());
        }
        // An Accept-Encoding line of our own goes out as written; this makes curl undo the coding.
        set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        // curl would follow a redirect to any host, sending our header lines and body there: the
        // redirects allowed are followed below, one transfer each.
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
        // Revocation is checked where the certificate names a place to check it; a company proxy's
        // CA names none, and an unreachable list fails no query (as in browsers).
        set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
        const QByteArray trusted =
            options.caCertificates.isEmpty() ? QByteArray() : SystemRootsAnd(options.caCertificates);
#else
        // The built-in CA path (the system's store) stays in use beside these; only the built-in
        // bundle file gives way to them.
        const QByteArray& trusted = options.caCertificates;
#endif
        curl_blob trustedBlob{const_cast<char*>(trusted.constData()), static_cast<size_t>(trusted.size()),
                              CURL_BLOB_COPY};
        if (!trusted.isEmpty()) set(CURLOPT_CAINFO_BLOB, &trustedBlob);
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>((options.receiveTimeoutMs + 999) / 1000));
        set(CURLOPT_NOSIGNAL, 1L);
        // A long answer in fewer, larger pieces: each piece costs a system call and a call of ours.
        set(CURLOPT_BUFFERSIZE, 256L * 1024);
        set(CURLOPT_SHARE, Share(*curl));
        set(CURLOPT_COOKIEFILE, "");  // cookies live for the run, in memory
        set(CURLOPT_WRITEFUNCTION, &WriteBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
        transfer.handle = handle;
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &Progress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));

        const QByteArray origin = Origin(request.url);
        const bool mayFollow = request.redirects == HttpRequest::Redirects::SameHost &&
                               request.method == HttpRequest::Method::Get && !origin.isEmpty();
        QByteArray location;  // where the last redirect pointed, absolute
        long status = 0;
        bool refused = false;
        QString failure;
        CURLcode rc = CURLE_OK;
        for (int followed = 0;; ++followed) {
            rc = curl->easy_perform(handle);
            status = 0;
            curl->easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            const char* next = nullptr;
            if (rc != CURLE_OK || transfer.cancelled || status < 300 || status > 399 ||
                curl->easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next)
                break;
            location = next;
            if (!mayFollow || Origin(location) != origin) {
                refused = true;
                break;
            }
            if (followed == options.maxRedirects) {
                failure = QStringLiteral("more than %1 redirects").arg(options.maxRedirects);
                break;
            }
            transfer.body.clear();  // the redirect's own page
            set(CURLOPT_URL, location.constData());
        }
        transfer.handle = nullptr;
        curl->slist_free_all(headers);
        curl->easy_cleanup(handle);
        if (transfer.tooLarge) {
            failure = QStringLiteral("body too large: more than %1 bytes").arg(options.maxBodyBytes);
        } else if (rc != CURLE_OK) {
            failure = QString::fromUtf8(curl->easy_strerror(rc));
        }
        const bool ok = failure.isEmpty() && !transfer.cancelled;
        transfer.Finish(ok, status, refused, std::move(failure));
    }
};

HttpClient::HttpClient(FetchOptions options) : state_(std::make_unique<State>()) {
    state_->options = options;
}

HttpClient::~HttpClient() {
    CancelAll();
    for (auto& worker : state_->workers) worker.thread.join();
    if (state_->share) Curl()->share_cleanup(state_->share);
}

void HttpClient::CancelAll() {
    for (auto& worker : state_->workers) {
        worker.transfer->cancelled = true;
        std::lock_guard lock(worker.transfer->mutex);
        worker.transfer->withdrawn = true;
        if (worker.transfer->waiter) worker.transfer->waiter->quit();
    }
}

FetchResult HttpClient::Fetch(const HttpRequest& request) {
    state_->Reap();
    auto transfer = std::make_shared<Transfer>();
    transfer->maxBody = static_cast<qsizetype>(std::min<std::size_t>(
        state_->options.maxBodyBytes, static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())));
    QEventLoop loop;
    {
        std::lock_guard lock(transfer->mutex);
        transfer->waiter = &loop;
    }
    HttpRequest sent = request;
    sent.url = RequestUrl(request.url);
    state_->workers.push_back({std::thread([state = state_.get(), sent = std::move(sent), transfer] {
                                   state->Run(sent, *transfer);
                               }),
                               transfer});

    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(state_->options.idleWaitMs);
    QObject::connect(&idle, &QTimer::timeout, &loop, &QEventLoop::quit);
    IdleWatch watch(idle);
    idle.start();

    bool done;
    {
        std::lock_guard lock(transfer->mutex);
        done = transfer->done;
    }
    if (!done) loop.exec();

    std::lock_guard lock(transfer->mutex);
    transfer->waiter = nullptr;
    FetchResult result;
    if (transfer->withdrawn) {
        result.outcome = FetchResult::Outcome::Cancelled;
    } else if (!transfer->done) {
        transfer->cancelled = true;  // its worker stops at the next progress call and is joined later
        result.outcome = FetchResult::Outcome::GaveUp;
    } else {
        result.outcome = transfer->ok ? FetchResult::Outcome::Received : FetchResult::Outcome::Failed;
        result.status = transfer->status;
        result.redirectRefused = transfer->redirectRefused;
        result.error = std::move(transfer->error);
        if (transfer->ok) result.body = std::move(transfer->body);
    }
    return result;
}

}  // namespace yjx
