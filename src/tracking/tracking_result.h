// What a tracking query brings back: the parcel's steps in answer order, or why there are none.
#pragma once

#include <QList>
#include <QString>

namespace yjx {

struct TrackingStep {
    QString time;  // as the service wrote it, never interpreted
    QString description;
};

}  // namespace yjx

// Two QStrings move by their bytes: a list of millions of steps then grows in place, not by a copy.
Q_DECLARE_TYPEINFO(yjx::TrackingStep, Q_RELOCATABLE_TYPE);

namespace yjx {

struct TrackingResult {
    enum class Outcome {
        Found,     // at least one step
        Failed,    // nothing usable came back
        Unserved,  // the service in use does not carry this company: nothing was sent
    };
    Outcome outcome = Outcome::Failed;
    QList<TrackingStep> steps;
    // Why it failed, for the log; never a credential.
    QString reason = {};
    // Why it failed, in Chinese, for the user's second line: the service's own reason, or one the
    // program gives; empty when nothing but "query failed" can be said.
    QString shownReason = {};
    // The parcel's state in the program's words (已签收, 运输中…), set whenever the outcome is Found;
    // empty otherwise.
    QString state = {};

    bool Found() const { return outcome == Outcome::Found; }
};

}  // namespace yjx
