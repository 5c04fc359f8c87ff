#include "core/AppConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace Velmo::AppConfig {

namespace {

std::mutex g_mutex;
std::optional<QVariantMap> g_override;

QVariantMap loadShipped()
{
    QFile file(QStringLiteral(":/config/velmo.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object().toVariantMap() : QVariantMap{};
}

const QVariantMap &shipped()
{
    static const QVariantMap values = loadShipped();
    return values;
}

} // namespace

QVariantMap infoDictionary()
{
    std::lock_guard lock(g_mutex);
    return g_override ? *g_override : shipped();
}

QString string(const QString &key)
{
    const QVariant value = infoDictionary().value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString url(const QString &prefix, const QString &suffix)
{
    const QString scheme = string(prefix + QStringLiteral("Scheme"));
    const QString value = string(prefix + suffix);
    if (scheme.isEmpty() || value.isEmpty())
        return {};
    return scheme + QStringLiteral("://") + value;
}

QString apiBaseURL()
{
    return url(QStringLiteral("VelmoAPI"), QStringLiteral("BaseURL"));
}

QString authServiceURL()
{
    return url(QStringLiteral("Supabase"), QStringLiteral("URL"));
}

QString urlScheme()
{
    const QString scheme = string(QStringLiteral("VelmoURLScheme"));
    return scheme.isEmpty() ? QStringLiteral("velmo") : scheme;
}

std::optional<QUrl> authCallbackURL()
{
    const QUrl url(urlScheme() + QStringLiteral("://auth-callback"), QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<QUrl> webAuthRedirectURL()
{
    const QString base = apiBaseURL();
    if (base.isEmpty())
        return std::nullopt;
    const QUrl url(base + QStringLiteral("/auth/app-redirect?scheme=") + urlScheme(), QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

void overrideForTesting(std::optional<QVariantMap> values)
{
    std::lock_guard lock(g_mutex);
    g_override = std::move(values);
}

} // namespace Velmo::AppConfig
