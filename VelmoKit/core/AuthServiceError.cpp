/*
 * Turns an error answer of the authentication service into an AuthServiceError and tells refusals
 * apart. fromResponse takes the first non-empty string among the known message keys as the
 * message. isAuthRefusal rethrows a stored exception to inspect it.
 */
#include "core/AuthServiceError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Velmo {

AuthServiceError::AuthServiceError(int httpStatus, QString message, bool carriesError)
    : VelmoError(Kind::apiError, std::move(message))
    , m_httpStatus(httpStatus)
    , m_refusal(carriesError && (httpStatus == 400 || httpStatus == 401))
{
}

AuthServiceError AuthServiceError::fromResponse(int status, const QByteArray &body)
{
    // The service answers in two shapes: {"error", "error_description"} and
    // {"code", "error_code", "msg"}; the database interface uses {"message"}.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // The first key holding a non-empty string wins, so a body with both "msg" and "error" gives
    // the "msg" text.
    for (const char *key : {"error_description", "msg", "message", "error_code", "error"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty()) {
            const QString message = value.toString().left(500);
            return {status, message, true};
        }
    }
    // No usable message, such as an HTML page or an empty body, is never a refusal, even at 401.
    return {status, QStringLiteral("The authentication service answered with status %1").arg(status), false};
}

bool isAuthRefusal(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const AuthServiceError &e) {
        return e.isRefusal();
    } catch (...) {
        return false;
    }
}

} // namespace Velmo
