// Waiting in a test for the tracking service's answer to one query, driven by the answer signal.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <string>

#include "support/fake_tracking_service.h"
#include "tracking/tracking_service.h"

namespace yjx::test {

// A PEM file's bytes, as the settings hand certificates to the service.
inline QByteArray PemOf(const std::string& file) {
    QFile pem(QString::fromStdString(file));
    EXPECT_TRUE(pem.open(QIODevice::ReadOnly)) << file;
    return pem.readAll();
}

// The test CA, which signed the TLS fakes' certificate.
inline QByteArray TestCaCertificates() {
    return PemOf(TestCaFile());
}

// Asks and waits for the answer that names this query. A test whose answer never comes fails here,
// with an empty Failed result to go on with.
inline TrackingResult AnswerTo(TrackingService& service, const QString& companyCode, const QString& number,
                               int timeoutMs = 30000) {
    QSignalSpy answers(&service, &TrackingService::answered);
    const quint64 query = service.Ask(companyCode, number);
    for (qsizetype seen = 0;;) {
        for (; seen < answers.size(); ++seen) {
            if (answers[seen][0].value<quint64>() == query) return answers[seen][1].value<TrackingResult>();
        }
        if (!answers.wait(timeoutMs)) {
            ADD_FAILURE() << "no answer to query " << query;
            return {};
        }
    }
}

inline TrackingResult AnswerTo(TrackingService&& service, const QString& companyCode, const QString& number,
                               int timeoutMs = 30000) {
    return AnswerTo(service, companyCode, number, timeoutMs);
}

}  // namespace yjx::test
