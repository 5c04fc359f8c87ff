// An output-language identifier ("auto", "zh-Hans", "en") and the one rule that turns
// language words and identifiers into canonical identifiers. Plain value; every place
// that compares, stores or sends an identifier normalises it through normalizeID first.
#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace Velmo {

struct OutputLanguage {
    QString rawValue;

    // "english" -> "en", "mandarin" -> "zh-Hans", blank -> "auto"; other text is an
    // identifier in its own right and comes back trimmed.
    static QString normalizeID(const QString &text);

    // The identifier "auto": writing follows the spoken language.
    static OutputLanguage auto_();

    // A bare JSON string, normalised on decoding; none for any other JSON value.
    static std::optional<OutputLanguage> fromJson(const QJsonValue &value);
    QJsonValue toJson() const { return rawValue; }

    bool operator==(const OutputLanguage &) const = default;
};

inline size_t qHash(const OutputLanguage &language, size_t seed = 0)
{
    return qHash(language.rawValue, seed);
}

// Identifier and version texts sort by Unicode code point (QString's own order compares
// UTF-16 units, which puts characters beyond the BMP before U+E000..U+FFFF).
int compareByCodePoint(const QString &a, const QString &b);

} // namespace Velmo
