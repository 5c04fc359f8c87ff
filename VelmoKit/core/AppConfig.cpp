/*
 * Composes the configuration from three layered QVariantMaps. First come the shipped JSON
 * resource, read once and cached; then the user's file, filtered to known keys with text values;
 * then non-empty environment variables. Each layer is inserted over the one before, so its keys
 * replace earlier values. The settings() table pairs every key with its environment variable and
 * drives keys(), environmentVariable() and the environment layer. The accessors return only text
 * values and build URLs by joining a scheme key with an address key.
 */
#include "core/AppConfig.h"

#include "foundation/AppLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace Velmo {

namespace {

struct Setting {
    QString key;
    QString environmentVariable;
};

// The table is built once, on first use. Its order sets the order of keys(), and a key missing
// from it is unknown to the user-file filter and the environment layer.
const QList<Setting> &settings()
{
    static const QList<Setting> all{
        {AppConfig::apiSchemeKey, QStringLiteral("VELMO_API_SCHEME")},
        {AppConfig::apiBaseURLKey, QStringLiteral("VELMO_API_BASE_URL")},
        {AppConfig::authSchemeKey, QStringLiteral("VELMO_AUTH_SCHEME")},
        {AppConfig::authURLKey, QStringLiteral("VELMO_AUTH_URL")},
        {AppConfig::authKeyKey, QStringLiteral("VELMO_AUTH_KEY")},
        {AppConfig::urlSchemeKey, QStringLiteral("VELMO_URL_SCHEME")},
    };
    return all;
}

// `problem` is written only on failure, so callers treat an empty `problem` as success. An empty
// file fails as a parse error, and a top-level JSON array fails as "not a JSON object".
QVariantMap readJsonObject(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *problem = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                : QStringLiteral("not a JSON object");
        return {};
    }
    return document.object().toVariantMap();
}

void reportUserFile(const QString &path, const QString &problem)
{
    AppLog::error(LogCategory::App, QStringLiteral("Configuration file %1: %2").arg(path, problem));
}

// The user's values that may be used: known keys with text values.
QVariantMap userValues(const QString &path)
{
    // An absent user file is silently skipped and gives no log line; only a file that exists and
    // is broken is reported.
    if (path.isEmpty() || !QFile::exists(path))
        return {};
    QString problem;
    const QVariantMap read = readJsonObject(path, &problem);
    // A file that cannot be opened or parsed is dropped whole. Problems with single keys, checked
    // below, drop only that key.
    if (!problem.isEmpty()) {
        reportUserFile(path, problem + QStringLiteral("; the file is ignored"));
        return {};
    }
    const QStringList known = AppConfig::keys();
    QVariantMap values;
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        // Non-text values are filtered here, for example {"VelmoURLScheme": 1}. The shipped values
        // are not filtered, and string() hides their non-text values instead.
        if (!known.contains(it.key()))
            reportUserFile(path, QStringLiteral("unknown key \"%1\" is ignored").arg(it.key()));
        else if (it.value().typeId() != QMetaType::QString)
            reportUserFile(path, QStringLiteral("\"%1\" is not text and is ignored").arg(it.key()));
        else
            values.insert(it.key(), it.value());
    }
    return values;
}

const QVariantMap &shippedValues()
{
    // The lambda runs once per process. A broken resource is logged once, and its empty map makes
    // every shipped key read as empty.
    static const QVariantMap values = [] {
        QString problem;
        const QVariantMap read = readJsonObject(QStringLiteral(":/config/velmo.json"), &problem);
        if (!problem.isEmpty())
            AppLog::error(LogCategory::App, QStringLiteral("Shipped configuration: %1").arg(problem));
        return read;
    }();
    return values;
}

} // namespace

QStringList AppConfig::keys()
{
    QStringList keys;
    for (const Setting &setting : settings())
        keys.append(setting.key);
    return keys;
}

std::optional<QString> AppConfig::environmentVariable(const QString &key)
{
    for (const Setting &setting : settings()) {
        if (setting.key == key)
            return setting.environmentVariable;
    }
    return std::nullopt;
}

QString AppConfig::standardUserFilePath()
{
    const QString id = AppLog::subsystem();
    const qsizetype dot = id.lastIndexOf(u'.');
    // The app id is cut at its last dot: an id "a.b.c" gives folder "a.b". An id with no dot, or
    // whose only dot is the first character (dot == 0), is used whole.
    const QString folder = dot > 0 ? id.left(dot) : id;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(folder + QStringLiteral("/velmo.json"));
}

AppConfig AppConfig::load(const QString &userFilePath, const QProcessEnvironment &environment)
{
    QVariantMap values = shippedValues();
    // QMap::insert of a whole map replaces values for keys present in both, which is how the user
    // file overrides the shipped values.
    values.insert(userValues(userFilePath));
    for (const Setting &setting : settings()) {
        const QString value = environment.value(setting.environmentVariable);
        // A variable that is set but empty counts as unset, so the environment cannot clear a
        // value that a lower layer set.
        if (!value.isEmpty())
            values.insert(setting.key, value);
    }
    // An empty `userFilePath` is replaced by the standard path in the constructor, so messages
    // still name a file.
    return AppConfig(std::move(values), userFilePath);
}

AppConfig AppConfig::shipped()
{
    return AppConfig(shippedValues());
}

AppConfig::AppConfig(QVariantMap values, QString userFilePath)
    : m_values(std::move(values))
    , m_userFilePath(userFilePath.isEmpty() ? standardUserFilePath() : std::move(userFilePath))
{
}

QString AppConfig::string(const QString &key) const
{
    const QVariant value = m_values.value(key);
    // Numbers, booleans and other JSON types read as empty here, the same as a missing key.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString AppConfig::url(const QString &prefix, const QString &suffix) const
{
    const QString scheme = string(prefix + QStringLiteral("Scheme"));
    const QString value = string(prefix + suffix);
    if (scheme.isEmpty() || value.isEmpty())
        return {};
    return scheme + QStringLiteral("://") + value;
}

QString AppConfig::apiBaseURL() const
{
    return url(QStringLiteral("VelmoAPI"), QStringLiteral("BaseURL"));
}

QString AppConfig::authServiceURL() const
{
    return url(QStringLiteral("Supabase"), QStringLiteral("URL"));
}

QString AppConfig::urlScheme() const
{
    const QString scheme = string(urlSchemeKey);
    return scheme.isEmpty() ? QStringLiteral("velmo") : scheme;
}

std::optional<QUrl> AppConfig::authCallbackURL() const
{
    // A configured scheme containing characters that a URL scheme cannot hold makes the URL
    // invalid, and the result is nullopt.
    const QUrl url(urlScheme() + QStringLiteral("://auth-callback"), QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<QUrl> AppConfig::webAuthRedirectURL() const
{
    const QString base = apiBaseURL();
    if (base.isEmpty())
        return std::nullopt;
    // The scheme is placed into the query as written. Under StrictMode, characters that the query
    // does not allow make the URL invalid, and the result is nullopt.
    const QUrl url(base + QStringLiteral("/auth/app-redirect?scheme=") + urlScheme(), QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

} // namespace Velmo
