// Word counting and the usage report sent after each successful insertion: POST
// "/api/usage/report" with {words, mode, task}, answered with {wordsUsed}. The pipelines
// send it from their own task once the text is pasted; nothing waits for it.
#pragma once

#include "foundation/Cancellation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmo {

class APIClient;

namespace UsageReporter {

// Each CJK ideograph is one word and ends any run before it; every other maximal run of
// alphabetic characters and ASCII digits is one word.
int countWords(const QString &text);

struct ReportBody {
    int words = 0;
    QString mode; // "classic" or "dira"
    QString task; // "dictation" or "command"

    QJsonObject toJson() const;
};

struct ReportResponse {
    std::optional<qint64> wordsUsed;

    // Absent when the body is not an object of this shape; a missing or null "wordsUsed"
    // is a valid reply.
    static std::optional<ReportResponse> fromJson(const QJsonObject &object);
    bool operator==(const ReportResponse &) const = default;
};

// Posts the report for `text` when it has at least one word; yields the backend's
// "wordsUsed" when its answer carries one. Failures are the caller's to drop.
QCoro::Task<std::optional<qint64>> report(APIClient &client, QString text, QString mode, QString task, CancellationToken token);

} // namespace UsageReporter

} // namespace Velmo
