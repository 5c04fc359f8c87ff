// The application's configuration: the values shipped with the app (resources/config/
// velmo.json, embedded at ":/config/velmo.json") and the URLs derived from them. Read once;
// tests replace the values with AppConfig::overrideForTesting. A missing or non-text value
// reads as the empty string, and empty configuration switches off the feature needing it.
#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace Velmo::AppConfig {

// The configuration dictionary (string keys, values of any JSON type).
QVariantMap infoDictionary();
QString string(const QString &key);
// prefix + "Scheme" and prefix + suffix joined as "<scheme>://<value>"; empty unless both are set.
QString url(const QString &prefix, const QString &suffix);
QString apiBaseURL();
QString authServiceURL();
// The app's own URL scheme: "VelmoURLScheme", or "velmo" when empty.
QString urlScheme();
std::optional<QUrl> authCallbackURL();
std::optional<QUrl> webAuthRedirectURL();

// Replaces the configuration dictionary (tests); std::nullopt restores the shipped file.
void overrideForTesting(std::optional<QVariantMap> values);

} // namespace Velmo::AppConfig
