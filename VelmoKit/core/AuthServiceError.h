// An error answer of the hosted authentication service: a VelmoError (apiError, with the
// service's own message) that also keeps the HTTP status and whether it was a refusal,
// so a sign-in can tell "the service said no" from "the service could not be asked".
#pragma once

#include "foundation/VelmoError.h"

#include <QByteArray>

namespace Velmo {

class AuthServiceError : public VelmoError {
public:
    AuthServiceError(int httpStatus, QString message, bool carriesError);

    // The service's error answer for `status` and `body` (any body, JSON or not).
    static AuthServiceError fromResponse(int status, const QByteArray &body);

    int httpStatus() const { return m_httpStatus; }
    // The service turned the request down on its merits (400 or 401 with an error in the
    // body): the token or code is invalid, spent or revoked. Asking again will not help.
    bool isRefusal() const { return m_refusal; }

private:
    int m_httpStatus;
    bool m_refusal;
};

// True when `error` is an AuthServiceError that is a refusal.
bool isAuthRefusal(const std::exception_ptr &error);

} // namespace Velmo
