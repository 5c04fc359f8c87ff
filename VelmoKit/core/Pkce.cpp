/*
 * Makes PKCE values: a verifier from eight 32-bit words of system randomness, and a challenge from
 * the SHA-256 of the verifier's UTF-8 bytes, both encoded the same way.
 */
#include "core/Pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace Velmo::Pkce {

namespace {
// Shared by both outputs so that neither carries '=' padding.
constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

QString makeCodeVerifier()
{
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), int(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64(base64url));
}

QString codeChallenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(base64url));
}

} // namespace Velmo::Pkce
