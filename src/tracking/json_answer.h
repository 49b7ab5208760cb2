// A JSON service's answer read in one pass over the body, with no document of it built: a long
// answer costs the body and its rows, nothing in between.
#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <initializer_list>
#include <map>
#include <optional>

#include "tracking/tracking_result.h"

namespace yjx {

struct JsonScalar {
    enum class Kind { Absent, String, Number, True, False, Null, Array, Object };
    Kind kind = Kind::Absent;
    // A string decoded; a number exactly as the service wrote it ("1e20" stays "1e20"); else empty.
    QString text = {};

    bool IsText() const { return kind == Kind::String || kind == Kind::Number; }
};

struct JsonAnswer {
    // The top-level members asked for; the last of two with one name, as other readers take it.
    std::map<QString, JsonScalar> fields;
    JsonScalar::Kind dataKind = JsonScalar::Kind::Absent;
    // When `data` is an array: each object in it as a step, its `time` (or `ftime` when `time` is
    // empty) and its `context`, each a string or a number as written; objects with neither skipped.
    QList<TrackingStep> steps;

    const JsonScalar& Field(QLatin1StringView name) const;
};

// The answer when the body is one JSON object (RFC 8259, nested at most 1024 deep; a leading UTF-8
// BOM allowed, control characters inside strings allowed, bytes that are not UTF-8 read as U+FFFD);
// nothing for anything else.
std::optional<JsonAnswer> ReadJsonAnswer(QByteArrayView body,
                                         std::initializer_list<QLatin1StringView> fields);

}  // namespace yjx
