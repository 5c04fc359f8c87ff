// The text-processing service: polishes a classic recogniser's transcript, or applies a
// spoken command to the selected text, through the backend's "/api/text/process". Created
// and held by the provider manager; keeps no state, so calls run in the caller's task and
// may overlap.
#pragma once

#include "core/APIClient.h"
#include "core/TextProcessResponse.h"

#include <QMap>

namespace Velmo {

class LLMService final {
public:
    // Describes the focused application and field; passed on to the backend unchanged.
    using Context = QMap<QString, QString>;

    static inline const QString name = QStringLiteral("llm");

    explicit LLMService(APIClient &client);

    // The polished text of a dictation; the reply's action, message and suggestions are dropped.
    QCoro::Task<QString> polish(QString text, QString outputLanguage, Context context, CancellationToken token);

    // The whole reply to a voice command. The backend's "selected_text_too_long" and
    // "command_too_long" refusals become inputTooLong with a text for the user.
    QCoro::Task<TextProcessResponse> command(QString selectedText, QString command, Context context, CancellationToken token);

private:
    QCoro::Task<TextProcessResponse> process(QJsonObject body, CancellationToken token);

    APIClient &m_client;
};

} // namespace Velmo
