// The parsed answer of "/api/text/process", read by the text-processing service for polish
// and command requests alike, and by the session driver to show a command's outcome.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo {

enum class TextProcessAction {
    edit,     // "edit": the text is the result
    noAction, // "no_action": nothing was changed; show the message and suggestions instead
};

struct TextProcessResponse {
    TextProcessAction action = TextProcessAction::edit;
    QString text;
    std::optional<QString> message; // only a non-empty string counts
    QStringList suggestions;        // non-empty strings, in order

    bool operator==(const TextProcessResponse &) const = default;
};

// Reads the answer object; throws VelmoError::llmFailed when "text" is not a string or
// "action" is not exactly "edit" or "no_action".
TextProcessResponse parseTextProcessResponse(const QJsonObject &object);

} // namespace Velmo
