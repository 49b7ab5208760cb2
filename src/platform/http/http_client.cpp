#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>
#else
#include <dlfcn.h>
#endif

namespace yjx {
namespace {

// clang-format off
#define YJX_CURL_FUNCTIONS(X)                                                                   \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_cleanup) X(easy_strerror) \
    X(slist_append) X(slist_free_all) X(share_init) X(share_setopt) X(share_cleanup)            \
    X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_poll)     \
    X(multi_wakeup) X(multi_info_read) X(multi_cleanup)
// clang-format on

// libcurl and the score of libraries it brings are loaded when the first query needs them, not
// when the program starts: they would add a tenth to the time until the window shows.
struct CurlLibrary {
#define YJX_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    YJX_CURL_FUNCTIONS(YJX_CURL_MEMBER)
#undef YJX_CURL_MEMBER
};

// Null when libcurl cannot be had: every query then fails like one without a network.
const CurlLibrary* Curl() {
    static const CurlLibrary* const library = []() -> const CurlLibrary* {
        static CurlLibrary curl;
#ifdef _WIN32
#define YJX_CURL_LINK(name) curl.name = &::curl_##name;
        YJX_CURL_FUNCTIONS(YJX_CURL_LINK)
#undef YJX_CURL_LINK
#else
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        bool loaded = true;
        const auto load = [handle, &loaded](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            loaded = loaded && function != nullptr;
        };
#define YJX_CURL_LOAD(name) load(curl.name, "curl_" #name);
        YJX_CURL_FUNCTIONS(YJX_CURL_LOAD)
#undef YJX_CURL_LOAD
        if (!loaded) return nullptr;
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

#endif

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

// What is trusted besides the system's store goes to curl as one blob, which on every system
// replaces curl's CA file. Windows' Schannel then trusts nothing else, so the system's roots go
// along. OpenSSL keeps the CA folder beside the blob, so where libcurl was built with one (Debian:
// /etc/ssl/certs) the blob alone adds to the system's store; where it has only a CA file, that file
// goes along.
QByteArray TrustedBlob(const CurlLibrary& curl, CURL* handle, const QByteArray& extra) {
    if (extra.isEmpty()) return {};
#ifdef _WIN32
    (void)curl;
    (void)handle;
    return extra + '\n' + SystemRoots();
#else
    char* folder = nullptr;
    if (curl.easy_getinfo(handle, CURLINFO_CAPATH, &folder) == CURLE_OK && folder && *folder) return extra;
    char* bundle = nullptr;
    if (curl.easy_getinfo(handle, CURLINFO_CAINFO, &bundle) != CURLE_OK || !bundle || !*bundle) return extra;
    QFile file(QFile::decodeName(bundle));
    if (!file.open(QIODevice::ReadOnly)) return extra;
    return extra + '\n' + file.readAll();
#endif
}

// One request on its way, owned by the worker thread.
struct Transfer {
    quint64 id = 0;
    HttpRequest request;  // its URL as it goes out
    QByteArray origin;    // of the URL first asked
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    QByteArray body;
    qsizetype maxBody = 0;
    bool tooLarge = false;  // the body passed maxBody and was let go
    int followed = 0;       // redirects followed so far
};

// curl has undone any gzip or deflate coding by now, so the cap holds for what memory must hold.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (bytes > static_cast<size_t>(transfer->maxBody - transfer->body.size())) {
        transfer->tooLarge = true;
        transfer->body = QByteArray();
        return 0;  // anything short of `bytes` ends the transfer
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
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

void HttpWarmUp::Start() {
    if (!thread_.joinable()) thread_ = std::thread([] { Curl(); });
}

HttpWarmUp::~HttpWarmUp() {
    if (thread_.joinable()) thread_.join();
}

// The one thread that runs every transfer of a client through libcurl's multi interface. The
// client's thread hands it requests and cancellations under the lock and wakes it; it hands each
// answer back as a call queued to the client.
struct HttpClient::Worker {
    Worker(HttpClient& client, FetchOptions fetchOptions) : owner(client), options(std::move(fetchOptions)) {}

    HttpClient& owner;
    const FetchOptions options;
    std::thread thread;

    std::mutex mutex;
    std::vector<std::pair<quint64, HttpRequest>> starting;
    std::vector<quint64> cancelling;
    bool stopping = false;
    const CurlLibrary* curl = nullptr;
    CURLM* multi = nullptr;             // while the loop runs; a wake-up goes through it
    std::condition_variable noLibcurl;  // the wake-up when libcurl could not be loaded

    // Under the lock.
    void Wake() {
        if (multi) {
            curl->multi_wakeup(multi);
        } else {
            noLibcurl.notify_one();
        }
    }

    void Post(quint64 id, FetchResult result) {
        HttpClient* client = &owner;
        QMetaObject::invokeMethod(
            client,
            [client, id, result = std::move(result)]() mutable { client->Deliver(id, std::move(result)); },
            Qt::QueuedConnection);
    }

    static FetchResult Failure(QString error) {
        FetchResult result;
        result.error = std::move(error);
        return result;
    }

    void Run() {
        const CurlLibrary* const lib = Curl();
        CURLM* const m = lib ? lib->multi_init() : nullptr;
        // Cookies live for the run, in memory, shared by all of this client's transfers.
        CURLSH* const share = m ? lib->share_init() : nullptr;
        if (share) lib->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        {
            std::lock_guard lock(mutex);
            curl = lib;
            multi = m;
        }
        QByteArray trusted;
        bool trustedMade = false;
        std::vector<std::unique_ptr<Transfer>> transfers;
        const auto end = [&](std::vector<std::unique_ptr<Transfer>>::iterator it) {
            lib->multi_remove_handle(m, (*it)->handle);
            lib->easy_cleanup((*it)->handle);
            lib->slist_free_all((*it)->headers);
            return transfers.erase(it);
        };
        for (;;) {
            std::vector<std::pair<quint64, HttpRequest>> toStart;
            std::vector<quint64> toCancel;
            {
                std::unique_lock lock(mutex);
                if (!m) noLibcurl.wait(lock, [&] { return stopping || !starting.empty(); });
                if (stopping) break;
                toStart.swap(starting);
                toCancel.swap(cancelling);
            }
            for (auto& [id, request] : toStart) {
                CURL* handle = m ? lib->easy_init() : nullptr;
                if (!handle) {
                    Post(id, Failure(lib ? QStringLiteral("curl_easy_init failed")
                                         : QStringLiteral("libcurl could not be loaded")));
                    continue;
                }
                if (!trustedMade) {
                    trusted = TrustedBlob(*lib, handle, options.caCertificates);
                    trustedMade = true;
                }
                auto transfer = std::make_unique<Transfer>();
                transfer->id = id;
                transfer->request = std::move(request);
                transfer->origin = Origin(transfer->request.url);
                transfer->handle = handle;
                transfer->maxBody = static_cast<qsizetype>(std::min<std::size_t>(
                    options.maxBodyBytes, static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())));
                Prepare(*lib, *transfer, share, trusted);
                lib->multi_add_handle(m, handle);
                transfers.push_back(std::move(transfer));
            }
            for (const quint64 id : toCancel) {
                const auto it = std::find_if(transfers.begin(), transfers.end(),
                                             [id](const auto& transfer) { return transfer->id == id; });
                if (it != transfers.end()) end(it);
            }
            if (!m) continue;
            int running = 0;
            lib->multi_perform(m, &running);
            int queued = 0;
            while (CURLMsg* message = lib->multi_info_read(m, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* const handle = message->easy_handle;
                const CURLcode rc = message->data.result;
                const auto it =
                    std::find_if(transfers.begin(), transfers.end(),
                                 [handle](const auto& transfer) { return transfer->handle == handle; });
                if (it == transfers.end()) continue;
                std::optional<FetchResult> result = Conclude(*lib, m, **it, rc);
                if (!result) continue;  // following a redirect
                Post((*it)->id, *std::move(result));
                end(it);
            }
            lib->multi_poll(m, nullptr, 0, 1000, nullptr);
        }
        while (!transfers.empty()) end(transfers.begin());
        {
            std::lock_guard lock(mutex);
            multi = nullptr;
        }
        if (m) lib->multi_cleanup(m);
        if (share) lib->share_cleanup(share);
    }

    void Prepare(const CurlLibrary& lib, Transfer& transfer, CURLSH* share, const QByteArray& trusted) {
        const HttpRequest& request = transfer.request;
        for (const QByteArray& line : request.headerLines)
            transfer.headers = lib.slist_append(transfer.headers, line.constData());
        CURL* const handle = transfer.handle;
        const auto set = [&](CURLoption option, auto value) { lib.easy_setopt(handle, option, value); };
        set(CURLOPT_URL, request.url.constData());
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_HTTPHEADER, transfer.headers);
        if (request.method == HttpRequest::Method::Post) {
            set(CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
            set(CURLOPT_COPYPOSTFIELDS, request.body.constData());
        }
        // An Accept-Encoding line of our own goes out as written; this makes curl undo the coding.
        set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        // curl would follow a redirect to any host, sending our header lines and body there: the
        // redirects allowed are followed in Conclude, one transfer each.
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
        // Revocation is checked where the certificate names a place to check it; a company proxy's
        // CA names none, and an unreachable list fails no query (as in browsers).
        set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
        if (!trusted.isEmpty()) {
            curl_blob blob{const_cast<char*>(trusted.constData()), static_cast<size_t>(trusted.size()),
                           CURL_BLOB_COPY};
            set(CURLOPT_CAINFO_BLOB, &blob);
        }
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>((options.receiveTimeoutMs + 999) / 1000));
        set(CURLOPT_NOSIGNAL, 1L);
        // A transfer stopped while it looks up a name leaves the lookup's thread behind instead of
        // waiting for it: closing the window must not wait for a slow name server.
        set(CURLOPT_QUICK_EXIT, 1L);
        if (share) set(CURLOPT_SHARE, share);
        set(CURLOPT_COOKIEFILE, "");  // the cookie engine on, reading no file
        set(CURLOPT_WRITEFUNCTION, &WriteBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    }

    // What a finished transfer came to; nothing when it goes on to a redirect it may follow.
    std::optional<FetchResult> Conclude(const CurlLibrary& lib, CURLM* m, Transfer& transfer, CURLcode rc) {
        FetchResult result;
        lib.easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &result.status);
        const char* next = nullptr;
        if (rc == CURLE_OK && result.status >= 300 && result.status <= 399 &&
            lib.easy_getinfo(transfer.handle, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next) {
            const QByteArray location = next;
            const bool mayFollow = transfer.request.redirects == HttpRequest::Redirects::SameHost &&
                                   transfer.request.method == HttpRequest::Method::Get &&
                                   !transfer.origin.isEmpty() && Origin(location) == transfer.origin;
            if (!mayFollow) {
                result.redirectRefused = true;
            } else if (transfer.followed == options.maxRedirects) {
                return Failure(QStringLiteral("more than %1 redirects").arg(options.maxRedirects));
            } else {
                ++transfer.followed;
                transfer.body.clear();  // the redirect's own page
                lib.multi_remove_handle(m, transfer.handle);
                lib.easy_setopt(transfer.handle, CURLOPT_URL, location.constData());
                lib.multi_add_handle(m, transfer.handle);
                return std::nullopt;
            }
        }
        if (transfer.tooLarge)
            return Failure(QStringLiteral("body too large: more than %1 bytes").arg(options.maxBodyBytes));
        if (rc != CURLE_OK) return Failure(QString::fromUtf8(lib.easy_strerror(rc)));
        result.outcome = FetchResult::Outcome::Received;
        result.body = std::move(transfer.body);
        return result;
    }
};

HttpClient::HttpClient(FetchOptions options, QObject* parent)
    : QObject(parent), worker_(std::make_unique<Worker>(*this, std::move(options))) {}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
        worker_->Wake();
    }
    // The worker only has to drop its transfers: it is never held by the network.
    if (worker_->thread.joinable()) worker_->thread.join();
}

quint64 HttpClient::Start(const HttpRequest& request) {
    const quint64 id = ++lastId_;
    running_.insert(id);
    HttpRequest sent = request;
    sent.url = RequestUrl(request.url);
    std::lock_guard lock(worker_->mutex);
    worker_->starting.emplace_back(id, std::move(sent));
    if (!worker_->thread.joinable()) {
        worker_->thread = std::thread([worker = worker_.get()] { worker->Run(); });
    } else {
        worker_->Wake();
    }
    return id;
}

void HttpClient::Cancel(quint64 id) {
    if (!running_.erase(id)) return;
    std::lock_guard lock(worker_->mutex);
    worker_->cancelling.push_back(id);
    worker_->Wake();
}

void HttpClient::CancelAll() {
    if (running_.empty()) return;
    std::lock_guard lock(worker_->mutex);
    worker_->cancelling.insert(worker_->cancelling.end(), running_.begin(), running_.end());
    running_.clear();
    worker_->Wake();
}

void HttpClient::Deliver(quint64 id, FetchResult result) {
    if (running_.erase(id)) emit finished(id, std::move(result));
}

}  // namespace yjx
