// The application's configuration: the backend and sign-in service addresses, the public
// sign-in key and the app's URL scheme, with the URLs derived from them. Three layers, each
// overriding the one before: the values shipped with the app (resources/config/velmo.json,
// embedded at ":/config/velmo.json"), the user's file (userFilePath(), a JSON object with
// the same keys) and environment variables (environmentVariable(key)). The composition
// root loads it once and hands copies to the services that need it. A missing or non-text
// value reads as the empty string, and empty configuration switches off what needs it.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace Velmo {

class AppConfig {
public:
    // The keys a user may set, and the environment variable for each.
    static inline const QString apiSchemeKey = QStringLiteral("VelmoAPIScheme");
    static inline const QString apiBaseURLKey = QStringLiteral("VelmoAPIBaseURL");
    static inline const QString authSchemeKey = QStringLiteral("SupabaseScheme");
    static inline const QString authURLKey = QStringLiteral("SupabaseURL");
    static inline const QString authKeyKey = QStringLiteral("SupabaseAnonKey");
    static inline const QString urlSchemeKey = QStringLiteral("VelmoURLScheme");
    static QStringList keys();
    // "VELMO_API_SCHEME", "VELMO_API_BASE_URL", "VELMO_AUTH_SCHEME", "VELMO_AUTH_URL",
    // "VELMO_AUTH_KEY", "VELMO_URL_SCHEME"; none for other keys.
    static std::optional<QString> environmentVariable(const QString &key);

    // "<XDG config folder>/<organisation of the app id>/velmo.json", e.g.
    // ~/.config/app.velmo/velmo.json, beside the preference file.
    static QString standardUserFilePath();

    // The shipped values under `userFilePath` (when it exists) under `environment`
    // (non-empty variables only). A user file that cannot be read, is not a JSON object,
    // names unknown keys or holds non-text values is reported in the log; what can be
    // used of it is used.
    static AppConfig load(const QString &userFilePath, const QProcessEnvironment &environment);
    // The shipped values alone.
    static AppConfig shipped();

    // Exactly these values (tests). `userFilePath` only names the user's file in messages
    // (the standard one when empty).
    explicit AppConfig(QVariantMap values = {}, QString userFilePath = {});

    // The configuration dictionary (string keys, values of any JSON type).
    const QVariantMap &values() const { return m_values; }
    const QString &userFilePath() const { return m_userFilePath; }

    QString string(const QString &key) const;
    // prefix + "Scheme" and prefix + suffix joined as "<scheme>://<value>"; empty unless both are set.
    QString url(const QString &prefix, const QString &suffix) const;
    QString apiBaseURL() const;
    QString authServiceURL() const;
    QString authKey() const { return string(authKeyKey); }
    // The app's own URL scheme: "VelmoURLScheme", or "velmo" when empty.
    QString urlScheme() const;
    std::optional<QUrl> authCallbackURL() const;
    std::optional<QUrl> webAuthRedirectURL() const;

private:
    QVariantMap m_values;
    QString m_userFilePath;
};

} // namespace Velmo
