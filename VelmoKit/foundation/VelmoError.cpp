/*
 * Builds the two texts of a VelmoError: `what()` is the kind's name, a colon and the message, and
 * the user's description comes from the translation catalogue, chosen by kind. atSubsystemEdge
 * lets VelmoError and CancelledError pass through unchanged and turns any other exception into a
 * VelmoError.
 */
#include "foundation/VelmoError.h"

#include "foundation/Cancellation.h"

namespace Velmo {

namespace {

// Looks the id up with qtTrId and puts `message` into the text's "%1".
QString interpolated(const char *id, const QString &message)
{
    // Catalogue texts carry the argument as "%1".
    return qtTrId(id).arg(message);
}

} // namespace

// m_what is built once here, so the pointer what() returns stays valid as long as the error does.
// For example, asrFailed with "timeout" gives "asrFailed: timeout".
VelmoError::VelmoError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_what((kindName(kind) + QStringLiteral(": ") + m_message).toStdString())
{
}

QString VelmoError::errorDescription() const
{
    switch (m_kind) {
    case Kind::audioSetupFailed:
        //% "Audio setup failed: %1"
        return interpolated(QT_TRID_NOOP("error.audioSetup %@"), m_message);
    case Kind::asrFailed:
        //% "Speech recognition failed: %1"
        return interpolated(QT_TRID_NOOP("error.asrFailed %@"), m_message);
    case Kind::llmFailed:
        //% "Text processing failed: %1"
        return interpolated(QT_TRID_NOOP("error.llmFailed %@"), m_message);
    case Kind::configMissing:
        //% "Configuration missing: %1"
        return interpolated(QT_TRID_NOOP("error.configMissing %@"), m_message);
    case Kind::permissionDenied:
        //% "Permission denied: %1"
        return interpolated(QT_TRID_NOOP("error.permissionDenied %@"), m_message);
    // These three show the message as it is, so an empty message gives an empty description.
    case Kind::networkError:
    case Kind::apiError:
    case Kind::inputTooLong:
        return m_message;
    // These two kinds carry no payload, so m_message is not used.
    case Kind::noTextSelected:
        //% "No text selected"
        return qtTrId("error.noTextSelected");
    case Kind::networkUnavailable:
        //% "Network unavailable"
        return qtTrId("error.networkUnavailable");
    }
    // Reached only for a Kind value outside the enumerators, such as one cast from an int.
    return m_message;
}

QString kindName(VelmoError::Kind kind)
{
    switch (kind) {
    case VelmoError::Kind::audioSetupFailed: return QStringLiteral("audioSetupFailed");
    case VelmoError::Kind::asrFailed: return QStringLiteral("asrFailed");
    case VelmoError::Kind::llmFailed: return QStringLiteral("llmFailed");
    case VelmoError::Kind::configMissing: return QStringLiteral("configMissing");
    case VelmoError::Kind::permissionDenied: return QStringLiteral("permissionDenied");
    case VelmoError::Kind::networkError: return QStringLiteral("networkError");
    case VelmoError::Kind::apiError: return QStringLiteral("apiError");
    case VelmoError::Kind::inputTooLong: return QStringLiteral("inputTooLong");
    case VelmoError::Kind::noTextSelected: return QStringLiteral("noTextSelected");
    case VelmoError::Kind::networkUnavailable: return QStringLiteral("networkUnavailable");
    }
    // Same fallback: an unknown kind gets an empty name.
    return {};
}

// Rethrowing is the only way to test the type an exception_ptr holds. The first two handlers
// return the original pointer, so the same exception object goes on. `translate` also gets the
// original pointer and can rethrow it to tell platform exceptions apart.
std::exception_ptr atSubsystemEdge(std::exception_ptr error,
                                   const std::function<VelmoError(std::exception_ptr)> &translate)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &) {
        return error;
    } catch (const CancelledError &) {
        return error;
    } catch (...) {
        return std::make_exception_ptr(translate(error));
    }
}

} // namespace Velmo
