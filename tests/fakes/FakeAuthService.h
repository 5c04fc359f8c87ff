// A local stand-in for the hosted authentication service, on FakeHttpServer: e-mail link
// requests, the browser sign-in's authorize redirect, the token endpoint (grant types
// "pkce" and "refresh_token", with rotation: a spent refresh token is refused and ends its
// whole session), logout and the "profiles" table with row-level access. Every
// request needs the public client key in "apikey". Tests play the user and the browser.
#pragma once

#include "fakes/FakeHttpServer.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QVariantMap>

#include <optional>

namespace Velmo::Testing {

class FakeAuthService : public QObject {
    Q_OBJECT
public:
    struct User {
        QString id; // a UUID, as the service writes it
        QString email;
        QJsonObject metadata;
    };

    explicit FakeAuthService(QString anonKey = QStringLiteral("test-anon-key"), QObject *parent = nullptr);

    FakeHttpServer &http() { return m_http; }
    const FakeHttpServer &http() const { return m_http; }
    const QString &anonKey() const { return m_anonKey; }
    // "127.0.0.1:<port>", the service address without its scheme.
    QString hostAndPort() const;
    // The app's configuration values that point the sign-in client here.
    QVariantMap configValues() const;

    void addUser(const User &user);
    void setUserMetadata(const QString &userId, const QJsonObject &metadata);
    void setProfile(const QJsonObject &row); // keyed by its "id"
    std::optional<QJsonObject> profile(const QString &userId) const;

    // Seconds until issued access tokens expire ("expires_in").
    void setExpiresIn(int seconds) { m_expiresIn = seconds; }
    // A token answer for `userId`, as if the user had signed in before (a new session).
    QJsonObject issueSession(const QString &userId);
    bool isRefreshTokenUsable(const QString &refreshToken) const;
    // Ends every session of the user, as a sign-out elsewhere or an administrator would.
    void revokeSessions(const QString &userId);

    // The code the e-mail link for `email` carries, bound to the challenge of the last link
    // request for that address; the user is created when unknown.
    QString magicLinkCode(const QString &email);
    // A code bound to someone else's challenge (a sign-in this app did not start).
    QString foreignCode(const QString &userId);
    // Plays the browser on an authorize URL, signing in as `userId`; returns the URL the
    // service redirected to (the redirect target with "code" added).
    QUrl browse(const QUrl &authorizeUrl, const QString &userId);

    // While offline every connection is dropped unanswered.
    void setOffline(bool offline) { m_offline = offline; }
    // Token answers are held until http().releaseHeld().
    void setHoldTokenAnswers(bool hold) { m_holdTokens = hold; }

private:
    struct Flow {
        QString challenge;
        QString userId;
    };
    struct Session {
        QString userId;
        bool revoked = false;
    };
    struct RefreshToken {
        int session;
        bool spent = false;
    };

    void serve(const QByteArray &method, const QString &path, std::function<HttpResponse(const HttpRequest &)> handler);
    HttpResponse token(const HttpRequest &request);
    HttpResponse otp(const HttpRequest &request);
    HttpResponse authorize(const HttpRequest &request);
    HttpResponse logout(const HttpRequest &request);
    HttpResponse selectProfile(const HttpRequest &request);
    HttpResponse updateProfile(const HttpRequest &request);

    QJsonObject startSession(int session);
    QString newCode(const QString &challenge, const QString &userId);
    // The user of a live access token in "Authorization: Bearer …".
    std::optional<QString> bearerUser(const HttpRequest &request) const;
    QJsonObject userJson(const QString &userId) const;
    QString rowIdFilter(const HttpRequest &request) const;

    FakeHttpServer m_http;
    QString m_anonKey;
    int m_expiresIn = 3600;
    bool m_offline = false;
    bool m_holdTokens = false;
    int m_counter = 0;
    QMap<QString, User> m_users; // by lower-case id
    QMap<QString, QJsonObject> m_profiles;
    QMap<QString, QString> m_otpChallenges; // e-mail -> challenge
    QMap<QString, Flow> m_flows;            // code -> flow
    QList<Session> m_sessions;
    QMap<QString, RefreshToken> m_refreshTokens;
    QMap<QString, int> m_accessTokens; // -> session
};

} // namespace Velmo::Testing
