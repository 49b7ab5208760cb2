// Which tracking service the program asks, and how: built in, or read from youjixing.ini.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/http/http_client.h"

namespace yjx {

enum class ProviderKind {
    Classic,     // 爱查快递, the plain-text GET with an access key: the program as built
    IckdSigned,  // 爱查快递's signed form: numeric id, secret, timestamp and MD5 sign, over HTTPS
    Kuaidi100,   // 快递100's enterprise real-time query: a signed POST over HTTPS
};

struct TrackingSettings {
    QString host;       // may carry a port: "127.0.0.1:8080"
    QString accessKey;  // the classic form's key
    FetchOptions fetch = {};
    ProviderKind provider = ProviderKind::Classic;
    QString id = {};        // the signed form's numeric id
    QString secret = {};    // the signed form's secret, or 快递100's key
    QString customer = {};  // 快递100's customer code
    // The user's phone number or its last four digits: 快递100 asks for it with 顺丰 and 中通 numbers,
    // and only those queries carry it.
    QString phone = {};
    // Where 快递100's courier detection is asked; empty for `host`. 快递100 serves it at a host of its
    // own, but a host the settings file names (a stand-in, a company's gateway) serves both.
    QString detectHost = {};
    // Seconds since 1970 for the signed requests; empty for the system clock.
    std::function<std::int64_t()> unixClock = {};
};

// The host and access key this build was configured with: the classic form.
TrackingSettings BuiltInTrackingSettings();

}  // namespace yjx
