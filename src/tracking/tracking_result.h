// What a tracking query brings back: the parcel's steps in answer order, or why there are none.
#pragma once

#include <QList>
#include <QString>

namespace yjx {

struct TrackingStep {
    QString time;  // as the service wrote it, never interpreted
    QString description;
};

struct TrackingResult {
    enum class Outcome {
        Found,      // at least one step
        Failed,     // nothing usable came back
        Cancelled,  // the window is closing: nothing more is shown
        Unserved,   // the service in use does not carry this company: nothing was sent
    };
    Outcome outcome = Outcome::Failed;
    QList<TrackingStep> steps;
    // Why it failed, for the log; never a credential.
    QString reason = {};
    // The service's own reason for a structured failure, in Chinese, for the user; empty when
    // nothing but "query failed" can be said.
    QString shownReason = {};

    bool Found() const { return outcome == Outcome::Found; }
};

}  // namespace yjx
