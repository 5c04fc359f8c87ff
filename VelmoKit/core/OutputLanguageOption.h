// One selectable output language of the catalogue the backend serves (and of the copy
// built into the app), with its JSON form and the naming rules the interface uses.
// Plain value; the writing model receives `targetLanguage` and `requirements` verbatim.
#pragma once

#include "core/LocaleInfo.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo {

// "auto" follows the spoken language; "language" is a real language.
enum class OutputLanguageKind { auto_, language };

// Which writing pipelines can produce the language.
struct OutputLanguageEngineSupport {
    bool dira = false;    // the Rire Mode pipeline
    bool classic = false; // recogniser, then the backend's text polish

    static std::optional<OutputLanguageEngineSupport> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    bool operator==(const OutputLanguageEngineSupport &) const = default;
};

struct OutputLanguageOption {
    QString id;
    OutputLanguageKind kind = OutputLanguageKind::language;
    bool enabled = true;
    bool locked = false;
    QMap<QString, QString> displayName; // interface locale ("en", "zh-Hans") -> name
    QString shortLabel;
    std::optional<QString> targetLanguage;
    std::optional<QString> requirements;
    QString direction = QStringLiteral("ltr");
    qint64 defaultOrder = 0;
    QStringList aliases;
    QStringList legacyIds;
    OutputLanguageEngineSupport supportedEngines;

    // None when a required key is missing, a value has the wrong JSON type or "kind" is
    // unknown. The id is taken as it stands; unknown keys are ignored.
    static std::optional<OutputLanguageOption> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The option's name for an interface locale: by the locale's identifier, then its
    // language code, then English, then any name, then the id.
    QString localizedDisplayName(const LocaleInfo &locale) const;

    // The fixed chip label for an identifier ("zh-Hans" -> "简中"); others upper-cased.
    static QString builtinShortLabel(const QString &id);

    // The Auto row of the built-in catalogue.
    static const OutputLanguageOption &autoOption();

    bool operator==(const OutputLanguageOption &) const = default;
};

} // namespace Velmo
