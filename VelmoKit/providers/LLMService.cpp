/*
 * Implements LLMService on top of the API client. polish and command each build a JSON body with a
 * "task" field and the caller's context copied into an object, then share process. process makes a
 * POST request for "/api/text/process", attaches the body as JSON, sends it and parses the reply
 * into a TextProcessResponse. Only command maps the backend's too-long refusals into user-facing
 * inputTooLong errors; every other failure passes through unchanged.
 */
#include "providers/LLMService.h"

namespace Velmo {

namespace {

const QString processPath = QStringLiteral("/api/text/process");

// Copies each key/value pair as a string member; an empty map gives an empty object, which is
// still sent under "context".
QJsonObject contextObject(const LLMService::Context &context)
{
    QJsonObject object;
    for (auto it = context.begin(); it != context.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The catalogue's text for `id`, or the English text when the catalogue lacks it.
QString localized(const char *id, const QString &english)
{
    // qtTrId hands back the id itself when no translation is loaded for it, so equality with the
    // id means the catalogue has no text.
    const QString text = qtTrId(id);
    return text == QLatin1String(id) ? english : text;
}

// The backend's refusal codes for input over its limits, as the user should read them.
std::optional<VelmoError> tooLongError(const VelmoError &error)
{
    // Only apiError errors whose message is exactly one of the two codes are mapped; anything else
    // returns none so the caller rethrows the original error.
    if (error.kind() != VelmoError::Kind::apiError)
        return std::nullopt;
    if (error.message() == QLatin1String("selected_text_too_long")) {
        //% "Selection is too long — try a shorter passage."
        return VelmoError::inputTooLong(localized("command.selectionTooLong", QStringLiteral("Selection is too long \u2014 try a shorter passage.")));
    }
    if (error.message() == QLatin1String("command_too_long")) {
        //% "Voice command is too long — please simplify and retry."
        return VelmoError::inputTooLong(localized("command.commandTooLong", QStringLiteral("Voice command is too long \u2014 please simplify and retry.")));
    }
    return std::nullopt;
}

} // namespace

LLMService::LLMService(APIClient &client)
    : m_client(client)
{
}

QCoro::Task<QString> LLMService::polish(QString text, QString outputLanguage, Context context, CancellationToken token)
{
    const QJsonObject body{
        {QStringLiteral("task"), QStringLiteral("polish")},
        {QStringLiteral("text"), text},
        {QStringLiteral("outputLanguage"), outputLanguage},
        {QStringLiteral("context"), contextObject(context)},
    };
    // Of the whole reply, polish keeps only the text.
    const TextProcessResponse response = co_await process(body, std::move(token));
    co_return response.text;
}

QCoro::Task<TextProcessResponse> LLMService::command(QString selectedText, QString command, Context context, CancellationToken token)
{
    const QJsonObject body{
        {QStringLiteral("task"), QStringLiteral("command")},
        {QStringLiteral("selectedText"), selectedText},
        {QStringLiteral("command"), command},
        {QStringLiteral("context"), contextObject(context)},
    };
    // The chosen replacement is thrown after the handler ends; errors it does not map leave
    // through the bare rethrow with their original type.
    std::optional<VelmoError> mapped;
    try {
        co_return co_await process(body, std::move(token));
    } catch (const VelmoError &error) {
        mapped = tooLongError(error);
        if (!mapped)
            throw;
    }
    throw *mapped;
}

QCoro::Task<TextProcessResponse> LLMService::process(QJsonObject body, CancellationToken token)
{
    // The request is built first and filled afterwards: setJSONBody changes it in place before it
    // is moved into send.
    BackendRequest request = co_await m_client.makeRequest(processPath, "POST", true, token);
    APIClient::setJSONBody(request, body);
    const QJsonObject reply = co_await m_client.send(std::move(request), std::move(token));
    co_return parseTextProcessResponse(reply);
}

} // namespace Velmo
