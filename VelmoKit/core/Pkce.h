// Proof Key for Code Exchange: the secret a sign-in starts with (the code verifier) and
// the value sent ahead in its place (the challenge). Only the app that holds the verifier
// can turn the sign-in's code into a session.
#pragma once

#include <QString>

namespace Velmo::Pkce {

// A fresh verifier: 32 random bytes from the system's generator, base64url, 43 characters.
QString makeCodeVerifier();
// base64url(SHA-256(verifier)) without padding, for method "s256".
QString codeChallenge(const QString &verifier);

} // namespace Velmo::Pkce
