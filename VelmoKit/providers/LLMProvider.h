// The text-processing service as the session driver holds it: polishes a classic
// recogniser's transcript, or applies a spoken command to the selected text. The provider
// manager keeps one (LLMService by default). Keeps no state: calls may overlap and run in
// the caller's task. Failures are VelmoError, abandoned calls CancelledError.
#pragma once

#include "core/TextProcessResponse.h"
#include "foundation/Cancellation.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

namespace Velmo {

class LLMProvider {
public:
    // Describes the focused application and field; passed on to the backend unchanged.
    using Context = QMap<QString, QString>;

    virtual ~LLMProvider() = default;
    // "llm".
    virtual QString name() const = 0;

    // The polished text of a dictation; the reply's action, message and suggestions are dropped.
    virtual QCoro::Task<QString> polish(QString text, QString outputLanguage, Context context, CancellationToken token) = 0;

    // The whole reply to a voice command. The backend's "selected_text_too_long" and
    // "command_too_long" refusals become inputTooLong with a text for the user.
    virtual QCoro::Task<TextProcessResponse> command(QString selectedText, QString command, Context context,
                                                     CancellationToken token) = 0;
};

} // namespace Velmo
