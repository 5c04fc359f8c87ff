/*
 * Counts the words of a pasted text and posts that count, with the session's mode and task, to the
 * backend's usage report, then hands back the weekly "wordsUsed" when the reply carries one.
 * countWords feeds report, which builds the ReportBody and reads the answer through
 * ReportResponse::fromJson.
 */
#include "session/UsageReporter.h"

#include "core/APIClient.h"

#include <unicode/uchar.h>

#include <cmath>

namespace Velmo::UsageReporter {

namespace {

bool isCjkIdeograph(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool isWordCharacter(char32_t c)
{
    // Digits are not Alphabetic in Unicode, so ASCII digits are added by hand; any other character
    // ends a run.
    return (c >= U'0' && c <= U'9') || u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}

} // namespace

int countWords(const QString &text)
{
    int count = 0;
    bool inWord = false;
    for (const uint c : text.toUcs4()) {
        if (isCjkIdeograph(c)) {
            // An ideograph closes any open run: "ab中" adds 2 here, one for "ab" and one for
            // itself.
            count += inWord ? 2 : 1;
            inWord = false;
        } else if (isWordCharacter(c)) {
            inWord = true;
        } else if (inWord) {
            ++count;
            inWord = false;
        }
    }
    return inWord ? count + 1 : count;
}

QJsonObject ReportBody::toJson() const
{
    return {{QStringLiteral("words"), words}, {QStringLiteral("mode"), mode}, {QStringLiteral("task"), task}};
}

std::optional<ReportResponse> ReportResponse::fromJson(const QJsonObject &object)
{
    const QJsonValue value = object.value(QStringLiteral("wordsUsed"));
    if (value.isUndefined() || value.isNull())
        return ReportResponse{};
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Whole numbers up to 9e15 stay below 2^53, where a double holds every integer exactly; 2.5 or
    // 1e16 makes the reply invalid.
    if (number != std::floor(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return ReportResponse{qint64(number)};
}

QCoro::Task<std::optional<qint64>> report(APIClient &client, QString text, QString mode, QString task, CancellationToken token)
{
    const int words = countWords(text);
    // A text of punctuation or spaces only posts nothing and yields none.
    if (words < 1)
        co_return std::nullopt;
    // Named, not temporaries in the call: GCC 12 destroys a temporary argument of a
    // co_awaited coroutine call twice.
    const QString path = QStringLiteral("/api/usage/report");
    const ReportBody body{words, std::move(mode), std::move(task)};
    const ReportResponse response = co_await client.postJSON<ReportResponse>(path, body, true, token);
    co_return response.wordsUsed;
}

} // namespace Velmo::UsageReporter
