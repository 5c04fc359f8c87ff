/*
 * Turns the JSON answer into a TextProcessResponse: a non-string "text" or an unknown "action"
 * throws VelmoError::llmFailed, while a malformed "message" or "suggestions" is dropped without
 * failing the parse.
 */
#include "core/TextProcessResponse.h"

#include "foundation/VelmoError.h"

#include <QJsonArray>

namespace Velmo {

namespace {

// Every element must be a string, or the whole list counts as absent.
QStringList nonEmptyStrings(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QStringList result;
    for (const QJsonValue &element : value.toArray()) {
        // A single non-string element, as in ["a", 3], discards the whole list, while empty
        // strings, as in ["a", ""], are only skipped and give ["a"].
        if (!element.isString())
            return {};
        if (!element.toString().isEmpty())
            result.append(element.toString());
    }
    return result;
}

} // namespace

TextProcessResponse parseTextProcessResponse(const QJsonObject &object)
{
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!text.isString())
        throw VelmoError::llmFailed(QStringLiteral("Unexpected response format: missing 'text'"));

    const QJsonValue action = object.value(QStringLiteral("action"));
    TextProcessResponse response;
    // Exact JSON comparison: a missing key, null, a number or "Edit" all reach the throw.
    if (action == QJsonValue(QStringLiteral("edit")))
        response.action = TextProcessAction::edit;
    else if (action == QJsonValue(QStringLiteral("no_action")))
        response.action = TextProcessAction::noAction;
    else
        throw VelmoError::llmFailed(QStringLiteral("Unexpected response format: missing or invalid 'action'"));

    response.text = text.toString();
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (message.isString() && !message.toString().isEmpty())
        response.message = message.toString();
    response.suggestions = nonEmptyStrings(object.value(QStringLiteral("suggestions")));
    return response;
}

} // namespace Velmo
