// The one error type that failures carry up to the user. Thrown as an exception by every
// async operation that can fail; cancellation is never a VelmoError (see CancelledError).
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace Velmo {

class VelmoError : public std::exception {
public:
    enum class Kind {
        audioSetupFailed,
        asrFailed,
        llmFailed,
        configMissing,
        permissionDenied,
        networkError,
        apiError,
        inputTooLong,
        noTextSelected,
        networkUnavailable,
    };

    VelmoError(Kind kind, QString message = {});

    static VelmoError audioSetupFailed(const QString &m) { return {Kind::audioSetupFailed, m}; }
    static VelmoError asrFailed(const QString &m) { return {Kind::asrFailed, m}; }
    static VelmoError llmFailed(const QString &m) { return {Kind::llmFailed, m}; }
    static VelmoError configMissing(const QString &m) { return {Kind::configMissing, m}; }
    static VelmoError permissionDenied(const QString &m) { return {Kind::permissionDenied, m}; }
    static VelmoError networkError(const QString &m) { return {Kind::networkError, m}; }
    static VelmoError apiError(const QString &m) { return {Kind::apiError, m}; }
    static VelmoError inputTooLong(const QString &m) { return {Kind::inputTooLong, m}; }
    static VelmoError noTextSelected() { return {Kind::noTextSelected}; }
    static VelmoError networkUnavailable() { return {Kind::networkUnavailable}; }

    Kind kind() const { return m_kind; }
    // The payload of the eight cases that carry one; empty for the other two.
    const QString &message() const { return m_message; }
    // What the user sees: localised for most cases, the message itself for
    // networkError, apiError and inputTooLong.
    QString errorDescription() const;

    const char *what() const noexcept override { return m_what.c_str(); }

    bool operator==(const VelmoError &other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    Kind m_kind;
    QString m_message;
    std::string m_what;
};

QString kindName(VelmoError::Kind kind);

// A failure as callers beyond a subsystem's edge may see it: a VelmoError or a
// cancellation passes unchanged; anything else (an exception of the platform below)
// becomes the VelmoError `translate` makes of it.
std::exception_ptr atSubsystemEdge(std::exception_ptr error,
                                   const std::function<VelmoError(std::exception_ptr)> &translate);

} // namespace Velmo
